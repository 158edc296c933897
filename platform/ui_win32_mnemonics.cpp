// Alt+letter keys (mnemonics) of buttons and menus in the native Windows
// interface, picked from the captions shown as the widget implementation
// picks them (platform/mnemonic_choice.h): one scope for the window (menu
// bar titles first, then push buttons top to bottom, left to right), one
// for the items of each menu. The captions the program reads back stay as it
// set them: only the window's text carries the '&'.
#include <algorithm>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>

#include "platform/mnemonic_choice.h"
#include "platform/ui_win32_internal.h"

namespace uiwin {
namespace {

std::wstring marked(const std::wstring& plain, std::ptrdiff_t at) {
    std::wstring out;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (static_cast<std::ptrdiff_t>(i) == at) out += L'&';
        out += plain[i];
        if (plain[i] == L'&') out += L'&';  // a literal '&'
    }
    return out;
}

// The captions of one scope, their letters chosen as
// platform/mnemonic_choice.h says, with the C library's view of letters.
class Scope {
public:
    void add(const std::wstring& plain, std::function<void(const std::wstring&)> set) {
        entries_.push_back({plain, std::move(set)});
    }

    void apply() {
        std::vector<std::u32string> captions;
        for (const Entry& e : entries_) {
            std::u32string units;
            for (wchar_t c : e.plain) units += static_cast<char32_t>(c);
            captions.push_back(units);
        }
        const ReglaMnemonicos windows{[](char32_t c) { return std::iswalnum(static_cast<wint_t>(c)) != 0; },
                                      [](char32_t c) { return static_cast<char32_t>(std::towupper(static_cast<wint_t>(c))); }};
        const std::vector<std::ptrdiff_t> at = ChooseMnemonics(captions, windows);
        for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].set(marked(entries_[i].plain, at[i]));
    }

private:
    struct Entry {
        std::wstring plain;
        std::function<void(const std::wstring&)> set;
    };
    std::vector<Entry> entries_;
};

// Writes a menu item's caption (found by its submenu or its command).
void setMenuText(HMENU parent, const MenuItem& item, const std::wstring& text) {
    const int count = GetMenuItemCount(parent);
    for (int i = 0; i < count; ++i) {
        const bool match = item.submenu != nullptr ? GetSubMenu(parent, i) == item.submenu
                                                   : GetMenuItemID(parent, i) == static_cast<UINT>(kMenuIdBase + item.id);
        if (!match) continue;
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING;
        info.dwTypeData = const_cast<wchar_t*>(text.c_str());
        SetMenuItemInfoW(parent, static_cast<UINT>(i), TRUE, &info);
        return;
    }
}

// The items of one menu in the order they stand.
std::vector<MenuItem*> itemsOf(MenuBar& bar, HMENU menu) {
    std::vector<MenuItem*> out;
    for (auto& [id, item] : bar.items)
        if (item.parent == menu) out.push_back(&item);
    std::sort(out.begin(), out.end(), [](const MenuItem* a, const MenuItem* b) { return a->order < b->order; });
    return out;
}

void markMenu(MenuBar& bar, HMENU menu) {
    Scope scope;
    for (MenuItem* it : itemsOf(bar, menu)) {
        const MenuItem& item = *it;
        scope.add(item.caption, [it](const std::wstring& t) { setMenuText(it->parent, *it, t); });
        if (item.submenu != nullptr) markMenu(bar, item.submenu);
    }
    scope.apply();
}

void collectButtons(int handle, HWND top, std::vector<std::pair<POINT, Control*>>& out) {
    Panel* p = findPanel(handle);
    if (p == nullptr) return;
    for (auto& [id, c] : p->controls) {
        for (int page : c.pages) collectButtons(page, top, out);
        if (c.body == nullptr || !(c.kind == Kind::Command || (c.kind == Kind::Toggle && c.oneCaption))) continue;
        RECT r{};
        GetWindowRect(c.body, &r);
        POINT at{r.left, r.top};
        ScreenToClient(top, &at);
        out.emplace_back(at, &c);
    }
}

}  // namespace

void assignMnemonics(Panel& panel) {
    if (panel.owner != 0 || panel.window == nullptr) return;
    Scope scope;
    if (MenuBar* bar = findMenuBar(panel.menuBar)) {
        for (MenuItem* it : itemsOf(*bar, bar->bar)) {
            const MenuItem& item = *it;
            scope.add(item.caption, [it](const std::wstring& t) { setMenuText(it->parent, *it, t); });
            if (item.submenu != nullptr) markMenu(*bar, item.submenu);
        }
        DrawMenuBar(panel.window);
    }
    std::vector<std::pair<POINT, Control*>> buttons;
    collectButtons(panel.handle, panel.window, buttons);
    std::stable_sort(buttons.begin(), buttons.end(), [](const auto& a, const auto& b) {
        return a.first.y != b.first.y ? a.first.y < b.first.y : a.first.x < b.first.x;
    });
    for (const auto& [at, c] : buttons) {
        HWND body = c->body;
        scope.add(c->caption, [body](const std::wstring& t) {
            if (windowText(body) != t) SetWindowTextW(body, t.c_str());
        });
    }
    scope.apply();
    panel.mnemonicsGiven = true;
}

}  // namespace uiwin

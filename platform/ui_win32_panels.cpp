// Panels of the native Windows interface: showing, hiding, discarding,
// panels and controls built at run time, modal pop-ups, tab pages, menu bars,
// the attributes of panels and menu items, and anchored controls.
#include <algorithm>

#include "platform/ui_win32_internal.h"

#include <commctrl.h>

namespace uiwin {
namespace {

// Shows, hides, builds and discards panels, and reads and writes the attributes of panels and menu
// items. A panel is reached by its integer handle through findPanel, and an unknown handle makes
// the call fail with -1. Top-level panels have owner 0, while tab pages have an owner and show
// with their tab. The list here holds the modal pop-ups: InstallPopup pushes a handle, RemovePopup
// pops the last one, and DiscardPanel takes its handle out wherever it stands. Positions and sizes
// are kept unscaled and converted at the window's DPI.
std::vector<int> popups;  // installed pop-ups, topmost last

// Gives the panel only when it is a top-level one with a window, so DiscardPanel and InstallPopup
// refuse a tab page's handle with -1.
Panel* windowPanel(int handle) {
    Panel* p = findPanel(handle);
    return p != nullptr && p->owner == 0 && p->window != nullptr ? p : nullptr;
}

// The panel and, depth first, the panels of its tab pages.
void collect(int handle, std::vector<int>& out) {
    Panel* p = findPanel(handle);
    if (p == nullptr) return;
    out.push_back(handle);
    for (auto& [id, c] : p->controls)
        for (int page : c.pages) collect(page, out);
}

DWORD windowStyle(const Panel& p) {
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    if (p.canMinimize) style |= WS_MINIMIZEBOX;
    if (p.sizable) style |= WS_THICKFRAME;
    // A maximize box needs the thick frame as well: canMaximize without sizable leaves it out.
    if (p.canMaximize && p.sizable) style |= WS_MAXIMIZEBOX;
    return style;
}

// A window opens with the keyboard on a button (its Close button, else its
// first button), not with a caret in a field.
void startOnAButton(Panel& p) {
    HWND button = nullptr;
    if (Control* close = findControl(p.handle, p.closeControl); close != nullptr && close->body != nullptr &&
                                                                 IsWindowEnabled(close->body))
        button = close->body;
    // The map runs in order of id, so without a usable Close button the enabled command button
    // with the lowest id gets the keyboard.
    for (auto& [id, c] : p.controls) {
        if (button != nullptr) break;
        if (c.kind == Kind::Command && c.body != nullptr && IsWindowEnabled(c.body)) button = c.body;
    }
    if (button != nullptr) SetFocus(button);
}

JsonValue member(const char* text) {
    JsonValue v;
    v.type = JsonValue::Type::String;
    v.text = text;
    return v;
}

JsonValue member(double number) {
    JsonValue v;
    v.type = JsonValue::Type::Number;
    v.number = number;
    return v;
}

// A bool passed to member would convert to double and become a number, so booleans go through this
// separate name.
JsonValue memberBool(bool b) {
    JsonValue v;
    v.type = JsonValue::Type::Bool;
    v.boolean = b;
    return v;
}

}  // namespace

// The window as large as the panel's area (and status line), in the
// window's DPI; a sizable panel keeps a larger size the operator gave it.
void fitWindowToArea(Panel& p) {
    // A tab page has no frame to fit, so setting its width or height changes only the recorded
    // area.
    if (p.owner != 0 || p.window == nullptr) return;
    const int dpi = dpiOf(p.window);
    RECT r{0, 0, scaled(p.area.cx, dpi), scaled(p.area.cy + p.statusHeight, dpi)};
    // Grows the rectangle by the frame, caption and menu row of the window's present style, so a
    // change of style or menu has to come before this call. Left and top can turn negative, which
    // is why the size below is a difference.
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(p.window, GWL_STYLE)), GetMenu(p.window) != nullptr,
                       static_cast<DWORD>(GetWindowLongW(p.window, GWL_EXSTYLE)));
    SetWindowPos(p.window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Places the anchored controls for the present client size. Each place is worked out from the
// rectangle and area recorded with the anchor, not from where the control stands now, so rounding
// does not add up over repeated resizing.
void followPanelSize(Panel& p) {
    RECT client{};
    GetClientRect(p.window, &client);
    const int dpi = dpiOf(p.window);
    const SIZE area{unscaled(client.right, dpi), unscaled(client.bottom, dpi) - p.statusHeight};
    for (auto& [id, c] : p.controls) {
        if (c.anchor == 0 || c.body == nullptr) continue;
        // With a recorded area of 400 by 300 and a present one of 500 by 360, dx is 100 and dy 60.
        // A control from 10 to 110 across then moves to 110 to 210, or grows to 10 to 210.
        const int dx = area.cx - c.anchorArea.cx, dy = area.cy - c.anchorArea.cy;
        RECT g = c.anchorRect;
        if (c.anchor & ANCHOR_MOVES_RIGHT) OffsetRect(&g, dx, 0);
        if (c.anchor & ANCHOR_MOVES_DOWN) OffsetRect(&g, 0, dy);
        // The right edge stops at the left one: a control 80 wide in an area 100 narrower becomes
        // 0 wide, not minus 20.
        if (c.anchor & ANCHOR_GROWS_WIDE) g.right = std::max(g.left, g.right + dx);
        if (c.anchor & ANCHOR_GROWS_TALL) g.bottom = std::max(g.top, g.bottom + dy);
        const RECT now = controlRect(p, c);
        if (!EqualRect(&now, &g)) setControlRect(p, c, g.left, g.top, g.right - g.left, g.bottom - g.top);
    }
}

void forgetPopup(int panel) { popups.erase(std::remove(popups.begin(), popups.end(), panel), popups.end()); }

}  // namespace uiwin

using namespace uiwin;

int DisplayPanel(int panel) {
    Panel* p = findPanel(panel);
    if (p == nullptr) return -1;
    if (p->owner != 0) return 0;  // a tab page shows with its tab
    // Read before ShowWindow changes it. The keyboard goes to a button only when the panel was
    // hidden, so a second call does not pull the focus out of a field in use.
    const bool wasVisible = IsWindowVisible(p->window) != FALSE;
    // setLabel leaves the mnemonics of a hidden panel alone, so they are brought up to date before
    // the window appears.
    assignMnemonics(*p);
    ShowWindow(p->window, SW_SHOW);
    if (!wasVisible) startOnAButton(*p);
    SetForegroundWindow(p->window);
    return 0;
}

int HidePanel(int panel) {
    Panel* p = findPanel(panel);
    if (p == nullptr) return -1;
    if (p->owner == 0) ShowWindow(p->window, SW_HIDE);
    return 0;
}

// Safe from inside a callback of the panel itself: the handle is invalid at
// once; the window goes when the message being handled is over.
int DiscardPanel(int panel) {
    Panel* p = windowPanel(panel);
    if (p == nullptr) return -1;
    // The handles are gathered first, because collect walks the page lists of panels that the loop
    // below erases.
    std::vector<int> all;
    collect(panel, all);
    // Kept apart because p no longer holds once erasePanel has run, while the window is still
    // needed for hiding and for the posted message.
    HWND window = p->window;
    if (p->menuBar != 0) eraseMenuBar(p->menuBar);
    for (int h : all) {
        if (Panel* each = findPanel(h)) {
            for (auto& [id, c] : each->controls)
                if (c.kind == Kind::Timer) KillTimer(each->window, static_cast<UINT_PTR>(id));
            // The window outlives its panel until the posted message is handled, so its user data
            // is zeroed before the panel is erased.
            SetWindowLongPtrW(each->window, GWLP_USERDATA, 0);
        }
        forgetPopup(h);
        erasePanel(h);
    }
    ShowWindow(window, SW_HIDE);
    // Destroying the window now would pull it from under a message of its own
    // being handled (a Close button's): it is destroyed from the loop.
    PostMessageW(messageWindow(), kDestroyWindow, reinterpret_cast<WPARAM>(window), 0);
    return 0;
}

// The first argument is ignored. Top, left, height and width arrive in that order, but
// createWindowPanel takes width, height, left and top.
int NewPanel(int, const char* title, int top, int left, int height, int width) {
    if (!applicationReady() || width <= 0 || height <= 0) return -1;
    Panel& p = createWindowPanel(fromCp1252(title), width, height, left, top);
    return p.handle;
}

// Turns the style constant into a JSON description and hands it to createControl. Returns the new
// id, or -1 for an unknown panel, an unlisted style or a description that createControl refuses;
// its error text is dropped.
int NewCtrl(int panel, int style, const char* label, int top, int left) {
    Panel* p = findPanel(panel);
    if (p == nullptr) return -1;
    JsonValue spec;
    spec.type = JsonValue::Type::Object;
    const char* kind = nullptr;
    switch (style) {
    case CTRL_STRING: kind = "string"; break;
    case CTRL_COMMAND_BUTTON: kind = "command"; break;
    case CTRL_TOGGLE_BUTTON:
        kind = "toggle";
        spec.members.emplace_back("one_caption", memberBool(true));
        break;
    case CTRL_RING: kind = "ring"; break;
    case CTRL_TEXT_BOX: kind = "textbox"; break;
    case CTRL_CHART: kind = "chart"; break;
    case CTRL_LIST: kind = "list"; break;
    case CTRL_TIMER:
        kind = "timer";
        // A timer made here starts stopped; setting ATTR_ENABLED starts it.
        spec.members.emplace_back("enabled", memberBool(false));
        break;
    case CTRL_TEXT_MSG: kind = "text"; spec.members.emplace_back("value", member(toUtf8(fromCp1252(label)).c_str())); break;
    default: return -1;
    }
    // One above the highest id in use: with 1, 2 and 7 present the new control gets 8. An empty
    // panel starts at 1, and ResetTimer reads 0 as all timers.
    const int id = p->controls.empty() ? 1 : p->controls.rbegin()->first + 1;
    spec.members.emplace_back("kind", member(kind));
    spec.members.emplace_back("id", member(id));
    spec.members.emplace_back("label", member(toUtf8(fromCp1252(label)).c_str()));
    spec.members.emplace_back("top", member(top));
    spec.members.emplace_back("left", member(left));
    std::string error;
    if (!createControl(*p, spec, error)) return -1;
    return id;
}

int InstallCtrlCallback(int panel, int control, CtrlCallbackPtr callback, void* callbackData) {
    Control* c = findControl(panel, control);
    if (c == nullptr) return -1;
    c->callback = callback;
    c->callbackData = callbackData;
    // The stored name would no longer match the callback, so ATTR_CALLBACK_NAME reads as empty
    // from now on.
    c->callbackName.clear();
    return 0;
}

// Modal: every other window of the program is disabled until it is removed.
int InstallPopup(int panel) {
    Panel* p = windowPanel(panel);
    if (p == nullptr) return -1;
    forgetPopup(panel);
    popups.push_back(panel);
    p->disabledForPopup.clear();
    for (int h : panelHandles()) {
        Panel* other = findPanel(h);
        // Windows already disabled are not recorded, so removing this pop-up leaves them disabled.
        // When a second pop-up opens over a first, it records the first one but not the main
        // window, which the first had already disabled.
        if (other == nullptr || other->owner != 0 || h == panel || !IsWindowEnabled(other->window)) continue;
        EnableWindow(other->window, FALSE);
        p->disabledForPopup.push_back(other->window);
    }
    assignMnemonics(*p);
    ShowWindow(p->window, SW_SHOW);
    startOnAButton(*p);
    SetForegroundWindow(p->window);
    return 0;
}

// Removes the topmost pop-up whatever the argument says, and returns -1 when none is installed.
int RemovePopup(int) {
    if (popups.empty()) return -1;
    const int top = popups.back();
    popups.pop_back();
    if (Panel* p = windowPanel(top)) {
        // The other windows are enabled before the pop-up is hidden; were they all still disabled
        // then, Windows would activate another program's window. A recorded window may have been
        // destroyed meanwhile, hence the IsWindow test.
        for (HWND w : p->disabledForPopup)
            if (IsWindow(w)) EnableWindow(w, TRUE);
        p->disabledForPopup.clear();
        ShowWindow(p->window, SW_HIDE);
    }
    return 0;
}

// Pages count from 0. On failure *pagePanel becomes 0, so no old handle is left in it; a null
// pagePanel is accepted.
int GetPanelHandleFromTabPage(int panel, int tab, int page, int* pagePanel) {
    Control* c = findControl(panel, tab);
    if (c == nullptr || c->kind != Kind::Tab || page < 0 || page >= static_cast<int>(c->pages.size())) {
        if (pagePanel != nullptr) *pagePanel = 0;
        return -1;
    }
    if (pagePanel != nullptr) *pagePanel = c->pages[static_cast<std::size_t>(page)];
    return 0;
}

int GetPanelMenuBar(int panel) {
    Panel* p = findPanel(panel);
    return p != nullptr && p->menuBar > 0 ? p->menuBar : -1;
}

int SetPanelAttribute(int panel, int attribute, int value) {
    Panel* p = findPanel(panel);
    if (p == nullptr || p->window == nullptr) return -1;
    HWND w = p->window;
    RECT r{};
    GetWindowRect(w, &r);
    const int dpi = dpiOf(w);
    switch (attribute) {
    case ATTR_VISIBLE: value != 0 ? DisplayPanel(panel) : HidePanel(panel); return 0;
    case ATTR_DIMMED: EnableWindow(w, value == 0); return 0;
    // SetWindowPos takes both coordinates, so the one not being set is passed back in pixels, as
    // GetWindowRect gave it.
    case ATTR_LEFT: SetWindowPos(w, nullptr, scaled(value, dpi), r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); return 0;
    case ATTR_TOP: SetWindowPos(w, nullptr, r.left, scaled(value, dpi), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); return 0;
    case ATTR_WIDTH:
    case ATTR_HEIGHT:
        (attribute == ATTR_WIDTH ? p->area.cx : p->area.cy) = std::max(1, value);
        fitWindowToArea(*p);
        return 0;
    case ATTR_CLOSE_CTRL: p->closeControl = value; return 0;
    case ATTR_READINGS_STALE: markReadingsStale(panel, value != 0); return 0;
    case ATTR_CAN_MINIMIZE:
    case ATTR_CAN_MAXIMIZE:
    case ATTR_SIZABLE:
        if (p->owner != 0) return -1;
        (attribute == ATTR_CAN_MINIMIZE   ? p->canMinimize
         : attribute == ATTR_CAN_MAXIMIZE ? p->canMaximize
                                          : p->sizable) = value != 0;
        if (attribute == ATTR_SIZABLE) {
            // From now on the area as it is, is the least the window takes.
            RECT client{};
            GetClientRect(w, &client);
            p->area = SIZE{unscaled(client.right, dpi), unscaled(client.bottom, dpi) - p->statusHeight};
        }
        // windowStyle holds no WS_VISIBLE, so the present bit is carried over; without it a window
        // on screen would be marked hidden.
        SetWindowLongW(w, GWL_STYLE, static_cast<LONG>(windowStyle(*p) | (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE)));
        // Windows keeps using the old frame until SWP_FRAMECHANGED makes it work out the client
        // area again.
        SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
        // Comes after the style change, because fitWindowToArea reads the style to find the
        // thickness of the frame.
        fitWindowToArea(*p);
        return 0;
    default: return -1;
    }
}

int SetPanelAttribute(int panel, int attribute, const char* value) {
    Panel* p = findPanel(panel);
    if (p == nullptr || p->window == nullptr) return -1;
    switch (attribute) {
    case ATTR_TITLE: SetWindowTextW(p->window, fromCp1252(value).c_str()); return 0;
    case ATTR_AUTOMATION_NAME: p->automationName = fromCp1252(value); return 0;
    default: return -1;
    }
}

// Width and height are read from the window's client area, less the status line, and not from the
// recorded area, so they follow a size the operator has dragged.
int GetPanelAttribute(int panel, int attribute, int* value) {
    Panel* p = findPanel(panel);
    if (p == nullptr || p->window == nullptr || value == nullptr) return -1;
    RECT r{}, client{};
    GetWindowRect(p->window, &r);
    GetClientRect(p->window, &client);
    const int dpi = dpiOf(p->window);
    switch (attribute) {
    case ATTR_VISIBLE: *value = IsWindowVisible(p->window) ? 1 : 0; return 0;
    case ATTR_DIMMED: *value = IsWindowEnabled(p->window) ? 0 : 1; return 0;
    case ATTR_LEFT: *value = unscaled(r.left, dpi); return 0;
    case ATTR_TOP: *value = unscaled(r.top, dpi); return 0;
    case ATTR_WIDTH: *value = unscaled(client.right, dpi); return 0;
    case ATTR_HEIGHT: *value = unscaled(client.bottom, dpi) - p->statusHeight; return 0;
    case ATTR_CLOSE_CTRL: *value = p->closeControl; return 0;
    case ATTR_READINGS_STALE: *value = p->readingsStale ? 1 : 0; return 0;
    case ATTR_CAN_MINIMIZE: *value = p->canMinimize ? 1 : 0; return 0;
    case ATTR_CAN_MAXIMIZE: *value = p->canMaximize ? 1 : 0; return 0;
    case ATTR_SIZABLE: *value = p->sizable ? 1 : 0; return 0;
    default: return -1;
    }
}

int GetPanelAttribute(int panel, int attribute, char* value, std::size_t size) {
    Panel* p = findPanel(panel);
    if (p == nullptr || p->window == nullptr) return -1;
    switch (attribute) {
    case ATTR_TITLE: copyOut(toCp1252(windowText(p->window)), value, size); return 0;
    case ATTR_CALLBACK_NAME: copyOut(p->callbackName, value, size); return 0;
    case ATTR_AUTOMATION_NAME:
        copyOut(p->automationName.empty() ? "panel_" + std::to_string(panel) : toCp1252(p->automationName), value, size);
        return 0;
    default: return -1;
    }
}

// Only the caption can be set. It is stored in the item first, since assignMnemonics writes the
// menus from the stored captions.
int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, const char* value) {
    MenuBar* m = findMenuBar(menuBar);
    if (m == nullptr || attribute != ATTR_MENU_NAME) return -1;
    auto it = m->items.find(menuItem);
    if (it == m->items.end()) return -1;
    it->second.caption = fromCp1252(value);
    if (Panel* p = findPanel(m->panel)) {
        assignMnemonics(*p);  // writes the captions into the menus
        DrawMenuBar(p->window);
    }
    return 0;
}

int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, char* value, std::size_t size) {
    MenuBar* m = findMenuBar(menuBar);
    if (m == nullptr) return -1;
    auto it = m->items.find(menuItem);
    if (it == m->items.end()) return -1;
    switch (attribute) {
    case ATTR_MENU_NAME: copyOut(toCp1252(it->second.caption), value, size); return 0;
    case ATTR_CALLBACK_NAME: copyOut(it->second.callbackName, value, size); return 0;
    default: return -1;
    }
}

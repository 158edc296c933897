// The panel resource loader of the native Windows interface: reads
// "KAVRO.uir" (JSON, see docs/uir-format.md) and builds a panel's window,
// controls, tab pages, timers and menu bar; and the window procedure that
// turns the controls' notifications into callback events.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/paths.h"
#include "platform/ui_win32_internal.h"

#include <commctrl.h>

namespace uiwin {
namespace {

// The largest resource file read (as the widget implementation's limit).
constexpr long long kMaxResourceBytes = 4LL * 1024 * 1024;
// Height of a ring's drop-down list below its box.
constexpr int kRingListHeight = 220;
// Ids of the timer that re-reads what was typed after a focus change.
constexpr UINT_PTR kTimerIdBase = 0x4000;
// Width of an editable numeric field's arrow buttons.
constexpr int kArrowsWidth = 18;

// Written by readResource and LoadPanel when they fail and left alone on success, so it describes
// the latest failure and not necessarily the latest call.
std::string lastError;

// The resource's own texts are either one text for every language or an
// object with one text per language code, in language-number order.
constexpr const char* kLanguages[] = {"es", "en", "de", "pt", "it"};
// Index into kLanguages. English is the starting language, the fallback for a missing translation
// and the choice for a language number out of range.
constexpr int kEnglish = 1;
// A 0-based index into kLanguages; the numbers exchanged with the program are one higher
// (languageNumber, UI_SetResourceLanguage).
int resourceLanguage = kEnglish;
// Set by the first UI_SetResourceLanguage and not reset; from then on LoadPanel stops recording
// provisional panels.
bool languageChosen = false;
// Keyed by panel handle. Each value is a copy of the panel's description, so it survives when a
// changed file replaces the cached document it came from.
std::map<int, JsonValue> provisionalPanels;  // loaded before the operator's language was known

// A parsed resource file with the size and write time it had when read; both must still match for
// the document to be used again.
struct CachedDocument {
    long long size = -1;
    FILETIME modified{};
    JsonValue document;
};
// Keyed by full path. Map entries do not move, so a pointer returned by readResource stays good
// when other files are added, until the same path is read again after a change.
std::map<std::wstring, CachedDocument> documents;

// A plain string serves every language. An object is tried in the requested language, then in
// English, then with the first of its members that is a string: {"es": "Sí", "en": "Yes"} asked
// for German gives "Yes". A null value or one of another type gives an empty text.
std::wstring textIn(const JsonValue* value, int language) {
    if (value == nullptr) return {};
    if (value->isString()) return fromUtf8(value->text);
    if (!value->isObject()) return {};
    for (const char* code : {kLanguages[language], kLanguages[kEnglish]})
        if (const JsonValue* t = value->find(code); t != nullptr && t->isString()) return fromUtf8(t->text);
    for (const auto& [code, t] : value->members)
        if (t.isString()) return fromUtf8(t.text);
    return {};
}

std::wstring text(const JsonValue* value) { return textIn(value, resourceLanguage); }
// Tells a text that is present, even if empty, from one that is absent; createControl needs this
// to choose between a given text and its default.
bool isText(const JsonValue* value) { return value != nullptr && (value->isString() || value->isObject()); }

// '&' marks a mnemonic letter in a Windows caption; the program's texts mean it literally.
std::wstring escaped(const std::wstring& plain) {
    // Doubles each mark: "R&D" becomes "R&&D", which Windows draws as "R&D".
    std::wstring out;
    for (wchar_t ch : plain) {
        if (ch == L'&') out += L'&';
        out += ch;
    }
    return out;
}

// A caption as written, its mnemonic marks taken out.
std::wstring unescaped(const std::wstring& caption) {
    std::wstring out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // Skips the mark and keeps the character after it, so "R&&D" gives "R&D" and "&Open" gives
        // "Open". A mark at the very end has nothing to announce and is kept.
        if (caption[i] == L'&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

// Checks the file's attributes first, then answers from the cache or reads and parses. On failure
// it returns null with lastError filled. The document returned belongs to the cache, so callers
// must not keep the pointer beyond a later read of the same path.
const JsonValue* readResource(const std::wstring& path, const std::string& name) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        lastError = name + ": file not found (" + toCp1252(path) + ")";
        return nullptr;
    }
    // Windows gives the size in two 32-bit halves; they are joined in 64 bits so that a file over
    // 4 GB is not mistaken for a small one.
    const long long size = (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > kMaxResourceBytes) {
        lastError = name + ": " + std::to_string(size) + " bytes, beyond the limit of " + std::to_string(kMaxResourceBytes);
        return nullptr;
    }
    // Same size and same write time: the earlier parse is reused and the file is not opened.
    auto it = documents.find(path);
    if (it != documents.end() && it->second.size == size &&
        CompareFileTime(&it->second.modified, &info.ftLastWriteTime) == 0)
        return &it->second.document;
    std::string bytes;
    if (FILE* file = _wfopen(path.c_str(), L"rb")) {
        char chunk[65536];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
        std::fclose(file);
    } else {
        lastError = name + ": cannot be read";
        return nullptr;
    }
    JsonValue doc;
    JsonError error;
    if (!ReadJson(bytes, doc, error)) {
        lastError = name + ": line " + std::to_string(error.line) + ": " + error.message;
        return nullptr;
    }
    // A file can be valid JSON and still not be a resource. Checking "panels" here lets LoadPanel
    // walk the list without testing it.
    if (!doc.isObject() || !doc.at("panels").isArray()) {
        lastError = name + ": not a panel resource file (no \"panels\" list)";
        return nullptr;
    }
    // The cache is touched only after parsing and checking have succeeded, so a damaged file does
    // not overwrite the last good entry.
    CachedDocument& cached = documents[path];
    cached.size = size;
    cached.modified = info.ftLastWriteTime;
    cached.document = std::move(doc);
    return &cached.document;
}

// Makes the child hidden unless the style asks otherwise, with a provisional 10 by 10 size; the
// caller places and shows it. Labels and arrow buttons pass child id 0, which lies outside the
// range onCommand accepts for controls.
HWND makeChild(const wchar_t* cls, const std::wstring& title, DWORD style, DWORD exStyle, HWND parent, int childId) {
    return CreateWindowExW(exStyle, cls, title.c_str(), WS_CHILD | style, 0, 0, 10, 10, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(childId)), instance(), nullptr);
}

// The window only borrows the font: WM_SETFONT hands over no ownership, and the font must outlive
// its use by the window.
void setFont(HWND w, HFONT font) { SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }

// Measures in pixels with the font the window has now, so setFont has to come before it. An empty
// text is measured as one space, which keeps the height of a line, and DT_NOPREFIX counts '&' as
// an ordinary character.
SIZE textExtent(HWND w, const std::wstring& s) {
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(w, WM_GETFONT, 0, 0)));
    SIZE size{};
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, s.empty() ? L" " : s.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX);
    size.cx = r.right;
    size.cy = r.bottom;
    // The old font goes back into the device context before it is released.
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return size;
}

// Steps an editable numeric field up (+1) or down (-1) by its increment, as
// the arrow keys and its arrow buttons do: what was typed is taken first.
void stepNumber(int panel, int id, int direction) {
    // When the typed text is not accepted there is no number to step from, and the field is left
    // as it is.
    if (!takeTyped(panel, id)) return;
    // Looked up after takeTyped, so no pointer is held across that call.
    Control* c = findControl(panel, id);
    if (c == nullptr) return;
    // The last step may be shorter than the increment: 9.5 plus 1 with a maximum of 10 gives 10.
    c->value = std::clamp(c->value + direction * c->increment, c->minimum, c->maximum);
    showNumber(*c);
    // A field that commits on Enter only shows the new value here and leaves the event to
    // fieldProc's Enter handling.
    if (!c->commitOnEnterOnly) deliverCtrl(panel, id, EVENT_COMMIT);
}

// Keys of edit fields: Enter commits (and reaches the field, not the dialog
// manager), the arrows step an editable numeric field, leaving the field
// takes what was typed.
LRESULT CALLBACK fieldProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    int panel = 0;
    Control* c = controlOfWindow(w, &panel);
    if (c == nullptr) return DefSubclassProc(w, message, wParam, lParam);
    const int id = c->id;
    switch (message) {
    case WM_GETDLGCODE:
        // The dialog manager asks who wants the key. Without this answer it would treat Enter as
        // the default button and WM_KEYDOWN below would not see it.
        if (lParam != 0 && reinterpret_cast<MSG*>(lParam)->message == WM_KEYDOWN && wParam == VK_RETURN)
            return DLGC_WANTALLKEYS;
        break;
    case WM_CHAR:
        if (wParam == L'\r') return 0;  // no beep
        break;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            if (c->kind == Kind::Numeric && !c->indicator) {
                // A number must be accepted before it is committed; if takeTyped refuses it, Enter
                // ends here without an event.
                if (!takeTyped(panel, id)) return 0;
            }
            if (!c->readOnly && !c->indicator) deliverCtrl(panel, id, EVENT_COMMIT);
            return 0;
        }
        if ((wParam == VK_UP || wParam == VK_DOWN) && c->kind == Kind::Numeric && !c->indicator) {
            stepNumber(panel, id, wParam == VK_UP ? 1 : -1);
            return 0;
        }
        break;
    case WM_KILLFOCUS:
        // The posted message borrows WM_TIMER with an id from kTimerIdBase up: control 12 is sent
        // as 0x400C, and panelProc subtracts the base and calls takeTyped(panel, 12). Indicators
        // are not typed into and need none of this.
        if (c->kind == Kind::Numeric && !c->indicator) {
            // After the focus has moved: a message box must not open inside the change.
            PostMessageW(GetParent(w), WM_TIMER, kTimerIdBase + static_cast<UINT_PTR>(id), 0);
        }
        break;
    // The subclass is taken off with the same procedure and id 1 that createControl used to
    // install it; the break still passes the message on to the edit control.
    case WM_NCDESTROY: RemoveWindowSubclass(w, fieldProc, 1); break;
    default: break;
    }
    return DefSubclassProc(w, message, wParam, lParam);
}

void drawLed(const DRAWITEMSTRUCT& item, const Control& c) {
    HDC dc = item.hDC;
    const RECT r = item.rcItem;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // The lamp is the largest circle that leaves a pixel of margin on each side, centred in the
    // rectangle: 18 by 18 gives a diameter of 16, starting 1 pixel in.
    const int d = std::min(r.right - r.left, r.bottom - r.top) - 2;
    const int x = r.left + (r.right - r.left - d) / 2, y = r.top + (r.bottom - r.top - d) / 2;
    if (!c.given) {  // never read: hollow, with a dash
        HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_WINDOWTEXT));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        // The null brush leaves the circle unfilled, so the button-face background shows through.
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, x, y, x + d, y + d);
        MoveToEx(dc, x + d / 4, y + d / 2, nullptr);
        // For a diameter of 16 the dash runs from 4 to 12, the middle half of the circle.
        LineTo(dc, x + d - d / 4, y + d / 2);
        // Pen and brush must be out of the device context before they are deleted, so the old ones
        // are selected back first; the filled lamp below does the same.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        return;
    }
    HBRUSH fill = CreateSolidBrush(c.value != 0.0 ? c.onColor : c.offColor);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x30, 0x34, 0x3A));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    Ellipse(dc, x, y, x + d, y + d);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(fill);
    DeleteObject(pen);
}

// Each page is a panel window of its own, and at most the selected one is shown. The tab control's
// style bit is tested instead of IsWindowVisible, which would also answer no while the parent
// window is still hidden, as it is during loading. A hidden tab control hides all its pages.
void showPage(Control& tab) {
    const int current = TabCtrl_GetCurSel(tab.body);
    for (std::size_t i = 0; i < tab.pages.size(); ++i)
        if (Panel* page = findPanel(tab.pages[i]))
            ShowWindow(page->window, static_cast<int>(i) == current && (GetWindowLongW(tab.body, GWL_STYLE) & WS_VISIBLE) != 0
                                         ? SW_SHOWNA
                                         : SW_HIDE);
}

// Sorts WM_COMMAND by id. From kMenuIdBase up it is a menu item, IDCANCEL is the Escape key, and
// from kControlIdBase to just below kMenuIdBase it is a control, whose notification code is in the
// high word. Menu and Escape commands carry no window in lParam; a control sends its own.
void onCommand(Panel& p, WPARAM wParam, LPARAM lParam) {
    const int panel = p.handle;
    const int cmd = LOWORD(wParam), code = HIWORD(wParam);
    if (lParam == 0 && cmd >= kMenuIdBase) {
        if (code == 0) deliverMenu(p.menuBar, cmd - kMenuIdBase);
        return;
    }
    if (cmd == IDCANCEL && lParam == 0) {
        // Escape presses the panel's Close button, when it has one that can
        // be pressed now; the main window has none, so Escape never ends the program.
        Control* close = p.closeControl != 0 ? findControl(panel, p.closeControl) : nullptr;
        // A Close button that is missing, dimmed or hidden makes Escape do nothing, just as it
        // could not be clicked.
        if (close == nullptr || close->body == nullptr || !IsWindowEnabled(close->body) || !IsWindowVisible(close->body))
            return;
        const int control = close->id;
        // While the link's wait is being attended, the event is queued for runDeferred. The lambda
        // holds numbers and no pointers, because the panel may be gone by the time it runs.
        if (holdingEvents()) defer([panel, control] { deliverCtrl(panel, control, EVENT_COMMIT); });
        else deliverCtrl(panel, control, EVENT_COMMIT);
        return;
    }
    if (cmd < kControlIdBase || cmd >= kMenuIdBase) return;
    const int id = cmd - kControlIdBase;
    Control* c = findControl(panel, id);
    if (c == nullptr) return;
    switch (c->kind) {
    case Kind::Command:
        if (code == BN_CLICKED) deliverCtrl(panel, id, EVENT_COMMIT);
        break;
    case Kind::Toggle:
        // A switch with separate ON and OFF texts raises two events, a left click before it moves
        // and a commit after; one with a single caption raises only the commit.
        if (code == BN_CLICKED) {
            if (!c->oneCaption) {
                // The switch has not moved yet: the callback reads the old value.
                deliverCtrl(panel, id, EVENT_LEFT_CLICK);
                // The callback may have removed or dimmed the switch, so it is looked up again and
                // the click is dropped if it can no longer be moved.
                c = findControl(panel, id);
                if (c == nullptr || c->body == nullptr || !IsWindowEnabled(c->body)) return;
            }
            // The button does not flip by itself (BS_CHECKBOX, not the automatic style), so the
            // value is turned over here and showToggle displays it.
            c->value = c->value != 0.0 ? 0.0 : 1.0;
            showToggle(*c);
            deliverCtrl(panel, id, EVENT_COMMIT);
        }
        break;
    case Kind::Ring:
        if (code == CBN_SELCHANGE) {
            const LRESULT at = SendMessageW(c->body, CB_GETCURSEL, 0, 0);
            // The list position is translated into the program's value: with ringValues {10, 20,
            // 50}, position 2 gives 50. With nothing selected the position is negative and the
            // value stays as it was.
            if (at >= 0 && static_cast<std::size_t>(at) < c->ringValues.size()) c->value = c->ringValues[static_cast<std::size_t>(at)];
            deliverCtrl(panel, id, EVENT_COMMIT);
        }
        break;
    default: break;
    }
}

LRESULT onNotify(Panel& p, NMHDR& header) {
    const int panel = p.handle;
    // The arrow buttons are made with child id 0, so they are recognised by their window handle
    // and not by idFrom.
    if (header.code == UDN_DELTAPOS) {
        // The arrows keep their own position still; the field's value moves.
        for (auto& [id, c] : p.controls)
            if (c.arrows == header.hwndFrom) {
                const int delta = reinterpret_cast<const NMUPDOWN&>(header).iDelta;
                // stepNumber can run a callback, so the loop over the controls is left straight
                // after it and the map is not walked any further.
                if (delta != 0 && IsWindowEnabled(c.body)) stepNumber(panel, id, delta > 0 ? 1 : -1);
                break;
            }
        // A nonzero answer refuses the change: the up-down stays at its middle position and can go
        // on reporting steps in both directions.
        return 1;
    }
    const int id = static_cast<int>(header.idFrom) - kControlIdBase;
    Control* c = findControl(panel, id);
    if (c == nullptr) return 0;
    if (c->kind == Kind::Tab && header.code == TCN_SELCHANGE) {
        // The page is switched before the event, so the callback already finds the new page on
        // show.
        showPage(*c);
        deliverCtrl(panel, id, EVENT_COMMIT);
    } else if (c->kind == Kind::List && header.code == LVN_ITEMCHANGED) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        // Only a row going from unselected to selected counts. The unselecting of the previous row
        // and focus changes also arrive here and are ignored, as is whatever the program does
        // while quiet is set.
        if ((change.uNewState & LVIS_SELECTED) != 0 && (change.uOldState & LVIS_SELECTED) == 0 && !c->quiet)
            deliverCtrl(panel, id, EVENT_COMMIT);
    } else if (c->kind == Kind::List && header.code == NM_CUSTOMDRAW) {
        // Cells given a background of their own (UI_ListSetCellColor).
        auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(header);
        // Drawing is announced in stages, and each answer asks for the next. A list without
        // coloured cells declines at once and is drawn at normal speed; otherwise rows are asked
        // for, then cells.
        if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return c->cellColors.empty() ? CDRF_DODEFAULT : CDRF_NOTIFYITEMDRAW;
        if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYSUBITEMDRAW;
        if (draw.nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
            const auto found = c->cellColors.find({static_cast<int>(draw.nmcd.dwItemSpec), draw.iSubItem});
            // Set for every cell, coloured or not, because a background left in the structure
            // would carry over to the cells drawn after it.
            draw.clrTextBk = found != c->cellColors.end() ? found->second : CLR_DEFAULT;
            return CDRF_NEWFONT;
        }
        return CDRF_DODEFAULT;
    } else if (header.code == NM_RCLICK && c->callback != nullptr) {
        deliverCtrl(panel, id, EVENT_RIGHT_CLICK);
        // The nonzero answer tells the control that the right click has been dealt with.
        return 1;
    }
    return 0;
}

}  // namespace

// The 1-based number of the language in use: index 2, "de", is number 3.
int languageNumber() { return resourceLanguage + 1; }

// Returns a path that exists as a file, or an empty text. Directories do not count.
std::wstring locateFile(const std::wstring& name) {
    if (name.empty()) return {};
    const auto isFile = [](const std::wstring& path) {
        const DWORD a = GetFileAttributesW(path.c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
    };
    // A name with a drive letter or a leading double backslash is a full path: it is taken or
    // refused as it is and not looked for elsewhere.
    if (name.size() > 2 && (name[1] == L':' || (name[0] == L'\\' && name[1] == L'\\'))) return isFile(name) ? name : L"";
    // A relative name is tried against the current directory first and in the program's directory
    // second, so a file in the current directory wins.
    if (isFile(name)) return name;
    const std::wstring inProgramDir = fromUtf8(ProgramFile(toUtf8(name).c_str()));
    return isFile(inProgramDir) ? inProgramDir : L"";
}

// Every icon file is read once per size and kept for the run.
HICON sharedIcon(const std::wstring& file, int size) {
    // The handles are shared and kept, so a caller must not destroy one. Only successful loads are
    // stored: a file that was missing is looked for again at the next call. The key includes the
    // size, so 16 and 32 pixel versions of one file are separate icons.
    static std::map<std::pair<std::wstring, int>, HICON> icons;
    auto it = icons.find({file, size});
    if (it != icons.end()) return it->second;
    const std::wstring path = locateFile(file);
    if (path.empty()) return nullptr;
    HICON icon = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
    if (icon != nullptr) icons[{file, size}] = icon;
    return icon;
}

// The rectangle in the panel's client area, converted back from pixels to the units of the
// resource file, the reverse of setControlRect. A control without a window, such as a timer, gives
// an empty rectangle.
RECT controlRect(const Panel& panel, const Control& c) {
    RECT r{};
    if (c.body == nullptr) return r;
    GetWindowRect(c.body, &r);
    if (c.arrows != nullptr) {
        RECT a{};
        GetWindowRect(c.arrows, &a);
        // The arrows count as part of the field, so the rectangle covers the whole width that
        // setControlRect shared out.
        r.right = std::max(r.right, a.right);
    }
    // From screen to client coordinates; the count of 2 converts both corners of the RECT as two
    // points.
    MapWindowPoints(nullptr, panel.window, reinterpret_cast<POINT*>(&r), 2);
    const int dpi = dpiOf(panel.window);
    return RECT{unscaled(r.left, dpi), unscaled(r.top, dpi), unscaled(r.right, dpi), unscaled(r.bottom, dpi)};
}

// Places a control given in resource units, together with whatever travels with it: arrow buttons,
// tab pages and the outside label. The same units come back from controlRect.
void setControlRect(Panel& panel, Control& c, int left, int top, int width, int height) {
    if (c.body == nullptr) return;
    const int dpi = dpiOf(panel.window);
    int h = height;
    // Windows takes a combo box's height to include its open list: a ring 26 high is given 246.
    if (c.kind == Kind::Ring) h += kRingListHeight;  // the box and its drop-down list
    if (c.arrows != nullptr) {
        // The arrows take the right end of the rectangle, as a spin box's do.
        const int arrows = std::min(scaled(kArrowsWidth, dpi), scaled(width, dpi) / 2);
        MoveWindow(c.body, scaled(left, dpi), scaled(top, dpi), scaled(width, dpi) - arrows, scaled(h, dpi), TRUE);
        MoveWindow(c.arrows, scaled(left + width, dpi) - arrows, scaled(top, dpi), arrows, scaled(h, dpi), TRUE);
        placeLabel(panel, c);
        return;
    }
    MoveWindow(c.body, scaled(left, dpi), scaled(top, dpi), scaled(width, dpi), scaled(h, dpi), TRUE);
    if (c.kind == Kind::Tab) {
        RECT area{0, 0, scaled(width, dpi), scaled(height, dpi)};
        // Reduces the control's whole rectangle to the part below the tabs where a page fits. The
        // font must already be set, since it decides the height of the tabs.
        TabCtrl_AdjustRect(c.body, FALSE, &area);
        for (int page : c.pages)
            if (Panel* pp = findPanel(page))
                SetWindowPos(pp->window, HWND_TOP, scaled(left, dpi) + area.left, scaled(top, dpi) + area.top,
                             area.right - area.left, area.bottom - area.top, 0);
    }
    placeLabel(panel, c);
}

// Puts the label beside or above the body as it stands now, so it has to run again after the body
// moves or the label's text changes. It does nothing while the label or the body does not exist
// yet, as in createControl's first call of setControlRect.
void placeLabel(Panel& panel, Control& c) {
    if (c.label == nullptr || c.body == nullptr) return;
    const int dpi = dpiOf(panel.window);
    RECT b{};
    GetWindowRect(c.body, &b);
    MapWindowPoints(nullptr, panel.window, reinterpret_cast<POINT*>(&b), 2);
    if (c.kind == Kind::Ring) {
        RECT box{};
        SendMessageW(c.body, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&box));
        // Only the closed box matters for the label, so its height is taken from the selection
        // field (index -1) plus 6 pixels for the border.
        b.bottom = b.top + static_cast<LONG>(SendMessageW(c.body, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + 6;
    }
    const std::wstring t = windowText(c.label);
    const SIZE s = textExtent(c.label, t);
    // To the left, the label ends 6 units before the body and is centred on its height: a body
    // from 100 to 126 and a text 16 high put its top at 105. Above, it ends 2 units over the body
    // and is at least as wide as the body.
    if (c.labelLeft)
        MoveWindow(c.label, b.left - scaled(6, dpi) - s.cx, b.top + (b.bottom - b.top - s.cy) / 2, s.cx, s.cy, TRUE);
    else
        MoveWindow(c.label, b.left, b.top - s.cy - scaled(2, dpi), std::max<LONG>(s.cx, b.right - b.left), s.cy, TRUE);
    // The label follows the body's own visible style, even while the panel window is still hidden.
    // An empty label is hidden.
    ShowWindow(c.label, IsWindowVisible(c.body) || (GetWindowLongW(c.body, GWL_STYLE) & WS_VISIBLE) != 0
                            ? (t.empty() ? SW_HIDE : SW_SHOWNA)
                            : SW_HIDE);
}

// Makes the window hidden at a provisional size and then lets fitWindowToArea fit the frame around
// the requested client area, which is at least 1 by 1. The reference returned is to the entry
// addPanel made.
Panel& createWindowPanel(const std::wstring& title, int width, int height, int left, int top) {
    Panel& panel = addPanel();
    panel.area = SIZE{std::max(1, width), std::max(1, height)};
    // Not WS_CLIPCHILDREN: the window paints the ground inside its frames (group boxes).
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    HWND w = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, 100,
                             100, nullptr, nullptr, instance(), nullptr);
    panel.window = w;
    // The handle is stored with the window, not a pointer; page windows in createControl get
    // theirs the same way.
    SetWindowLongPtrW(w, GWLP_USERDATA, panel.handle);
    panel.dpi = dpiOf(w);
    fitWindowToArea(panel);
    // With both coordinates automatic, the window stays where it is now. With one, only that one
    // is centred here.
    if (left != VAL_AUTO_CENTER || top != VAL_AUTO_CENTER) {
        RECT r{};
        GetWindowRect(w, &r);
        const int dpi = dpiOf(w);
        int x = left, y = top;
        // The centre is worked out in pixels and turned into units because both coordinates are
        // scaled again below. On a screen 1920 wide, a window of 800 starts at pixel 560.
        if (left == VAL_AUTO_CENTER) x = unscaled((GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2, dpi);
        if (top == VAL_AUTO_CENTER) y = unscaled((GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2, dpi);
        SetWindowPos(w, nullptr, scaled(x, dpi), scaled(y, dpi), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return panel;
}

namespace {

// The words accepted in a control's "kind" member; createControl refuses others, and they are
// matched exactly, in lower case.
const std::map<std::string, Kind> kKinds = {
    {"command", Kind::Command}, {"toggle", Kind::Toggle}, {"ring", Kind::Ring},         {"numeric", Kind::Numeric},
    {"string", Kind::String},   {"text", Kind::Text},     {"led", Kind::Led},           {"picture", Kind::Picture},
    {"frame", Kind::Frame},     {"timer", Kind::Timer},   {"tab", Kind::Tab},           {"table", Kind::Table},
    {"chart", Kind::Chart},     {"textbox", Kind::TextBox}, {"list", Kind::List},
};

// Used for whichever of width and height the resource leaves out, each on its own. A command
// button grows with its text: a caption 100 wide gives 128, and a short one stays at 90.
SIZE defaultSize(Kind kind, HWND body, const std::wstring& label) {
    switch (kind) {
    case Kind::Command: return {std::max<LONG>(90, textExtent(body, label).cx + 28), 30};
    case Kind::Toggle: return {90, 30};
    case Kind::Ring: return {130, 26};
    case Kind::Numeric: return {110, 26};
    case Kind::String: return {150, 26};
    case Kind::Led: return {18, 18};
    case Kind::Picture: return {32, 32};
    case Kind::Frame: return {200, 100};
    case Kind::Tab: return {480, 200};
    case Kind::Chart: return {600, 320};
    case Kind::TextBox: return {400, 200};
    case Kind::List: return {400, 160};
    case Kind::Table: return {400, 120};
    default: return {100, 24};
    }
}

// Needs the list-view already made and its font set, because the label column is measured with it.
// Columns go in before rows, and rows before their cells.
void setupTable(Control& c, const JsonValue& spec, int dpi) {
    c.rows = std::max(1, spec.intOf("rows", 1));
    c.columns = std::max(1, spec.intOf("columns", 1));
    c.precision = spec.intOf("precision", 2);
    // Every cell starts at 0.0 but marked as not given, which keeps a real zero apart from a cell
    // that has had no value.
    c.cells.assign(static_cast<std::size_t>(c.rows * c.columns), 0.0);
    c.cellGiven.assign(c.cells.size(), false);
    // Missing labels are filled with their number below: 3 columns with the single label "A" are
    // headed "A", "2" and "3".
    for (const JsonValue& v : spec.at("column_labels").items) c.columnLabels.push_back(text(&v));
    for (const JsonValue& v : spec.at("row_labels").items) c.rowLabels.push_back(text(&v));
    while (static_cast<int>(c.columnLabels.size()) < c.columns) c.columnLabels.push_back(std::to_wstring(c.columnLabels.size() + 1));
    while (static_cast<int>(c.rowLabels.size()) < c.rows) c.rowLabels.push_back(std::to_wstring(c.rowLabels.size() + 1));
    // Whole rows are selected, and copied with Ctrl+C (ui_win32_table_copy.cpp).
    ListView_SetExtendedListViewStyle(c.body, LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT);
    installTableCopy(c.body);
    // Column 0 holds the row labels; column k the table's column k.
    int labelWidth = 40;
    // The column is as wide as the widest row label plus 14 units, and at least 40 pixels.
    for (const std::wstring& l : c.rowLabels) labelWidth = std::max<int>(labelWidth, textExtent(c.body, l).cx + scaled(14, dpi));
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.fmt = LVCFMT_LEFT;
    column.cx = labelWidth;
    column.pszText = const_cast<wchar_t*>(L"");
    ListView_InsertColumn(c.body, 0, &column);
    const int width = scaled(spec.intOf("column_width", 64), dpi);
    for (int k = 0; k < c.columns; ++k) {
        column.fmt = LVCFMT_RIGHT;
        column.cx = width;
        column.pszText = c.columnLabels[static_cast<std::size_t>(k)].data();
        // The list-view's column 0 is taken by the row labels, hence k + 1.
        ListView_InsertColumn(c.body, k + 1, &column);
    }
    for (int r = 0; r < c.rows; ++r) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = r;
        item.pszText = c.rowLabels[static_cast<std::size_t>(r)].data();
        ListView_InsertItem(c.body, &item);
        for (int k = 0; k < c.columns; ++k) showTableCell(c, r, k);
    }
}

// An unregistered callback is reported and not treated as an error: the panel still loads, and the
// item or panel is left without a callback.
void warnUnknown(const char* what, int id, const std::string& name) {
    std::fprintf(stderr, "KAVRO: %s %d: no callback is registered as \"%s\"\n", what, id, name.c_str());
}

// Appends the items in file order and calls itself for a submenu, so menus may nest to any depth.
// Entries from every level end up in the one map bar.items, keyed by id, so ids must differ across
// the whole bar.
void buildMenu(MenuBar& bar, HMENU into, const JsonValue& items) {
    for (const JsonValue& m : items.items) {
        MenuItem item;
        item.id = m.intOf("id", 0);
        item.parent = into;
        item.order = static_cast<int>(bar.items.size());
        item.caption = text(m.find("label"));
        if (m.at("items").isArray()) {
            // The popup is attached before it is filled; it keeps its handle, so the entries added
            // by the nested call appear in it.
            item.submenu = CreatePopupMenu();
            AppendMenuW(into, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(item.submenu), escaped(item.caption).c_str());
            buildMenu(bar, item.submenu, m.at("items"));
        } else {
            // The base is added so that onCommand can tell menu commands from controls; it
            // subtracts it again to recover the id.
            AppendMenuW(into, MF_STRING, static_cast<UINT_PTR>(kMenuIdBase + item.id), escaped(item.caption).c_str());
        }
        item.callbackName = m.textOf("callback");
        if (!item.callbackName.empty()) {
            item.callback = FindMenuCallback(item.callbackName.c_str());
            if (item.callback == nullptr) warnUnknown("menu item", item.id, item.callbackName);
        }
        bar.items[item.id] = item;
    }
}

// Fills a window already made by createWindowPanel. It stops at the first control that fails and
// leaves the rest unbuilt; LoadPanel then discards the panel.
bool buildPanel(Panel& panel, const JsonValue& spec, std::string& error) {
    panel.closeControl = spec.intOf("close_control", 0);
    panel.callbackName = spec.textOf("callback");
    if (!panel.callbackName.empty()) {
        panel.callback = FindPanelCallback(panel.callbackName.c_str());
        if (panel.callback == nullptr) warnUnknown("panel", spec.intOf("resource", 0), panel.callbackName);
    }
    if (spec.at("menubar").isObject()) {
        MenuBar& bar = addMenuBar(panel.handle);
        panel.menuBar = bar.handle;
        bar.bar = CreateMenu();
        buildMenu(bar, bar.bar, spec.at("menubar").at("items"));
        SetMenu(panel.window, bar.bar);
        // The menu bar takes its height from the client area, so the window is fitted again to
        // give the controls the area the resource asked for.
        fitWindowToArea(panel);
    }
    const auto& controls = spec.at("controls").items;
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (!createControl(panel, controls[i], error)) {
            // The position in the list is put in front because the control may have no usable id:
            // "control #3: missing positive "id"". Positions count from 0.
            error = "control #" + std::to_string(i) + ": " + error;
            return false;
        }
    return true;
}

}  // namespace

// Builds one control in order: check, make the window for its kind, then the steps common to all
// kinds (callback, font, size, state, tooltip, label). Tab pages call it again for their own
// controls. On failure it returns false with error set and what was already made stays in the
// panel, for the caller to discard.
bool createControl(Panel& panel, const JsonValue& spec, std::string& error) {
    const int id = spec.intOf("id", 0);
    if (id <= 0) {
        error = "missing positive \"id\"";
        return false;
    }
    // Ids need to be unique within one panel only. Every tab page is a panel of its own, so two
    // pages can use the same id.
    if (panel.controls.count(id) != 0) {
        error = "id " + std::to_string(id) + " is used twice";
        return false;
    }
    const auto kindIt = kKinds.find(spec.textOf("kind"));
    if (kindIt == kKinds.end()) {
        error = "unknown kind \"" + spec.textOf("kind") + "\"";
        return false;
    }
    // The entry is created after the checks, so a refused id or kind leaves no empty control
    // behind.
    Control& c = panel.controls[id];
    c.id = id;
    c.kind = kindIt->second;
    HWND parent = panel.window;
    const int dpi = dpiOf(parent);
    const std::wstring label = text(spec.find("label"));
    const int handle = panel.handle;
    const int childId = kControlIdBase + id;
    // Whether the label goes in a separate text beside the control. Kinds that carry their caption
    // themselves, or show none, clear it.
    bool outsideLabel = true;
    HFONT font = uiFont(dpi);

    switch (c.kind) {
    case Kind::Command:
        c.caption = label;
        c.body = makeChild(L"BUTTON", escaped(label), BS_PUSHBUTTON | WS_TABSTOP, 0, parent, childId);
        outsideLabel = false;
        break;
    case Kind::Toggle:
        c.value = spec.intOf("value", 0) != 0 ? 1.0 : 0.0;
        if (spec.boolOf("one_caption", false)) {
            c.oneCaption = true;
            c.onText = c.offText = c.caption = label;
            outsideLabel = false;
        } else {
            c.onText = isText(spec.find("on_text")) ? text(spec.find("on_text")) : L"ON";
            c.offText = isText(spec.find("off_text")) ? text(spec.find("off_text")) : L"OFF";
        }
        // Looks like a button that stays pressed. The style is not the automatic one, so onCommand
        // can raise the left click before the switch moves.
        c.body = makeChild(L"BUTTON", L"", BS_CHECKBOX | BS_PUSHLIKE | WS_TABSTOP, 0, parent, childId);
        break;
    case Kind::Ring: {
        c.body = makeChild(L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, parent, childId);
        for (const JsonValue& item : spec.at("items").items) {
            SendMessageW(c.body, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text(item.find("label")).c_str()));
            // Kept in step with the combo box entries: the box is not sorted, so entry i has the
            // value ringValues[i], which onCommand relies on.
            c.ringValues.push_back(item.intOf("value", 0));
        }
        c.value = spec.numberOf("value", c.ringValues.empty() ? 0 : c.ringValues.front());
        // Finds the entry whose value matches: with values 10, 20 and 50, a value of 20 selects
        // entry 1.
        const auto at = std::find(c.ringValues.begin(), c.ringValues.end(), static_cast<int>(std::lround(c.value)));
        SendMessageW(c.body, CB_SETCURSEL, at == c.ringValues.end() ? 0 : static_cast<WPARAM>(at - c.ringValues.begin()), 0);
        break;
    }
    case Kind::Numeric: {
        const std::string type = spec.textOf("data_type", "double");
        // Anything other than "int" or "unsigned" is taken as double.
        c.numberType = type == "int" ? NumberType::Int : type == "unsigned" ? NumberType::Unsigned : NumberType::Double;
        double lo = -1e12, hi = 1e12;
        // The limits when the resource gives none are those of the C type, so a whole number in
        // range also fits the program's variable.
        if (c.numberType == NumberType::Int) lo = INT_MIN, hi = INT_MAX;
        if (c.numberType == NumberType::Unsigned) lo = 0, hi = UINT_MAX;
        c.precision = c.numberType == NumberType::Double ? spec.intOf("precision", 2) : 0;
        c.minimum = spec.numberOf("min", lo);
        c.maximum = spec.numberOf("max", hi);
        c.increment = spec.numberOf("increment", 1.0);
        c.units = fromUtf8(spec.textOf("units"));
        // Without a value the field starts at the number nearest 0 within its limits: 5 to 10
        // starts at 5, -5 to 5 at 0, and -10 to -1 at -1.
        c.value = std::clamp(spec.numberOf("value", std::max(0.0, c.minimum)), c.minimum, c.maximum);
        c.indicator = spec.boolOf("readonly", false);
        c.hasValue = !c.indicator;  // a reading shows a dash until it is read
        c.commitOnEnterOnly = spec.textOf("commit") == "enter";
        c.body = makeChild(L"EDIT", L"", ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP | (c.indicator ? ES_READONLY : 0),
                           WS_EX_CLIENTEDGE, parent, childId);
        // A reading is left out of the Tab order and gets no arrows; c.arrows stays null, which
        // the sizing code tests.
        if (c.indicator) SetWindowLongW(c.body, GWL_STYLE, GetWindowLongW(c.body, GWL_STYLE) & ~WS_TABSTOP);
        else c.arrows = makeChild(UPDOWN_CLASSW, L"", 0, 0, parent, 0);
        if (c.arrows != nullptr) {
            // The up-down serves only as a pair of buttons. Position 1 in a range of 0 to 2 leaves
            // a step each way, and a lower limit below the upper one makes the up arrow report a
            // positive delta, which onNotify turns into a step up.
            SendMessageW(c.arrows, UDM_SETRANGE32, 0, 2);
            SendMessageW(c.arrows, UDM_SETPOS32, 0, 1);
        }
        SetWindowSubclass(c.body, fieldProc, 1, 0);
        break;
    }
    case Kind::String:
        c.readOnly = spec.boolOf("readonly", false);
        c.body = makeChild(L"EDIT", fromUtf8(spec.textOf("value")),
                           ES_AUTOHSCROLL | (c.readOnly ? ES_READONLY : WS_TABSTOP), WS_EX_CLIENTEDGE, parent, childId);
        // The limit holds for what the operator types or pastes, not for text set by the program.
        if (spec.at("max_length").isNumber()) SendMessageW(c.body, EM_LIMITTEXT, static_cast<WPARAM>(spec.intOf("max_length", 0)), 0);
        SetWindowSubclass(c.body, fieldProc, 1, 0);
        break;
    case Kind::Text: {
        // "value" is preferred to "label"; retextControls chooses its source in the same order.
        c.caption = spec.has("value") ? text(spec.find("value")) : label;
        const std::string align = spec.textOf("align");
        // Without a width the control takes the size of its text; with one, SS_EDITCONTROL wraps
        // the text inside it.
        c.autoSize = !spec.at("width").isNumber();
        const DWORD style = SS_NOPREFIX | (align == "center" ? SS_CENTER : align == "right" ? SS_RIGHT : SS_LEFT) |
                            (c.autoSize ? 0 : SS_EDITCONTROL);
        c.body = makeChild(L"STATIC", c.caption, style, 0, parent, childId);
        font = uiFont(dpi, spec.boolOf("bold", false), spec.numberOf("size", 0.0));
        outsideLabel = false;
        break;
    }
    case Kind::Led:
        // Colours are written as a mark and six hexadecimal digits, read in pairs from position 1:
        // "#20C040" gives red 0x20, green 0xC0 and blue 0x40. Without the member the control keeps
        // the colour it has by default.
        c.onColor = spec.at("on_color").isString() ? RGB(std::stoi(spec.textOf("on_color").substr(1, 2), nullptr, 16),
                                                         std::stoi(spec.textOf("on_color").substr(3, 2), nullptr, 16),
                                                         std::stoi(spec.textOf("on_color").substr(5, 2), nullptr, 16))
                                                   : c.onColor;
        c.offColor = spec.at("off_color").isString() ? RGB(std::stoi(spec.textOf("off_color").substr(1, 2), nullptr, 16),
                                                           std::stoi(spec.textOf("off_color").substr(3, 2), nullptr, 16),
                                                           std::stoi(spec.textOf("off_color").substr(5, 2), nullptr, 16))
                                                     : c.offColor;
        c.value = spec.intOf("value", 0) != 0 ? 1.0 : 0.0;
        // A lamp with no value in the resource is not off but unknown, and drawLed draws it
        // hollow.
        c.given = spec.at("value").isNumber();
        // Owner-drawn: the window paints nothing itself and asks the panel through WM_DRAWITEM.
        c.body = makeChild(L"STATIC", L"", SS_OWNERDRAW, 0, parent, childId);
        break;
    case Kind::Picture:
        c.body = makeChild(L"STATIC", L"\x2014", SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX, 0, parent, childId);
        break;
    case Kind::Frame:
        c.caption = label;
        c.body = makeChild(L"BUTTON", escaped(label), BS_GROUPBOX, 0, parent, childId);
        outsideLabel = false;
        break;
    case Kind::Timer:
        c.interval = spec.numberOf("interval", 1.0);
        outsideLabel = false;
        break;
    case Kind::Tab: {
        c.body = makeChild(WC_TABCONTROLW, L"", WS_CLIPSIBLINGS | WS_TABSTOP, 0, parent, childId);
        // Set before the tabs are added and the page area is worked out, because the font decides
        // how high the tabs are.
        setFont(c.body, font);
        const auto& pages = spec.at("pages").items;
        for (std::size_t pg = 0; pg < pages.size(); ++pg) {
            const std::wstring pageLabel = escaped(text(pages[pg].find("label")));
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<wchar_t*>(pageLabel.c_str());
            TabCtrl_InsertItem(c.body, static_cast<int>(pg), &item);
            Panel& pagePanel = addPanel();
            // The owner marks this as a page and not a window of its own; panelProc skips resizing
            // and DPI work for such panels.
            pagePanel.owner = handle;
            // Parented to the panel window and not to the tab control, which is why setControlRect
            // adds the tab control's position.
            pagePanel.window = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"", WS_CHILD, 0, 0, 10,
                                               10, parent, nullptr, instance(), nullptr);
            SetWindowLongPtrW(pagePanel.window, GWLP_USERDATA, pagePanel.handle);
            const int pageHandle = pagePanel.handle;
            // Found again by handle and id, since addPanel and the nested createControl calls run
            // between one use and the next.
            findControl(handle, id)->pages.push_back(pageHandle);
            const auto& pageControls = pages[pg].at("controls").items;
            for (std::size_t i = 0; i < pageControls.size(); ++i)
                if (!createControl(*findPanel(pageHandle), pageControls[i], error)) {
                    // Each level puts its place in front, so a fault inside a page reads "control
                    // #4: page 1 control #0: ...".
                    error = "page " + std::to_string(pg) + " control #" + std::to_string(i) + ": " + error;
                    return false;
                }
        }
        Control& tab = panel.controls[id];
        // Selecting by message raises no TCN_SELCHANGE, so the chosen page is brought up by
        // showPage at the end of this method.
        TabCtrl_SetCurSel(tab.body, spec.intOf("value", 0));
        outsideLabel = false;
        break;
    }
    case Kind::Table:
        c.body = makeChild(WC_LISTVIEWW, L"", LVS_REPORT | LVS_NOSORTHEADER | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE,
                           parent, childId);
        // Before setupTable, which measures the row labels with this font.
        setFont(c.body, font);
        setupTable(c, spec, dpi);
        break;
    case Kind::Chart:
        c.body = makeChart(parent, childId);
        outsideLabel = false;
        break;
    case Kind::TextBox:
        c.maxLines = spec.intOf("max_lines", 0);
        c.body = makeTextBox(parent, childId);
        font = fixedFont(dpi);
        break;
    case Kind::List: {
        c.body = makeList(parent, childId);
        setFont(c.body, font);
        std::vector<std::string> headings;
        // UI_ListSetColumns takes CP1252 texts, as the program passes them, and converts them back
        // itself.
        for (const JsonValue& v : spec.at("column_labels").items) headings.push_back(toCp1252(text(&v)));
        if (!headings.empty()) {
            std::vector<const char*> pointers;
            // The pointers are collected once all headings are stored; adding another string could
            // move the earlier ones.
            for (const std::string& h : headings) pointers.push_back(h.c_str());
            UI_ListSetColumns(handle, id, pointers.data(), static_cast<int>(pointers.size()));
        }
        break;
    }
    }

    Control& made = panel.controls[id];  // the map is stable; one name for it
    made.callbackName = spec.textOf("callback");
    if (!made.callbackName.empty()) {
        made.callback = FindCtrlCallback(made.callbackName.c_str());
        if (made.callback == nullptr)
            std::fprintf(stderr, "KAVRO: panel %d control %d: no callback is registered as \"%s\"\n", handle, id,
                         made.callbackName.c_str());
    }
    // A timer has no window, so it leaves before the body is checked. Its Windows timer id is the
    // control id, which must stay below kTimerIdBase to reach deliverTick in panelProc. The
    // interval is in seconds: 0.25 becomes 250 ms.
    if (made.kind == Kind::Timer) {
        made.enabled = spec.boolOf("enabled", true);
        if (made.enabled) SetTimer(panel.window, static_cast<UINT_PTR>(id), static_cast<UINT>(std::lround(made.interval * 1000.0)), nullptr);
        return true;
    }
    HWND body = made.body;
    if (body == nullptr) {
        error = "the window of kind \"" + spec.textOf("kind") + "\" could not be made";
        return false;
    }
    // Comes before the measuring below: defaultSize and textExtent use the font the window has.
    setFont(body, font);
    if (made.kind == Kind::Numeric) showNumber(made);
    if (made.kind == Kind::Toggle) showToggle(made);
    const SIZE size = defaultSize(made.kind, body, label);
    if (made.kind == Kind::Text && made.autoSize) {
        const SIZE s = textExtent(body, made.caption);
        // Sized in pixels from the text itself, so only the position is scaled; 2 pixels are added
        // to the width.
        MoveWindow(body, scaled(spec.intOf("left", 0), dpi), scaled(spec.intOf("top", 0), dpi), s.cx + 2, s.cy, FALSE);
    } else {
        setControlRect(panel, made, spec.intOf("left", 0), spec.intOf("top", 0), spec.intOf("width", size.cx),
                       spec.intOf("height", size.cy));
    }
    if (made.kind == Kind::Picture && spec.at("image").isString()) SetCtrlAttribute(handle, id, ATTR_IMAGE_FILE, toCp1252(fromUtf8(spec.textOf("image"))).c_str());
    // Frames go to the bottom of the stacking order so that the controls standing inside them are
    // not covered.
    if (made.kind == Kind::Frame) SetWindowPos(body, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Before the arrows and the label are dealt with, since both copy the body's enabled state.
    if (spec.boolOf("dimmed", false)) EnableWindow(body, FALSE);
    if (spec.boolOf("visible", true)) ShowWindow(body, SW_SHOWNA);
    if (made.arrows != nullptr) {
        EnableWindow(made.arrows, IsWindowEnabled(body));
        if (spec.boolOf("visible", true)) ShowWindow(made.arrows, SW_SHOWNA);
    }
    if (isText(spec.find("tooltip"))) setTooltip(panel, made, text(spec.find("tooltip")));
    if (outsideLabel) {
        made.labelLeft = spec.textOf("label_position") == "left";
        made.label = makeChild(L"STATIC", label, SS_NOPREFIX | (made.labelLeft ? SS_RIGHT : SS_LEFT), 0, parent, 0);
        setFont(made.label, uiFont(dpi));
        EnableWindow(made.label, IsWindowEnabled(body));
        // The body has its place, font and visible style by now, and placeLabel reads all three.
        placeLabel(panel, made);
    }
    // Last, because showPage looks at the tab control's visible style, which is set above.
    if (made.kind == Kind::Tab) showPage(made);
    return true;
}

// Handles both top-level panels and tab pages; owner is 0 for the former. A window with no panel
// attached gets the default treatment. Cases that break also go on to DefWindowProcW, while those
// that return have fully answered the message.
LRESULT CALLBACK panelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Panel* p = panelOfWindow(window);
    if (p == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    const int panel = p->handle;
    switch (message) {
    case WM_COMMAND: onCommand(*p, wParam, lParam); return 0;
    case WM_NOTIFY: return onNotify(*p, *reinterpret_cast<NMHDR*>(lParam));
    case WM_TIMER:
        // Ids from kTimerIdBase up are not real timers but the messages fieldProc posts when a
        // field loses the focus. They carry 0 in lParam.
        if (wParam >= kTimerIdBase) {  // an editable numeric field was left
            const int id = static_cast<int>(wParam - kTimerIdBase);
            if (lParam == 0) takeTyped(panel, id);
            return 0;
        }
        deliverTick(panel, static_cast<int>(wParam));
        return 0;
    case WM_CLOSE:
        if (holdingEvents()) defer([panel] { deliverPanel(panel, EVENT_CLOSE); });  // once the link is free
        else deliverPanel(panel, EVENT_CLOSE);
        return 0;  // the window stays: the program decides
    case WM_CONTEXTMENU: {
        int owner = 0;
        Control* c = controlOfWindow(reinterpret_cast<HWND>(wParam), &owner);
        // Without a callback the message goes on to the default handling, which offers it to the
        // parent window.
        if (c != nullptr && c->callback != nullptr) {
            deliverCtrl(owner, c->id, EVENT_RIGHT_CLICK);
            return 0;
        }
        break;
    }
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Windows passes the child id here; taking off kControlIdBase gives the control's own id.
        Control* c = findControl(panel, static_cast<int>(item.CtlID) - kControlIdBase);
        if (c != nullptr && c->kind == Kind::Led) {
            drawLed(item, *c);
            return TRUE;
        }
        break;
    }
    case WM_CTLCOLORSTATIC: {
        // Read-only fields on the window's own colour; a stale reading greyed.
        int owner = 0;
        Control* c = controlOfWindow(reinterpret_cast<HWND>(lParam), &owner);
        if (c != nullptr && c->kind == Kind::Numeric && c->indicator && c->stale) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            // The brush paints the field around the text and SetBkColor the ground behind the
            // letters, so both must use the same colour. The brush is a system one and is not to
            // be deleted.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    }
    case WM_SIZE:
        // Pages are sized by their tab control in setControlRect, so only a window of its own is
        // laid out here.
        if (p->owner == 0) {
            followPanelSize(*p);
            layoutStatusLine(*p);
        }
        break;
    case WM_GETMINMAXINFO:
        break;
    // The high word of wParam is the new DPI and lParam points to the proposed rectangle. The
    // contents are laid out before the window is moved.
    case 0x02E0: {  // WM_DPICHANGED: laid out again for the new DPI, in the place Windows proposes
        if (p->owner == 0) relayoutForDpi(*p, HIWORD(wParam));
        const RECT* r = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

namespace {

// Puts the text of `to` in place of the text of `from` where a resource
// value is still shown as it was loaded; a text the program has set since
// then stays.
template <typename Apply>
void retext(const JsonValue* value, const std::wstring& shown, int from, int to, Apply apply) {
    // A plain string is the same in every language, so there is nothing to change.
    if (value == nullptr || !value->isObject()) return;
    const std::wstring was = textIn(value, from), now = textIn(value, to);
    // With "Open" in English and "Abrir" in Spanish, a control still showing "Open" changes to
    // "Abrir"; one the program has set to "Start" matches neither the old text nor this condition
    // and stays.
    if (shown == was && now != was) apply(now);
}

// Walks the same descriptions createControl was given and matches them to live controls by id.
// Controls that no longer exist are skipped, and a tab's pages are handled by calling itself with
// the page's panel.
void retextControls(Panel& panel, const JsonValue& specs, int from, int to) {
    for (const JsonValue& cs : specs.items) {
        Control* c = findControl(panel.handle, cs.intOf("id", 0));
        if (c == nullptr) continue;
        if (c->label != nullptr)
            retext(cs.find("label"), windowText(c->label), from, to, [&](const std::wstring& t) {
                SetWindowTextW(c->label, t.c_str());
                placeLabel(panel, *c);
            });
        // Timers end here: they have no window and no texts.
        if (c->body == nullptr) continue;
        retext(cs.find("tooltip"), c->tooltip, from, to, [&](const std::wstring& t) { setTooltip(panel, *c, t); });
        // The same order of preference as in createControl, so the comparison uses the text that
        // was actually loaded.
        const JsonValue* source = c->kind == Kind::Text && cs.has("value") ? cs.find("value") : cs.find("label");
        switch (c->kind) {
        case Kind::Command:
        case Kind::Frame:
        case Kind::Text:
            retext(source, c->caption, from, to, [&](const std::wstring& t) {
                c->caption = t;
                // A text control is made with SS_NOPREFIX and shows '&' as it is; button and frame
                // captions need it doubled.
                SetWindowTextW(c->body, c->kind == Kind::Text ? t.c_str() : escaped(t).c_str());
            });
            break;
        case Kind::Toggle:
            if (c->oneCaption) {
                retext(source, c->onText, from, to, [&](const std::wstring& t) {
                    c->onText = c->offText = c->caption = t;
                    SetWindowTextW(c->body, escaped(t).c_str());
                });
                break;
            }
            retext(cs.find("on_text"), c->onText, from, to, [&](const std::wstring& t) { c->onText = t; });
            retext(cs.find("off_text"), c->offText, from, to, [&](const std::wstring& t) { c->offText = t; });
            // Either text may be the one on show, so the switch is redrawn after both have been
            // dealt with.
            showToggle(*c);
            break;
        case Kind::Ring: {
            const auto& items = cs.at("items").items;
            const int count = static_cast<int>(SendMessageW(c->body, CB_GETCOUNT, 0, 0));
            // Remembered before the loop, because deleting the selected entry clears the
            // selection; it is put back at the end.
            const LRESULT selected = SendMessageW(c->body, CB_GETCURSEL, 0, 0);
            for (int i = 0; i < std::min(static_cast<int>(items.size()), count); ++i) {
                std::wstring shown(static_cast<std::size_t>(SendMessageW(c->body, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)), L'\0');
                SendMessageW(c->body, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(shown.data()));
                retext(items[static_cast<std::size_t>(i)].find("label"), shown, from, to, [&](const std::wstring& t) {
                    // The item keeps its place, its value (item data) and its selection.
                    const LRESULT data = SendMessageW(c->body, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
                    // A combo box cannot change an entry's text in place, so the entry is removed
                    // and inserted again at the same index. That keeps the order in step with
                    // ringValues.
                    SendMessageW(c->body, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
                    SendMessageW(c->body, CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t.c_str()));
                    SendMessageW(c->body, CB_SETITEMDATA, static_cast<WPARAM>(i), data);
                });
            }
            SendMessageW(c->body, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
            break;
        }
        case Kind::Table: {
            const auto& columns = cs.at("column_labels").items;
            for (std::size_t k = 0; k < std::min(columns.size(), c->columnLabels.size()); ++k)
                retext(&columns[k], c->columnLabels[k], from, to, [&](const std::wstring& t) {
                    c->columnLabels[k] = t;
                    LVCOLUMNW column{};
                    column.mask = LVCF_TEXT;
                    column.pszText = c->columnLabels[k].data();
                    // Table column k is the list-view's column k + 1, since column 0 holds the row
                    // labels.
                    ListView_SetColumn(c->body, static_cast<int>(k) + 1, &column);
                });
            const auto& rows = cs.at("row_labels").items;
            for (std::size_t r = 0; r < std::min(rows.size(), c->rowLabels.size()); ++r)
                retext(&rows[r], c->rowLabels[r], from, to, [&](const std::wstring& t) {
                    c->rowLabels[r] = t;
                    ListView_SetItemText(c->body, static_cast<int>(r), 0, c->rowLabels[r].data());
                });
            break;
        }
        case Kind::Tab: {
            const auto& pages = cs.at("pages").items;
            // A copy of the page handles, so the loop does not depend on the control's own list
            // while the nested calls run.
            const std::vector<int> pagePanels = c->pages;
            HWND tabs = c->body;
            for (std::size_t pg = 0; pg < std::min(pages.size(), pagePanels.size()); ++pg) {
                wchar_t shown[256] = {};
                TCITEMW item{};
                item.mask = TCIF_TEXT;
                item.pszText = shown;
                item.cchTextMax = 255;
                TabCtrl_GetItem(tabs, static_cast<int>(pg), &item);
                // The tab shows its caption with '&' doubled, so "R&&D" is turned back into "R&D"
                // before it is compared with the resource text.
                retext(pages[pg].find("label"), unescaped(shown), from, to, [&](const std::wstring& t) {
                    std::wstring caption = escaped(t);
                    item.pszText = caption.data();
                    TabCtrl_SetItem(tabs, static_cast<int>(pg), &item);
                });
                if (Panel* page = findPanel(pagePanels[pg])) retextControls(*page, pages[pg].at("controls"), from, to);
            }
            break;
        }
        default: break;
        }
    }
}

// Covers the whole panel: the title, the menu captions and then the controls, pages included. The
// description must be the one the panel was built from.
void retextPanel(Panel& panel, const JsonValue& spec, int from, int to) {
    retext(spec.find("title"), windowText(panel.window), from, to,
           [&](const std::wstring& t) { SetWindowTextW(panel.window, t.c_str()); });
    if (MenuBar* bar = findMenuBar(panel.menuBar)) {
        // A std::function, because the lambda has to call itself for submenus.
        std::function<void(const JsonValue&)> menu = [&](const JsonValue& items) {
            for (const JsonValue& m : items.items) {
                auto it = bar->items.find(m.intOf("id", 0));
                if (it != bar->items.end())
                    retext(m.find("label"), it->second.caption, from, to, [&](const std::wstring& t) { it->second.caption = t; });
                if (m.at("items").isArray()) menu(m.at("items"));
            }
        };
        menu(spec.at("menubar").at("items"));
    }
    retextControls(panel, spec.at("controls"), from, to);
}

}  // namespace

}  // namespace uiwin

using namespace uiwin;

// Numbers 1 to 5 follow the order of kLanguages, and any other number means English. The first
// call also retexts the panels loaded before it; later calls affect only texts read from the
// resource afterwards.
void UI_SetResourceLanguage(int number) {
    const int language = number >= 1 && number <= 5 ? number - 1 : kEnglish;
    // The language those panels were loaded in, kept before it is replaced: retext needs it to
    // recognise texts still unchanged.
    const int from = resourceLanguage;
    resourceLanguage = language;
    if (languageChosen) return;
    languageChosen = true;
    // Handles may belong to panels discarded since they were loaded; those are skipped.
    for (const auto& [handle, spec] : provisionalPanels)
        if (Panel* panel = findPanel(handle)) {
            retextPanel(*panel, spec, from, language);
            // New captions may no longer contain the letters chosen earlier, so the mnemonics
            // count as not given. A visible panel gets them again at once.
            panel->mnemonicsGiven = false;
            if (IsWindowVisible(panel->window)) assignMnemonics(*panel);
        }
    provisionalPanels.clear();
}

// Returns the new panel's handle or a negative code, with the reason in UI_LastError: -1 the
// interface is not started, -2 the file cannot be used, -3 the panel could not be built, -4 it has
// no panel with that number. The first argument is ignored. The panel is left hidden.
int LoadPanel(int, const char* fileName, int resourceId) {
    const std::string name = fileName != nullptr ? fileName : "";
    if (!applicationReady()) {
        lastError = name + ": the user interface has not been started";
        return -1;
    }
    const std::wstring path = fromUtf8(ProgramFile(name.c_str()));
    const JsonValue* doc = readResource(path, name);
    if (doc == nullptr) return -2;
    for (const JsonValue& spec : doc->at("panels").items) {
        // The first panel with the number is the one built; a second with the same number is not
        // reached.
        if (spec.intOf("resource", 0) != resourceId) continue;
        Panel& panel = createWindowPanel(text(spec.find("title")), spec.intOf("width", 400), spec.intOf("height", 300),
                                         VAL_AUTO_CENTER, VAL_AUTO_CENTER);
        // Copied out now, because the reference is dead once DiscardPanel has run.
        const int handle = panel.handle;
        std::string error;
        if (!buildPanel(panel, spec, error)) {
            // Removes the window together with the controls made before the failure, so no
            // half-built panel remains.
            DiscardPanel(handle);
            lastError = name + ": panel " + std::to_string(resourceId) + ": " + error;
            return -3;
        }
        // Kept so that the first UI_SetResourceLanguage can translate a panel that was built in
        // the starting language.
        if (!languageChosen) provisionalPanels[handle] = spec;
        return handle;
    }
    lastError = name + ": panel " + std::to_string(resourceId) + " not found";
    return -4;
}

// The pointer is into lastError itself, so the text must be copied if it is needed after the next
// failing load.
const char* UI_LastError() { return uiwin::lastError.c_str(); }

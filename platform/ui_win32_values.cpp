// Controls of the native Windows interface: values, attributes, table
// cells, ring items, timers and the readings as shown. Values set by the
// program never raise a commit; only the operator's actions do.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/text.h"
#include "platform/typed_number.h"
#include "platform/ui_win32_internal.h"

#include <commctrl.h>

namespace uiwin {
namespace {

// What a value cell or reading shows before its first value.
const wchar_t kNoValue[] = L"\x2014";

// The markers are filled from the list built in takeTyped: %1 is the field's label, %2 what was
// typed, %3 the decimal separator, %4 the number of decimals, %5 and %6 the limits, %7 an example
// and %8 the ambiguous character. The last text has a list of its own, where %1 is the number the
// field holds.
NumberEntryTexts entryTexts{
    "Number not accepted",
    "\"%2\" is not a number. %1 takes numbers such as %7.",
    "\"%2\" can be read in two ways (%8). %1 takes numbers such as %7, with \"%3\" before the decimals and no thousands separator.",
    "%1 takes whole numbers only, such as %7.",
    "%1 shows %4 decimals; \"%2\" has more.",
    "%1 takes values from %5 to %6.",
    "The field keeps %1.",
};
// Owns the strings entryTexts points to once UI_SetNumberEntryTexts has run, so the two may only
// be changed together.
std::vector<std::string> entryTextStore;

bool editable(const Control& c) { return c.kind == Kind::Numeric && !c.indicator; }

// Builds the exact text of a numeric control's window. takeTyped compares with it to see whether
// the operator changed anything, so showing and comparing both have to use it. Editable fields
// take the language's decimal separator, indicators the form of formatNumber. Before the first
// value the dash stands alone, without units.
std::wstring numberShown(const Control& c) {
    if (!c.hasValue) return kNoValue;
    std::wstring t;
    if (editable(c))
        t = fromUtf8(FieldNumberText(c.value, c.precision, DecimalSeparatorOfLanguage(languageNumber())));
    else
        t = formatNumber(c.value, c.precision);
    if (!c.units.empty()) t += L" " + c.units;
    return t;
}

// What the number means depends on the kind: a value, a ring item's value, on or off, a list row
// or a page index. Other kinds give -1. The limits of a Numeric are applied to typed numbers in
// takeTyped, not here.
int setNumber(Panel& p, Control& c, double v) {
    switch (c.kind) {
    case Kind::Numeric:
        c.value = v;
        c.hasValue = true;
        showNumber(c);
        return 0;
    case Kind::Ring: {
        // Matched against the items' values, not their positions: with 10, 20 and 30 in the ring,
        // 19.6 rounds to 20 and selects position 1. A value not in the ring gives -1 and changes
        // nothing.
        const auto at = std::find(c.ringValues.begin(), c.ringValues.end(), static_cast<int>(std::lround(v)));
        if (at == c.ringValues.end()) return -1;
        c.value = *at;
        SendMessageW(c.body, CB_SETCURSEL, static_cast<WPARAM>(at - c.ringValues.begin()), 0);
        return 0;
    }
    case Kind::Toggle:
        c.value = v != 0.0 ? 1.0 : 0.0;
        showToggle(c);
        return 0;
    case Kind::List: return selectListRow(c, static_cast<int>(std::lround(v))) ? 0 : -1;
    case Kind::Led:
        c.value = v != 0.0 ? 1.0 : 0.0;
        c.given = true;
        InvalidateRect(c.body, nullptr, TRUE);
        return 0;
    case Kind::Tab: {
        const int page = static_cast<int>(std::lround(v));
        if (page < 0 || page >= static_cast<int>(c.pages.size())) return -1;
        // Selecting a tab from the program sends no change notice, so the pages are shown and
        // hidden here.
        TabCtrl_SetCurSel(c.body, page);
        for (std::size_t i = 0; i < c.pages.size(); ++i)
            if (Panel* pp = findPanel(c.pages[i])) ShowWindow(pp->window, static_cast<int>(i) == page ? SW_SHOW : SW_HIDE);
        return 0;
    }
    default: (void)p; return -1;
    }
}

// Tabs and lists are asked for their present choice, which setNumber does not store for a tab; the
// other kinds answer from the stored value.
int getNumber(const Control& c, double* v) {
    switch (c.kind) {
    case Kind::Numeric:
    case Kind::Ring:
    case Kind::Toggle:
    case Kind::Led: *v = c.value; return 0;
    case Kind::Tab: *v = TabCtrl_GetCurSel(c.body); return 0;
    case Kind::List: *v = listSelectedRow(c); return 0;
    default: return -1;
    }
}

int setText(Panel& p, Control& c, const std::wstring& text) {
    switch (c.kind) {
    case Kind::String: SetWindowTextW(c.body, text.c_str()); return 0;
    case Kind::TextBox: {
        std::wstring crlf;
        // A multi-line edit control breaks lines at CR LF, so a CR goes before each LF; getText
        // takes them out again.
        for (wchar_t ch : text) {
            if (ch == L'\n') crlf += L'\r';
            crlf += ch;
        }
        SetWindowTextW(c.body, crlf.c_str());
        return 0;
    }
    case Kind::Text: {
        c.caption = text;
        SetWindowTextW(c.body, text.c_str());
        if (c.autoSize) {
            const RECT r = controlRect(p, c);
            HDC dc = GetDC(c.body);
            // A fresh DC carries the system font, so the control's own font is selected for
            // measuring, and the old one goes back before the DC is released.
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(c.body, WM_GETFONT, 0, 0)));
            RECT m{0, 0, 0, 0};
            // An empty text is measured as a space, which keeps the control one line high.
            DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &m, DT_CALCRECT | DT_NOPREFIX);
            SelectObject(dc, old);
            ReleaseDC(c.body, dc);
            const int dpi = dpiOf(p.window);
            // The position is unscaled and has to be converted, while the measured size is already
            // in pixels.
            MoveWindow(c.body, scaled(r.left, dpi), scaled(r.top, dpi), m.right + 2, m.bottom, TRUE);
        }
        return 0;
    }
    default: return -1;
    }
}

int getText(const Control& c, std::wstring* text) {
    switch (c.kind) {
    case Kind::String: *text = windowText(c.body); return 0;
    case Kind::TextBox: {
        std::wstring lf;
        for (wchar_t ch : windowText(c.body))
            if (ch != L'\r') lf += ch;
        *text = lf;
        return 0;
    }
    case Kind::Text: *text = c.caption; return 0;
    case Kind::Ring: {
        const LRESULT at = SendMessageW(c.body, CB_GETCURSEL, 0, 0);
        text->clear();
        if (at < 0) return 0;
        // CB_GETLBTEXTLEN leaves out the closing null, hence one more place. The resize below cuts
        // it off again, and a failed read, which gives -1, ends as an empty text.
        std::wstring item(static_cast<std::size_t>(SendMessageW(c.body, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0)) + 1, L'\0');
        const LRESULT n = SendMessageW(c.body, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item.data()));
        item.resize(static_cast<std::size_t>(std::max<LRESULT>(0, n)));
        *text = item;
        return 0;
    }
    default: return -1;
    }
}

int setLabel(Panel& p, Control& c, const std::wstring& text) {
    switch (c.kind) {
    case Kind::Command:
    case Kind::Frame: {
        c.caption = text;
        std::wstring shown;
        // An ampersand in a window text marks the next letter as a mnemonic, so a real one is
        // doubled: R&D is written as R&&D. caption keeps the text undoubled.
        for (wchar_t ch : text) {
            if (ch == L'&') shown += L'&';
            shown += ch;
        }
        SetWindowTextW(c.body, shown.c_str());
        // A new caption can call for other mnemonics, so they are given out again, through the
        // owner for a tab page. A hidden panel is skipped here; DisplayPanel sees to it.
        if (c.kind == Kind::Command && IsWindowVisible(p.window)) {
            Panel* top = p.owner != 0 ? findPanel(p.owner) : &p;
            if (top != nullptr) assignMnemonics(*top);
        }
        return 0;
    }
    case Kind::Text: return setText(p, c, text);
    case Kind::Tab: return -1;
    case Kind::Toggle:
        if (c.oneCaption) {
            c.onText = c.offText = c.caption = text;
            showToggle(c);
            return 0;
        }
        [[fallthrough]];
    default:
        if (c.label == nullptr) return -1;
        SetWindowTextW(c.label, text.c_str());
        placeLabel(p, c);
        return 0;
    }
}

std::wstring getLabel(const Control& c) {
    switch (c.kind) {
    case Kind::Command:
    case Kind::Frame:
    case Kind::Text: return c.caption;
    case Kind::Toggle:
        if (c.oneCaption) return c.caption;
        [[fallthrough]];
    default: return c.label != nullptr ? windowText(c.label) : std::wstring();
    }
}

int setImage(Control& c, const std::wstring& file) {
    if (c.kind != Kind::Picture) return -1;
    c.imageFile = file;
    c.given = true;
    RECT r{};
    GetClientRect(c.body, &r);
    // The icon is as large as the shorter side less 2, but at least 16: a client area of 40 by 30
    // asks for 28.
    HICON icon = sharedIcon(file, std::max<LONG>(16, std::min(r.right, r.bottom) - 2));
    // A static control treats its content by its type bits, so these are switched between icon and
    // text before either is set. The name stays in imageFile even when no icon comes back and the
    // dash is shown.
    LONG style = GetWindowLongW(c.body, GWL_STYLE) & ~(SS_TYPEMASK);
    SetWindowLongW(c.body, GWL_STYLE, style | (icon != nullptr ? (SS_ICON | SS_REALSIZECONTROL) : SS_CENTER));
    if (icon == nullptr) SetWindowTextW(c.body, kNoValue);
    SendMessageW(c.body, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    c.image = icon;
    return 0;
}

// Changes one of the four measures and passes the other three on as they are, since setControlRect
// takes them all. Negative widths and heights become 0.
int setGeometry(Panel& p, Control& c, int attribute, int value) {
    if (c.body == nullptr) return -1;
    RECT r = controlRect(p, c);
    int left = r.left, top = r.top, width = r.right - r.left, height = r.bottom - r.top;
    // A combo box's rectangle can take in its drop-down list, so a ring's height comes from its
    // selection field: 18 pixels count as 24 before unscaling. GetCtrlAttribute uses the same sum,
    // so the two have to change together.
    if (c.kind == Kind::Ring) {
        RECT box{};
        GetWindowRect(c.body, &box);
        height = unscaled(static_cast<int>(SendMessageW(c.body, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + 6, dpiOf(p.window));
    }
    switch (attribute) {
    case ATTR_LEFT: left = value; break;
    case ATTR_TOP: top = value; break;
    case ATTR_WIDTH: width = std::max(0, value); break;
    case ATTR_HEIGHT: height = std::max(0, value); break;
    default: return -1;
    }
    setControlRect(p, c, left, top, width, height);
    return 0;
}

// Turns a cell counted from 1, x across and y down, into an index for cells and cellGiven, which
// run row by row: with 4 columns, x 3 and y 2 give (2 - 1) * 4 + 2 = 6. A cell outside the table,
// 0 included, gives null and leaves the index alone.
Control* cellControl(int panel, int control, Point cell, int* index) {
    Control* c = findControl(panel, control);
    if (c == nullptr || c->kind != Kind::Table) return nullptr;
    if (cell.x < 1 || cell.y < 1 || cell.x > c->columns || cell.y > c->rows) return nullptr;
    *index = (cell.y - 1) * c->columns + (cell.x - 1);
    return c;
}

void markStale(Control& c, bool stale) {
    // Only indicators and tables are marked; editable fields and the other kinds keep their look.
    if ((c.kind == Kind::Numeric && c.indicator) || c.kind == Kind::Table) {
        c.stale = stale;
        InvalidateRect(c.body, nullptr, TRUE);
        if (c.kind == Kind::Table) {
            // A stale table shows its cells in brackets' stead: greyed text.
            ListView_SetTextColor(c.body, stale ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_WINDOWTEXT));
        }
    }
}

// The reading for UI_GetShownValue: without units, and empty instead of the dash before the first
// value. A kind that getText refuses is empty too.
std::wstring shownValue(const Control& c) {
    switch (c.kind) {
    case Kind::Numeric: return c.hasValue ? formatNumber(c.value, c.precision) : std::wstring();
    case Kind::Led: return c.given ? (c.value != 0.0 ? L"1" : L"0") : L"";
    case Kind::Picture: return c.given ? c.imageFile : L"";
    default: {
        std::wstring t;
        return getText(c, &t) == 0 ? t : std::wstring();
    }
    }
}

}  // namespace

std::wstring formatNumber(double value, int precision) {
    char buffer[64];
    // Precision is held between 0 and 15: 20 gives 15 decimals, -1 gives none.
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(precision, 0, 15), value);
    return fromUtf8(buffer);
}

// The window text is written only when it differs, which spares a repaint for a repeated reading.
void showNumber(Control& c) {
    const std::wstring t = numberShown(c);
    if (windowText(c.body) != t) SetWindowTextW(c.body, t.c_str());
}

void showToggle(Control& c) {
    SendMessageW(c.body, BM_SETCHECK, c.value != 0.0 ? BST_CHECKED : BST_UNCHECKED, 0);
    const std::wstring& shown = c.value != 0.0 ? c.onText : c.offText;
    std::wstring escapedText;
    for (wchar_t ch : shown) {
        if (ch == L'&') escapedText += L'&';
        escapedText += ch;
    }
    if (!c.oneCaption || windowText(c.body).empty()) SetWindowTextW(c.body, escapedText.c_str());
}

// Row and column count from 0 here. Column 0 of the list view holds the row label, so cell column
// 0 goes to list column 1.
void showTableCell(Control& c, int row, int column) {
    const std::size_t at = static_cast<std::size_t>(row * c.columns + column);
    std::wstring t = c.cellGiven[at] ? formatNumber(c.cells[at], c.precision) : std::wstring(kNoValue);
    ListView_SetItemText(c.body, row, column + 1, t.data());
}

// Goes down through the pages of the panel's tabs, so one call on a window reaches the readings
// inside them. Each panel reached keeps the flag for ATTR_READINGS_STALE to read back.
void markReadingsStale(int panel, bool stale) {
    Panel* p = findPanel(panel);
    if (p == nullptr) return;
    p->readingsStale = stale;
    for (auto& [id, c] : p->controls) {
        markStale(c, stale);
        for (int page : c.pages) markReadingsStale(page, stale);
    }
}

// Takes over what the operator typed. True means the number was accepted, nothing was changed, or
// the control is not an editable field. False means the old value is back in the field and the
// operator has been told why.
bool takeTyped(int panel, int control) {
    Control* c = findControl(panel, control);
    if (c == nullptr || !editable(*c)) return true;
    const std::wstring typed = windowText(c->body);
    // An untouched field is not read back, because its text is rounded: 1.23456 shown as 1.23
    // would otherwise become 1.23.
    if (typed == numberShown(*c)) return true;
    std::wstring number = typed;
    // Takes the units off if they still stand at the end: with units mm, "12.5 mm" becomes "12.5
    // ", its space included. A text of the units alone is not cut.
    if (!c->units.empty() && number.size() > c->units.size() &&
        number.compare(number.size() - c->units.size(), c->units.size(), c->units) == 0)
        number.resize(number.size() - c->units.size());
    NumberFieldRule rule;
    rule.decimalSeparator = DecimalSeparatorOfLanguage(languageNumber());
    rule.decimals = c->precision;
    rule.minimum = c->minimum;
    rule.maximum = c->maximum;
    const TypedNumber n = ReadTypedNumber(toUtf8(number), rule);
    if (n.fault == TypedNumberFault::None) {
        c->value = n.value;
        showNumber(*c);
        return true;
    }
    // Comes before the message, so the field shows the held value while the message is open, and
    // another call meanwhile finds the text unchanged and returns true.
    showNumber(*c);  // what the field holds, again
    const std::string sep(1, rule.decimalSeparator);
    const std::wstring name = c->label != nullptr ? windowText(c->label) : L"";
    // The order is that of the markers %1 to %8. With 2 decimals and a comma as separator the
    // example is 12,5; for whole numbers it is 12.
    const std::vector<std::string> values{toCp1252(name),
                                          toCp1252(typed),
                                          sep,
                                          std::to_string(rule.decimals),
                                          FieldNumberText(rule.minimum, rule.decimals, rule.decimalSeparator),
                                          FieldNumberText(rule.maximum, rule.decimals, rule.decimalSeparator),
                                          rule.decimals > 0 ? "12" + sep + "5" : "12",
                                          std::string(1, n.ambiguous)};
    const char* reason = entryTexts.notANumber;
    switch (n.fault) {
    case TypedNumberFault::Ambiguous: reason = entryTexts.ambiguous; break;
    case TypedNumberFault::NotWhole: reason = entryTexts.notWhole; break;
    case TypedNumberFault::TooManyDecimals: reason = entryTexts.tooManyDecimals; break;
    case TypedNumberFault::OutOfRange: reason = entryTexts.outOfRange; break;
    default: break;
    }
    const std::string message = TextoConMarcas(reason, values) + "\n" +
                                TextoConMarcas(entryTexts.keeps, {toCp1252(numberShown(*c))});
    MessagePopup(entryTexts.title, message.c_str());
    return false;
}

}  // namespace uiwin

using namespace uiwin;

void UI_SetNumberEntryTexts(const NumberEntryTexts& texts) {
    // The texts are copied, so the caller's strings need not outlive the call, but none may be
    // null, as std::string cannot be made from that. The pointers are taken after the store is
    // filled, since assigning to it can move or free the strings they pointed to.
    entryTextStore = {texts.title, texts.notANumber, texts.ambiguous, texts.notWhole, texts.tooManyDecimals,
                      texts.outOfRange, texts.keeps};
    entryTexts = {entryTextStore[0].c_str(), entryTextStore[1].c_str(), entryTextStore[2].c_str(),
                  entryTextStore[3].c_str(), entryTextStore[4].c_str(), entryTextStore[5].c_str(),
                  entryTextStore[6].c_str()};
}

int SetCtrlAttribute(int panel, int control, int attribute, int value) {
    Panel* p = findPanel(panel);
    Control* c = findControl(panel, control);
    if (p == nullptr || c == nullptr) return -1;
    // Timers come first: they are worked without a body, and the check further down would refuse
    // them.
    if (c->kind == Kind::Timer) {
        if (attribute == ATTR_ENABLED) {
            c->enabled = value != 0;
            // The timer runs on the panel's window under the control's id, the pair by which
            // KillTimer here and in DiscardPanel finds it. The interval is in seconds, so 0.25
            // becomes 250 ms.
            if (c->enabled) SetTimer(p->window, static_cast<UINT_PTR>(control), static_cast<UINT>(std::lround(c->interval * 1000.0)), nullptr);
            else KillTimer(p->window, static_cast<UINT_PTR>(control));
            return 0;
        }
        if (attribute == ATTR_TICKS_DURING_LINK_WAITS) {
            c->ticksDuringWaits = value != 0;
            return 0;
        }
        // Only a timer is handed on to the overload for double, which deals with a timer's
        // interval itself, so the two do not call each other without end.
        if (attribute == ATTR_INTERVAL) return SetCtrlAttribute(panel, control, attribute, static_cast<double>(value));
        return -1;
    }
    if (c->body == nullptr) return -1;
    switch (attribute) {
    case ATTR_DIMMED:
        EnableWindow(c->body, value == 0);
        if (c->label != nullptr) EnableWindow(c->label, value == 0);
        if (c->arrows != nullptr) EnableWindow(c->arrows, value == 0);
        return 0;
    case ATTR_VISIBLE:
        ShowWindow(c->body, value != 0 ? SW_SHOWNA : SW_HIDE);
        if (c->arrows != nullptr) ShowWindow(c->arrows, value != 0 ? SW_SHOWNA : SW_HIDE);
        // The pages are panels with windows of their own, so they are hidden along with the tab;
        // on showing, only the selected page comes back.
        if (c->kind == Kind::Tab)
            for (std::size_t i = 0; i < c->pages.size(); ++i)
                if (Panel* pp = findPanel(c->pages[i]))
                    ShowWindow(pp->window, value != 0 && static_cast<int>(i) == TabCtrl_GetCurSel(c->body) ? SW_SHOWNA : SW_HIDE);
        placeLabel(*p, *c);
        return 0;
    case ATTR_LEFT:
    case ATTR_TOP:
    case ATTR_WIDTH:
    case ATTR_HEIGHT: return setGeometry(*p, *c, attribute, value);
    case ATTR_CTRL_VAL: return setNumber(*p, *c, value);
    case ATTR_RING_ARROWS: c->ringArrows = value != 0; return 0;
    case ATTR_ANCHOR: {
        // The control's place and the panel's area are recorded as they are now, and
        // followPanelSize measures later changes from them. Setting the attribute again makes the
        // present place the new start.
        c->anchor = value;
        c->anchorRect = controlRect(*p, *c);
        RECT area{};
        GetClientRect(p->window, &area);
        const int dpi = dpiOf(p->window);
        c->anchorArea = SIZE{unscaled(area.right, dpi), unscaled(area.bottom, dpi) - p->statusHeight};
        return 0;
    }
    case ATTR_UTF8: c->utf8 = value != 0; return 0;
    case ATTR_MAX_LINES:
        if (c->kind != Kind::TextBox) return -1;
        // 0 means no limit. The text is trimmed by the next UI_TextBoxAppend, not here.
        c->maxLines = std::max(0, value);
        return 0;
    default: return -1;
    }
}

int SetCtrlAttribute(int panel, int control, int attribute, double value) {
    Control* c = findControl(panel, control);
    if (c == nullptr) return -1;
    if (attribute == ATTR_INTERVAL && c->kind == Kind::Timer) {
        // An interval of 0.0004 would round to 0 ms, so 0.001 is the least.
        c->interval = std::max(0.001, value);
        Panel* p = findPanel(panel);
        // A running timer keeps its old interval until SetTimer is called again for its id; a
        // stopped one takes the new interval when it is enabled.
        if (c->enabled && p != nullptr) SetTimer(p->window, static_cast<UINT_PTR>(control), static_cast<UINT>(std::lround(c->interval * 1000.0)), nullptr);
        return 0;
    }
    // Handled here because the int overload below would round the decimals away.
    if (attribute == ATTR_CTRL_VAL) {
        Panel* p = findPanel(panel);
        return p != nullptr && c->body != nullptr ? setNumber(*p, *c, value) : -1;
    }
    return SetCtrlAttribute(panel, control, attribute, static_cast<int>(std::lround(value)));
}

int SetCtrlAttribute(int panel, int control, int attribute, const char* value) {
    Panel* p = findPanel(panel);
    Control* c = findControl(panel, control);
    if (p == nullptr || c == nullptr || c->body == nullptr) return -1;
    const std::wstring text = fromCp1252(value);
    switch (attribute) {
    case ATTR_LABEL_TEXT: return setLabel(*p, *c, text);
    case ATTR_CTRL_VAL: return setText(*p, *c, valueFrom(*c, value));
    case ATTR_IMAGE_FILE: return setImage(*c, text);
    case ATTR_AUTOMATION_NAME: c->automationName = text; return 0;
    default: return -1;
    }
}

int GetCtrlAttribute(int panel, int control, int attribute, int* value) {
    Panel* p = findPanel(panel);
    Control* c = findControl(panel, control);
    if (p == nullptr || c == nullptr || value == nullptr) return -1;
    if (c->kind == Kind::Timer) {
        if (attribute == ATTR_ENABLED) *value = c->enabled ? 1 : 0;
        else if (attribute == ATTR_TICKS_DURING_LINK_WAITS) *value = c->ticksDuringWaits ? 1 : 0;
        else return -1;
        return 0;
    }
    if (c->body == nullptr) return -1;
    const RECT r = controlRect(*p, *c);
    switch (attribute) {
    case ATTR_DIMMED: *value = IsWindowEnabled(c->body) ? 0 : 1; return 0;
    // Reads the control's own style bit; IsWindowVisible would also say no while the panel around
    // it is hidden.
    case ATTR_VISIBLE: *value = (GetWindowLongW(c->body, GWL_STYLE) & WS_VISIBLE) != 0 ? 1 : 0; return 0;
    case ATTR_LEFT: *value = r.left; return 0;
    case ATTR_TOP: *value = r.top; return 0;
    case ATTR_WIDTH: *value = r.right - r.left; return 0;
    case ATTR_HEIGHT:
        *value = c->kind == Kind::Ring
                     ? unscaled(static_cast<int>(SendMessageW(c->body, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + 6,
                                dpiOf(p->window))
                     : r.bottom - r.top;
        return 0;
    case ATTR_RING_ARROWS: *value = c->ringArrows ? 1 : 0; return 0;
    case ATTR_ANCHOR: *value = c->anchor; return 0;
    case ATTR_UTF8: *value = c->utf8 ? 1 : 0; return 0;
    case ATTR_MAX_LINES:
        if (c->kind != Kind::TextBox) return -1;
        *value = c->maxLines;
        return 0;
    case ATTR_CTRL_VAL: {
        double v = 0;
        if (getNumber(*c, &v) < 0) return -1;
        *value = static_cast<int>(std::lround(v));
        return 0;
    }
    default: return -1;
    }
}

int GetCtrlAttribute(int panel, int control, int attribute, double* value) {
    Control* c = findControl(panel, control);
    if (c == nullptr || value == nullptr) return -1;
    if (attribute == ATTR_INTERVAL && c->kind == Kind::Timer) {
        *value = c->interval;
        return 0;
    }
    if (attribute == ATTR_CTRL_VAL) return c->body != nullptr ? getNumber(*c, value) : -1;
    int v = 0;
    if (GetCtrlAttribute(panel, control, attribute, &v) < 0) return -1;
    *value = v;
    return 0;
}

int GetCtrlAttribute(int panel, int control, int attribute, char* value, std::size_t size) {
    Control* c = findControl(panel, control);
    if (c == nullptr) {
        // An empty text is handed over on failure, so that a caller who ignores the result does
        // not read old contents.
        copyOut("", value, size);
        return -1;
    }
    switch (attribute) {
    case ATTR_LABEL_TEXT: copyOut(toCp1252(getLabel(*c)), value, size); return 0;
    case ATTR_CALLBACK_NAME: copyOut(c->callbackName, value, size); return 0;
    case ATTR_AUTOMATION_NAME:
        copyOut(c->automationName.empty() ? "ctrl_" + std::to_string(control) : toCp1252(c->automationName), value, size);
        return 0;
    case ATTR_IMAGE_FILE: copyOut(toCp1252(c->imageFile), value, size); return 0;
    case ATTR_CTRL_VAL: {
        std::wstring text;
        if (c->body == nullptr || getText(*c, &text) < 0) {
            copyOut("", value, size);
            return -1;
        }
        copyOut(valueTo(*c, text), value, size);
        return 0;
    }
    default: copyOut("", value, size); return -1;
    }
}

int SetCtrlVal(int panel, int control, int value) { return SetCtrlAttribute(panel, control, ATTR_CTRL_VAL, value); }
int SetCtrlVal(int panel, int control, double value) { return SetCtrlAttribute(panel, control, ATTR_CTRL_VAL, value); }
int SetCtrlVal(int panel, int control, const char* value) { return SetCtrlAttribute(panel, control, ATTR_CTRL_VAL, value); }
int GetCtrlVal(int panel, int control, int* value) { return GetCtrlAttribute(panel, control, ATTR_CTRL_VAL, value); }

int GetCtrlVal(int panel, int control, unsigned* value) {
    double v = 0;
    // Read as a double, because an int cannot hold values above 2147483647. The result is then
    // kept within the range of unsigned: -3 gives 0, and 5000000000 gives 4294967295.
    if (value == nullptr || GetCtrlAttribute(panel, control, ATTR_CTRL_VAL, &v) < 0) return -1;
    *value = v <= 0 ? 0u : static_cast<unsigned>(std::llround(std::min(v, 4294967295.0)));
    return 0;
}

int GetCtrlVal(int panel, int control, float* value) {
    double v = 0;
    if (value == nullptr || GetCtrlAttribute(panel, control, ATTR_CTRL_VAL, &v) < 0) return -1;
    *value = static_cast<float>(v);
    return 0;
}

int GetCtrlVal(int panel, int control, double* value) { return GetCtrlAttribute(panel, control, ATTR_CTRL_VAL, value); }
int GetCtrlVal(int panel, int control, char* value, std::size_t size) {
    return GetCtrlAttribute(panel, control, ATTR_CTRL_VAL, value, size);
}

int SetTableCellVal(int panel, int control, Point cell, double value) {
    int at = 0;
    Control* c = cellControl(panel, control, cell, &at);
    if (c == nullptr) return -1;
    c->cells[static_cast<std::size_t>(at)] = value;
    // Without this mark showTableCell would go on showing the dash.
    c->cellGiven[static_cast<std::size_t>(at)] = true;
    showTableCell(*c, cell.y - 1, cell.x - 1);
    return 0;
}

int GetTableCellVal(int panel, int control, Point cell, double* value) {
    int at = 0;
    Control* c = cellControl(panel, control, cell, &at);
    // The stored number is returned without a look at cellGiven; UI_GetTableCellText tells a cell
    // without a value apart by an empty text.
    if (c == nullptr || value == nullptr) return -1;
    *value = c->cells[static_cast<std::size_t>(at)];
    return 0;
}

int SetTableCellAttribute(int panel, int control, Point cell, int attribute, double value) {
    return attribute == ATTR_CTRL_VAL ? SetTableCellVal(panel, control, cell, value) : -1;
}

int GetTableCellAttribute(int panel, int control, Point cell, int attribute, double* value) {
    return attribute == ATTR_CTRL_VAL ? GetTableCellVal(panel, control, cell, value) : -1;
}

int InsertListItem(int panel, int control, int index, const char* label, int value) {
    Control* c = findControl(panel, control);
    if (c == nullptr || c->kind != Kind::Ring || c->body == nullptr) return -1;
    const int count = static_cast<int>(c->ringValues.size());
    if (index > count) return -1;
    // A negative index appends. With 3 items, -1 and 3 both put the new one at the end, and 4 is
    // refused.
    const int at = index < 0 ? count : index;
    SendMessageW(c->body, CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(valueFrom(*c, label).c_str()));
    // Value and label go in at the same position, because setNumber uses the position in
    // ringValues as the index in the combo box.
    c->ringValues.insert(c->ringValues.begin() + at, value);
    // A ring with nothing selected, such as one that was empty until now, takes its first item,
    // and value is set to match.
    if (SendMessageW(c->body, CB_GETCURSEL, 0, 0) < 0) {
        SendMessageW(c->body, CB_SETCURSEL, 0, 0);
        c->value = c->ringValues.front();
    }
    return 0;
}

int ClearListCtrl(int panel, int control) {
    Control* c = findControl(panel, control);
    if (c == nullptr || c->body == nullptr) return -1;
    if (c->kind == Kind::List) {
        ListView_DeleteAllItems(c->body);
        c->cellColors.clear();
        return 0;
    }
    if (c->kind != Kind::Ring) return -1;
    // This drops the selection too, so the next InsertListItem selects the first item again.
    SendMessageW(c->body, CB_RESETCONTENT, 0, 0);
    c->ringValues.clear();
    c->value = 0;
    return 0;
}

// With control 0 the running timers of the panel all begin a new interval, otherwise only the one
// with that id. A stopped timer is not started but still counts as found; -1 means there was no
// such timer.
int ResetTimer(int panel, int control) {
    Panel* p = findPanel(panel);
    if (p == nullptr) return -1;
    int reset = 0;
    for (auto& [id, c] : p->controls) {
        if ((control != 0 && id != control) || c.kind != Kind::Timer) continue;
        // SetTimer on a running timer's id begins a new interval.
        if (c.enabled) SetTimer(p->window, static_cast<UINT_PTR>(id), static_cast<UINT>(std::lround(c.interval * 1000.0)), nullptr);
        ++reset;
    }
    return reset > 0 ? 0 : -1;
}

int UI_GetShownValue(int panel, int control, char* text, std::size_t size) {
    const Control* c = findControl(panel, control);
    if (c == nullptr || c->body == nullptr) return -1;
    copyOut(toCp1252(shownValue(*c)), text, size);
    return 0;
}

int UI_GetUnits(int panel, int control, char* text, std::size_t size) {
    const Control* c = findControl(panel, control);
    if (c == nullptr || c->kind != Kind::Numeric) return -1;
    copyOut(toCp1252(c->units), text, size);
    return 0;
}

// Reads one cell as text, x across and y down. In a table, row 0 holds the headings and column 0
// the row labels, and the corner is empty. A list has no label column, so x starts at 1 there,
// with the header in row 0.
int UI_GetTableCellText(int panel, int control, Point cell, char* text, std::size_t size) {
    const Control* c = findControl(panel, control);
    if (c == nullptr || c->body == nullptr) return -1;
    if (c->kind == Kind::Table) {
        if (cell.x < 0 || cell.y < 0 || cell.x > c->columns || cell.y > c->rows) return -1;
        std::wstring shown;
        if (cell.y == 0 && cell.x > 0) shown = c->columnLabels[static_cast<std::size_t>(cell.x - 1)];
        else if (cell.x == 0 && cell.y > 0) shown = c->rowLabels[static_cast<std::size_t>(cell.y - 1)];
        else if (cell.x > 0 && cell.y > 0) {
            const std::size_t at = static_cast<std::size_t>((cell.y - 1) * c->columns + (cell.x - 1));
            // A cell without a value reads as empty here, although the table shows the dash.
            if (c->cellGiven[at]) shown = formatNumber(c->cells[at], c->precision);
        }
        copyOut(valueTo(*c, shown), text, size);
        return 0;
    }
    if (c->kind != Kind::List) return -1;
    HWND header = ListView_GetHeader(c->body);
    const int columns = header != nullptr ? Header_GetItemCount(header) : 0;
    const int rows = ListView_GetItemCount(c->body);
    if (cell.x < 1 || cell.y < 0 || cell.x > columns || cell.y > rows) return -1;
    wchar_t buffer[1024] = {};
    if (cell.y == 0) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = buffer;
        column.cchTextMax = 1023;
        ListView_GetColumn(c->body, cell.x - 1, &column);
    } else {
        ListView_GetItemText(c->body, cell.y - 1, cell.x - 1, buffer, 1023);
    }
    copyOut(valueTo(*c, buffer), text, size);
    return 0;
}

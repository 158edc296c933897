// The "text box" control (platform/ui.h, Text boxes) on a read-only
// multi-line edit control in a fixed-width font, scrolled sideways, never
// wrapped.
#include <algorithm>

#include "platform/ui_win32_internal.h"

namespace uiwin {

// Makes a read-only edit control and appends to, copies and measures its text. The control holds
// line ends as CR LF while callers work with LF, so UI_TextBoxAppend adds the CR, and copying and
// measuring take it out. Appending follows the end of the text if the view was there, and
// otherwise puts the operator's selection back.
HWND makeTextBox(HWND parent, int childId) {
    return CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                           WS_CHILD | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                               ES_AUTOHSCROLL | ES_NOHIDESEL,
                           0, 0, 10, 10, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(childId)), instance(), nullptr);
}

}  // namespace uiwin

using namespace uiwin;

namespace {

Control* textBox(int panel, int control) {
    Control* c = findControl(panel, control);
    return c != nullptr && c->kind == Kind::TextBox && c->body != nullptr ? c : nullptr;
}

std::wstring withoutCr(const std::wstring& text) {
    std::wstring out;
    for (wchar_t ch : text)
        if (ch != L'\r') out += ch;
    return out;
}

}  // namespace

int UI_TextBoxAppend(int panel, int control, const char* lines) {
    Control* c = textBox(panel, control);
    if (c == nullptr || lines == nullptr) return -1;
    HWND box = c->body;
    SCROLLINFO scroll{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(box, SB_VERT, &scroll);
    // One line short still counts as the end: with 100 lines nMax is 99, so for a page of 20 a
    // position of 79 is enough.
    const bool atEnd = scroll.nPage == 0 || scroll.nPos + static_cast<int>(scroll.nPage) >= scroll.nMax;
    std::wstring added;
    // The break goes before the new text, so an empty box does not start with a blank line.
    if (GetWindowTextLengthW(box) > 0) added = L"\r\n";
    for (wchar_t ch : valueFrom(*c, lines)) {
        if (ch == L'\n') added += L'\r';
        added += ch;
    }
    DWORD start = 0, end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const int length = GetWindowTextLengthW(box);
    SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(length), length);
    SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
    if (c->maxLines > 0) {
        const int count = static_cast<int>(SendMessageW(box, EM_GETLINECOUNT, 0, 0));
        if (count > c->maxLines) {
            const int cut = static_cast<int>(SendMessageW(box, EM_LINEINDEX, static_cast<WPARAM>(count - c->maxLines), 0));
            SendMessageW(box, EM_SETSEL, 0, cut);
            SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
            // The saved selection moves up with the text: 50 to 80 with 60 characters cut becomes
            // 0 to 20.
            start = start > static_cast<DWORD>(cut) ? start - static_cast<DWORD>(cut) : 0;
            end = end > static_cast<DWORD>(cut) ? end - static_cast<DWORD>(cut) : 0;
        }
    }
    if (atEnd) {
        const int now = GetWindowTextLengthW(box);
        SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(now), now);
        SendMessageW(box, EM_SCROLLCARET, 0, 0);
    } else {
        SendMessageW(box, EM_SETSEL, start, static_cast<LPARAM>(end));
    }
    return 0;
}

int UI_TextBoxCopy(int panel, int control) {
    Control* c = textBox(panel, control);
    if (c == nullptr) return -1;
    DWORD start = 0, end = 0;
    SendMessageW(c->body, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    std::wstring all = windowText(c->body);
    // The offsets count the CRs, so the piece is cut out before they are removed. With no
    // selection the whole text is copied.
    std::wstring chosen = end > start && end <= all.size() ? all.substr(start, end - start) : all;
    return UI_SetClipboardText(toCp1252(withoutCr(chosen)).c_str());
}

int UI_TextBoxLength(int panel, int control, std::size_t* length) {
    Control* c = textBox(panel, control);
    if (c == nullptr || length == nullptr) return -1;
    *length = valueTo(*c, withoutCr(windowText(c->body))).size();
    return 0;
}

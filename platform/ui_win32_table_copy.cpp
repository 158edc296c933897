// Copying a table's rows in the native Windows interface: Ctrl+C (or
// WM_COPY) on a table puts its selected rows on the clipboard, every row when
// none is selected, in the form the widget build copies: a heading line (an
// empty cell, then the column headings), then one line per row (its label,
// then its cells as shown), cells separated by tabs. Lines end in CR LF, as
// Windows text does.
#include "platform/ui_win32_internal.h"

#include <commctrl.h>

namespace uiwin {

namespace {

std::wstring itemText(HWND list, int row, int column) {
    wchar_t text[256] = {};
    ListView_GetItemText(list, row, column, text, 255);
    return text;
}

LRESULT CALLBACK tableProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    const bool copy = message == WM_COPY || (message == WM_KEYDOWN && wParam == 'C' && GetKeyState(VK_CONTROL) < 0 &&
                                             GetKeyState(VK_MENU) >= 0);
    if (copy) {
        if (const Control* c = controlOfWindow(w, nullptr); c != nullptr && c->kind == Kind::Table) {
            copyTableRows(*c);
            return 0;
        }
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(w, tableProc, 1);
    return DefSubclassProc(w, message, wParam, lParam);
}

}  // namespace

void copyTableRows(const Control& table) {
    HWND list = table.body;
    if (list == nullptr) return;
    std::wstring text;
    for (int k = 0; k < table.columns; ++k) text += L"\t" + table.columnLabels[static_cast<std::size_t>(k)];
    text += L"\r\n";
    const bool some = ListView_GetSelectedCount(list) > 0;
    for (int r = 0; r < table.rows; ++r) {
        if (some && (ListView_GetItemState(list, r, LVIS_SELECTED) & LVIS_SELECTED) == 0) continue;
        text += itemText(list, r, 0);
        for (int k = 0; k < table.columns; ++k) text += L"\t" + itemText(list, r, k + 1);
        text += L"\r\n";
    }
    setClipboardText(text);
}

void installTableCopy(HWND list) { SetWindowSubclass(list, tableProc, 1, 0); }

}  // namespace uiwin

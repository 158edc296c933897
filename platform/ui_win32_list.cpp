// The "list" control (platform/ui.h, Lists) on a report list-view that
// selects whole rows, one at a time, and is not edited.
#include <algorithm>
#include <iterator>

#include "platform/ui_win32_internal.h"

#include <commctrl.h>

namespace uiwin {

// The control is created hidden and 10 by 10; createControl then sets its font, columns, place and
// visibility. The child id travels in the HMENU parameter, as Windows expects for child windows,
// and comes back as idFrom in the notifications onNotify reads.
HWND makeList(HWND parent, int childId) {
    HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                                0, 0, 10, 10, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(childId)), instance(), nullptr);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    return list;
}

// The search starts before row 0, so row 0 can be found too. The result is the 0-based row, or -1
// when no row is selected.
int listSelectedRow(const Control& list) { return ListView_GetNextItem(list.body, -1, LVNI_SELECTED); }

// Selections the program makes are not the operator's: they raise no commit.
bool selectListRow(Control& list, int row) {
    // -1 is a valid request and clears the selection: with 3 rows, -1 to 2 are accepted and 3 is
    // refused.
    if (row < -1 || row >= ListView_GetItemCount(list.body)) return false;
    // The list-view sends LVN_ITEMCHANGED from inside the calls below, so onNotify still finds the
    // flag set and raises no commit. It may be cleared only after the last of them.
    list.quiet = true;
    // Index -1 addresses all rows at once.
    ListView_SetItemState(list.body, -1, 0, LVIS_SELECTED);
    if (row >= 0) {
        ListView_SetItemState(list.body, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list.body, row, FALSE);
    }
    list.quiet = false;
    return true;
}

}  // namespace uiwin

using namespace uiwin;

namespace {

Control* listOf(int panel, int control) {
    Control* c = findControl(panel, control);
    return c != nullptr && c->kind == Kind::List && c->body != nullptr ? c : nullptr;
}

// The columns fit their texts and the last one takes the width left.
void fitColumns(HWND list) {
    HWND header = ListView_GetHeader(list);
    const int count = header != nullptr ? Header_GetItemCount(header) : 0;
    // Some list-views leave too little room for a heading wider than its
    // column's texts ("Minim..."): never narrower than the whole heading with
    // the header's margins and the sort mark's room.
    const int margins = 2 * GetSystemMetrics(SM_CXEDGE) + 18;
    for (int i = 0; i < count; ++i) {
        // LVSCW_AUTOSIZE_USEHEADER (-2) as the low word: the widest of the
        // texts and the heading; for the last column, the width left.
        SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), 0xFFFE);
        wchar_t text[128] = L"";
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = static_cast<int>(std::size(text));
        // A column whose heading cannot be read keeps the width set by the autosize above.
        if (!Header_GetItem(header, i, &item)) continue;
        // With an edge of 2 pixels the margins are 2 * 2 + 18 = 22, so a heading measuring 60
        // pixels needs 82.
        const int needed = static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text))) + margins;
        if (ListView_GetColumnWidth(list, i) < needed) ListView_SetColumnWidth(list, i, needed);
    }
}

}  // namespace

int UI_ListSetColumns(int panel, int control, const char* const* headings, int count) {
    Control* c = listOf(panel, control);
    if (c == nullptr || count < 1 || headings == nullptr) return -1;
    HWND header = ListView_GetHeader(c->body);
    // Deleted from the last to the first, so the indexes still to be deleted do not shift.
    for (int i = header != nullptr ? Header_GetItemCount(header) : 0; i > 0; --i) ListView_DeleteColumn(c->body, i - 1);
    for (int i = 0; i < count; ++i) {
        std::wstring text = fromCp1252(headings[i]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        // A provisional width; fitColumns replaces it once the headings are in.
        column.cx = 80;
        column.pszText = text.data();
        ListView_InsertColumn(c->body, i, &column);
    }
    fitColumns(c->body);
    return 0;
}

int UI_ListAddRow(int panel, int control, const char* const* cells, int count) {
    Control* c = listOf(panel, control);
    if (c == nullptr || count < 0 || (count > 0 && cells == nullptr)) return -1;
    HWND header = ListView_GetHeader(c->body);
    const int columns = header != nullptr ? Header_GetItemCount(header) : 0;
    // Without columns there is nowhere to put a cell, so UI_ListSetColumns must come first.
    if (columns == 0) return -1;
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = ListView_GetItemCount(c->body);
    std::wstring first = count > 0 ? fromCp1252(cells[0]) : L"";
    item.pszText = first.data();
    c->quiet = true;
    const int row = ListView_InsertItem(c->body, &item);
    // Cell 0 went in with the item itself. Cells beyond the columns are dropped: with 3 columns
    // and 5 cells, k runs over 1 and 2.
    for (int k = 1; k < std::min(count, columns); ++k) {
        std::wstring text = fromCp1252(cells[k]);
        ListView_SetItemText(c->body, row, k, text.data());
    }
    c->quiet = false;
    fitColumns(c->body);
    return row >= 0 ? 0 : -1;
}

int UI_ListSetRow(int panel, int control, int row, const char* const* cells, int count) {
    Control* c = listOf(panel, control);
    if (c == nullptr || count < 0 || (count > 0 && cells == nullptr)) return -1;
    if (row < 0 || row >= ListView_GetItemCount(c->body)) return -1;
    HWND header = ListView_GetHeader(c->body);
    const int columns = header != nullptr ? Header_GetItemCount(header) : 0;
    // Runs over the columns, not the cells given: with 4 columns and 2 cells, columns 2 and 3 are
    // blanked, so nothing of the old row remains.
    for (int k = 0; k < columns; ++k) {
        std::wstring text = k < count ? fromCp1252(cells[k]) : L"";
        ListView_SetItemText(c->body, row, k, text.data());
    }
    fitColumns(c->body);
    return 0;
}

int UI_ListSetCellColor(int panel, int control, Point cell, int rgb) {
    Control* c = listOf(panel, control);
    if (c == nullptr) return -1;
    // The caller counts cells from 1, with x as the column and y as the row: {3, 1} is row 0,
    // column 2.
    const int row = cell.y - 1, column = cell.x - 1;
    HWND header = ListView_GetHeader(c->body);
    const int columns = header != nullptr ? Header_GetItemCount(header) : 0;
    if (row < 0 || row >= ListView_GetItemCount(c->body) || column < 0 || column >= columns) return -1;
    // A negative colour removes the cell's own background. Otherwise rgb is 0xRRGGBB, and COLORREF
    // keeps red in the low byte: 0xFF8000 is stored as 0x0080FF.
    if (rgb < 0)
        c->cellColors.erase({row, column});
    else
        c->cellColors[{row, column}] = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    // The colour is applied while the list draws itself (NM_CUSTOMDRAW in onNotify), so the row
    // has to be painted again to show it.
    ListView_RedrawItems(c->body, row, row);
    return 0;
}

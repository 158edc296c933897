// The "list" control (platform/ui.h, Lists) on a QTableWidget that selects
// whole rows, one at a time, and is not edited.
#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QTableWidget>

#include "platform/ui_qt_internal.h"

namespace uiqt {

// The handler keeps the two handles, not a Control pointer, and looks the record up at each
// selection, since the record may be gone by then.
QWidget* makeList(QWidget* parent, int panel, int control) {
    auto* list = new QTableWidget(0, 1, parent);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    list->horizontalHeader()->setHighlightSections(false);
    // Selections the program makes are not the operator's: they come with signals blocked.
    QObject::connect(list, &QTableWidget::itemSelectionChanged, list, [panel, control] {
        Control* c = findControl(panel, control);
        // Clearing the selection raises the same signal; the row is then -1 and nothing is
        // committed.
        if (c != nullptr && listSelectedRow(*c) >= 0) deliverCtrl(panel, control, EVENT_COMMIT);
    });
    return list;
}

int listSelectedRow(const Control& list) {
    const auto* table = static_cast<const QTableWidget*>(list.body.data());
    if (table == nullptr || table->selectionModel() == nullptr) return -1;
    const auto rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Does not block signals itself: unless the caller does, a newly selected row reaches the handler
// in makeList and is delivered as an operator's commit.
bool selectListRow(Control& list, int row) {
    auto* table = static_cast<QTableWidget*>(list.body.data());
    if (table == nullptr || row < -1 || row >= table->rowCount()) return false;
    if (row < 0)
        table->clearSelection();
    else
        table->selectRow(row);
    return true;
}

}  // namespace uiqt

using namespace uiqt;

namespace {

// The kind test is what makes the casts to QTableWidget in the functions below valid.
Control* listOf(int panel, int control) {
    Control* c = findControl(panel, control);
    return c != nullptr && c->kind == Kind::List && c->body ? c : nullptr;
}

}  // namespace

int UI_ListSetColumns(int panel, int control, const char* const* headings, int count) {
    Control* c = listOf(panel, control);
    if (c == nullptr || count < 1 || headings == nullptr) return -1;
    auto* list = static_cast<QTableWidget*>(c->body.data());
    QStringList labels;
    for (int i = 0; i < count; ++i) labels << fromCp1252(headings[i]);
    // The count must be set before the labels, because labels beyond the current columns are
    // ignored. Rows already present stay, but added columns have no items yet.
    list->setColumnCount(count);
    list->setHorizontalHeaderLabels(labels);
    list->resizeColumnsToContents();
    return 0;
}

int UI_ListAddRow(int panel, int control, const char* const* cells, int count) {
    Control* c = listOf(panel, control);
    if (c == nullptr || count < 0 || (count > 0 && cells == nullptr)) return -1;
    auto* list = static_cast<QTableWidget*>(c->body.data());
    const int row = list->rowCount();
    list->setRowCount(row + 1);
    // The table's columns decide, not count: with three columns and two cells the third is left
    // empty, and surplus cells are ignored. The table owns the new items.
    for (int col = 0; col < list->columnCount(); ++col)
        list->setItem(row, col, new QTableWidgetItem(col < count ? valueFrom(*c, cells[col]) : QString()));
    list->resizeColumnsToContents();
    return 0;
}

int UI_ListSetRow(int panel, int control, int row, const char* const* cells, int count) {
    Control* c = listOf(panel, control);
    if (c == nullptr || count < 0 || (count > 0 && cells == nullptr)) return -1;
    auto* list = static_cast<QTableWidget*>(c->body.data());
    if (row < 0 || row >= list->rowCount()) return -1;
    for (int col = 0; col < list->columnCount(); ++col) {
        const QString text = col < count ? valueFrom(*c, cells[col]) : QString();
        // Reusing the item keeps the background UI_ListSetCellColor gave it. A cell without one,
        // as after columns were added, gets a new item.
        if (QTableWidgetItem* item = list->item(row, col))
            item->setText(text);
        else
            list->setItem(row, col, new QTableWidgetItem(text));
    }
    list->resizeColumnsToContents();
    return 0;
}

int UI_ListSetCellColor(int panel, int control, Point cell, int rgb) {
    Control* c = listOf(panel, control);
    if (c == nullptr) return -1;
    auto* list = static_cast<QTableWidget*>(c->body.data());
    // Cells count from 1, with x the column and y the row: x 2, y 1 is item(0, 1). A position
    // outside the table gives no item and so -1.
    QTableWidgetItem* item = list->item(cell.y - 1, cell.x - 1);
    if (item == nullptr) return -1;
    // A negative colour removes the cell's own background, so the list's normal one shows again.
    item->setBackground(rgb < 0 ? QBrush() : QBrush(QColor::fromRgb(static_cast<QRgb>(rgb))));
    return 0;
}

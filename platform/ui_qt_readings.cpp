// Readings as the operator sees them, as text for copying and exporting, and
// the clipboard.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "platform/ui_qt_internal.h"

namespace uiqt {
namespace {

// What was never given reads "", never the dash that stands for it.
QString shownValue(const Control& c) {
    QWidget* body = c.body;
    if (body == nullptr) return QString();
    switch (c.kind) {
    case Kind::Numeric: {
        auto* field = static_cast<NumberField*>(body);
        // A field without a value gives empty text, although its spin box still holds some number.
        return field->hasValue ? formatNumber(field->value(), c.precision) : QString();
    }
    // A lamp the program has not set yet reads as empty, so it cannot be taken for one that is
    // off.
    case Kind::Led: return c.givenByProgram ? QString(static_cast<LedWidget*>(body)->on ? "1" : "0") : QString();
    case Kind::Picture: return c.givenByProgram ? c.imageFile : QString();
    case Kind::String: return static_cast<QLineEdit*>(body)->text();
    case Kind::Text: return static_cast<QLabel*>(body)->text();
    case Kind::Ring: return static_cast<QComboBox*>(body)->currentText();
    default: return QString();
    }
}

}  // namespace
}  // namespace uiqt

using namespace uiqt;

// Fails for an unknown control or one without a widget. A kind that has no reading still succeeds,
// with empty text.
int UI_GetShownValue(int panel, int control, char* text, std::size_t size) {
    const Control* c = findControl(panel, control);
    if (c == nullptr || !c->body) return -1;
    copyOut(toCp1252(shownValue(*c)), text, size);
    return 0;
}

int UI_GetUnits(int panel, int control, char* text, std::size_t size) {
    const Control* c = findControl(panel, control);
    if (c == nullptr || c->kind != Kind::Numeric || !c->body) return -1;
    // The units are kept as the spin box's suffix; trimming removes the space that sets them off
    // from the number.
    copyOut(toCp1252(static_cast<QDoubleSpinBox*>(c->body.data())->suffix().trimmed()), text, size);
    return 0;
}

// Cells count from 1, with x as the column and y as the row, and 0 addresses the headers: {2, 0}
// is the title of column 2, {0, 3} the title of row 3, and {0, 0} gives empty text.
int UI_GetTableCellText(int panel, int control, Point cell, char* text, std::size_t size) {
    const Control* c = findControl(panel, control);
    if (c == nullptr || (c->kind != Kind::Table && c->kind != Kind::List) || !c->body) return -1;
    const auto* table = static_cast<QTableWidget*>(c->body.data());
    if (cell.x < 0 || cell.y < 0 || cell.x > table->columnCount() || cell.y > table->rowCount()) return -1;
    QString shown = tableHeaderText(*table, cell.y - 1, cell.x - 1);
    // The placeholder is blanked in data cells but not in headers, where the same text would be a
    // real title.
    if (cell.x > 0 && cell.y > 0 && shown == noValueText()) shown.clear();
    copyOut(valueTo(*c, shown), text, size);
    return 0;
}

int UI_SetClipboardText(const char* text) {
    if (!applicationReady()) return -1;
    QApplication::clipboard()->setText(fromCp1252(text));
    return 0;
}

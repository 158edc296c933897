// Controls of the widget user interface: values, attributes, table cells,
// ring items and timers. Values set by the program never raise a commit; only
// the operator's actions do.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <cmath>

#include "platform/ui_qt_internal.h"

namespace uiqt {

// Reads and writes controls by panel and control number. The attribute functions look up the
// control, deal with timers and simple widget properties on the spot, and pass values, texts,
// labels, images and geometry to helpers that switch on the control's kind before casting its
// widget. The SetCtrlVal and GetCtrlVal forms go through the same attribute functions, so both
// routes obey the same rules. Table cells have their own lookup, which counts from 1. Failures are
// reported as -1 and success as 0, and some facts, such as whether the program has given a value,
// are kept in the control's record beside the widget.
QString formatNumber(double value, int precision) { return QString::number(value, 'f', std::clamp(precision, 0, 15)); }

namespace {

// Returns -1 for a kind that holds no number and for a value that matches no item, row or page.
int setNumber(Control& c, double v) {
    QWidget* body = c.body;
    if (body == nullptr) return -1;
    // Mutes the widget's signals until the function returns, so a value set here is not taken for
    // an operator's action.
    const QSignalBlocker quiet(body);
    switch (c.kind) {
    case Kind::Numeric: static_cast<NumberField*>(body)->showValue(v); return 0;
    case Kind::Ring: {
        auto* combo = static_cast<QComboBox*>(body);
        // A ring is set by the value stored with an item, not by position: 2.6 rounds to 3 and
        // selects the item whose value is 3. Without a match the selection stays.
        const int at = combo->findData(static_cast<int>(std::lround(v)));
        if (at < 0) return -1;
        combo->setCurrentIndex(at);
        return 0;
    }
    case Kind::Toggle: {
        auto* button = static_cast<QPushButton*>(body);
        button->setChecked(v != 0.0);
        // The button's own signals are blocked here, so the caption for the new state has to be
        // set directly.
        if (!c.oneCaption) button->setText(caption(v != 0.0 ? c.onText : c.offText));
        return 0;
    }
    case Kind::List: return selectListRow(c, static_cast<int>(std::lround(v))) ? 0 : -1;
    case Kind::Led: {
        auto* led = static_cast<LedWidget*>(body);
        // Until this is set, the lamp's reading is exported as empty text rather than as "0".
        c.givenByProgram = true;
        led->given = true;
        led->on = v != 0.0;
        // The fields are plain data, so the widget must be told to repaint.
        led->update();
        return 0;
    }
    case Kind::Tab: {
        auto* tabs = static_cast<QTabWidget*>(body);
        // Pages count from 0, and a fraction is cut off rather than rounded: 1.9 selects page 1.
        const int page = static_cast<int>(v);
        if (page < 0 || page >= tabs->count()) return -1;
        tabs->setCurrentIndex(page);
        return 0;
    }
    default: return -1;
    }
}

// On failure the caller's variable is left untouched.
int getNumber(const Control& c, double* v) {
    QWidget* body = c.body;
    if (body == nullptr || v == nullptr) return -1;
    switch (c.kind) {
    case Kind::Numeric: *v = static_cast<QDoubleSpinBox*>(body)->value(); return 0;
    case Kind::Ring: {
        auto* combo = static_cast<QComboBox*>(body);
        // A ring with nothing selected has no number to give; item data would otherwise turn into
        // a believable 0.
        if (combo->currentIndex() < 0) return -1;
        *v = combo->currentData().toInt();
        return 0;
    }
    case Kind::Toggle: *v = static_cast<QPushButton*>(body)->isChecked() ? 1 : 0; return 0;
    case Kind::Led: *v = static_cast<LedWidget*>(body)->on ? 1 : 0; return 0;
    case Kind::Tab: *v = static_cast<QTabWidget*>(body)->currentIndex(); return 0;
    case Kind::List: *v = listSelectedRow(c); return 0;
    default: return -1;
    }
}

// Covers the kinds whose value is text. A ring is refused here, although its current text can be
// read with getText.
int setText(Control& c, const QString& text) {
    QWidget* body = c.body;
    if (body == nullptr) return -1;
    const QSignalBlocker quiet(body);
    switch (c.kind) {
    case Kind::String: static_cast<QLineEdit*>(body)->setText(text); return 0;
    case Kind::TextBox: static_cast<QPlainTextEdit*>(body)->setPlainText(text); return 0;
    case Kind::Text: {
        auto* message = static_cast<QLabel*>(body);
        message->setText(text);
        // Sizing to the text ends once the program sets a width or height; setGeometry clears the
        // flag.
        if (c.autoSize) message->adjustSize();
        return 0;
    }
    default: return -1;
    }
}

int getText(const Control& c, QString* text) {
    QWidget* body = c.body;
    if (body == nullptr) return -1;
    switch (c.kind) {
    case Kind::String: *text = static_cast<QLineEdit*>(body)->text(); return 0;
    case Kind::TextBox: *text = static_cast<QPlainTextEdit*>(body)->toPlainText(); return 0;
    case Kind::Text: *text = static_cast<QLabel*>(body)->text(); return 0;
    case Kind::Ring: *text = static_cast<QComboBox*>(body)->currentText(); return 0;
    default: return -1;
    }
}

// Commands, frames and one-caption toggles carry the label in the widget itself, and for a message
// the label is its text. Tabs refuse one. The remaining kinds get a separate label widget, made
// the first time it is needed.
int setLabel(Control& c, const QString& text) {
    QWidget* body = c.body;
    if (body == nullptr) return -1;
    switch (c.kind) {
    case Kind::Command: {
        auto* button = static_cast<QPushButton*>(body);
        button->setText(caption(text));
        refreshMnemonics(button);
        return 0;
    }
    case Kind::Frame: static_cast<QGroupBox*>(body)->setTitle(caption(text)); return 0;
    case Kind::Text: return setText(c, text);
    case Kind::Tab: return -1;
    case Kind::Toggle:
        if (c.oneCaption) {
            // Both state texts are replaced because getLabel reads onText, while setNumber leaves
            // the caption of such a button alone.
            c.onText = c.offText = text;
            static_cast<QPushButton*>(body)->setText(caption(text));
            refreshMnemonics(body);
            return 0;
        }
        [[fallthrough]];
    default:
        if (!c.label) {
            // A sibling of the control, not its child, so it can lie outside the control's
            // rectangle.
            auto* l = new QLabel(body->parentWidget());
            l->setTextFormat(Qt::PlainText);
            l->setObjectName(QString("label_%1").arg(c.id));
            // A control may be dimmed before it has a label. Later changes of ATTR_DIMMED reach
            // both widgets.
            l->setEnabled(body->isEnabled());
            c.label = l;
        }
        c.label->setText(text);
        c.label->setAlignment(c.labelLeft ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignBottom));
        placeLabel(c);
        return 0;
    }
}

// Mirrors setLabel: the text comes from wherever that function stored it, and a control without a
// label gives empty text.
QString getLabel(const Control& c) {
    QWidget* body = c.body;
    if (body == nullptr) return QString();
    switch (c.kind) {
    case Kind::Command: return uncaption(static_cast<QPushButton*>(body)->text());
    case Kind::Frame: return uncaption(static_cast<QGroupBox*>(body)->title());
    case Kind::Text: return static_cast<QLabel*>(body)->text();
    case Kind::Toggle:
        // Taken from the record because the button's own text has been through caption().
        if (c.oneCaption) return c.onText;
        [[fallthrough]];
    default: return c.label ? c.label->text() : QString();
    }
}

int setImage(Control& c, const QString& file) {
    if (c.kind != Kind::Picture || c.body == nullptr) return -1;
    const QIcon* image = sharedIcon(file);
    if (image == nullptr) return -1;  // the previous image stays
    auto* picture = static_cast<QLabel*>(c.body.data());
    // The image is asked for 2 pixels smaller each way: a 100 by 60 picture requests 98 by 58.
    picture->setPixmap(image->pixmap(picture->size() - QSize(2, 2)));
    // Recorded after the image has loaded, so the name read back matches the picture on show even
    // after a failed change.
    c.imageFile = file;
    c.givenByProgram = true;
    return 0;
}

// Changes one side or dimension and keeps the others; the label is then placed again to follow the
// control.
int setGeometry(Control& c, int attribute, int value) {
    QWidget* body = c.body;
    if (body == nullptr) return -1;
    QRect g = body->geometry();
    switch (attribute) {
    // Moving keeps the width, whereas setLeft() would hold the right edge and resize the control.
    case ATTR_LEFT: g.moveLeft(value); break;
    case ATTR_TOP: g.moveTop(value); break;
    // A negative size becomes 0 instead of an inverted rectangle.
    case ATTR_WIDTH: g.setWidth(std::max(0, value)); break;
    case ATTR_HEIGHT: g.setHeight(std::max(0, value)); break;
    default: return -1;
    }
    // A message given its size wraps within it, as one placed with a size does.
    if (c.kind == Kind::Text && (attribute == ATTR_WIDTH || attribute == ATTR_HEIGHT)) {
        c.autoSize = false;
        static_cast<QLabel*>(body)->setWordWrap(true);
    }
    body->setGeometry(g);
    placeLabel(c);
    if (c.anchor != 0) c.anchorRect = g;  // the panel's size stays what it was grown from
    return 0;
}

// The anchor counts from the control's place and the panel's size now.
int setAnchor(Control& c, int anchor) {
    // Accepts the four lowest bits in any combination, 0 to 15; 16 or a negative number is refused
    // and the old anchor stays.
    if (c.body == nullptr || (anchor & ~15) != 0) return -1;
    c.anchor = anchor;
    c.anchorRect = c.body->geometry();
    c.anchorArea = c.body->parentWidget()->size();
    return 0;
}

// Finds a cell counted from 1, x being the column: {2, 3} is item(2, 1) in Qt's terms. The result
// is also null for a cell that has no item, so callers must check it. The precision is written
// only once the position has proved valid.
QTableWidgetItem* cellOf(int panel, int control, Point cell, int* precision) {
    Control* c = findControl(panel, control);
    if (c == nullptr || c->kind != Kind::Table || !c->body) return nullptr;
    auto* table = static_cast<QTableWidget*>(c->body.data());
    if (cell.x < 1 || cell.y < 1 || cell.x > table->columnCount() || cell.y > table->rowCount()) return nullptr;
    if (precision != nullptr) *precision = c->precision;
    return table->item(cell.y - 1, cell.x - 1);
}

// Stale values: grey italics, so that they never pass for live ones.
// The grey is the palette's own for text that does not apply now, so it
// stands apart from live text in a light palette and in a dark one.
QColor staleText() { return QApplication::palette().color(QPalette::Disabled, QPalette::Text); }

void markStale(QTableWidgetItem* item, bool stale) {
    if (item == nullptr) return;
    QFont font = item->font();
    font.setItalic(stale);
    item->setFont(font);
    // Going live again removes the colour instead of setting one, so the cell falls back on the
    // table's palette.
    if (stale)
        item->setForeground(staleText());
    else
        item->setData(Qt::ForegroundRole, QVariant());
}

// Touches tables and numeric indicators. Numeric fields that are not indicators keep their look,
// as do the other kinds.
void markStale(Control& c, bool stale) {
    if (!c.body) return;
    if (c.kind == Kind::Table) {
        auto* table = static_cast<QTableWidget*>(c.body.data());
        for (int r = 0; r < table->rowCount(); ++r)
            for (int col = 0; col < table->columnCount(); ++col) markStale(table->item(r, col), stale);
    } else if (c.kind == Kind::Numeric && c.indicator) {
        QWidget* field = c.body;
        QPalette pal = field->palette();
        pal.setColor(QPalette::Text, stale ? staleText() : QApplication::palette().color(QPalette::Text));
        field->setPalette(pal);
        QFont font = field->font();
        font.setItalic(stale);
        field->setFont(font);
    }
}

}  // namespace

// Indexes count from 0, and -1 for the row or the column asks for a header. A header without an
// item reads as its number, so column 0 gives "1". Positions outside the table give empty text.
QString tableHeaderText(const QTableWidget& table, int row, int column) {
    if (row < 0 && column >= 0 && column < table.columnCount()) {
        const QTableWidgetItem* h = table.horizontalHeaderItem(column);
        return h != nullptr ? h->text() : QString::number(column + 1);
    }
    if (column < 0 && row >= 0 && row < table.rowCount()) {
        const QTableWidgetItem* h = table.verticalHeaderItem(row);
        return h != nullptr ? h->text() : QString::number(row + 1);
    }
    if (row < 0 || column < 0 || row >= table.rowCount() || column >= table.columnCount()) return QString();
    const QTableWidgetItem* item = table.item(row, column);
    return item != nullptr ? item->text() : QString();
}

// Builds tab-separated lines with the headers included. One row titled 1 under columns A and B
// holding x and y becomes "\tA\tB\n1\tx\ty\n".
QString tableText(const Control& c) {
    auto* table = qobject_cast<QTableWidget*>(c.body.data());
    if (table == nullptr) return QString();
    // Both ends are inclusive, so an empty table has a bottom of -1 and yields just the header
    // line. With a selection, the first selected range replaces these limits.
    int top = 0, left = 0, bottom = table->rowCount() - 1, right = table->columnCount() - 1;
    const auto ranges = table->selectedRanges();
    if (!ranges.isEmpty()) {
        top = ranges.first().topRow();
        left = ranges.first().leftColumn();
        bottom = ranges.first().bottomRow();
        right = ranges.first().rightColumn();
    }
    QStringList lines;
    // The empty first entry stands above the row titles and keeps the column titles over their
    // data.
    QStringList head{QString()};
    for (int col = left; col <= right; ++col) head << tableHeaderText(*table, -1, col);
    lines << head.join('\t');
    for (int r = top; r <= bottom; ++r) {
        QStringList line{tableHeaderText(*table, r, -1)};
        for (int col = left; col <= right; ++col) line << (table->item(r, col) ? table->item(r, col)->text() : QString());
        lines << line.join('\t');
    }
    return lines.join('\n') + '\n';
}

void copyTableSelection(const Control& c) { QApplication::clipboard()->setText(tableText(c)); }

void markReadingsStale(int panel, bool stale) {
    Panel* p = findPanel(panel);
    if (p == nullptr) return;
    p->readingsStale = stale;
    for (auto& [id, c] : p->controls) {
        markStale(c, stale);
        // Tab pages are panels of their own, so the mark goes down into them, and through any tabs
        // inside those.
        for (int page : c.pages) markReadingsStale(page, stale);
    }
}

}  // namespace uiqt

using namespace uiqt;

int SetCtrlAttribute(int panel, int control, int attribute, int value) {
    Control* c = findControl(panel, control);
    if (c == nullptr) return -1;
    // Timers are settled before the widget check below and accept just the attributes handled
    // here.
    if (c->kind == Kind::Timer) {
        if (attribute == ATTR_TICKS_DURING_LINK_WAITS) {
            c->ticksDuringWaits = value != 0;
            return 0;
        }
        if (attribute != ATTR_ENABLED || !c->timer) return -1;
        // Enabling a timer that already runs does not restart it, so its current interval goes on
        // undisturbed. ResetTimer is the call that begins a new one.
        if (value == 0) c->timer->stop();
        else if (!c->timer->isActive()) c->timer->start();
        return 0;
    }
    QWidget* body = c->body;
    if (body == nullptr) return -1;
    switch (attribute) {
    case ATTR_DIMMED:
        // Dimmed is the opposite of Qt's enabled, hence the inverted test; the label follows the
        // control.
        body->setEnabled(value == 0);
        if (c->label) c->label->setEnabled(value == 0);
        return 0;
    case ATTR_VISIBLE:
        body->setVisible(value != 0);
        placeLabel(*c);
        return 0;
    case ATTR_LEFT:
    case ATTR_TOP:
    case ATTR_WIDTH:
    case ATTR_HEIGHT: return setGeometry(*c, attribute, value);
    case ATTR_CTRL_VAL: return setNumber(*c, value);
    case ATTR_RING_ARROWS:
        if (c->kind != Kind::Ring) return -1;
        c->ringArrows = value != 0;
        return 0;
    case ATTR_ANCHOR: return setAnchor(*c, value);
    case ATTR_UTF8: c->utf8 = value != 0; return 0;
    case ATTR_MAX_LINES:
        if (c->kind != Kind::TextBox) return -1;
        // Qt takes 0 as no limit, so a negative value also lifts it. Lowering the limit drops the
        // oldest lines at once.
        static_cast<QPlainTextEdit*>(body)->setMaximumBlockCount(std::max(0, value));
        return 0;
    default: return -1;
    }
}

int SetCtrlAttribute(int panel, int control, int attribute, double value) {
    Control* c = findControl(panel, control);
    if (c == nullptr) return -1;
    // Handled before the rounding below, which would cost a numeric field its fraction.
    if (attribute == ATTR_CTRL_VAL) return setNumber(*c, value);
    if (attribute == ATTR_INTERVAL) {
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // intervals.
        if (c->kind != Kind::Timer || !c->timer || !(value > 0.0)) return -1;
        // The attribute is in seconds and the timer in milliseconds: 0.25 becomes 250.
        c->timer->setInterval(static_cast<int>(std::lround(value * 1000.0)));  // from the next interval on
        return 0;
    }
    // The remaining attributes are whole numbers, so the value is rounded first: 1.6 is passed on
    // as 2.
    return SetCtrlAttribute(panel, control, attribute, static_cast<int>(std::lround(value)));
}

int SetCtrlAttribute(int panel, int control, int attribute, const char* value) {
    Control* c = findControl(panel, control);
    if (c == nullptr) return -1;
    const QString text = fromCp1252(value);
    switch (attribute) {
    case ATTR_LABEL_TEXT: return setLabel(*c, text);
    // The value is converted from the original bytes with the control's own settings, not from the
    // text already decoded as Windows-1252 for the other attributes.
    case ATTR_CTRL_VAL: return setText(*c, valueFrom(*c, value));
    case ATTR_IMAGE_FILE: return setImage(*c, text);
    case ATTR_AUTOMATION_NAME:
        if (c->body == nullptr) return -1;
        c->body->setObjectName(text);
        return 0;
    default: return -1;
    }
}

int GetCtrlAttribute(int panel, int control, int attribute, int* value) {
    Control* c = findControl(panel, control);
    if (c == nullptr || value == nullptr) return -1;
    if (c->kind == Kind::Timer) {
        if (attribute == ATTR_TICKS_DURING_LINK_WAITS) {
            *value = c->ticksDuringWaits ? 1 : 0;
            return 0;
        }
        if (attribute != ATTR_ENABLED || !c->timer) return -1;
        *value = c->timer->isActive() ? 1 : 0;
        return 0;
    }
    QWidget* body = c->body;
    if (body == nullptr) return -1;
    switch (attribute) {
    case ATTR_DIMMED: *value = body->isEnabled() ? 0 : 1; return 0;
    // Asks whether the control itself was hidden. isVisible() would also report 0 for a shown
    // control whose panel is not on screen.
    case ATTR_VISIBLE: *value = body->isHidden() ? 0 : 1; return 0;
    case ATTR_LEFT: *value = body->x(); return 0;
    case ATTR_TOP: *value = body->y(); return 0;
    case ATTR_WIDTH: *value = body->width(); return 0;
    case ATTR_HEIGHT: *value = body->height(); return 0;
    case ATTR_RING_ARROWS: *value = c->ringArrows ? 1 : 0; return 0;
    case ATTR_ANCHOR: *value = c->anchor; return 0;
    case ATTR_UTF8: *value = c->utf8 ? 1 : 0; return 0;
    case ATTR_MAX_LINES:
        if (c->kind != Kind::TextBox) return -1;
        *value = static_cast<QPlainTextEdit*>(body)->maximumBlockCount();
        return 0;
    case ATTR_CTRL_VAL: {
        double v = 0;
        // Whole-number reads round the value, so a field at 2.5 gives 3; the double form returns
        // it unrounded.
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
    if (attribute == ATTR_CTRL_VAL) return getNumber(*c, value);
    if (attribute == ATTR_INTERVAL) {
        if (c->kind != Kind::Timer || !c->timer) return -1;
        *value = c->timer->interval() / 1000.0;
        return 0;
    }
    int v = 0;
    // The remaining attributes come from the whole-number form, and the caller's variable changes
    // only if that succeeds.
    const int r = GetCtrlAttribute(panel, control, attribute, &v);
    if (r == 0) *value = v;
    return r;
}

int GetCtrlAttribute(int panel, int control, int attribute, char* value, std::size_t size) {
    Control* c = findControl(panel, control);
    if (c == nullptr) return -1;
    switch (attribute) {
    case ATTR_LABEL_TEXT:
        if (c->body == nullptr) return -1;
        copyOut(toCp1252(getLabel(*c)), value, size);
        return 0;
    // Comes from the record, so unlike the label and the automation name it needs no widget.
    case ATTR_CALLBACK_NAME: copyOut(c->callbackName, value, size); return 0;
    case ATTR_AUTOMATION_NAME:
        if (c->body == nullptr) return -1;
        copyOut(toCp1252(c->body->objectName()), value, size);
        return 0;
    case ATTR_IMAGE_FILE:
        if (c->kind != Kind::Picture) return -1;
        copyOut(toCp1252(c->imageFile), value, size);
        return 0;
    case ATTR_CTRL_VAL: {
        QString text;
        if (getText(*c, &text) < 0) return -1;
        copyOut(valueTo(*c, text), value, size);
        return 0;
    }
    default: return -1;
    }
}

int SetCtrlVal(int panel, int control, int value) { return SetCtrlAttribute(panel, control, ATTR_CTRL_VAL, value); }
int SetCtrlVal(int panel, int control, double value) { return SetCtrlAttribute(panel, control, ATTR_CTRL_VAL, value); }
int SetCtrlVal(int panel, int control, const char* value) {
    return SetCtrlAttribute(panel, control, ATTR_CTRL_VAL, value);
}

int GetCtrlVal(int panel, int control, int* value) { return GetCtrlAttribute(panel, control, ATTR_CTRL_VAL, value); }

// Reads through double because an int could not carry values above 2147483647. The result is held
// within range: -3 gives 0, and 5000000000 gives 4294967295.
int GetCtrlVal(int panel, int control, unsigned* value) {
    double v = 0;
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

int GetCtrlVal(int panel, int control, double* value) {
    return GetCtrlAttribute(panel, control, ATTR_CTRL_VAL, value);
}

int GetCtrlVal(int panel, int control, char* value, std::size_t size) {
    return GetCtrlAttribute(panel, control, ATTR_CTRL_VAL, value, size);
}

int SetTableCellVal(int panel, int control, Point cell, double value) {
    // Replaced by the table's own precision whenever a cell is found.
    int precision = 2;
    QTableWidgetItem* item = cellOf(panel, control, cell, &precision);
    if (item == nullptr) return -1;
    // The full number is stored beside the rounded text: with precision 2, 1.23456 shows as 1.23
    // but reads back as 1.23456.
    item->setData(Qt::UserRole, value);
    item->setText(formatNumber(value, precision));
    return 0;
}

// Returns the stored number, not the shown text. A cell that has an item but was given no number
// reads as 0 with success.
int GetTableCellVal(int panel, int control, Point cell, double* value) {
    QTableWidgetItem* item = cellOf(panel, control, cell, nullptr);
    if (item == nullptr || value == nullptr) return -1;
    *value = item->data(Qt::UserRole).toDouble();
    return 0;
}

int SetTableCellAttribute(int panel, int control, Point cell, int attribute, double value) {
    if (attribute != ATTR_CTRL_VAL) return -1;
    return SetTableCellVal(panel, control, cell, value);
}

int GetTableCellAttribute(int panel, int control, Point cell, int attribute, double* value) {
    if (attribute != ATTR_CTRL_VAL) return -1;
    return GetTableCellVal(panel, control, cell, value);
}

// A negative index appends, as does one equal to the count; a larger one is refused. The value is
// kept as the item's data, which is what setting the ring searches for.
int InsertListItem(int panel, int control, int index, const char* label, int value) {
    Control* c = findControl(panel, control);
    if (c == nullptr || c->kind != Kind::Ring || !c->body) return -1;
    auto* combo = static_cast<QComboBox*>(c->body.data());
    if (index > combo->count()) return -1;
    // Adding the first item to an empty ring changes its current index, which would otherwise be
    // signalled like a choice by the operator.
    const QSignalBlocker quiet(combo);
    combo->insertItem(index < 0 ? combo->count() : index, valueFrom(*c, label), value);
    return 0;
}

int ClearListCtrl(int panel, int control) {
    Control* c = findControl(panel, control);
    if (c == nullptr || (c->kind != Kind::Ring && c->kind != Kind::List) || !c->body) return -1;
    const QSignalBlocker quiet(c->body.data());
    // A list loses its rows but keeps its columns and their titles.
    if (c->kind == Kind::List)
        static_cast<QTableWidget*>(c->body.data())->setRowCount(0);
    else
        static_cast<QComboBox*>(c->body.data())->clear();
    return 0;
}

// Control 0 stands for all timers of the panel. A stopped timer stays stopped but still counts as
// found, so -1 means that no timer matched.
int ResetTimer(int panel, int control) {
    Panel* p = findPanel(panel);
    if (p == nullptr) return -1;
    int reset = 0;
    for (auto& [id, c] : p->controls) {
        if ((control != 0 && id != control) || c.kind != Kind::Timer || !c.timer) continue;
        if (c.timer->isActive()) c.timer->start();  // start() on a running timer begins a new interval
        ++reset;
    }
    return reset > 0 ? 0 : -1;
}

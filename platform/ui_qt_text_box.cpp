// The "text box" control (platform/ui.h, Text boxes) on a read-only
// QPlainTextEdit, whose block count limit drops the oldest lines.
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QPlainTextEdit>

#include "platform/ui_qt_internal.h"

namespace uiqt {

QWidget* makeTextBox(QWidget* parent, int maxLines) {
    auto* box = new QPlainTextEdit(parent);
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setMaximumBlockCount(std::max(0, maxLines));
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return box;
}

}  // namespace uiqt

using namespace uiqt;

namespace {

Control* textBox(int panel, int control) {
    Control* c = findControl(panel, control);
    return c != nullptr && c->kind == Kind::TextBox && c->body ? c : nullptr;
}

QPlainTextEdit* boxOf(int panel, int control) {
    Control* c = textBox(panel, control);
    return c != nullptr ? static_cast<QPlainTextEdit*>(c->body.data()) : nullptr;
}

}  // namespace

int UI_TextBoxAppend(int panel, int control, const char* lines) {
    Control* c = textBox(panel, control);
    if (c == nullptr || lines == nullptr) return -1;
    // appendPlainText keeps a box that was scrolled to its end at the end.
    static_cast<QPlainTextEdit*>(c->body.data())->appendPlainText(valueFrom(*c, lines));
    return 0;
}

int UI_TextBoxCopy(int panel, int control) {
    QPlainTextEdit* box = boxOf(panel, control);
    if (box == nullptr) return -1;
    // A selection across lines holds paragraph separators, not line ends.
    const QString selected = box->textCursor().selectedText().replace(QChar(0x2029), '\n');
    QApplication::clipboard()->setText(selected.isEmpty() ? box->toPlainText() : selected);
    return 0;
}

int UI_TextBoxLength(int panel, int control, std::size_t* length) {
    Control* c = textBox(panel, control);
    if (c == nullptr || length == nullptr) return -1;
    *length = valueTo(*c, static_cast<QPlainTextEdit*>(c->body.data())->toPlainText()).size();
    return 0;
}

// Numeric fields where the operator types: reading what is typed in the
// window's language, showing values in the same form, and refusing, with a
// message naming the field, what cannot be read as one number.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/typed_number.h"
#include "platform/ui_qt_internal.h"

namespace uiqt {
namespace {

struct Texts {
    std::string title = "Error";
    std::string notANumber = "%1: \"%2\" is not a number. Type digits, with the decimals after \"%3\", for example %7.";
    std::string ambiguous =
        "%1: \"%2\" can be read as two different numbers: \"%8\" separates thousands in some languages and "
        "decimals in others. Type the digits without a thousands separator and the decimals after \"%3\", for "
        "example %7.";
    std::string notWhole = "%1: \"%2\" is not a whole number. Type a whole number, for example %7.";
    std::string tooManyDecimals =
        "%1: \"%2\" has more decimals than the field shows. Type at most %4 decimals after \"%3\", for example %7.";
    std::string outOfRange = "%1: \"%2\" is outside what the field takes. Type a number from %5 to %6.";
    std::string keeps = "Nothing was changed: the field keeps %1.";
};

Texts& texts() {
    static Texts t;
    return t;
}

bool editable(const NumberField& field) { return !field.isReadOnly(); }

NumberFieldRule ruleOf(const NumberField& field) {
    NumberFieldRule rule;
    rule.decimalSeparator = DecimalSeparatorOfLanguage(languageNumber());
    rule.decimals = field.decimals();
    rule.minimum = field.minimum();
    rule.maximum = field.maximum();
    return rule;
}

// What was typed, without the unit the field shows after its number.
QString typedText(const NumberField& field, QString text) {
    text = text.trimmed();
    const QString unit = field.suffix().trimmed();
    if (!unit.isEmpty() && text.endsWith(unit)) text.chop(unit.size());
    return text.trimmed();
}

// The field's name as the operator sees it: its label, else its tooltip,
// else the title of its window.
QString nameOf(const NumberField& field) {
    if (const Control* c = findControl(field.panel, field.control); c != nullptr && c->label && !c->label->text().isEmpty())
        return c->label->text();
    if (!field.toolTip().isEmpty()) return field.toolTip();
    return field.window() != nullptr ? field.window()->windowTitle() : QString();
}

QString numberText(double value, int decimals, char separator) {
    return QString::fromStdString(FieldNumberText(value, decimals, separator));
}

}  // namespace

QString NumberField::textFromValue(double value) const {
    if (!hasValue) return noValueText();
    if (!editable(*this)) return QDoubleSpinBox::textFromValue(value);
    return numberText(value, decimals(), DecimalSeparatorOfLanguage(languageNumber()));
}

double NumberField::valueFromText(const QString& text) const {
    if (!editable(*this)) return QDoubleSpinBox::valueFromText(text);
    const TypedNumber n = ReadTypedNumber(typedText(*this, text).toStdString(), ruleOf(*this));
    return n.fault == TypedNumberFault::None ? n.value : value();
}

// Never Invalid: every key the operator presses stays in the field, and the
// text is judged as a whole when the field is to take it.
QValidator::State NumberField::validate(QString& input, int& pos) const {
    if (!editable(*this)) return QDoubleSpinBox::validate(input, pos);
    const TypedNumber n = ReadTypedNumber(typedText(*this, input).toStdString(), ruleOf(*this));
    return n.fault == TypedNumberFault::None ? QValidator::Acceptable : QValidator::Intermediate;
}

// The spin box would drop the C locale's group separator here, making "1,5"
// read 15: what was typed is never changed into another number.
void NumberField::fixup(QString& input) const {
    if (!editable(*this)) QDoubleSpinBox::fixup(input);
}

bool NumberField::refuseTyped() {
    if (!editable(*this) || refusing_) return false;
    const QString typed = typedText(*this, lineEdit()->text());
    const NumberFieldRule rule = ruleOf(*this);
    if (typed == numberText(value(), rule.decimals, rule.decimalSeparator)) return false;
    const TypedNumber n = ReadTypedNumber(typed.toStdString(), rule);
    if (n.fault == TypedNumberFault::None) return false;

    refusing_ = true;
    lineEdit()->setText(prefix() + textFromValue(value()) + suffix());  // what the field holds, again
    // The message's values, in the text table's encoding: %1 the field, %2 what
    // was typed, %3 the decimal mark, %4 the decimals, %5 and %6 the range,
    // %7 an example, %8 the character read two ways.
    const std::string sep(1, rule.decimalSeparator);
    const std::vector<std::string> values{toCp1252(nameOf(*this)),
                                          toCp1252(typed),
                                          sep,
                                          std::to_string(rule.decimals),
                                          FieldNumberText(rule.minimum, rule.decimals, rule.decimalSeparator),
                                          FieldNumberText(rule.maximum, rule.decimals, rule.decimalSeparator),
                                          rule.decimals > 0 ? "12" + sep + "5" : "12",
                                          std::string(1, n.ambiguous)};
    const Texts& t = texts();
    const std::string* reason = &t.notANumber;
    switch (n.fault) {
    case TypedNumberFault::Ambiguous: reason = &t.ambiguous; break;
    case TypedNumberFault::NotWhole: reason = &t.notWhole; break;
    case TypedNumberFault::TooManyDecimals: reason = &t.tooManyDecimals; break;
    case TypedNumberFault::OutOfRange: reason = &t.outOfRange; break;
    default: break;
    }
    const std::string message = TextoConMarcas(*reason, values) + "\n" + TextoConMarcas(t.keeps, {toCp1252(text())});
    // The message may outlive the field (its panel discarded meanwhile):
    // nothing of it is touched afterwards but through the guard.
    QPointer<NumberField> self(this);
    MessagePopup(t.title.c_str(), message.c_str());
    if (self) self->refusing_ = false;
    return true;
}

}  // namespace uiqt

void UI_SetNumberEntryTexts(const NumberEntryTexts& given) {
    uiqt::Texts& t = uiqt::texts();
    const auto set = [](std::string& to, const char* from) {
        if (from != nullptr && *from != '\0') to = from;
    };
    set(t.title, given.title);
    set(t.notANumber, given.notANumber);
    set(t.ambiguous, given.ambiguous);
    set(t.notWhole, given.notWhole);
    set(t.tooManyDecimals, given.tooManyDecimals);
    set(t.outOfRange, given.outOfRange);
    set(t.keeps, given.keeps);
}

// A number as the operator types it into a field, read the way the window's
// language writes numbers: English takes "." before the decimals, Spanish,
// German, Portuguese and Italian take ",". A character that one of these
// languages uses for the decimals and another for thousands ("1,500",
// "1.500"), or any thousands separator at all (a space, an apostrophe), can be
// read two ways: the text is refused, never read as some other number. So are
// exponents ("1e3"), more decimals than the field shows, and values outside
// the field's range.
#pragma once

#include <string>
#include <string_view>

enum class TypedNumberFault {
    None,
    NotANumber,       // letters, an exponent, a second separator, nothing typed
    Ambiguous,        // the other language's decimal mark, or a thousands separator
    NotWhole,         // decimals in a field of whole numbers
    TooManyDecimals,  // more decimals than the field shows
    OutOfRange,       // beyond the field's lowest or highest value
};

struct NumberFieldRule {
    char decimalSeparator = '.';
    int decimals = 0;  // decimals the field shows; 0: whole numbers only
    double minimum = 0.0;
    double maximum = 0.0;
};

struct TypedNumber {
    TypedNumberFault fault = TypedNumberFault::NotANumber;
    double value = 0.0;     // when fault is None
    char ambiguous = '\0';  // when fault is Ambiguous: the character read two ways
};

// Reads UTF-8 text (spaces around it are ignored).
TypedNumber ReadTypedNumber(std::string_view text, const NumberFieldRule& rule);

// The decimal separator of language number 1 Spanish, 2 English, 3 German,
// 4 Portuguese, 5 Italian (any other number: English's).
char DecimalSeparatorOfLanguage(int languageNumber);

// value with exactly `decimals` decimals and that separator: 1.5, 3, "," ->
// "1,500"; the form in which a field shows a value and reads it back.
std::string FieldNumberText(double value, int decimals, char separator);

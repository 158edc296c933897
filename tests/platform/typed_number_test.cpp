// Numbers as operators type them: each language's decimal mark taken, a mark
// or separator that reads two ways refused, never read as another number.
#include <gtest/gtest.h>

#include <string>

#include "platform/typed_number.h"

namespace {

using F = TypedNumberFault;

// One typed text under one field rule. The value counts only when the fault is None; the other
// rows carry a 0 that is not compared.
struct Case {
    const char* typed;
    char separator;
    int decimals;
    F fault;
    double value;
};

// GoogleTest picks this up by the argument's type to describe a failing parameter, showing the
// typed text and the language's mark.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.typed << "\" with '" << c.separator << "'"; }

class ReadTyped : public ::testing::TestWithParam<Case> {};

TEST_P(ReadTyped, MeansWhatTheOperatorMeans) {
    const Case& c = GetParam();
    // The limits are far wider than any row needs, so a range fault cannot hide the fault under
    // test.
    const TypedNumber n = ReadTypedNumber(c.typed, {c.separator, c.decimals, -1e9, 1e9});
    EXPECT_EQ(n.fault, c.fault);
    if (c.fault == F::None) {
        EXPECT_DOUBLE_EQ(n.value, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ReadTyped,
    ::testing::Values(
        // The language's own mark.
        Case{"1.5", '.', 3, F::None, 1.5}, Case{"1,5", ',', 3, F::None, 1.5}, Case{" 12,345 ", ',', 3, F::None, 12.345},
        Case{",5", ',', 1, F::None, 0.5}, Case{"5,", ',', 1, F::None, 5}, Case{"-0,7", ',', 1, F::None, -0.7},
        Case{"+3", '.', 0, F::None, 3}, Case{"007", '.', 0, F::None, 7},
        // The other language's mark, and thousands separators: two readings.
        Case{"1,5", '.', 3, F::Ambiguous, 0}, Case{"1.5", ',', 3, F::Ambiguous, 0},
        Case{"1,500", '.', 3, F::Ambiguous, 0}, Case{"1.500", ',', 0, F::Ambiguous, 0},
        Case{"1.500,5", ',', 3, F::Ambiguous, 0}, Case{"1 500", '.', 0, F::Ambiguous, 0},
        Case{"1'500", '.', 0, F::Ambiguous, 0}, Case{"1\xC2\xA0" "500", ',', 0, F::Ambiguous, 0},
        // Not a number at all: an exponent, letters, a second mark, nothing.
        Case{"1e3", '.', 3, F::NotANumber, 0}, Case{"1E3", ',', 3, F::NotANumber, 0},
        Case{"abc", '.', 3, F::NotANumber, 0}, Case{"1.2.3", '.', 3, F::NotANumber, 0},
        Case{"", '.', 3, F::NotANumber, 0}, Case{"-", ',', 3, F::NotANumber, 0}, Case{",", ',', 3, F::NotANumber, 0},
        Case{"0x10", '.', 0, F::NotANumber, 0}, Case{"inf", '.', 3, F::NotANumber, 0},
        Case{"--1", '.', 3, F::NotANumber, 0},
        // More than the field shows.
        Case{"1,5", ',', 0, F::NotWhole, 0}, Case{"1.5", '.', 0, F::NotWhole, 0},
        Case{"1.0005", '.', 3, F::TooManyDecimals, 0}, Case{"2,55", ',', 1, F::TooManyDecimals, 0}));

TEST(ReadTypedNumber, RefusesValuesOutsideTheFieldInsteadOfClampingThem) {
    // A whole-number field from 0 to 255, with both limits allowed.
    const NumberFieldRule identity{'.', 0, 0, 255};
    EXPECT_EQ(ReadTypedNumber("300", identity).fault, F::OutOfRange);
    EXPECT_EQ(ReadTypedNumber("-1", identity).fault, F::OutOfRange);
    EXPECT_EQ(ReadTypedNumber("255", identity).fault, F::None);
    // Too large for a 64-bit integer, yet still well-formed, so it must be reported as out of
    // range and not as a non-number.
    EXPECT_EQ(ReadTypedNumber("99999999999999999999999", identity).fault, F::OutOfRange);
}

TEST(ReadTypedNumber, NamesTheCharacterReadTwoWays) {
    // Under a dot language the comma could be a decimal mark or a thousands separator; the result
    // carries the offending character itself.
    EXPECT_EQ(ReadTypedNumber("1,5", {'.', 3, 0, 10}).ambiguous, ',');
    EXPECT_EQ(ReadTypedNumber("1.5", {',', 3, 0, 10}).ambiguous, '.');
}

TEST(FieldNumberText, WritesWhatTheFieldReadsBack) {
    struct Shown {
        double value;
        int decimals;
        char separator;
        const char* text;
    };
    // The text is padded to the field's decimals, has no thousands separators, and loses the sign
    // of a negative zero.
    for (const Shown& s : {Shown{1.5, 3, ',', "1,500"}, Shown{1.5, 3, '.', "1.500"}, Shown{230, 1, ',', "230,0"},
                           Shown{65535, 0, ',', "65535"}, Shown{-0.0, 1, '.', "0.0"}, Shown{10.11, 3, ',', "10,110"}}) {
        const std::string text = FieldNumberText(s.value, s.decimals, s.separator);
        EXPECT_EQ(text, s.text);
        // Reading back under the same mark and decimals must give the same value. Negative zero
        // passes because it compares equal to the 0.0 that is read.
        const TypedNumber back = ReadTypedNumber(text, {s.separator, s.decimals, -1e9, 1e9});
        EXPECT_EQ(back.fault, F::None) << text;
        EXPECT_DOUBLE_EQ(back.value, s.value) << text;
    }
    // Among languages 1 to 5 only number 2 uses the dot.
    for (int language = 1; language <= 5; ++language)
        EXPECT_EQ(DecimalSeparatorOfLanguage(language), language == 2 ? '.' : ',') << language;
    // A number outside that set falls back to the dot.
    EXPECT_EQ(DecimalSeparatorOfLanguage(9), '.');
}

}  // namespace

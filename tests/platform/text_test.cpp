#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
}

TEST(Cp1252, BytesMapToTheirCharacters) {
    struct Case {
        unsigned char byte;
        const char* utf8;
    } cases[] = {
        {0x41, "A"},
        {0x80, "\xE2\x82\xAC"},  // euro sign
        {0x81, "\xC2\x81"},      // unassigned: kept as its C1 code point
        {0x8A, "\xC5\xA0"},      // S with caron
        {0x99, "\xE2\x84\xA2"},  // trade mark
        {0x9F, "\xC5\xB8"},      // Y with diaeresis
        {0xA9, "\xC2\xA9"},      // copyright
        {0xBA, "\xC2\xBA"},      // masculine ordinal
        {0xE9, "\xC3\xA9"},      // e acute
        {0xFF, "\xC3\xBF"},
    };
    for (const Case& c : cases) {
        const std::string one(1, static_cast<char>(c.byte));
        EXPECT_EQ(Cp1252ToUtf8(one), c.utf8) << "byte " << int(c.byte);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), one) << "byte " << int(c.byte);
    }
}

TEST(Cp1252, WhatItCannotHoldBecomesQuestionMarks) {
    struct Case {
        const char* utf8;
        const char* cp1252;
    } cases[] = {
        {"a\xE6\xBC\xA2z", "a?z"},          // a CJK character
        {"\xF0\x9F\x98\x80", "?"},          // outside the basic plane
        {"\xC3", "?"},                      // cut short
        {"\xC3(", "?("},                    // bad continuation
        {"\xC0\xAF", "??"},                 // overlong form of '/'
        {"\xED\xA0\x80", "???"},            // a surrogate
        {"\xFF\xFE", "??"},                 // not UTF-8 at all
        {"Pot\xC3\xAAncia \xE2\x82\xAC", "Pot\xEAncia \x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(Json, StringsAreQuotedWithOnlyQuotesBackslashesAndControlsEscaped) {
    const struct Case {
        std::string texto;
        const char* json;
    } cases[] = {
        {"", "\"\""},
        {"Board \"A\"\\1", "\"Board \\\"A\\\"\\\\1\""},
        {std::string("\0\t\n\x1f", 4), "\"\\u0000\\u0009\\u000a\\u001f\""},
        {"/ \x7f caf\xC3\xA9", "\"/ \x7f caf\xC3\xA9\""},  // DEL, '/' and UTF-8 as they are
    };
    for (const Case& c : cases) EXPECT_EQ(CadenaJson(c.texto), c.json);
}

// The Alt+letter keys of one scope, as both widget toolkits choose them.
#include <gtest/gtest.h>

#include "platform/mnemonic_choice.h"

namespace {

// Letters and digits of Latin-1, capitals by the ASCII and Latin-1 rule.
const ReglaMnemonicos latin1{[](char32_t c) {
                                 // The multiplication and division signs, 0xD7 and 0xF7, lie in
                                 // the middle of the accented letters and are left out.
                                 return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
                                        (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
                             },
                             [](char32_t c) -> char32_t {
                                 // Capitals sit 0x20 below their small letters, so 0xE9 becomes
                                 // 0xC9. The range stops at 0xFE because the capital of 0xFF is
                                 // not in Latin-1.
                                 return (c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) ? c - 0x20 : c;
                             }};

// Each key is an index into the caption at the same position, or -1 when it gets none.
struct Caso {
    const char* que;
    std::vector<std::u32string> captions;
    std::vector<std::ptrdiff_t> keys;
};

TEST(ChooseMnemonics, EachCaptionTakesAFreeLetterMovingAnEarlierOneWhenItMust) {
    const Caso casos[] = {
        {"the first free letter, case folded", {U"Save", U"send", U"Exit"}, {0, 1, 1}},
        {"an earlier caption moves to free a later one's only letter", {U"Ab", U"A"}, {1, 0}},
        {"a chain of moves", {U"AB", U"BC", U"A"}, {1, 1, 0}},
        {"a plain ASCII letter before an accented one", {U"\u00C9bano"}, {1}},
        {"digits count too", {U"1-3", U"1"}, {2, 0}},
        {"no letter left: none", {U"A", U"a"}, {0, -1}},
        {"nothing a key can be", {U"& ...", U""}, {-1, -1}},
        {"an accented letter when no plain one is free", {U"E", U"\u00C9E"}, {0, 0}},
    };
    // In the chain case the last caption can only use A, so the first moves to B and the second
    // from B to C, giving 1, 1, 0.
    for (const Caso& c : casos) EXPECT_EQ(ChooseMnemonics(c.captions, latin1), c.keys) << c.que;
}

}  // namespace

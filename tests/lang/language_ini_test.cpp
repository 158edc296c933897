// The language file the program ships.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lang/language_file.h"
#include "lang/text_table.h"
#include "platform/ini.h"
#include "tests/lang/lang_test_env.h"

namespace {

using ShippedLanguageFile = LangTest;

// Entries that must hold a real text in every language, at most 40 bytes long.
constexpr int kUsedEntries[] = {1,   2,   7,   12,  15,  17,  18,  21,  22,  23,  24,  25,  45,  46,  155, 225, 231,
                                250, 280, 299, 300, 319, 341, 378, 379, 393, 405, 406, 446, 447, 448, 449, 450, 451};
// Texts of the status line: sentences, not labels, so no length limit.
constexpr int kStatusLineEntries[] = {452, 453, 454, 455, 456, 457, 458, 459, 460, 461, 462, 463, 464, 465, 625};

// Messages with values filled in at %1 ... %9: every language has them, with
// the same markers as the English text.
constexpr int kFirstMessage = 480;
// Inclusive: 480 to 493 is 14 messages.
constexpr int kLastMessage = 493;

// Collects the marker digits in sorted order, so a translation may move its markers but not drop,
// add or repeat one. "%2 of %1" and "%1: %2" both give "12". Looking at p[1] stays inside the
// text, because at the last character it is the closing zero.
std::string Markers(const char* text) {
    std::string markers;
    for (const char* p = text; *p != '\0'; ++p)
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') markers += p[1];
    std::sort(markers.begin(), markers.end());
    return markers;
}

// Gives an empty string when the file cannot be opened, which the test checks first. Binary mode
// hands over the bytes unchanged.
std::string Shipped() {
    std::ifstream in(KAVRO_LANGUAGE_INI, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ShippedLanguageFile, FiveLanguagesInMenuOrderEachWithEveryEntry) {
    std::string file = Shipped();
    ASSERT_FALSE(file.empty());
    WriteLanguageFile(file);

    // Five slots of 100 bytes, one name in each. The count is asserted before the names are
    // fetched, so a file with more languages stops the test before it can overrun the array.
    char names[5 * 100] = {};
    int count = 0;
    Pruv_NumeroDeIdiomas(&count);
    ASSERT_EQ(count, 5);
    Pruv_ObtenerIdiomas(names);
    const char* expected[] = {"Espa\xF1ol", "English", "Deutsch", "Portugu\xEAs", "Italiano"};
    for (int k = 0; k < 5; ++k) EXPECT_STREQ(names + k * 100, expected[k]);

    IniText ini = Ini_New(0);
    ASSERT_EQ(Ini_ReadFromText(ini, file.data(), static_cast<int>(file.size())), 0);
    // The first language sets the number of items the others must match.
    const int items = Ini_NumberOfItems(ini, expected[0]);
    // Keys start at 0000, so reaching entry 625 takes at least 626 items.
    EXPECT_GT(items, kStatusLineEntries[std::size(kStatusLineEntries) - 1]);
    EXPECT_LE(items, ETIQUETAS_MINIMO);
    for (int language = 1; language <= 5; ++language) {
        // The same keys 0000.. in every language without a gap: all load.
        EXPECT_EQ(Ini_NumberOfItems(ini, expected[language - 1]), items);
        char** table = nullptr;
        ASSERT_EQ(Pruv_ConstruirTablaIdioma(language, &table), 1);
        for (int i = 0; i < items; ++i) {
            // Equal counts alone would not reveal a gap, since a stray key could make up for a
            // missing one; an undefined text at any index below the count does.
            EXPECT_STRNE(table[i], TEXTO_NO_DEFINIDO) << expected[language - 1] << " " << i;
        }
        for (int entry : kStatusLineEntries) EXPECT_STRNE(table[entry], "-") << expected[language - 1] << " " << entry;
        // Entry 0 holds the language's own name, which ties the table to its section.
        EXPECT_STREQ(table[0], expected[language - 1]);
        char** english = nullptr;
        // Language 2 is English, the reference for the markers; it is also compared with itself
        // when the loop reaches it.
        ASSERT_EQ(Pruv_ConstruirTablaIdioma(2, &english), 1);
        for (int entry = kFirstMessage; entry <= kLastMessage; ++entry) {
            EXPECT_STRNE(table[entry], "-") << expected[language - 1] << " entry " << entry;
            EXPECT_EQ(Markers(table[entry]), Markers(english[entry])) << expected[language - 1] << " entry " << entry;
        }
        for (int entry : kUsedEntries) {
            EXPECT_STRNE(table[entry], "-") << expected[language - 1] << " entry " << entry;
            // strlen counts bytes, which equals characters here because the accented letters are
            // single bytes.
            EXPECT_LE(std::strlen(table[entry]), 40u) << expected[language - 1] << " entry " << entry;
        }
    }
    Ini_Dispose(ini);
    // Loading all five languages must not have raised a single message.
    EXPECT_TRUE(popups.empty());
}

}  // namespace

/*
 * Loads language sections into tables of texts and checks which entries come from the file and
 * which get the placeholder, how the start-up call picks a section, and how the languages are
 * listed. Start-up goes by the stored number if it names a section and otherwise by the dialog,
 * whose answer is stored for the next time. A null return means no table was set, with the reason
 * in a popup. Calling Pruv_AsignarIdioma twice in one test plays the part of two program starts.
 */
#include <cstring>
#include <string>

#include "lang/language_file.h"
#include "lang/text_table.h"
#include "tests/lang/lang_test_env.h"

namespace {

using TextTable = LangTest;

// Turns the entry into a std::string so that comparisons look at the text and not at the pointer.
std::string Entry(char** table, int i) { return table[i]; }

// A section whose items are given line by line after the header.
std::string Section(const char* name, const std::string& items) { return "[" + std::string(name) + "]\n" + items; }

// Both ends are included: Keys(0, 10) gives the 11 items 0000=t0 to 0010=t10.
std::string Keys(int from, int to) {
    std::string items;
    for (int i = from; i <= to; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%04d=t%d\n", i, i);
        items += line;
    }
    return items;
}

TEST_F(TextTable, LoadingStopsAtTheFirstMissingKey) {
    // Entries are looked up by key number, not by position, so a shuffled section loads fully. The
    // first number missing ends the load, and so does an empty value: with 0011 absent, entries 0
    // to 10 are loaded and 0012 to 0020 are left out although the file has them.
    struct Case {
        const char* what;
        std::string items;
        int loaded;  // entries 0 .. loaded-1 hold "t<i>"
    } cases[] = {
        {"gap at 0011", Keys(0, 10) + Keys(12, 20), 11},
        {"first key 0001", Keys(1, 30), 0},
        {"empty value at 0005", Keys(0, 4) + "0005 =\n" + Keys(6, 9), 5},
        {"keys out of order", "0002=t2\n0000=t0\n0001=t1\n", 3},
        {"non-numeric keys ignored", "name=x\n0000=t0\nabc=y\n", 1},
    };
    for (const auto& c : cases) {
        WriteLanguageFile(Section("One", c.items));
        char** table = nullptr;
        ASSERT_EQ(Pruv_ConstruirTablaIdioma(1, &table), 1) << c.what;
        // Runs over the guaranteed minimum size and not just the loaded part: entries past the
        // stop must hold the placeholder, so that code indexing the table always finds a text.
        for (int i = 0; i < ETIQUETAS_MINIMO; ++i) {
            std::string expected = i < c.loaded ? "t" + std::to_string(i) : TEXTO_NO_DEFINIDO;
            ASSERT_EQ(Entry(table, i), expected) << c.what << ", entry " << i;
        }
    }
    EXPECT_TRUE(popups.empty());
}

TEST_F(TextTable, ValuesKeepEscapedBytesAndTheTableGrowsWithTheSection) {
    // In the file the first value reads a\x41\nb\\c. Unescaped, it becomes a, A, a line break, b,
    // one backslash and c.
    WriteLanguageFile(Section("One", "0000=a\\x41\\nb\\\\c\n" + Keys(1, 899)));
    StoreLanguage("1");
    char** table = Pruv_AsignarIdioma();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(etiqueta, table);
    EXPECT_EQ(Entry(table, 0), "aA\nb\\c");
    EXPECT_EQ(Entry(table, 899), "t899");  // 900 items: more than the 800 minimum
}

TEST_F(TextTable, StoredNumberSelectsTheSectionWithoutAsking) {
    WriteLanguageFile(LanguageFile({"Uno", "Dos", "Tres"}));
    // Only the leading number counts: blanks before it are skipped and trailing letters ignored,
    // so "3abc" selects section 3. The stored text itself is left as it was.
    const struct {
        const char* stored;
        const char* entry1;
    } cases[] = {{"2", "Dos 1"}, {"3abc", "Tres 1"}, {" 1", "Uno 1"}};
    for (const auto& c : cases) {
        StoreLanguage(c.stored);
        char** table = Pruv_AsignarIdioma();
        ASSERT_NE(table, nullptr) << c.stored;
        EXPECT_EQ(Entry(table, 1), c.entry1) << c.stored;
        EXPECT_EQ(StoredLanguage(), c.stored);  // not rewritten
    }
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(popups.empty());
}

TEST_F(TextTable, NoUsableNumberAsksAndStoresTheChoice) {
    WriteLanguageFile(LanguageFile({"Uno", "Dos", "Tres"}));
    // With three sections the valid numbers are 1 to 3. The absent case has to come first, because
    // every pass ends with "2" stored; the last value has too many digits for an integer type.
    const char* stored[] = {nullptr, "0", "4", "-2", "abc", "99999999999999999999"};
    for (const char* value : stored) {
        if (value != nullptr) StoreLanguage(value);
        // The answer is an index from zero, the stored number counts from one: answer 1 picks
        // "Dos" and stores "2".
        AnswerDialog(1);
        char** table = Pruv_AsignarIdioma();
        ASSERT_NE(table, nullptr) << (value ? value : "absent");
        EXPECT_EQ(Entry(table, 451), "Dos 451");
        EXPECT_EQ(StoredLanguage(), "2");
        // The next start goes straight to that language.
        size_t asked = dialogs.size();
        ASSERT_NE(Pruv_AsignarIdioma(), nullptr);
        EXPECT_EQ(dialogs.size(), asked);
    }
    EXPECT_EQ(dialogs.size(), std::size(stored));
    EXPECT_TRUE(popups.empty());
}

TEST_F(TextTable, MissingFileNamesTheFullPath) {
    StoreLanguage("1");
    EXPECT_EQ(Pruv_AsignarIdioma(), nullptr);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "Error");
    EXPECT_EQ(popups[0].text, "File not found : " + LanguageDir() + "/language.ini");
    EXPECT_EQ(etiqueta, nullptr);
}

TEST_F(TextTable, FileWithoutSectionsEndsWithSectionNotFound) {
    // The file exists but has no header, and an item before any header does not make a section.
    // That is why the message differs from the one for a missing file.
    WriteLanguageFile("; nothing but a comment\n0000=orphan\n");
    AnswerDialog(0);  // OK on an empty list gives no language
    EXPECT_EQ(Pruv_AsignarIdioma(), nullptr);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].names.empty());
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "Error");
    EXPECT_EQ(popups[0].text, "Language section not found at : " + LanguageDir() + "/language.ini");
}

TEST_F(TextTable, AFormatInTheFolderNameIsShownAsText) {
    // If the path were ever used as a printf format, these sequences would read arguments that do
    // not exist, and %n would write to memory. The message must show them unchanged.
    std::string dir = LanguageDir() + "/%s%n%d";
    std::filesystem::create_directories(dir);
    Pruv_FijarDirectorioIdiomas(dir.c_str());
    EXPECT_EQ(Pruv_AsignarIdioma(), nullptr);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].text, "File not found : " + dir + "/language.ini");
}

TEST_F(TextTable, DialogFontIsClearedAndTheProgramRestarted) {
    WriteLanguageFile(LanguageFile({"Uno", "Dos"}));
    StoreLanguage("2");
    StoreDialogFont("Arial");
    // Null here asks for a restart rather than reporting a broken file: the section stored as 2 is
    // present and loads on the second call.
    EXPECT_EQ(Pruv_AsignarIdioma(), nullptr);
    EXPECT_EQ(FontValues(), std::vector<std::string>(5, ""));
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "Restart");
    EXPECT_EQ(popups[0].text, "You must restart your software\nto apply language configuration");
    EXPECT_EQ(etiqueta, nullptr);

    // The next start finds the font empty and goes on.
    char** table = Pruv_AsignarIdioma();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Entry(table, 1), "Dos 1");
    EXPECT_EQ(popups.size(), 1u);
}

TEST_F(TextTable, LanguagesAreCountedAndNamedInFileOrder) {
    WriteLanguageFile(LanguageFile({"Espa\xF1ol", "English", std::string(120, 'L')}));
    int count = -1;
    EXPECT_EQ(Pruv_NumeroDeIdiomas(&count), 0);
    EXPECT_EQ(count, 3);
    char names[3 * 100];
    // Filled with a visible character, so that a name written without its terminator would run on
    // into the # signs and fail the comparison.
    std::memset(names, '#', sizeof names);
    EXPECT_EQ(Pruv_ObtenerIdiomas(names), 0);
    EXPECT_STREQ(names, "Espa\xF1ol");
    EXPECT_STREQ(names + 100, "English");
    // Each name has a slot of 100 bytes, terminator included, so 99 of the 120 letters remain.
    EXPECT_EQ(std::string(names + 200), std::string(99, 'L'));  // cut to its slot

    std::filesystem::remove(LanguageDir() + "/language.ini");
    // A missing file is no error for the count: the call still returns 0 and sets the count to
    // zero.
    EXPECT_EQ(Pruv_NumeroDeIdiomas(&count), 0);
    EXPECT_EQ(count, 0);
}

}  // namespace

/*
 * Drives the language menu against a language.ini written for each test and checks three results
 * together: the number left in the settings, the table etiqueta points at, and the messages
 * recorded in popups. Most tests first load a table with Pruv_AsignarIdioma, so that a failed
 * choice has something to leave in place. The file and any stored number have to be written before
 * that call. Dialogs and popups are answered and recorded by the LangTest fixture, so no test
 * waits for an operator.
 */
#include "lang/language_menu.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lang/text_table.h"
#include "tests/lang/lang_test_env.h"

namespace {

using LanguageMenu = LangTest;

// The order is part of the test: a language's stored number is its position here plus one, so
// "Deutsch" at index 2 is number 3. Accented letters are single bytes, not UTF-8.
const std::vector<std::string> kFive = {"Espa\xF1ol", "English", "Deutsch", "Portugu\xEAs", "Italiano"};

TEST_F(LanguageMenu, EachChoiceStoresItsNumberLoadsItsSectionAndAsksForARestart) {
    // Two of the texts are split in the middle of a word because a hex escape takes every hex
    // digit that follows it: without the split, the b of "bernehmen" or the e of "es" would become
    // part of the escape.
    const struct {
        void (*callback)(int, int, void*, int);
        const char* number;
        const char* title;
        const char* text;
    } cases[] = {
        {KAVRO_Cambia_Idioma_ESP, "1", "Advertencia!!!", "Reiniciar el programa para aplicar los cambios"},
        {KAVRO_Cambia_Idioma_ENG, "2", "Warning!!!", "Please, Restart the software to apply the changes"},
        {KAVRO_Cambia_Idioma_ALE, "3", "Warning!!!",
         "Bitte, Starten Sie die Software, um die \xC4nderungen zu \xFC" "bernehmen"},
        {KAVRO_Cambia_Idioma_POR, "4", "Aten\xE7\xE3o!!!",
         "Por favor, Reinicie o software para aplicar as altera\xE7\xF5" "es"},
        {KAVRO_Cambia_Idioma_ITA, "5", "Avvertenza!!!", "Per favore, Riavviare il software per applicare le modifiche"},
    };
    WriteLanguageFile(LanguageFile(kFive));
    for (const auto& c : cases) {
        // Cleared on each pass, so that the size of 1 checked below counts this choice's message
        // alone.
        popups.clear();
        c.callback(1, 2, nullptr, 1);
        EXPECT_EQ(StoredLanguage(), c.number);
        ASSERT_NE(etiqueta, nullptr);
        // Number "3" gives index 2, so entry 15 has to read "Deutsch 15".
        const std::string& name = kFive[static_cast<size_t>(std::stoi(c.number) - 1)];
        EXPECT_EQ(std::string(etiqueta[15]), name + " 15");
        EXPECT_EQ(std::string(etiqueta[451]), name + " 451");
        ASSERT_EQ(popups.size(), 1u) << c.number;
        EXPECT_EQ(popups[0].title, c.title);
        EXPECT_EQ(popups[0].text, c.text);
    }
}

// The file has four sections and the choice is the fifth. The number is stored although its
// section cannot be loaded, so the settings and the table in force disagree until the next start.
TEST_F(LanguageMenu, AMissingSectionStoresTheNumberButKeepsTheTable) {
    WriteLanguageFile(LanguageFile({"Espa\xF1ol", "English", "Deutsch", "Portugu\xEAs"}));
    StoreLanguage("2");
    char** before = Pruv_AsignarIdioma();
    ASSERT_NE(before, nullptr);

    KAVRO_Selecciona_Idioma_ITA();
    EXPECT_EQ(StoredLanguage(), "5");
    // Compares pointers: the very same table has to stay in force, not a rebuilt one with equal
    // texts.
    EXPECT_EQ(etiqueta, before);
    EXPECT_EQ(std::string(etiqueta[1]), "English 1");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "Error");
    EXPECT_EQ(popups[0].text, "Language section not found at : " + LanguageDir() + "/language.ini");

    // At the next start the stored 5 is out of range: the dialog asks.
    AnswerDialog(0);
    ASSERT_NE(Pruv_AsignarIdioma(), nullptr);
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(StoredLanguage(), "1");
}

TEST_F(LanguageMenu, AMissingFileChangesNothing) {
    WriteLanguageFile(LanguageFile(kFive));
    StoreLanguage("1");
    char** before = Pruv_AsignarIdioma();
    ASSERT_NE(before, nullptr);
    // Removed only after a table was loaded. Unlike a missing section, a missing file also leaves
    // the stored number as it was.
    std::filesystem::remove(LanguageDir() + "/language.ini");

    KAVRO_Selecciona_Idioma_ENG();
    EXPECT_EQ(StoredLanguage(), "1");
    EXPECT_EQ(etiqueta, before);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "Error");
    EXPECT_EQ(popups[0].text, "File not found : " + LanguageDir() + "/language.ini");
}

TEST_F(LanguageMenu, ASetDialogFontIsClearedAndNothingElseChanges) {
    WriteLanguageFile(LanguageFile(kFive));
    StoreLanguage("1");
    char** before = Pruv_AsignarIdioma();
    ASSERT_NE(before, nullptr);
    StoreDialogFont("Tahoma");

    // The first choice is used up by clearing the five font values: number 1 stays stored although
    // number 3 was asked for, and only the repeated call below switches.
    KAVRO_Selecciona_Idioma_ALE();
    EXPECT_EQ(FontValues(), std::vector<std::string>(5, ""));
    EXPECT_EQ(StoredLanguage(), "1");
    EXPECT_EQ(etiqueta, before);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "Restart");

    // The program goes on running; the next choice switches.
    KAVRO_Selecciona_Idioma_ALE();
    EXPECT_EQ(StoredLanguage(), "3");
    EXPECT_EQ(std::string(etiqueta[1]), "Deutsch 1");
}

// A line of the settings file edited by hand past the line rule makes every
// settings write fail: the operator is told so where the choice was made, at
// the first start and from the menu, and the choice is not taken as made.
TEST_F(LanguageMenu, AChoiceTheStoreRefusesIsReportedWhereItWasMade) {
    std::ifstream in(KAVRO_LANGUAGE_INI, std::ios::binary);
    std::stringstream shipped;
    shipped << in.rdbuf();
    WriteLanguageFile(shipped.str());
    const std::filesystem::path store =
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "KAVRO" / "registry.ini";
    // The folder is made by hand because the stream below creates a file but no folders. The COM1
    // line is 206 bytes as written, but 6 + 200 * 4 = 806 once escaped, far over 255.
    std::filesystem::create_directories(store.parent_path());
    // Control bytes take four times their room escaped: the line cannot be written back.
    std::ofstream(store, std::ios::binary) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KAVRO\\Ports]\nCOM1=a"
                                           << std::string(200, '\x01') << "\n";
    const std::string title = "The setting was not saved";
    const std::string why = "The settings file registry.ini holds a line longer than 255 bytes";

    AnswerDialog(1);  // English
    char** table = Pruv_AsignarIdioma();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(StoredLanguage(), "<none>");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, title);
    // rfind with position 0 finds the text only at the very start, so this checks the beginning of
    // the message and leaves its ending free.
    EXPECT_EQ(popups[0].text.rfind(why, 0), 0u) << popups[0].text;

    popups.clear();
    KAVRO_Selecciona_Idioma_ITA();
    EXPECT_EQ(StoredLanguage(), "<none>");
    EXPECT_EQ(etiqueta, table);  // the table in force stays
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, title);
    EXPECT_EQ(popups[0].text.rfind(why, 0), 0u) << popups[0].text;
}

}  // namespace

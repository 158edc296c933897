/*
 * Drives the language dialog through real button clicks and checks what it lists and returns. Each
 * test writes a language file, says how the dialog is to be answered, and only then makes the
 * call, which blocks until the dialog closes. The fixture's timer gives the answer and records the
 * names and values shown. Picks count from 0, while the dialog's results count from 1.
 */
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "lang/language_dialog.h"
#include "lang/text_table.h"
#include "platform/ui.h"
#include "tests/lang/lang_test_env.h"

namespace {

using LanguageDialog = LangTest;

TEST_F(LanguageDialog, ListsTheSectionsInFileOrderAndReturnsThePick) {
    WriteLanguageFile(LanguageFile({"Zulu", "Alpha", "M\xE9tis"}));
    // Ring index 2 is the third section, so both the return value and choice must be 3.
    AnswerDialog(2);
    int choice = 0;
    EXPECT_EQ(Pruv_SeleccionarIdioma(&choice), 3);
    EXPECT_EQ(choice, 3);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].names, (std::vector<std::string>{"Zulu", "Alpha", "M\xE9tis"}));
    EXPECT_EQ(dialogs[0].values, (std::vector<int>{1, 2, 3}));
}

TEST_F(LanguageDialog, QuitReturnsMinusOneAndStoresNothing) {
    WriteLanguageFile(LanguageFile({"Uno", "Dos"}));
    AnswerDialog(-1);
    int choice = 0;
    EXPECT_EQ(Pruv_SeleccionarIdioma(&choice), -1);
    EXPECT_EQ(choice, -1);

    // Through start-up: no table, no message, nothing stored.
    AnswerDialog(-1);
    EXPECT_EQ(Pruv_AsignarIdioma(), nullptr);
    // Counts both dialogs of this test, which proves that start-up did ask before giving up.
    EXPECT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(StoredLanguage(), "<none>");
    EXPECT_TRUE(popups.empty());
}

TEST_F(LanguageDialog, TheCloseBoxQuits) {
    WriteLanguageFile(LanguageFile({"Uno", "Dos"}));
    // Queued before the call because the call does not return while the dialog is open; the timer
    // fires once its event loop runs.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QStringLiteral("Idioma / Language")) w->close();
    });
    int choice = 0;
    EXPECT_EQ(Pruv_SeleccionarIdioma(&choice), -1);
}

TEST_F(LanguageDialog, ListsOnlyTheFirstTwentySections) {
    std::vector<std::string> names;
    for (int i = 1; i <= 23; ++i) names.push_back("L" + std::to_string(i));
    WriteLanguageFile(LanguageFile(names));
    // Index 19 is the last of the twenty entries kept from 23 sections, and it returns 20.
    AnswerDialog(19);
    int choice = 0;
    EXPECT_EQ(Pruv_SeleccionarIdioma(&choice), 20);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].names, std::vector<std::string>(names.begin(), names.begin() + 20));
}

TEST_F(LanguageDialog, OnlyACommitActs) {
    WriteLanguageFile(LanguageFile({"Uno"}));
    // Right clicks on both buttons do nothing; then OK ends the dialog.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->windowTitle() != QStringLiteral("Idioma / Language")) continue;
            // Neither right click may end the dialog: Quit would give -1, whereas the OK that
            // follows gives 1 for the only section.
            for (QPushButton* b : w->findChildren<QPushButton*>()) {
                QTest::mouseClick(b, Qt::RightButton);
            }
        }
    });
    AnswerDialog(0);
    int choice = 0;
    EXPECT_EQ(Pruv_SeleccionarIdioma(&choice), 1);
}

}  // namespace

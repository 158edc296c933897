// Headless environment of the localisation tests: a language folder and a
// settings store in fresh temporary folders per test, pop-ups recorded
// instead of shown, and the language dialog answered by clicking its
// buttons.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class QWidget;

struct Popup {
    std::string title;
    std::string text;
};

// The language dialog as the operator sees it.
struct DialogSeen {
    std::vector<std::string> names;  // ring items, Windows-1252
    std::vector<int> values;
};

class LangTest : public ::testing::Test {
public:
    static std::vector<Popup> popups;  // every pop-up of the test, in order

protected:
    void SetUp() override;
    void TearDown() override;

    // Writes language.ini into the language folder (bytes as given).
    void WriteLanguageFile(const std::string& bytes);
    // A file of sections named by `names`, each with entries 0000..0451 whose
    // texts are "<name> <entry>".
    static std::string LanguageFile(const std::vector<std::string>& names);
    std::string LanguageDir() const { return dir_.string(); }

    // The settings store.
    static void StoreLanguage(const char* text);
    static std::string StoredLanguage();  // "<none>" when absent
    static void StoreDialogFont(const char* text);
    static std::vector<std::string> FontValues();  // the five, "<none>" when absent

    // What the next language dialog does: pick ring index `pick` (from 0) and
    // click OK, or click Quit when pick < 0. Each dialog seen is recorded.
    void AnswerDialog(int pick) { dialogPick_ = pick; }

    std::vector<DialogSeen> dialogs;

private:
    void PollDialog();

    std::filesystem::path dir_;
    std::filesystem::path config_;
    int dialogPick_ = -1;
    QWidget* answered_ = nullptr;
    int pollsLeft_ = 0;
    void* poller_ = nullptr;
};

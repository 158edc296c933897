/*
 * Runs the localisation tests without a screen or an operator. SetUp points the language folder
 * and the settings at fresh temporary folders, sends pop-ups to a recorder and starts a timer. The
 * dialog under test blocks its caller, so the timer's PollDialog runs from inside the dialog's
 * event loop, records what it shows and clicks the button chosen with AnswerDialog. TearDown
 * undoes all this, and main starts the user interface once before any test runs.
 */
#include "tests/lang/lang_test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "lang/language_file.h"
#include "lang/text_table.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFontKey = "SOFTWARE\\National Instruments\\CVI Run-Time Engine\\cvirte";
constexpr const char* kFontValues[] = {"MessageBoxFontName", "AppFontName", "DialogFontName", "MenuFontName",
                                       "EditorFontName"};
constexpr int kPollMs = 10;
constexpr int kPollLimit = 500;  // 5 s without a dialog answered: give up

std::string ReadValue(const char* key, const char* name) {
    char buffer[300] = "";
    if (WT_RegReadString(REGKEY_HKLM, key, name, buffer, sizeof buffer, nullptr) < 0) return "<none>";
    return buffer;
}

int RecordPopup(int, const char* title, const char* message) {
    LangTest::popups.push_back({title, message});
    return 1;
}

fs::path MakeTempDir(const char* pattern) {
    std::string t = (fs::temp_directory_path() / pattern).string();
    // mkdtemp replaces the XXXXXX in place, so t holds the real name afterwards. An empty path
    // reports failure, which SetUp asserts on.
    if (mkdtemp(t.data()) == nullptr) return {};
    return t;
}

QWidget* VisibleDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Idioma / Language")) return w;
    }
    return nullptr;
}

QPushButton* Button(QWidget* dialog, const char* text) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (QString(b->text()).remove('&') == QLatin1String(text)) return b;  // without its mnemonic mark
    }
    return nullptr;
}

}  // namespace

std::vector<Popup> LangTest::popups;

void LangTest::SetUp() {
    dir_ = MakeTempDir("kavro-lang-XXXXXX");
    config_ = MakeTempDir("kavro-config-XXXXXX");
    ASSERT_FALSE(dir_.empty());
    ASSERT_FALSE(config_.empty());
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    Pruv_FijarDirectorioIdiomas(dir_.c_str());
    popups.clear();
    UI_SetPopupHook(RecordPopup);
    etiqueta = nullptr;
    // One allowance for the whole test: it is not refilled when a dialog is answered.
    pollsLeft_ = kPollLimit;
    auto* timer = new QTimer;
    timer->setInterval(kPollMs);
    QObject::connect(timer, &QTimer::timeout, [this] { PollDialog(); });
    timer->start();
    poller_ = timer;
}

void LangTest::TearDown() {
    // The timer goes first, because its callback holds a pointer to this fixture.
    delete static_cast<QTimer*>(poller_);
    UI_SetPopupHook(nullptr);
    Pruv_FijarDirectorioIdiomas(nullptr);
    etiqueta = nullptr;
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    fs::remove_all(dir_, ec);
    fs::remove_all(config_, ec);
}

// Runs inside the dialog's own event loop.
void LangTest::PollDialog() {
    QWidget* dialog = VisibleDialog();
    // Forgets the answered dialog once none is visible, since a later dialog may be created at the
    // same address and must still be answered.
    if (dialog == nullptr) answered_ = nullptr;
    // A dialog that was already clicked can stay visible for a few polls; skipping it avoids a
    // second record and a second click.
    if (dialog == nullptr || dialog == answered_) {
        // Exactly zero is tested, so the failure is reported once even if polling goes on below
        // zero.
        if (--pollsLeft_ == 0) {
            ADD_FAILURE() << "language dialog not answered in time";
            QuitUserInterface(-99);
        }
        return;
    }
    answered_ = dialog;
    auto* ring = dialog->findChild<QComboBox*>();
    DialogSeen seen;
    if (ring != nullptr) {
        for (int i = 0; i < ring->count(); ++i) {
            seen.names.push_back(ring->itemText(i).toLatin1().toStdString());
            seen.values.push_back(ring->itemData(i).toInt());
        }
    }
    dialogs.push_back(seen);
    QPushButton* button = Button(dialog, dialogPick_ >= 0 ? "OK" : "Quit");
    // The choice has to be in the ring before OK is clicked, as the click ends the dialog.
    if (ring != nullptr && dialogPick_ >= 0) ring->setCurrentIndex(dialogPick_);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

void LangTest::WriteLanguageFile(const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // code under test opens it. Binary mode keeps the bytes as given.
    std::ofstream(dir_ / "language.ini", std::ios::binary) << bytes;
}

std::string LangTest::LanguageFile(const std::vector<std::string>& names) {
    std::string file;
    for (const std::string& name : names) {
        file += "[" + name + "]\r\n";
        char line[128];
        for (int i = 0; i <= 451; ++i) {
            // For the name "Uno", entry 7 becomes "0007 = Uno 7", so a text shows both its
            // language and its entry.
            std::snprintf(line, sizeof line, "%04d = %s %d\r\n", i, name.c_str(), i);
            file += line;
        }
    }
    return file;
}

void LangTest::StoreLanguage(const char* text) {
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, "SOFTWARE\\KAVRO\\Language", "Language", text), 0);
}

std::string LangTest::StoredLanguage() { return ReadValue("SOFTWARE\\KAVRO\\Language", "Language"); }

void LangTest::StoreDialogFont(const char* text) {
    for (const char* name : kFontValues) ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kFontKey, name, text), 0);
}

std::vector<std::string> LangTest::FontValues() {
    std::vector<std::string> values;
    for (const char* name : kFontValues) values.push_back(ReadValue(kFontKey, name));
    return values;
}

int main(int argc, char** argv) {
    // The final 0 keeps a platform already set in the environment, so the tests can be watched on
    // a real screen. It must come before the interface starts, when Qt chooses its platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    if (InitUserInterface(argc, argv) != 1) {
        std::fprintf(stderr, "the interface could not be started\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}

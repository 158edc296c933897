/*
 * Runs GUI tests against real Qt widgets without a display. SetUp builds a throwaway configuration
 * folder and working folder, then starts the interface; TearDown goes back to the earlier
 * directory and deletes both. The input helpers turn a panel and control number into a widget,
 * show its window if hidden and send it Qt mouse or key events. The recorders hook into the
 * interface layer through file-level pointers, because the callbacks they register are static
 * functions and get no object to work on.
 */
#include "tests/support/gui_env.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/ui.h"

namespace fs = std::filesystem;

namespace kavro_test {
namespace {

// Empty means the folder was not created, and TearDown then skips its removal.
std::string workDir, configDir;
fs::path previousDir;
// One recorder of each kind at a time: a constructor takes the pointer over and a destructor sets
// it to null, whichever object held it.
PopupRecorder* activePopups = nullptr;
TrayRecorder* activeTray = nullptr;

// mkdtemp replaces the six X characters in place, so the pattern has to be a writable string.
// Returns an empty string on failure.
std::string makeTempDir(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return std::string();
    return pattern;
}

QWidget* window(QWidget* w) { return w != nullptr ? w->window() : nullptr; }

// Offscreen windows take events once they are shown; the panel may be hidden
// while a test operates it, as a hidden screen's timer would.
QWidget* target(int panel, int control) {
    QWidget* w = Widget(panel, control);
    if (w != nullptr && window(w) != nullptr && !window(w)->isVisible()) window(w)->show();
    return w;
}

}  // namespace

void GuiEnvironment::SetUp() {
    // Qt picks its platform plugin when the application object is created, so this has to come
    // before InitUserInterface.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    configDir = makeTempDir("kavro-config-");
    workDir = makeTempDir("kavro-work-");
    ASSERT_FALSE(configDir.empty());
    ASSERT_FALSE(workDir.empty());
    setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
    std::error_code ec;
    previousDir = fs::current_path(ec);
    fs::current_path(workDir, ec);
    ASSERT_FALSE(ec) << ec.message();
    // Qt needs argv for as long as the application object lives, so the arrays are static and
    // outlast this call.
    static char name[] = "kavro-test";
    static char* argv[] = {name, nullptr};
    ASSERT_EQ(InitUserInterface(1, argv), 1);
}

void GuiEnvironment::TearDown() {
    std::error_code ec;
    // Leaves the working folder before it is deleted.
    if (!previousDir.empty()) fs::current_path(previousDir, ec);
    if (!workDir.empty()) fs::remove_all(workDir, ec);
    if (!configDir.empty()) fs::remove_all(configDir, ec);
}

const std::string& GuiEnvironment::WorkDir() { return workDir; }
const std::string& GuiEnvironment::ConfigDir() { return configDir; }

QWidget* Widget(int panel, int control) {
    auto* w = static_cast<QWidget*>(UI_WidgetOf(panel, control));
    EXPECT_NE(w, nullptr) << "no widget for panel " << panel << " control " << control;
    return w;
}

void Click(int panel, int control) {
    if (QWidget* w = target(panel, control)) QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void RightClick(int panel, int control) {
    QWidget* w = target(panel, control);
    if (w == nullptr) return;
    // Fields take the mouse in their inner editor.
    QWidget* inner = w->findChild<QLineEdit*>();
    QWidget* at = inner != nullptr ? inner : w;
    QTest::mouseClick(at, Qt::RightButton, Qt::NoModifier, at->rect().center());
}

void TypeText(int panel, int control, const std::string& utf8, bool pressEnter) {
    QWidget* w = target(panel, control);
    if (w == nullptr) return;
    auto* edit = qobject_cast<QLineEdit*>(w);
    // A composite field, such as a spin box, is not a QLineEdit itself but holds one as a child.
    if (edit == nullptr) edit = w->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr) << "control " << control << " has no text field";
    w->setFocus();
    edit->setFocus();
    // Selecting all and pressing Backspace empties the field even when utf8 is empty and no key
    // follows.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromStdString(utf8));
    if (pressEnter) QTest::keyClick(edit, Qt::Key_Return);
}

void PressEnter(int panel, int control) {
    QWidget* w = target(panel, control);
    if (w == nullptr) return;
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (edit == nullptr) edit = w->findChild<QLineEdit*>();
    QTest::keyClick(edit != nullptr ? static_cast<QWidget*>(edit) : w, Qt::Key_Return);
}

void ChooseRingValue(int panel, int control, int value) {
    auto* combo = qobject_cast<QComboBox*>(target(panel, control));
    ASSERT_NE(combo, nullptr) << "control " << control << " is not a ring";
    const int to = combo->findData(value);
    ASSERT_GE(to, 0) << "ring " << control << " has no item of value " << value;
    combo->setFocus();
    // One key press moves one item: from index 1 to 4 takes three Down presses, from 4 to 1 three
    // Up.
    while (combo->currentIndex() != to) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, before < to ? Qt::Key_Down : Qt::Key_Up);
        if (combo->currentIndex() == before) break;  // dimmed or at an end
    }
}

void ChooseMenuItem(int panel, int menuItem) {
    QWidget* w = Widget(panel, 0);
    ASSERT_NE(w, nullptr);
    auto* bar = w->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr) << "panel " << panel << " has no menu bar";
    // The search is recursive, so items of nested menus are found too; an action that only opens a
    // submenu is passed over even if its number matches.
    for (QAction* action : bar->findChildren<QAction*>()) {
        if (action->data().toInt() == menuItem && action->menu() == nullptr) {
            ASSERT_TRUE(action->isEnabled());
            action->trigger();
            return;
        }
    }
    ADD_FAILURE() << "menu item " << menuItem << " not found";
}

void CloseWindow(int panel) {
    if (QWidget* w = Widget(panel, 0)) w->close();
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        // The last check counts a condition that came true after the loop's own test.
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending; this short wait keeps the loop
        // from spinning.
        QTest::qWait(5);
    }
    return true;
}

void Pump(int ms) { QTest::qWait(ms); }

bool CopyFromBin(const std::string& name) {
    std::error_code ec;
    fs::copy_file(fs::path(KAVRO_BIN_DIR) / name, fs::path(workDir) / name, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

PopupRecorder::PopupRecorder(int answer) : answer_(answer) {
    activePopups = this;
    UI_SetPopupHook(&PopupRecorder::hook);
}

PopupRecorder::~PopupRecorder() {
    UI_SetPopupHook(nullptr);
    activePopups = nullptr;
}

int PopupRecorder::hook(int kind, const char* title, const char* message) {
    if (activePopups == nullptr) return 0;
    // A null text is stored as empty, since a std::string cannot be built from a null pointer.
    activePopups->seen_.push_back({kind, title != nullptr ? title : "", message != nullptr ? message : ""});
    return activePopups->answer_;
}

TrayRecorder::TrayRecorder() {
    activeTray = this;
    UI_SetTrayObserver(&TrayRecorder::observe);
}

TrayRecorder::~TrayRecorder() {
    UI_SetTrayObserver(nullptr);
    activeTray = nullptr;
}

void TrayRecorder::observe(int, const char* iconFile) {
    if (activeTray != nullptr) activeTray->files_.push_back(iconFile != nullptr ? iconFile : "");
}

}  // namespace kavro_test

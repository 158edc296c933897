// Headless interface environment for GUI tests.
//
// Put KAVRO_GUI_TEST_ENVIRONMENT(); once at file scope of a test program. Before
// the toolkit starts it sets QT_QPA_PLATFORM=offscreen, a fresh temporary
// XDG_CONFIG_HOME (settings, "registry") and a fresh temporary working
// directory, calls InitUserInterface, and removes both folders at the end. The test
// programs live beside KAVRO.uir, language.ini and the icons (the build's bin
// folder), so LoadPanel(0, "KAVRO.uir", n) works as in the program.
//
// The helpers act on real widgets with real mouse and key events.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace kavro_test {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
    // The temporary folders of the running test program.
    static const std::string& WorkDir();
    static const std::string& ConfigDir();
};

#define KAVRO_GUI_TEST_ENVIRONMENT()                                  \
    static ::testing::Environment* const kavroGuiTestEnvironment_ = \
        ::testing::AddGlobalTestEnvironment(new ::kavro_test::GuiEnvironment)

// The widget of a control (control 0: the panel's window); fails the test
// when there is none.
QWidget* Widget(int panel, int control);
// Mouse clicks at the centre of a control.
void Click(int panel, int control);
void RightClick(int panel, int control);
// Replaces the text of a string or numeric field by typing, then Enter.
void TypeText(int panel, int control, const std::string& utf8, bool pressEnter = true);
void PressEnter(int panel, int control);
// Selects the ring item with this value with the arrow keys, as an operator
// would (commits on the way through every item in between).
void ChooseRingValue(int panel, int control, int value);
// Chooses a menu item (any depth) of the panel's menu bar by its id.
void ChooseMenuItem(int panel, int menuItem);
// The window's close box.
void CloseWindow(int panel);

// Dispatches events until done() holds or timeoutMs pass; the result of done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 3000);
// Dispatches events for this long.
void Pump(int ms);

// Copies a run-time file (language.ini, an icon) from the build's bin folder
// into the working directory. True on success.
bool CopyFromBin(const std::string& name);

// Answers MessagePopup / ConfirmPopup without a window while it lives and
// records them (texts as the program passed them: Windows-1252).
struct PopupSeen {
    int kind;  // 0 message, 1 confirmation
    std::string title;
    std::string message;
};
class PopupRecorder {
public:
    explicit PopupRecorder(int answer = 1);
    ~PopupRecorder();
    PopupRecorder(const PopupRecorder&) = delete;
    PopupRecorder& operator=(const PopupRecorder&) = delete;
    void setAnswer(int answer) { answer_ = answer; }
    const std::vector<PopupSeen>& seen() const { return seen_; }
    void clear() { seen_.clear(); }

private:
    static int hook(int kind, const char* title, const char* message);
    int answer_;
    std::vector<PopupSeen> seen_;
};

// Records every tray image change while it lives.
class TrayRecorder {
public:
    TrayRecorder();
    ~TrayRecorder();
    TrayRecorder(const TrayRecorder&) = delete;
    TrayRecorder& operator=(const TrayRecorder&) = delete;
    const std::vector<std::string>& files() const { return files_; }
    void clear() { files_.clear(); }

private:
    static void observe(int iconHandle, const char* iconFile);
    std::vector<std::string> files_;
};

}  // namespace kavro_test

// The headless interface of kavro-cli: nothing can be shown, messages go to
// standard error in UTF-8, the tray observer still sees every change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui.h"

namespace {
// Lives as long as the process and is compared whole at the end of the tray test, so any icon
// reported earlier would show up there too.
std::vector<std::string> trayFiles;
void observeTray(int, const char* file) { trayFiles.push_back(file); }
}  // namespace

TEST(UiNone, PanelsAndAttributesFail) {
    EXPECT_EQ(InitUserInterface(0, nullptr), 1);
    EXPECT_LT(LoadPanel(0, "KAVRO.uir", 8), 0);
    EXPECT_LT(NewPanel(0, "x", VAL_AUTO_CENTER, VAL_AUTO_CENTER, 100, 100), 0);
    EXPECT_LT(SetCtrlAttribute(1, 2, ATTR_DIMMED, 1), 0);
    // Starts with text in it, so the empty string afterwards shows that the failing call did write
    // to the buffer. A caller that ignores the result then reads nothing instead of stale text.
    char text[8] = "keep";
    EXPECT_LT(GetCtrlVal(1, 2, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(RunUserInterface(), 0);  // returns at once
    EXPECT_EQ(UI_WidgetOf(1, 0), nullptr);
    // Starts at 7 for the same reason: only a call that resets it can leave 0.
    std::size_t length = 7;
    EXPECT_LT(UI_TextBoxLength(1, 2, &length), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_LT(UI_TextBoxAppend(1, 2, "x"), 0);
    const char* cells[] = {"a"};
    EXPECT_LT(UI_ListAddRow(1, 2, cells, 1), 0);
}

TEST(UiNone, MessagesGoToStandardErrorAsUtf8) {
    testing::internal::CaptureStderr();
    // The literal is split before the C because a hex escape takes in every hex digit after it,
    // and C is one. \x80 is the euro sign in Windows-1252 and becomes three bytes in UTF-8.
    MessagePopup("Atenci\xF3n", "Temperatura 25 \xBA" "C, 3 \x80");
    const int answer = ConfirmPopup("SAVE CHANGES", "Are you sure you want to save changes?");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Atenci\xC3\xB3n: Temperatura 25 \xC2\xBA" "C, 3 \xE2\x82\xAC\n"), std::string::npos) << err;
    EXPECT_NE(err.find("SAVE CHANGES: Are you sure"), std::string::npos);
    EXPECT_EQ(answer, 0);
}

TEST(UiNone, TrayCallsFailButReachTheObserver) {
    UI_SetTrayObserver(observeTray);
    int handle = 42;
    EXPECT_LT(WT_InstallSysTrayIcon("trffc_a.ico", "KAVRO", nullptr, &handle), 0);
    EXPECT_EQ(handle, 0);
    EXPECT_LT(WT_SetTrayIconAttr(0, ATTR_TRAY_ICOFILE, "trffc_c.ico"), 0);
    UI_SetTrayObserver(nullptr);
    EXPECT_EQ(trayFiles, (std::vector<std::string>{"trffc_a.ico", "trffc_c.ico"}));
}

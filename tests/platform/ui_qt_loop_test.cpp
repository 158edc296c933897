// Timers, the nested event loop, pop-ups and the tray icon.
#include <QTimer>
#include <QWidget>

#include "tests/platform/ui_qt_fixture.h"

using namespace ui_fixture;

namespace {

// Runs timers, nested loops, pop-ups and tray calls through the real Qt event loop, pumping it
// until a condition holds or a set time has passed. The timer tests share one global, ticks: a
// test sets its switches before it loads the panel, onTick counts and acts on them, and the test
// reads the counts back. SetUp clears the global and registers onTick before a panel is loaded.
struct Ticks {
    // The control id is the index, so the ids of timers that use onTick must stay within 0 to 3.
    int count[4] = {0, 0, 0, 0};  // by timer id
    // depth is the number of onTick calls on the stack now, deepest the highest it has been: 2
    // means one tick ran inside another.
    int depth = 0, deepest = 0;
    bool discardOnTick = false;
    bool popupOnTick = false;
} ticks;

int onTick(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_TIMER_TICK) return 0;
    ++ticks.count[control];
    ++ticks.depth;
    ticks.deepest = std::max(ticks.deepest, ticks.depth);
    // The tick is already counted, so the test sees it although its panel is gone.
    if (ticks.discardOnTick) DiscardPanel(panel);
    // The hook pumps events inside this call while depth is still raised, so another timer's tick
    // brings it to 2.
    if (ticks.popupOnTick && control == TIMER_RAPIDO) MessagePopup("Wait", "while the others tick");
    --ticks.depth;
    return 0;
}

int pumpWhileShown(int, const char*, const char*) {
    kavro_test::Pump(250);
    return 1;
}

class Timers : public Loaded {
protected:
    void SetUp() override {
        Loaded::SetUp();
        ticks = Ticks{};
        RegisterCtrlCallback("fixture_tick", onTick);
    }
};

}  // namespace

TEST_F(Timers, TickWhileThePanelIsHiddenUnlessDisabled) {
    const int panel = load(PANEL_TIMERS);  // never shown
    ASSERT_TRUE(kavro_test::PumpUntil([] { return ticks.count[TIMER_RAPIDO] >= 3; }, 2000));
    EXPECT_EQ(ticks.count[TIMER_PARADO], 0);
    int enabled = 1;
    GetCtrlAttribute(panel, TIMER_PARADO, ATTR_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
    SetCtrlAttribute(panel, TIMER_PARADO, ATTR_ENABLED, 1);
    EXPECT_TRUE(kavro_test::PumpUntil([] { return ticks.count[TIMER_PARADO] >= 2; }, 2000));
    SetCtrlAttribute(panel, TIMER_RAPIDO, ATTR_ENABLED, 0);
    const int stopped = ticks.count[TIMER_RAPIDO];
    kavro_test::Pump(100);
    EXPECT_EQ(ticks.count[TIMER_RAPIDO], stopped);
}

TEST_F(Timers, ResetStartsTheIntervalAgain) {
    const int panel = load(PANEL_TIMERS);
    SetCtrlAttribute(panel, TIMER_RAPIDO, ATTR_ENABLED, 0);
    kavro_test::Pump(300);
    // Without the reset the 0.4 s timer would tick before the check at 0.55 s; the reset at 0.3 s
    // moves its tick to 0.7 s.
    ASSERT_EQ(ResetTimer(panel, TIMER_LENTO), 0);  // 0.4 s from now
    kavro_test::Pump(250);                         // 0.55 s after loading
    EXPECT_EQ(ticks.count[TIMER_LENTO], 0);
    EXPECT_TRUE(kavro_test::PumpUntil([] { return ticks.count[TIMER_LENTO] == 1; }, 2000));
}

TEST_F(Timers, ATickHandlerMayDiscardItsPanel) {
    ticks.discardOnTick = true;
    const int panel = load(PANEL_TIMERS);
    ASSERT_TRUE(kavro_test::PumpUntil([] { return ticks.count[TIMER_RAPIDO] > 0; }, 2000));
    kavro_test::Pump(100);
    EXPECT_EQ(ticks.count[TIMER_RAPIDO] + ticks.count[TIMER_LENTO], 1) << "no tick after the discard";
    int value = 0;
    EXPECT_LT(GetCtrlAttribute(panel, TIMER_RAPIDO, ATTR_ENABLED, &value), 0);
}

TEST_F(Timers, PopupsLetOtherTimersTickButNotReenterTheirOwn) {
    ticks.popupOnTick = true;
    UI_SetPopupHook(pumpWhileShown);
    const int panel = load(PANEL_TIMERS);
    SetCtrlAttribute(panel, TIMER_PARADO, ATTR_ENABLED, 1);
    // The count rises at the start of onTick, but this wait can test it again only once the
    // handler has returned, when the pop-up's 250 ms are over.
    ASSERT_TRUE(kavro_test::PumpUntil([] { return ticks.count[TIMER_RAPIDO] > 0; }, 2000));
    UI_SetPopupHook(nullptr);
    EXPECT_EQ(ticks.count[TIMER_RAPIDO], 1) << "its own tick waits for the handler";
    EXPECT_GE(ticks.count[TIMER_PARADO], 3) << "other timers tick during the pop-up";
    EXPECT_EQ(ticks.deepest, 2);  // the other timer inside the pop-up, never the same one twice
}

// ---- Event loop ----

TEST(EventLoop, NestedLoopsEndOneAtATimeWithTheirValues) {
    int inner = 0;
    // Queued before the loop starts, because RunUserInterface blocks. The outer loop runs this
    // call, which starts a second loop; the inner timer ends that one with -1, and then 7 ends the
    // outer one.
    QTimer::singleShot(0, [&inner] {
        QTimer::singleShot(0, [] { QuitUserInterface(-1); });
        inner = RunUserInterface();
        QuitUserInterface(7);
    });
    EXPECT_EQ(RunUserInterface(), 7);
    EXPECT_EQ(inner, -1);
}

TEST(EventLoop, PopupsStackAndComeOffTopFirst) {
    const int a = NewPanel(0, "A", VAL_AUTO_CENTER, VAL_AUTO_CENTER, 100, 200);
    const int b = NewPanel(0, "B", VAL_AUTO_CENTER, VAL_AUTO_CENTER, 100, 200);
    auto* wa = static_cast<QWidget*>(UI_WidgetOf(a, 0));
    auto* wb = static_cast<QWidget*>(UI_WidgetOf(b, 0));
    ASSERT_EQ(InstallPopup(a), 0);
    ASSERT_EQ(InstallPopup(b), 0);
    EXPECT_TRUE(wa->isVisible() && wb->isVisible());
    EXPECT_EQ(wb->windowModality(), Qt::ApplicationModal);
    RemovePopup(0);
    EXPECT_FALSE(wb->isVisible());
    EXPECT_TRUE(wa->isVisible());
    RemovePopup(0);
    EXPECT_FALSE(wa->isVisible());
    EXPECT_LT(RemovePopup(0), 0);
    // Taking a pop-up off hides the panel without discarding it, so it can be installed again.
    InstallPopup(a);
    DiscardPanel(a);  // a discarded pop-up leaves the stack
    EXPECT_LT(RemovePopup(0), 0);
    DiscardPanel(b);
}

TEST(EventLoop, PopupHookAnswersQuestions) {
    kavro_test::PopupRecorder popups(1);
    MessagePopup("Error", "File not found : x");
    EXPECT_EQ(ConfirmPopup("SAVE CHANGES", "Are you sure you want to save changes?"), 1);
    popups.setAnswer(0);
    EXPECT_EQ(ConfirmPopup("SAVE CHANGES", "again"), 0);
    ASSERT_EQ(popups.seen().size(), 3u);
    EXPECT_EQ(popups.seen()[0].kind, 0);
    EXPECT_EQ(popups.seen()[0].title, "Error");
    EXPECT_EQ(popups.seen()[1].kind, 1);
}

TEST(Tray, WithoutATrayInstallFailsAndTheObserverStillSeesEveryImage) {
    kavro_test::TrayRecorder tray;
    // Starts away from 0, so the check below shows that the failed install set it.
    int handle = -5;
    EXPECT_LT(WT_InstallSysTrayIcon("trffc_a.ico", "KAVRO", nullptr, &handle), 0);  // offscreen has no tray
    EXPECT_EQ(handle, 0);
    WT_SetTrayIconAttr(handle, ATTR_TRAY_ICOFILE, "trffc_c.ico");
    WT_SetTrayIconAttr(handle, ATTR_TRAY_ICOFILE, "trffc_b.ico");
    EXPECT_LT(WT_RemoveSysTrayIcon(handle), 0);
    // The failed install's file comes first, then the two set on handle 0, in call order.
    EXPECT_EQ(tray.files(), (std::vector<std::string>{"trffc_a.ico", "trffc_c.ico", "trffc_b.ico"}));
}

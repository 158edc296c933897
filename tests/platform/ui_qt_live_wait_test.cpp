// The interface while the link is busy: the event loop keeps turning (so
// windows repaint), the panels' timer ticks and close requests wait until
// the link is free and then arrive once, a long wait shows the busy cursor,
// and a pause never ends early.
#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "platform/clock.h"
#include "platform/live_wait.h"
#include "tests/platform/ui_qt_fixture.h"

using namespace ui_fixture;

namespace {

int ticks = 0;
int tickWhileBusy = 0;
int onTick(int, int control, int event, void*, int, int) {
    if (event != EVENT_TIMER_TICK || control != TIMER_RAPIDO) return 0;
    ++ticks;
    if (EsperaViva_Ocupado()) ++tickWhileBusy;
    return 0;
}

// Close requests the panel's callback received.
int Closes() {
    int n = 0;
    for (const Event& e : events()) n += e.event == EVENT_CLOSE ? 1 : 0;
    return n;
}

class LiveWait : public Loaded {
protected:
    void SetUp() override {
        Loaded::SetUp();
        ticks = tickWhileBusy = 0;
        RegisterCtrlCallback("fixture_tick", onTick);
    }
};

// A busy pause of `seconds`, during which `during` runs from a plain timer.
void BusyPause(double seconds, const std::function<void()>& during = {}) {
    QTimer plain;
    plain.setSingleShot(true);
    if (during) QObject::connect(&plain, &QTimer::timeout, during);
    plain.start(50);
    EsperaViva_Inicio();
    EsperaViva_Pausa(seconds);
    EsperaViva_Fin();
}

}  // namespace

TEST_F(LiveWait, TicksWaitForTheLinkAndArriveOnceAfterIt) {
    load(PANEL_TIMERS);  // TIMER_RAPIDO ticks every 20 ms
    bool loopTurned = false;
    BusyPause(0.3, [&] { loopTurned = true; });
    EXPECT_TRUE(loopTurned) << "the event loop turns during the wait, so windows repaint";
    EXPECT_EQ(ticks, 0);
    ASSERT_TRUE(kavro_test::PumpUntil([] { return ticks >= 1; }, 1000));
    EXPECT_EQ(tickWhileBusy, 0);
    kavro_test::Pump(10);
    EXPECT_LE(ticks, 2) << "fifteen ticks held back are one tick, not a burst";
}

TEST_F(LiveWait, TheCloseBoxActsOnlyOnceTheLinkIsFree) {
    const int panel = load(PANEL_ALL);
    DisplayPanel(panel);
    QWidget* window = kavro_test::Widget(panel, 0);
    bool tried = false;
    BusyPause(0.2, [&] {
        tried = true;
        window->close();
    });
    ASSERT_TRUE(tried);
    EXPECT_EQ(Closes(), 0) << "not in the middle of the wait";
    ASSERT_TRUE(kavro_test::PumpUntil([] { return Closes() == 1; }, 1000));
    kavro_test::Pump(20);
    EXPECT_EQ(Closes(), 1);
}

TEST_F(LiveWait, ALongWaitShowsTheBusyCursorAndTheEndRemovesIt) {
    Qt::CursorShape during = Qt::ArrowCursor;
    bool shortHadCursor = true;
    BusyPause(0.2, [&] { shortHadCursor = QApplication::overrideCursor() != nullptr; });
    EXPECT_FALSE(shortHadCursor) << "a poll's short pauses leave the cursor alone";

    QTimer late;
    late.setSingleShot(true);
    QObject::connect(&late, &QTimer::timeout, [&] {
        if (const QCursor* c = QApplication::overrideCursor()) during = c->shape();
    });
    late.start(600);
    EsperaViva_Inicio();
    EsperaViva_Pausa(0.8);
    EsperaViva_Fin();
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LiveWait, APauseNeverEndsEarly) {
    for (double seconds : {0.0005, 0.02, 0.15}) {
        for (bool busy : {false, true}) {
            if (busy) EsperaViva_Inicio();
            const double start = Timer();
            EsperaViva_Pausa(seconds);
            const double took = Timer() - start;
            if (busy) EsperaViva_Fin();
            EXPECT_GE(took, seconds) << seconds << (busy ? " busy" : " idle");
        }
    }
}

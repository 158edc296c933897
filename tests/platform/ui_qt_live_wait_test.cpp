// The interface while the link is busy: the event loop keeps turning (so
// windows repaint), the panels' timer ticks and close requests wait until
// the link is free and then arrive once, a long wait shows the busy cursor,
// a pause never ends early, and other parties' sockets are served during the
// wait while the link's own connection waits for the end of it.
#include <QApplication>
#include <QCursor>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include "platform/clock.h"
#include "platform/live_wait.h"
#include "platform/tcp.h"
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

namespace {

struct LinkEvents {
    unsigned int handle = 0;
    int dataReady = 0;
    int whileBusy = 0;
};

int onLinkEvent(unsigned int handle, int type, int, void* data) {
    auto* seen = static_cast<LinkEvents*>(data);
    if (type != TCP_DATAREADY) return 0;
    ++seen->dataReady;
    if (EsperaViva_Ocupado()) ++seen->whileBusy;
    unsigned char byte[16];
    ClientTCPRead(handle, byte, sizeof byte, 100);
    return 0;
}

// A loopback listener on a free port; -1 on failure.
int listenOnLoopback(unsigned short* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

}  // namespace

// Bytes arrive both on the link's own connection and on another party's
// socket in the middle of a busy stretch: the other socket is served at once,
// the link's event comes once the link is free, exactly once. Run on both the
// GLib loop and the plain one: they treat a socket notifier differently.
TEST_F(LiveWait, OtherSocketsAreServedAndTheLinksOwnWaitsForTheEnd) {
    unsigned short port = 0;
    const int listener = listenOnLoopback(&port);
    ASSERT_GE(listener, 0);
    LinkEvents link;
    ASSERT_EQ(ConnectToTCPServer(&link.handle, port, "127.0.0.1", onLinkEvent, &link, 1000), 0);
    const int meter = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(meter, 0);

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    QSocketNotifier other(pair[0], QSocketNotifier::Read);
    int otherServed = 0;
    double otherDelay = -1.0;
    double sent = 0.0;
    QObject::connect(&other, &QSocketNotifier::activated, [&] {
        char c;
        if (::read(pair[0], &c, 1) != 1) return;
        ++otherServed;
        otherDelay = Timer() - sent;
    });

    EsperaViva_Inicio();
    EsperaViva_Pausa(0.05);
    sent = Timer();
    ASSERT_EQ(::write(meter, "x", 1), 1);
    ASSERT_EQ(::write(pair[1], "q", 1), 1);
    EsperaViva_Pausa(0.3);
    const int linkDuringTheWait = link.dataReady;
    const int otherDuringTheWait = otherServed;
    EsperaViva_Fin();

    EXPECT_EQ(otherDuringTheWait, 1) << "another party's socket is served during the wait";
    EXPECT_LT(otherDelay, 0.1);
    EXPECT_EQ(linkDuringTheWait, 0) << "the link's own socket is the link's to read";
    EXPECT_TRUE(kavro_test::PumpUntil([&] { return link.dataReady >= 1; }, 1000));
    kavro_test::Pump(50);
    EXPECT_EQ(link.dataReady, 1);
    EXPECT_EQ(link.whileBusy, 0);

    // The link's notifier works as before after the stretch.
    ASSERT_EQ(::write(meter, "y", 1), 1);
    EXPECT_TRUE(kavro_test::PumpUntil([&] { return link.dataReady >= 2; }, 1000));

    DisconnectFromTCPServer(link.handle);
    ::close(meter);
    ::close(listener);
    ::close(pair[0]);
    ::close(pair[1]);
}

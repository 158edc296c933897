// Link control on the real main window (headless): the toggle, the settings
// it takes and dims, its messages, the start-up connect option, and the error
// reporter's self-closing pop-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "gui_env.h"
#include "kavro_uir.h"
#include "link/engine.h"
#include "link/error_reporter.h"
#include "link/frames.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "link_test_support.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "sim_process.h"

// Each MainWindowLink case loads the real main panel, sets control values, clicks the on/off
// toggle and checks the link globals, the dimming and the recorded pop-ups. A simulator process, a
// refused loopback port or a missing device stands at the other end. Two longer cases hold one
// transaction open and measure whether the window's thread still serves posted calls and sockets
// meanwhile. The ErrorReporter cases work without the panel and schedule their look at the message
// window before the call that blocks on it. Link state and timing are globals that outlast a test,
// so whoever changes the timing or opens the link puts it back.
KAVRO_GUI_TEST_ENVIRONMENT();

namespace {

using kavro_test::Click;
using kavro_test::PopupRecorder;

// allDimmed walks this list, so a setting that should follow the link but is not named here goes
// unchecked.
constexpr int LINK_SETTINGS[] = {PRINCIPAL_MODO, PRINCIPAL_VELOCIDAD, PRINCIPAL_PUERTO,
                                 PRINCIPAL_IP,   PRINCIPAL_TCP_PUERTO, PRINCIPAL_IDENTIDAD};

class MainWindowLink : public ::testing::Test {
protected:
    // A failed ASSERT in here makes gtest skip the test body, but TearDown still runs.
    void SetUp() override {
        InstallTestTextTable();
        panel_ = LoadPanel(0, "KAVRO.uir", PANEL_PRINCIPAL);
        ASSERT_GT(panel_, 0) << UI_LastError();
        // Start from off whatever the panel file holds: the first Click of a test must mean
        // switching on.
        SetCtrlVal(panel_, PRINCIPAL_ON_OFF, 0);
        DisplayPanel(panel_);
        const TiemposModbus fast = FastTiming();
        Pruv_Modbus_FijarTiempos(&fast);
    }
    // A test may finish, or stop at a failed ASSERT, with the link still on. The handler receives
    // only the panel, so the toggle is put at 0 before it is called, and both steps come before
    // the panel is discarded.
    void TearDown() override {
        if (toggle() == 1) {
            SetCtrlVal(panel_, PRINCIPAL_ON_OFF, 0);
            KAVRO_Comunicaciones_On_Off(panel_);
        }
        DiscardPanel(panel_);
        Pruv_Modbus_FijarTiempos(nullptr);
    }
    int toggle() const {
        // Starts at -1 so that a read that stores nothing matches neither on nor off.
        int v = -1;
        GetCtrlVal(panel_, PRINCIPAL_ON_OFF, &v);
        return v;
    }
    // Each listed control must have exactly the expected value. A mix of dimmed and enabled
    // controls therefore gives false for both allDimmed(1) and allDimmed(0).
    bool allDimmed(int expected) const {
        for (int c : LINK_SETTINGS) {
            int d = -1;
            GetCtrlAttribute(panel_, c, ATTR_DIMMED, &d);
            if (d != expected) return false;
        }
        return true;
    }
    // Ties a port number to a device path through the settings store: mapPort(6, path) stores path
    // under the name COM6. It has to run before the click that opens the port. A failed ASSERT
    // here leaves only this helper, not the calling test.
    void mapPort(int n, const std::string& device) {
        const std::string value = "COM" + std::to_string(n);
        ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, "SOFTWARE\\KAVRO\\Ports", value.c_str(), device.c_str()), 0);
    }
    // PUERTO_TCP in the port control selects TCP in place of a COM number. This only fills in the
    // controls; the link opens at the click.
    void fillTcp(const char* address, int port) {
        SetCtrlVal(panel_, PRINCIPAL_PUERTO, PUERTO_TCP);
        SetCtrlVal(panel_, PRINCIPAL_IP, address);
        SetCtrlVal(panel_, PRINCIPAL_TCP_PUERTO, port);
    }
    int panel_ = 0;
};

TEST_F(MainWindowLink, TcpLinkOnAndOff) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen"})) << sim.error();
    PopupRecorder popups;
    fillTcp("127.0.0.1", sim.tcpPort());
    SetCtrlVal(panel_, PRINCIPAL_IDENTIDAD, 7);
    // A leftover count that differs from the expected 1, so the check below proves that opening
    // restarts the counter and does not go on from 40.
    Contador_TCP = 40;
    Click(panel_, PRINCIPAL_ON_OFF);
    EXPECT_EQ(toggle(), 1);
    EXPECT_TRUE(popups.seen().empty());
    EXPECT_TRUE(allDimmed(1));
    EXPECT_EQ(Puerto, PUERTO_TCP);
    EXPECT_STREQ(IP, "127.0.0.1");
    EXPECT_EQ(TCP_Puerto, sim.tcpPort());
    EXPECT_EQ(Identidad, 7);
    EXPECT_EQ(Contador_TCP, 1);
    Click(panel_, PRINCIPAL_ON_OFF);
    EXPECT_EQ(toggle(), 0);
    EXPECT_TRUE(allDimmed(0));
}

// Each row is one way an open can fail. The pop-up recorder is created inside the loop, so the
// count of one message belongs to that row alone.
TEST_F(MainWindowLink, FailedOpensShowTheirMessageAndLeaveTheLinkOff) {
    struct Case {
        const char* name;
        int port;
        const char* address;
        const char* title;
        const char* text;
    } cases[] = {
        {"empty address", PUERTO_TCP, "", "TCP Client", "Connection to server failed !"},
        {"nobody listening", PUERTO_TCP, "127.0.0.1", "TCP Client", "Connection to server failed !"},
        {"no such serial device", 8, "", "Apertura del Puerto", nullptr},
    };
    // COM8 does get an entry, so the attempt reaches a device path and fails there, not for want
    // of a mapping.
    mapPort(8, "/dev/kavro-no-such-device");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PopupRecorder popups;
        if (c.port == PUERTO_TCP)
            fillTcp(c.address, 1);  // port 1 on loopback: refused
        else
            SetCtrlVal(panel_, PRINCIPAL_PUERTO, c.port);
        // The click itself moves the toggle to 1; finding 0 afterwards shows that the failed open
        // moved it back.
        Click(panel_, PRINCIPAL_ON_OFF);
        EXPECT_EQ(toggle(), 0);
        EXPECT_TRUE(allDimmed(0));
        ASSERT_EQ(popups.seen().size(), 1u);
        EXPECT_EQ(popups.seen()[0].title, c.title);
        // A null text in the table means the wording is not fixed by this test: the serial message
        // only has to say something.
        if (c.text) {
            EXPECT_EQ(popups.seen()[0].message, c.text);
        } else {
            EXPECT_FALSE(popups.seen()[0].message.empty());
        }
    }
}

TEST_F(MainWindowLink, SerialOpenTakesFramingFromModeAndForgetsTcp) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen"}, false, false, true)) << sim.error();
    mapPort(6, sim.ptyPath());
    // Plant stale TCP values; the checks for an empty IP and port 0 would prove little if both
    // were already clear.
    std::snprintf(IP, sizeof IP, "10.0.0.1");
    TCP_Puerto = 502;
    SetCtrlVal(panel_, PRINCIPAL_PUERTO, 6);
    // Mode 3 must come out as 8 data bits, parity 0 and 2 stop bits, which the checks below read
    // from the globals.
    SetCtrlVal(panel_, PRINCIPAL_MODO, 3);
    PopupRecorder popups;
    Click(panel_, PRINCIPAL_ON_OFF);
    ASSERT_EQ(toggle(), 1) << (popups.seen().empty() ? "" : popups.seen()[0].message);
    EXPECT_EQ(Bits, 8);
    EXPECT_EQ(Paridad, 0);
    EXPECT_EQ(Stops, 2);
    EXPECT_STREQ(IP, "");
    EXPECT_EQ(TCP_Puerto, 0);
    // The link works: one read through the engine.
    Pruv_Comando_Lectura(Identidad, 3, 0, 2, Buffer_Tx_Modbus);
    // The request is 6 bytes: unit, function, two for the first register and two for the count.
    // The 4 fits the data of the two 16-bit registers asked for.
    EXPECT_EQ(Pruv_Transmitir_Modbus(Puerto, Buffer_Tx_Modbus, 6, Buffer_Rx_Modbus, 4, 0, Telefono, TCP_Puerto, IP),
              MODBUS_OK);
}

TEST_F(MainWindowLink, ServerClosingKeepsTheToggleOnAndSwitchingOffIsQuiet) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen", "--close-after", "0"})) << sim.error();
    PopupRecorder popups;
    fillTcp("127.0.0.1", sim.tcpPort());
    Click(panel_, PRINCIPAL_ON_OFF);
    ASSERT_EQ(toggle(), 1);
    Pruv_Comando_Lectura(1, 3, 0, 2, Buffer_Tx_Modbus);
    // Opening succeeded, so the closed connection comes to light only in this first transaction.
    EXPECT_EQ(Pruv_Transmitir_Modbus(Puerto, Buffer_Tx_Modbus, 6, Buffer_Rx_Modbus, 4, 0, "", 502, IP),
              MODBUS_TCP_CERRADO);
    ASSERT_EQ(popups.seen().size(), 1u);
    EXPECT_EQ(popups.seen()[0].title, "TCP Client");
    EXPECT_EQ(popups.seen()[0].message, "Server has closed connection!");
    // The loss of the server does not move the toggle; the operator still has to switch the link
    // off.
    EXPECT_EQ(toggle(), 1);
    Click(panel_, PRINCIPAL_ON_OFF);
    EXPECT_EQ(toggle(), 0);
    // Still the one message from the transaction: switching off a connection that is already gone
    // adds none.
    EXPECT_EQ(popups.seen().size(), 1u);
}

// While the window's link waits for a meter that never answers, the window's
// event loop still runs what is posted to it (paint, the desktop's pings and
// queries come the same way): each posted call runs well within a second.
TEST_F(MainWindowLink, EventLoopAnswersWhileTheLinkWaitsForASilentMeter) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen", "--no-reply-first", "1000000"})) << sim.error();
    fillTcp("127.0.0.1", sim.tcpPort());
    Click(panel_, PRINCIPAL_ON_OFF);
    ASSERT_EQ(toggle(), 1);
    // Takes the fast timing and lengthens only the Modbus TCP wait, which leaves enough time for
    // several posted calls to arrive during it.
    TiemposModbus espera = FastTiming();
    espera.pasosModbusTCP = 200;  // a 2 s wait
    Pruv_Modbus_FijarTiempos(&espera);

    std::mutex m;
    std::vector<double> retrasos;
    std::atomic<bool> fin{false};
    // The first pause lets the main thread get into the transaction before anything is posted.
    // After that one call is queued about every 100 ms until fin is set.
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        while (!fin) {
            const double enviado = Timer();
            // The lambda runs on qApp's thread, not on this one. It takes the send time by value
            // because the posting loop has moved on by then, and its delay is the time it sat in
            // the queue.
            QMetaObject::invokeMethod(qApp, [&m, &retrasos, enviado] {
                const std::lock_guard<std::mutex> l(m);
                retrasos.push_back(Timer() - enviado);
            }, Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    Pruv_Comando_Lectura(1, 3, 0, 2, Buffer_Tx_Modbus);
    const double inicio = Timer();
    const int r = Pruv_Transmitir_Modbus(Puerto, Buffer_Tx_Modbus, 6, Buffer_Rx_Modbus, 4, 0, Telefono,
                                         TCP_PUERTO_MODBUS, IP);
    const double duracion = Timer() - inicio;
    // Counted as soon as the transaction returns and before any pumping, so calls that run only
    // afterwards cannot help to pass the check.
    std::size_t enLaEspera = 0;
    {
        const std::lock_guard<std::mutex> l(m);
        enLaEspera = retrasos.size();
    }
    // The order matters: stop and join the poster so that nothing new is queued, then pump to run
    // what is left. The queued lambdas refer to m and retrasos, which must still exist when they
    // run.
    fin = true;
    poster.join();
    kavro_test::Pump(50);
    EXPECT_EQ(r, MODBUS_TCP_TIEMPO);
    // 200 steps of 10 ms make 2 s. The 1.9 allows a little slack, yet fails if serving the event
    // loop cuts the wait short.
    EXPECT_GE(duracion, 1.9);
    // Posting from 0.2 s to 2 s at 100 ms intervals gives roughly 18 calls, so 5 leaves a wide
    // margin for a slow machine.
    EXPECT_GE(enLaEspera, 5u) << "posted calls waited for the end of the transaction";
    const std::lock_guard<std::mutex> l(m);
    for (double d : retrasos) EXPECT_LT(d, 1.0);
}

// Another party's socket on the window's thread (as the accessibility bus's
// connection or a local socket would be) is served while the window's link
// waits for a silent meter: each request is answered well within a second,
// and the link's own wait runs its full time.
TEST_F(MainWindowLink, OtherSocketsAreServedWhileTheLinkWaitsForASilentMeter) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen", "--no-reply-first", "1000000"})) << sim.error();
    fillTcp("127.0.0.1", sim.tcpPort());
    Click(panel_, PRINCIPAL_ON_OFF);
    ASSERT_EQ(toggle(), 1);
    TiemposModbus espera = FastTiming();
    espera.pasosModbusTCP = 200;  // a 2 s wait
    Pruv_Modbus_FijarTiempos(&espera);

    // par[0] is the end served on the window's thread; par[1] belongs to the client thread.
    int par[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, par), 0);
    // A notifier fires only while the event loop of the thread that created it is running, which
    // is exactly what is being tested here.
    QSocketNotifier servidor(par[0], QSocketNotifier::Read);
    int servidas = 0;
    QObject::connect(&servidor, &QSocketNotifier::activated, [&] {
        char c;
        // Counts only requests that were both read and echoed. The counter is touched on the
        // window's thread alone, so a plain int is enough.
        if (::read(par[0], &c, 1) == 1 && ::write(par[0], &c, 1) == 1) ++servidas;
    });
    std::vector<double> retrasos;  // the client's own, read after join
    std::atomic<bool> fin{false};
    // Tells the window's thread that the client has left its loop. Joining straight away could
    // stall, since the client may be waiting for an echo that only the window's thread can send.
    std::atomic<bool> terminado{false};
    std::thread cliente([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        while (!fin) {
            const double enviado = Timer();
            char c = 'q';
            if (::write(par[1], &c, 1) != 1) break;
            pollfd p{par[1], POLLIN, 0};
            const bool respondida = ::poll(&p, 1, 3000) == 1 && ::read(par[1], &c, 1) == 1;
            // 99.0 marks a request that had no answer within the 3 s poll, so it fails the limit
            // of 1.0 below instead of dropping out of the list.
            retrasos.push_back(respondida ? Timer() - enviado : 99.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        terminado = true;
    });
    Pruv_Comando_Lectura(1, 3, 0, 2, Buffer_Tx_Modbus);
    const double inicio = Timer();
    const int r = Pruv_Transmitir_Modbus(Puerto, Buffer_Tx_Modbus, 6, Buffer_Rx_Modbus, 4, 0, Telefono,
                                         TCP_PUERTO_MODBUS, IP);
    const double duracion = Timer() - inicio;
    // Taken before PumpUntil, which would go on serving requests and raise the count.
    const int enLaEspera = servidas;
    fin = true;
    // Its last request is answered by the event loop; then it ends.
    EXPECT_TRUE(kavro_test::PumpUntil([&] { return terminado.load(); }, 5000));
    cliente.join();
    ::close(par[0]);
    ::close(par[1]);
    EXPECT_EQ(r, MODBUS_TCP_TIEMPO);
    EXPECT_GE(duracion, 1.9);
    EXPECT_GE(enLaEspera, 5) << "the socket waited for the end of the transaction";
    ASSERT_FALSE(retrasos.empty());
    for (double d : retrasos) EXPECT_LT(d, 1.0);
}

TEST_F(MainWindowLink, IdentityWarningOnEveryCommit) {
    PopupRecorder popups;
    // Two commits must give two warnings, so the message is not shown just once; the left click
    // that follows must add none.
    for (int i = 0; i < 2; ++i) KAVRO_Identity(panel_, PRINCIPAL_IDENTIDAD, EVENT_COMMIT, nullptr, 0, 0);
    KAVRO_Identity(panel_, PRINCIPAL_IDENTIDAD, EVENT_LEFT_CLICK, nullptr, 0, 0);
    ASSERT_EQ(popups.seen().size(), 2u);
    EXPECT_EQ(popups.seen()[1].title, "WARNING");
    EXPECT_EQ(popups.seen()[1].message, "If you change Modbus Identity, you must reconnect with the new identity");
}

// ---- Start-up option ---------------------------------------------------------

int connectWith(int panel, std::vector<std::string> args) {
    // The first entry fills the place of the program name. The other pointers lead into args,
    // which is this function's own copy and lives until the call returns. In the tests below the
    // result is 1 for a link switched on, 0 without --connect and -1 for a refusal or a failed
    // open.
    std::vector<char*> argv{const_cast<char*>("kavro")};
    for (auto& a : args) argv.push_back(a.data());
    return KAVRO_Opcion_Conectar(panel, static_cast<int>(argv.size()), argv.data());
}

TEST_F(MainWindowLink, ConnectOptionRefusesMalformedValues) {
    // The rows cover a missing value, a wrong scheme, a missing host or port, port numbers outside
    // 1-65535, COM numbers out of range or with trailing text, and units outside 0-255. The unit
    // rows have a well-formed destination, so only the unit can be the reason for refusal.
    const std::vector<std::vector<std::string>> cases = {
        {"--connect"},
        {"--connect", "udp://127.0.0.1:502"},
        {"--connect", "tcp://127.0.0.1"},
        {"--connect", "tcp://:502"},
        {"--connect", "tcp://127.0.0.1:0"},
        {"--connect", "tcp://127.0.0.1:70000"},
        {"--connect", "tcp://127.000.000.001.1:502"},
        {"--connect", "COM"},
        {"--connect", "COM0"},
        {"--connect", "COM99"},
        {"--connect", "COM3x"},
        {"--connect=tcp://127.0.0.1:502", "--unit", "256"},
        {"--connect", "COM1", "--unit", "-1"},
    };
    for (const auto& args : cases) {
        // The last argument is the offending value in all rows but the first, where the option
        // itself is the last word.
        SCOPED_TRACE(args.back());
        PopupRecorder popups;
        EXPECT_EQ(connectWith(panel_, args), -1);
        ASSERT_EQ(popups.seen().size(), 1u);
        EXPECT_EQ(popups.seen()[0].title, "Error");
        EXPECT_EQ(toggle(), 0);
    }
    PopupRecorder popups;
    EXPECT_EQ(connectWith(panel_, {"--unit", "3"}), 0) << "no --connect: nothing happens";
    EXPECT_TRUE(popups.seen().empty());
}

TEST_F(MainWindowLink, ConnectOptionSwitchesTheLinkOnAsTheOperatorWould) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen", "--unit", "9"}, true, false, true)) << sim.error();
    PopupRecorder popups;
    ASSERT_EQ(connectWith(panel_, {"--connect", "tcp://127.0.0.1:" + std::to_string(sim.tcpPort()), "--unit", "9"}), 1);
    EXPECT_EQ(toggle(), 1);
    EXPECT_TRUE(allDimmed(1));
    EXPECT_EQ(Identidad, 9);
    // Switch off as TearDown does, so that the next connect starts from an idle link.
    SetCtrlVal(panel_, PRINCIPAL_ON_OFF, 0);
    KAVRO_Comunicaciones_On_Off(panel_);

    mapPort(4, sim.ptyPath());
    // Covers the other spelling as well: a value joined by an equals sign, and the port name in
    // lower case.
    ASSERT_EQ(connectWith(panel_, {"--connect=com4", "--unit=9"}), 1);
    EXPECT_EQ(Puerto, 4);
    Pruv_Comando_Lectura(Identidad, 3, 0, 2, Buffer_Tx_Modbus);
    EXPECT_EQ(Pruv_Transmitir_Modbus(Puerto, Buffer_Tx_Modbus, 6, Buffer_Rx_Modbus, 4, 0, "", TCP_Puerto, IP), 1);
    SetCtrlVal(panel_, PRINCIPAL_ON_OFF, 0);
    KAVRO_Comunicaciones_On_Off(panel_);

    // A failure shows the usual message and leaves the link off.
    EXPECT_EQ(connectWith(panel_, {"--connect", "tcp://127.0.0.1:1"}), -1);
    // The recorder has been there since the start of the test, so one message in total also shows
    // that the two successful connects were silent.
    ASSERT_EQ(popups.seen().size(), 1u);
    EXPECT_EQ(popups.seen()[0].message, "Connection to server failed !");
    EXPECT_EQ(toggle(), 0);
}

// ---- Error reporter --------------------------------------------------------------

QWidget* popupTitled(const QString& title) {
    // Only visible windows count, so a pop-up that is closed but not yet deleted is reported as
    // gone.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

// Values copied out while the pop-up is up, since its widgets may be gone when the blocking call
// returns. If no pop-up is found, seen stays false and the other fields keep their defaults.
struct PopupView {
    bool seen = false;
    int width = 0, height = 0;
    QRect button;
    QString text;
};

// Looks at the pop-up `afterMs` into its wait, and presses OK if asked.
void inspectPopup(const QString& title, int afterMs, bool pressOk, PopupView* view) {
    // Call this before the message function: the timer fires inside the event loop that runs while
    // the message is waiting. The view is captured as a pointer, so it must outlive the timer.
    QTimer::singleShot(afterMs, [=] {
        QWidget* w = popupTitled(title);
        if (!w) return;
        view->seen = true;
        view->width = w->width();
        view->height = w->height();
        for (QLabel* l : w->findChildren<QLabel*>())
            if (!l->text().isEmpty()) view->text = l->text();
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            if (QString(b->text()).remove('&') != "OK") continue;  // without its mnemonic mark
            // The position is read before the click, which may close the window.
            view->button = b->geometry();
            if (pressOk) QTest::mouseClick(b, Qt::LeftButton);
        }
    });
}

TEST(ErrorReporter, NarrowMessageClosesByItselfAfterTwoSeconds) {
    PopupView view;
    inspectPopup("T1", 300, false, &view);
    const double t0 = Timer();
    Pruv_Visualiza_mensaje_de_error("T1", "x");
    const double elapsed = Timer() - t0;
    ASSERT_TRUE(view.seen);
    EXPECT_EQ(view.width, 130);
    EXPECT_EQ(view.height, 95);
    // The 75-wide button is centred and its left edge cut to a whole number: 130 / 2 - 37.5 =
    // 27.5, which gives 27.
    EXPECT_EQ(view.button, QRect(27, 55, 75, 25));
    EXPECT_GE(elapsed, PRUV_TIEMPO_MENSAJE_ERROR);
    EXPECT_EQ(popupTitled("T1"), nullptr) << "removed";
}

TEST(ErrorReporter, OkClosesAtOnce) {
    PopupView view;
    inspectPopup("T2", 100, true, &view);
    const double t0 = Timer();
    Pruv_Visualiza_mensaje_de_error("T2", "A somewhat longer message than the narrow one");
    ASSERT_TRUE(view.seen);
    EXPECT_LT(Timer() - t0, PRUV_TIEMPO_MENSAJE_ERROR);
    EXPECT_GT(view.width, 130);
    // The width is halved as an integer before 37.5 is taken off. A width of 301 would give 150 -
    // 37.5 = 112.5, so 112.
    EXPECT_EQ(view.button.left(), static_cast<int>(view.width / 2 - 37.5));
    EXPECT_EQ(popupTitled("T2"), nullptr);
}

TEST(ErrorReporter, RoutineFailuresAreHeldBack) {
    InstallTestTextTable();
    // These use the wordings of the test text table. The third has other text in front, so a match
    // at the start of the message is not enough.
    for (const char* text : {"No answer\n(:1)", "CRC error\n(:1)", "xx COM port error", "Port write error"}) {
        PopupView view;
        inspectPopup("T3", 50, true, &view);
        const double t0 = Timer();
        Pruv_Visualiza_mensaje_de_error("T3", text);
        EXPECT_LT(Timer() - t0, 0.5) << text;
        // The call returns before the 50 ms timer is due. Pumping lets it fire while view still
        // exists, so a pop-up left open would be noticed.
        kavro_test::Pump(100);
        EXPECT_FALSE(view.seen) << text;
    }
}

TEST(ErrorReporter, ExceptionToASerialWriteShowsErrorAndPortLine) {
    InstallTestTextTable();
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen", "--exception-at", "2100:2"}, false, false, true)) << sim.error();
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, "SOFTWARE\\KAVRO\\Ports", "COM2", sim.ptyPath().c_str()), 0);
    ASSERT_EQ(Pruv_Abrir_Puerto(2, 9600, 8, 0, 1, 0, ""), 0);
    const TiemposModbus fast = FastTiming();
    Pruv_Modbus_FijarTiempos(&fast);
    PopupView view;
    // Set up before the transaction, because the message appears from inside it and blocks until
    // OK is pressed.
    inspectPopup("Error - KAVRO", 100, true, &view);
    const unsigned char data[2] = {0, 1};
    // Goes in as the number of data bytes and is then used as the length of the whole request.
    int length = 2;
    Pruv_Comando_16(1, 2100, 1, data, Buffer_Tx_Modbus, &length);
    EXPECT_EQ(Pruv_Transmitir_Modbus(2, Buffer_Tx_Modbus, length, Buffer_Rx_Modbus, 8, 1, "", 0, ""), MODBUS_EXCEPCION);
    Pruv_Cerrar_Puerto(2);
    Pruv_Modbus_FijarTiempos(nullptr);
    // Asserted only after the port is closed and the timing reset; there is no fixture here to do
    // that if the test stops early.
    ASSERT_TRUE(view.seen);
    EXPECT_EQ(view.text, "Error\n(:2)");
}

}  // namespace

// The main window's Tools menu on real widgets, headless: a serial device
// mapped to a port number from the port map window, the port error naming the
// device, and the traffic monitor showing frames, decodes and outcomes
// without changing the link's pace.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/tools_menu.h"
#include "gui_env.h"
#include "gui_meter.h"
#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "link/engine.h"
#include "link/frames.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "link/timing.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "sim_process.h"

KAVRO_GUI_TEST_ENVIRONMENT();

namespace {

using namespace kavro_test;

// Finds a window by object name and skips hidden ones, so null means closed or not open yet. That
// makes it fit for polling with PumpUntil.
QWidget* TopLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

// Looks up a child by type and object name. A miss, or a null window, is recorded as a test
// failure but the test goes on, so the result can be null when a caller uses it.
template <class T>
T* Child(QWidget* window, const char* name) {
    T* c = window != nullptr ? window->findChild<T*>(name) : nullptr;
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Sends a function 3 read through the program's own link code, using its shared buffers and the
// connection globals, so a link must be open first. The request is 6 bytes before the CRC: unit,
// function, two for the address and two for the count. The reply carries two data bytes per
// register.
int ReadRegisters(int address, int count) {
    Pruv_Comando_Lectura(static_cast<std::uint8_t>(Identidad), 3, address, count, Buffer_Tx_Modbus);
    return Pruv_Transmitir_Modbus(Puerto, Buffer_Tx_Modbus, 6, Buffer_Rx_Modbus, 2 * count, 0, Telefono, TCP_Puerto,
                                  IP);
}

class ToolsMenu : public ::testing::Test {
protected:
    void SetUp() override {
        // The texts must be in place before the labels are put on the panel below. Only the texts
        // that the tests look at are given.
        UsarTablaDeTextos({{TXT_HERRAMIENTAS, "Tools"},
                           {TXT_DISPOSITIVO_PROBADO, "Device tried:"},
                           {TXT_COMO_ASIGNAR, "Map another device under Tools > Serial ports."},
                           {TXT_RESULTADO_RESPUESTA, "reply"},
                           {TXT_RESULTADO_TIEMPO, "time-out"},
                           {TXT_RESULTADO_EXCEPCION, "exception"},
                           {TXT_RESULTADO_SONDA, "line check after a time-out: probe read"},
                           {TXT_RESULTADO_EN_PASO, "line in step: the probe was answered"}});
        panelPrincipal = LoadPanel(0, "KAVRO.uir", PANEL_PRINCIPAL);
        ASSERT_GT(panelPrincipal, 0) << UI_LastError();
        // The link starts switched off, which the tests rely on when they click the switch to
        // connect.
        SetCtrlVal(panelPrincipal, PRINCIPAL_ON_OFF, 0);
        KAVRO_Poner_Etiquetas_PRINCIPAL(panelPrincipal, etiqueta);
        Pruv_MostrarDispositivosEnSelector(panelPrincipal);
        DisplayPanel(panelPrincipal);
    }
    // Cleans up whatever point a test reached: the link is closed if still on, then the port and
    // any tool windows left open, and the panel goes last because Switch reads from it.
    void TearDown() override {
        if (Switch() == 1) {
            SetCtrlVal(panelPrincipal, PRINCIPAL_ON_OFF, 0);
            KAVRO_Comunicaciones_On_Off(panelPrincipal);
        }
        Pruv_Cerrar_Puerto(Puerto);
        // The windows are closed by their own buttons; one that is not visible is skipped.
        for (const char* name : {"portMapWindow", "trafficMonitor"})
            if (QWidget* w = TopLevel(name)) QTest::mouseClick(Child<QPushButton>(w, "close"), Qt::LeftButton);
        // Lets the closing of the windows run through the event loop before the main panel is
        // discarded.
        Pump(50);
        DiscardPanel(panelPrincipal);
        panelPrincipal = 0;
        // Some tests shorten the link's timings, and these must not carry over: the pace test
        // measures the normal pauses.
        Pruv_Modbus_FijarTiempos(nullptr);
    }
    static int Switch() {
        int v = -1;
        GetCtrlVal(panelPrincipal, PRINCIPAL_ON_OFF, &v);
        return v;
    }
    // Looks the entry up by its data, the port number, and not by its position in the list.
    static std::string SelectorText(int value) {
        auto* ring = static_cast<QComboBox*>(Widget(panelPrincipal, PRINCIPAL_PUERTO));
        return ring->itemText(ring->findData(value)).toStdString();
    }
    // The monitor's text once it shows `expected` (or after 3 s).
    static std::string MonitorShows(const std::string& expected) {
        QPlainTextEdit* text = nullptr;
        // The window is looked up again at each poll, so this also works while it is still
        // opening.
        PumpUntil([&] {
            text = TopLevel("trafficMonitor") ? TopLevel("trafficMonitor")->findChild<QPlainTextEdit*>("frames") : nullptr;
            return text != nullptr && text->toPlainText().toStdString().find(expected) != std::string::npos;
        });
        // After a time-out this is whatever the monitor shows, so the caller's own check fails
        // with the real text in its message.
        return text != nullptr ? text->toPlainText().toStdString() : "";
    }
};

// Follows one mapping all the way: typed in the port window, shown in both selectors, stored in
// the registry, used for a real read, then forgotten again.
TEST_F(ToolsMenu, PtyMappedToCom3FromThePortWindowConnectsAndReads) {
    SimProcess sim;
    // The last argument asks the simulator for a pseudo-terminal, whose path is typed in below.
    ASSERT_TRUE(sim.start({"--frozen"}, false, false, true)) << sim.error();
    EXPECT_EQ(SelectorText(3), "COM3 (ttyS2)");

    ChooseMenuItem(panelPrincipal, MENU_HERRAMIENTAS_PUERTOS);
    QWidget* window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = TopLevel("portMapWindow")) != nullptr; }));
    auto* device = Child<QLineEdit>(window, "device");
    auto* number = Child<QComboBox>(window, "comPort");
    QTest::keyClicks(device, QString::fromStdString(sim.ptyPath()));
    number->setFocus();
    QTest::keyClick(number, Qt::Key_Down);
    QTest::keyClick(number, Qt::Key_Down);
    // Guards the two key presses: they must have landed on COM3, or the device would be assigned
    // to another port.
    ASSERT_EQ(number->currentData().toInt(), 3);
    QTest::mouseClick(Child<QPushButton>(window, "assign"), Qt::LeftButton);

    // The window and the main window's selector both say what COM3 now opens.
    EXPECT_EQ(number->currentText().toStdString(), "COM3 \u2192 " + sim.ptyPath());
    // A pseudo-terminal by its name below /dev ("pts/7"), not a bare number.
    const std::string shortName = std::filesystem::path(sim.ptyPath()).lexically_relative("/dev").string();
    // rfind from position 0 tests for a prefix only.
    ASSERT_EQ(shortName.rfind("pts/", 0), 0u) << sim.ptyPath();
    EXPECT_EQ(SelectorText(3), "COM3 (" + shortName + ")");
    char stored[300] = "";
    int length = 0;
    // The mapping must reach the registry as the full path, while the selector shows the short
    // name.
    ASSERT_EQ(WT_RegReadString(REGKEY_HKLM, "SOFTWARE\\KAVRO\\Ports", "COM3", stored, sizeof stored, &length), 0);
    EXPECT_EQ(std::string(stored), sim.ptyPath());

    ChooseRingValue(panelPrincipal, PRINCIPAL_PUERTO, 3);
    // Set up before the click so that a refused connection's message can be shown by the next
    // check.
    PopupRecorder popups;
    Click(panelPrincipal, PRINCIPAL_ON_OFF);
    ASSERT_EQ(Switch(), 1) << (popups.seen().empty() ? "" : popups.seen()[0].message);
    EXPECT_EQ(Puerto, 3);
    EXPECT_EQ(ReadRegisters(0, 2), MODBUS_OK);

    // Default forgets the mapping again.
    SetCtrlVal(panelPrincipal, PRINCIPAL_ON_OFF, 0);
    KAVRO_Comunicaciones_On_Off(panelPrincipal);
    QTest::mouseClick(Child<QPushButton>(window, "default"), Qt::LeftButton);
    EXPECT_EQ(SelectorText(3), "COM3 (ttyS2)");
}

TEST_F(ToolsMenu, PortErrorNamesTheDeviceTriedAndHowToMapAnother) {
    // The mapping is written straight to the registry, without the port window, so the selector
    // has to be filled again to show it. The device has a number unlikely to exist, so opening it
    // fails.
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, "SOFTWARE\\KAVRO\\Ports", "COM5", "/dev/ttyUSB97"), 0);
    Pruv_MostrarDispositivosEnSelector(panelPrincipal);
    ChooseRingValue(panelPrincipal, PRINCIPAL_PUERTO, 5);
    PopupRecorder popups;
    Click(panelPrincipal, PRINCIPAL_ON_OFF);
    // A failed connection must put the switch back to off.
    EXPECT_EQ(Switch(), 0);
    ASSERT_EQ(popups.seen().size(), 1u);
    EXPECT_EQ(popups.seen()[0].message,
              "The serial port's device was not found.\nDevice tried: /dev/ttyUSB97\n"
              "Map another device under Tools > Serial ports.");
}

// Each of `lines` is in `shown`, in this order.
void ExpectInOrder(const std::string& shown, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& e : lines) {
        const std::size_t found = shown.find(e, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << e << "\n" << shown;
        // The next search begins after this match, so a line expected twice has to appear twice.
        at = found + e.size();
    }
}

// Three reads give the three outcomes: the first reply is withheld, the second read succeeds after
// a probe, and register 100 answers with exception 2.
TEST_F(ToolsMenu, MonitorShowsEachFrameWithItsDecodeAndOutcome) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen", "--no-reply-first", "1", "--exception-at", "100:2"}, false, true))
        << sim.error();
    TiemposModbus fast = TIEMPOS_MODBUS;
    // Short pauses and fewer waiting steps keep the withheld reply from slowing the test.
    fast.pausa = fast.pausaTrasEscrituraTCP = 0.005;
    fast.pasosRtuTCP = 30;
    Pruv_Modbus_FijarTiempos(&fast);
    ASSERT_TRUE(ConectarAlSimulador(sim));
    ChooseMenuItem(panelPrincipal, MENU_HERRAMIENTAS_MONITOR);
    ASSERT_TRUE(PumpUntil([] { return TopLevel("trafficMonitor") != nullptr; }));

    EXPECT_NE(ReadRegisters(0, 2), MODBUS_OK);  // withheld
    EXPECT_EQ(ReadRegisters(0, 2), MODBUS_OK);
    EXPECT_EQ(ReadRegisters(100, 1), MODBUS_EXCEPCION);
    const std::string shown = MonitorShows("ILLEGAL DATA ADDRESS");
    // In the last exchange 00 64 is register 100 and 00 01 a count of one. The reply's 83 is
    // function 3 with the high bit set, which marks an exception, and 02 is its code.
    const std::vector<std::string> expected = {
        "TX  unit 1, read registers 0-1 (2), CRC ok  |  01 03 00 00 00 02 C4 0B",
        "--  time-out",
        // The line is in doubt after the time-out: a probe read goes first.
        "--  line check after a time-out: probe read",
        "TX  unit 1, read register 7, CRC ok",
        "RX  unit 1, reply with 2 data bytes (1 registers), CRC ok",
        "--  line in step: the probe was answered",
        "TX  unit 1, read registers 0-1 (2), CRC ok  |  01 03 00 00 00 02 C4 0B",
        "RX  unit 1, reply with 4 data bytes (2 registers), CRC ok  |  01 03 04 ",
        "--  reply",
        "TX  unit 1, read register 100, CRC ok  |  01 03 00 64 00 01 C5 D5",
        "RX  unit 1, exception 02 ILLEGAL DATA ADDRESS to function 3, CRC ok  |  01 83 02 C0 F1",
        "--  exception",
    };
    ExpectInOrder(shown, expected);

    // Pause holds new frames back, and they show when it ends; Clear empties the list.
    QWidget* monitor = TopLevel("trafficMonitor");
    auto* pause = Child<QPushButton>(monitor, "pause");
    QTest::mouseClick(pause, Qt::LeftButton);
    // Cleared after pausing, so the box is empty and stays so only if the new frames are held
    // back.
    QTest::mouseClick(Child<QPushButton>(monitor, "clear"), Qt::LeftButton);
    EXPECT_EQ(ReadRegisters(0, 2), MODBUS_OK);
    EXPECT_EQ(ReadRegisters(100, 1), MODBUS_EXCEPCION);
    // Gives the monitor time to refresh, so an empty box shows that the pause works and not just
    // that the update is late.
    Pump(250);
    EXPECT_EQ(Child<QPlainTextEdit>(monitor, "frames")->toPlainText().toStdString(), "");
    QTest::mouseClick(pause, Qt::LeftButton);
    // The reads of the pause: no time-out, so no probe; from the second read of registers 0-1 on.
    ExpectInOrder(MonitorShows("--  exception"), {expected.begin() + 6, expected.end()});
}

// Median time between neighbouring requests in the half-open range from-to, which must hold at
// least two. Six requests give five gaps, and index 5 / 2 = 2 is the middle one, so a single slow
// gap does not shift the result.
double MedianGap(const std::vector<SimRequest>& requests, std::size_t from, std::size_t to) {
    std::vector<double> gaps;
    for (std::size_t i = from + 1; i < to; ++i) gaps.push_back(requests[i].seconds - requests[i - 1].seconds);
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() / 2];
}

// The requests are timed by the simulator, so the gaps are those on the link itself and not the
// test's own timing.
TEST_F(ToolsMenu, LinkKeepsItsPaceWithTheMonitorOpen) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen"}, false, true)) << sim.error();
    ASSERT_TRUE(ConectarAlSimulador(sim));
    constexpr std::size_t N = 6;
    // The list is split at N further down, so every read must succeed and amount to one request.
    for (std::size_t i = 0; i < N; ++i) ASSERT_EQ(ReadRegisters(0, 2), MODBUS_OK);
    ChooseMenuItem(panelPrincipal, MENU_HERRAMIENTAS_MONITOR);
    ASSERT_TRUE(PumpUntil([] { return TopLevel("trafficMonitor") != nullptr; }));
    for (std::size_t i = 0; i < N; ++i) ASSERT_EQ(ReadRegisters(0, 2), MODBUS_OK);
    ASSERT_TRUE(sim.waitForRequests(2 * N));
    const auto requests = sim.requests();
    // The gap between request N - 1 and request N belongs to neither range, which keeps the
    // opening of the window out of both medians.
    const double closed = MedianGap(requests, 0, N);
    const double open = MedianGap(requests, N, 2 * N);
    // The specified pauses set the pace either way (generous bounds: a busy machine).
    EXPECT_GE(closed, 0.14);
    EXPECT_GE(open, 0.14);
    EXPECT_LT(open, closed + 0.05) << "closed " << closed << " s, open " << open << " s";
    EXPECT_FALSE(MonitorShows("RX").empty());
}

// The summary below the frames: per unit its figures and the advice the
// figures point at, in the operator's language, counted from the window's
// opening; Reset starts it afresh.
TEST_F(ToolsMenu, MonitorSummaryNamesEachUnitsTroubleAndResets) {
    // Replaces the table from SetUp. The literal is split after \xFC because the c that follows is
    // also a hexadecimal digit and would be taken into the escape.
    UsarTablaDeTextos({{TXT_HERRAMIENTAS, "Tools"},
                       {TXT_REINICIAR_RESUMEN, "Zur\xFC" "cksetzen"},
                       {TXT_RESUMEN_UNIDAD, "Einheit"},
                       {TXT_RESUMEN_PEDIDAS, "gefragt"},
                       {TXT_RESUMEN_RESPUESTAS, "beantwortet"},
                       {TXT_RESUMEN_NINGUNA, "noch nichts"},
                       {TXT_CONSEJO_CRC_SIEMPRE, "Einheit {unit}: CRC-Fehler in jeder Antwort"},
                       {TXT_CONSEJO_NUNCA_RESPONDE, "Einheit {unit} hat nie geantwortet"}});
    SimProcess sim;
    // Unit 1 answers properly, unit 9 answers with a bad CRC every time, and unit 12, asked below,
    // is not simulated and so stays silent.
    ASSERT_TRUE(sim.start({"--frozen", "--unit", "1,9", "--bad-crc-share", "9:100"}, false, true)) << sim.error();
    TiemposModbus fast = TIEMPOS_MODBUS;
    fast.pausa = fast.pausaTrasEscrituraTCP = 0.005;
    fast.pasosRtuTCP = 30;
    fast.silencioSerie = 0.05;
    Pruv_Modbus_FijarTiempos(&fast);
    ASSERT_TRUE(ConectarAlSimulador(sim));
    EXPECT_EQ(ReadRegisters(0, 2), MODBUS_OK);  // before the window opens: not counted
    ChooseMenuItem(panelPrincipal, MENU_HERRAMIENTAS_MONITOR);
    ASSERT_TRUE(PumpUntil([] { return TopLevel("trafficMonitor") != nullptr; }));
    QWidget* monitor = TopLevel("trafficMonitor");
    auto* resumen = Child<QPlainTextEdit>(monitor, "busSummary");
    ASSERT_NE(resumen, nullptr);
    // Waits for the given part but returns the whole summary, so one call serves both as the wait
    // and as the text to check.
    const auto muestra = [&](const std::string& parte) {
        PumpUntil([&] { return resumen->toPlainText().toStdString().find(parte) != std::string::npos; });
        return resumen->toPlainText().toStdString();
    };
    EXPECT_EQ(muestra("noch nichts"), "noch nichts");

    for (int i = 0; i < 2; ++i) EXPECT_EQ(ReadRegisters(0, 2), MODBUS_OK);
    // The commands are built here because ReadRegisters asks the configured unit only.
    for (const int unidad : {9, 12}) {
        Pruv_Comando_Lectura(static_cast<std::uint8_t>(unidad), 3, 0, 2, Buffer_Tx_Modbus);
        EXPECT_NE(Pruv_Transmitir_Modbus(Puerto, Buffer_Tx_Modbus, 6, Buffer_Rx_Modbus, 4, 0, Telefono, TCP_Puerto, IP), MODBUS_OK);
    }
    // Unit 12 is asked last, so once its advice shows, the figures of units 1 and 9 are in as
    // well.
    const std::string texto = muestra("Einheit 12 hat nie geantwortet");
    EXPECT_EQ(texto.rfind("Einheit  gefragt  beantwortet", 0), 0u) << texto;
    // Unit 1's row reads asked 2, answered 2, then a decimal figure. A 3 would mean that the read
    // before the window opened was counted.
    EXPECT_TRUE(std::regex_search(texto, std::regex("\n1 +2 +2 +[0-9.]+ "))) << texto;
    EXPECT_NE(texto.find("\n\nEinheit 9: CRC-Fehler in jeder Antwort\nEinheit 12 hat nie geantwortet"), std::string::npos) << texto;

    auto* reiniciar = Child<QPushButton>(monitor, "resetSummary");
    ASSERT_NE(reiniciar, nullptr);
    // The byte FC of Windows-1252 is the two bytes C3 BC in UTF-8.
    EXPECT_EQ(reiniciar->text().remove('&').toStdString(), "Zur\xC3\xBC" "cksetzen") << "Windows-1252 shown as such";
    QTest::mouseClick(reiniciar, Qt::LeftButton);
    EXPECT_EQ(muestra("noch nichts"), "noch nichts");
    EXPECT_NE(Child<QPlainTextEdit>(monitor, "frames")->toPlainText().toStdString(), "") << "Reset leaves the frames";
}

}  // namespace

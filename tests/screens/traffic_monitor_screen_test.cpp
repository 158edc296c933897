// The traffic monitor window on its own, headless with real clicks: lines
// handed in show a little later, the window keeps the last 5000 (paused
// too), Copy and Save take what it shows, and closing it by any means tells
// the program once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/live_wait.h"
#include "platform/ui.h"
#include "screens/traffic_monitor_screen.h"
#include "tests/support/gui_env.h"

// Checks the traffic monitor by driving its real widgets. The fixture opens the window before a
// test and closes it after; the tests hand in lines, press buttons found by object name and read
// the text box back. Lines are drawn later from the event loop, so a test pumps before it expects
// them, and leaves the pump out where a button must act at once. The close callback and the file
// hook are plain functions, so they share their state with the tests through variables at file
// scope.
KAVRO_GUI_TEST_ENVIRONMENT();

namespace {

using kavro_test::Pump;
using kavro_test::PumpUntil;

int cierres = 0;
void AlCerrar() { ++cierres; }

std::string rutaElegida;
// Takes the place of the file dialog. It accepts only a save request whose path fits with its end
// mark: a path of 10 characters needs a size of 11. copy() writes no terminator, hence the
// explicit zero.
int ElegirRuta(int save, const char*, char* path, std::size_t size) {
    if (save != 1 || rutaElegida.size() >= size) return -1;
    rutaElegida.copy(path, rutaElegida.size());
    path[rutaElegida.size()] = '\0';
    return 1;
}

class TrafficMonitorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        cierres = 0;
        ASSERT_EQ(MonitorTrafico_Abrir(monitor_, {"Traffic monitor", "Pause", "Clear", "Copy", "Save\x85", "Close"},
                                       AlCerrar),
                  1);
        ASSERT_TRUE(PumpUntil([this] { return ventana() != nullptr && ventana()->isVisible(); }));
    }
    // Also runs after a test that has closed the window itself, so closing twice must do no harm.
    void TearDown() override {
        MonitorTrafico_Cerrar(monitor_);
        UI_SetFileSelectHook(nullptr);
        Pump(1);
    }
    // Finds the window among the visible top-level widgets, so a closed one gives nullptr.
    // mostrado and pulsar use the result unchecked and need an open window.
    QWidget* ventana() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "trafficMonitor" && w->isVisible()) return w;
        return nullptr;
    }
    std::string mostrado() {
        return ventana()->findChild<QPlainTextEdit*>("frames")->toPlainText().toStdString();
    }
    void pulsar(const char* nombre) {
        auto* b = ventana()->findChild<QPushButton*>(nombre);
        ASSERT_NE(b, nullptr) << nombre;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    MonitorTrafico monitor_;
};

TEST_F(TrafficMonitorWindow, LinesShowFromTheEventLoopAndTheLastFiveThousandStayWhilePaused) {
    MonitorTrafico_Linea(monitor_, "10:00:00.000  TX  first");
    EXPECT_EQ(mostrado(), "") << "nothing is drawn while the caller hands lines in";
    EXPECT_TRUE(PumpUntil([this] { return mostrado() == "10:00:00.000  TX  first"; })) << mostrado();

    pulsar("pause");
    for (int i = 0; i < MONITOR_MAX_LINEAS + 10; ++i)
        MonitorTrafico_Linea(monitor_, ("line " + std::to_string(i)).c_str());
    Pump(250);
    EXPECT_EQ(mostrado(), "10:00:00.000  TX  first") << "held while paused";
    pulsar("pause");
    ASSERT_TRUE(PumpUntil([this] { return mostrado().find("line 5009") != std::string::npos; }));
    const std::string texto = mostrado();
    EXPECT_EQ(texto.find("first"), std::string::npos) << "the oldest went";
    EXPECT_EQ(texto.find("line 9\n"), std::string::npos);
    EXPECT_EQ(texto.rfind("line 10\n", 0), 0u) << texto.substr(0, 40);

    pulsar("clear");
    EXPECT_EQ(mostrado(), "");
}

// A meter that stays silent keeps the link waiting for seconds: the request's
// line shows during the wait, not only once it has ended.
TEST_F(TrafficMonitorWindow, ALineShowsWhileTheLinkIsStillWaiting) {
    EsperaViva_Inicio();
    MonitorTrafico_Linea(monitor_, "10:00:00.000  TX  01 03 00 08 00 42");
    EsperaViva_Pausa(0.6);
    // Read before the wait is ended, so a line drawn only at its end would fail the test.
    const std::string duranteLaEspera = mostrado();
    EsperaViva_Fin();
    EXPECT_EQ(duranteLaEspera, "10:00:00.000  TX  01 03 00 08 00 42");
}

TEST_F(TrafficMonitorWindow, CopyAndSaveTakeWhatIsShownIncludingLinesNotYetDrawn) {
    MonitorTrafico_Linea(monitor_, "12:00:00.000  --  r\xE9ponse");
    MonitorTrafico_Linea(monitor_, "12:00:00.001  RX  01 03");
    // Nothing is pumped after the two lines, so Copy has to include lines still waiting to be
    // drawn.
    pulsar("copy");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "12:00:00.000  --  r\xC3\xA9ponse\n12:00:00.001  RX  01 03");

    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/traffic.txt";
    UI_SetFileSelectHook(ElegirRuta);
    pulsar("save");
    std::ifstream f(rutaElegida, std::ios::binary);
    std::stringstream leido;
    leido << f.rdbuf();
    EXPECT_EQ(leido.str(), "12:00:00.000  --  r\xC3\xA9ponse\n12:00:00.001  RX  01 03\n") << "UTF-8, one line each";
}

TEST_F(TrafficMonitorWindow, EveryWayOfClosingTellsTheProgramOnceAndLinesAreThenIgnored) {
    struct Caso {
        const char* como;
        void (*cerrar)(QWidget* ventana);
    } casos[] = {
        {"Close", [](QWidget* v) { QTest::mouseClick(v->findChild<QPushButton*>("close"), Qt::LeftButton); }},
        {"Escape", [](QWidget* v) { QTest::keyClick(v, Qt::Key_Escape); }},
        {"close box", [](QWidget* v) { v->close(); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.como);
        cierres = 0;
        // The first case uses the window from SetUp; the later ones open it again.
        if (monitor_.panel == 0) {
            ASSERT_EQ(MonitorTrafico_Abrir(monitor_, {"Traffic monitor", "Pause", "Clear", "Copy", "Save", "Close"},
                                           AlCerrar),
                      1);
        }
        ASSERT_TRUE(PumpUntil([this] { return ventana() != nullptr; }));
        c.cerrar(ventana());
        EXPECT_TRUE(PumpUntil([this] { return ventana() == nullptr; }));
        EXPECT_EQ(cierres, 1);
        EXPECT_EQ(monitor_.panel, 0);
        MonitorTrafico_Linea(monitor_, "after closing");
        MonitorTrafico_Cerrar(monitor_);
        EXPECT_EQ(cierres, 1);
    }
}

}  // namespace

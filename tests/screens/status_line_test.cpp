// What the operator sees of the link on a polling screen: the status line and
// its lamp follow the engine during a wait (sampled while the engine waits,
// from what the widgets show), the failure is named, the screen says it has
// stopped, its values turn stale, and nothing that was never read looks like
// a reading.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QImage>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <string>
#include <vector>

#include "kavro_uir.h"
#include "lang/text_table.h"
#include "link/engine.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "link/timing.h"
#include "platform/live_wait.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "screens/energy_screen.h"
#include "screens/status_line.h"
#include "tests/support/gui_env.h"
#include "tests/support/gui_meter.h"
#include "tests/support/sim_process.h"

KAVRO_GUI_TEST_ENVIRONMENT();

using kavro_test::Click;
using kavro_test::PumpUntil;

namespace {

void InstalarTextos() {
    kavro_test::UsarTablaDeTextos({{TXT_ENERGIA, "Energy"},
                                   {TXT_NO_RESPONDE, "No answer"},
                                   {TXT_ENLACE_APAGADO, "Link off"},
                                   {TXT_ENLACE_CONECTADO, "Connected"},
                                   {TXT_ENLACE_ENVIANDO, "Sending the request"},
                                   {TXT_ENLACE_ESPERANDO, "Waiting for the reply"},
                                   {TXT_ENLACE_FALLO, "Communication failed"},
                                   {TXT_ULTIMA_LECTURA, "Last reading"},
                                   {TXT_SIN_LECTURA, "Not read yet"},
                                   {TXT_ENLACE_NO_COINCIDE, "Reply did not match the request"},
                                   {TXT_LECTURA_DETENIDA, "Reading stopped. Reopen the screen to read again."}});
}

QWidget* Hijo(int panel, const char* nombre) {
    QWidget* ventana = kavro_test::Widget(panel, 0);
    return ventana != nullptr ? ventana->findChild<QWidget*>(nombre) : nullptr;
}

// The status line's text as shown.
std::string Linea(int panel) {
    auto* texto = qobject_cast<QLabel*>(Hijo(panel, "status_text"));
    return texto != nullptr ? texto->text().toStdString() : std::string("<no status line>");
}

// The lamp's colour as painted: the icons are a green lamp (idle), an amber
// one (receiving), amber and green (sending) and a red one (error).
struct Colores {
    int verde = 0, ambar = 0, rojo = 0;
};
Colores Lampara(int panel) {
    Colores c;
    QWidget* lampara = Hijo(panel, "status_lamp");
    if (lampara == nullptr) return c;
    const QImage img = lampara->grab().toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (p.green() > 140 && p.red() < 120 && p.blue() < 140) ++c.verde;
            if (p.red() > 180 && p.green() > 100 && p.green() < 220 && p.blue() < 90) ++c.ambar;
            if (p.red() > 150 && p.green() < 90 && p.blue() < 90) ++c.rojo;
        }
    return c;
}

QTableWidgetItem* Celda(int panel, int pagina, int columna, int fila) {
    int panelPagina = 0;
    GetPanelHandleFromTabPage(panel, ENERGIA_TAB, pagina, &panelPagina);
    auto* tabla = qobject_cast<QTableWidget*>(kavro_test::Widget(panelPagina, ENERGIA_TABLA));
    return tabla != nullptr ? tabla->item(fila - 1, columna - 1) : nullptr;
}

// What the window showed at one moment, and whether the engine was busy then.
struct Muestra {
    bool ocupado;
    std::string linea;
    Colores lampara;
    std::string principal;
};

class LineaDeEstado : public ::testing::Test {
protected:
    void SetUp() override {
        InstalarTextos();
        // Short reply waits keep the test quick; everything else as shipped.
        TiemposModbus t = TIEMPOS_MODBUS;
        t.pasosRtuTCP = 120;              // 1.2 s
        t.serieRespuesta = 0.4;           // 3 x (0.4 s + 0.15 s) + 0.15 s
        t.serieEscrituraReintento = 0.4;
        Pruv_Modbus_FijarTiempos(&t);
        principal = LoadPanel(0, "KAVRO.uir", PANEL_PRINCIPAL);
        ASSERT_GT(principal, 0) << UI_LastError();
    }
    void TearDown() override {
        if (Panel_Energia > 0) DiscardPanel(Panel_Energia);
        Panel_Energia = 0;
        if (principal > 0) DiscardPanel(principal);
        Pruv_Cerrar_Puerto(Puerto);
        if (sim.running()) sim.stop();
        Pruv_Modbus_FijarTiempos(nullptr);
        etiqueta = nullptr;
    }
    SimProcess sim;
    int principal = 0;
};

class SobreCadaEnlace : public LineaDeEstado, public ::testing::WithParamInterface<bool> {};

TEST_P(SobreCadaEnlace, AWithheldReplyShowsWaitingWhileItWaitsThenTheStopAndStaleValues) {
    const bool serie = GetParam();
    // Energy is two requests a read: the first read is answered, then nothing.
    ASSERT_TRUE(sim.start({"--frozen", "--set-float", "142-206=1.5", "--no-reply-after", "2"}, false, !serie, serie))
        << sim.error();
    if (serie) {
        // Serial port 5 is the simulator's pseudo-terminal.
        ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, "SOFTWARE\\KAVRO\\Ports", "COM5", sim.ptyPath().c_str()), 0);
        Puerto = 5;
        Identidad = 1;
        ASSERT_GE(Pruv_Abrir_Puerto(5, 9600, 8, 0, 1, 0, ""), 0);
    } else {
        ASSERT_TRUE(kavro_test::ConectarAlSimulador(sim));
    }
    LineaDeEstado_Agregar(principal, LINEA_ENLACE);
    DisplayPanel(principal);

    Click(principal, PRINCIPAL_ENERGIA);
    const int energia = Panel_Energia;
    ASSERT_GT(energia, 0);
    // Before the first read: no number that looks like a reading.
    EXPECT_NE(Linea(energia).find("Connected"), std::string::npos) << Linea(energia);
    EXPECT_NE(Linea(energia).find("Not read yet"), std::string::npos) << Linea(energia);
    ASSERT_NE(Celda(energia, 0, 1, 1), nullptr);
    EXPECT_EQ(Celda(energia, 0, 1, 1)->text().toStdString(), "\u2014");
    EXPECT_EQ(Celda(energia, 2, 12, 2)->text().toStdString(), "\u2014");

    // Samples of what is shown, taken by a plain timer that the engine's
    // waits let through (the screens' own timers stay held back).
    std::vector<Muestra> muestras;
    QTimer muestreo;
    QObject::connect(&muestreo, &QTimer::timeout, [&] {
        muestras.push_back({EsperaViva_Ocupado(), Linea(energia), Lampara(energia), Linea(principal)});
    });
    muestreo.start(40);

    ASSERT_TRUE(PumpUntil([&] { return Linea(energia).find("Last reading") != std::string::npos; }, 4000));
    EXPECT_EQ(Celda(energia, 0, 1, 1)->text().toStdString(), "1.50");
    ASSERT_TRUE(PumpUntil([&] { return Linea(energia).find("Reading stopped") != std::string::npos; }, 6000));
    muestreo.stop();

    // While the engine waited for the withheld reply, the line said so on
    // this screen and on the main window, and the lamp showed the tray's
    // light: amber for receiving (on the serial line amber and green, as the
    // tray keeps "sending" until a reply's head arrives), never red.
    int esperando = 0;
    for (const Muestra& m : muestras) {
        if (!m.ocupado || m.linea.find("Waiting for the reply") == std::string::npos) continue;
        ++esperando;
        EXPECT_GT(m.lampara.ambar, 0);
        EXPECT_EQ(m.lampara.rojo, 0);
        EXPECT_EQ(m.principal, "Waiting for the reply");
    }
    EXPECT_GE(esperando, 10) << "the waits last 1.2 s, sampled every 40 ms";

    // After it: the failure and its kind, the stop, the red lamp, stale values.
    const std::string linea = Linea(energia);
    EXPECT_NE(linea.find("Communication failed: No answer"), std::string::npos) << linea;
    EXPECT_NE(linea.find("Last reading"), std::string::npos) << linea;
    EXPECT_NE(linea.find("Reading stopped. Reopen the screen to read again. (No answer)"), std::string::npos) << linea;
    EXPECT_GT(Lampara(energia).rojo, 0);
    EXPECT_EQ(Linea(principal), "Communication failed: No answer");
    int viejos = 0;
    GetPanelAttribute(energia, ATTR_READINGS_STALE, &viejos);
    EXPECT_EQ(viejos, 1);
    QTableWidgetItem* celda = Celda(energia, 0, 1, 1);
    EXPECT_EQ(celda->text().toStdString(), "1.50");  // the last value, kept
    EXPECT_TRUE(celda->font().italic());
    EXPECT_GT(celda->foreground().color().lightness(), 100) << "greyed, not the black of live values";
}

INSTANTIATE_TEST_SUITE_P(Enlaces, SobreCadaEnlace, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Serial" : "RtuOverTcp"; });

TEST_F(LineaDeEstado, AReplyThatAnswersAnotherRequestIsNamedAsSuch) {
    // The second read's replies carry a wrong byte count, with a good CRC.
    ASSERT_TRUE(sim.start({"--frozen", "--wrong-byte-count", "--faults-from", "3"}, false, true)) << sim.error();
    ASSERT_TRUE(kavro_test::ConectarAlSimulador(sim));
    Click(principal, PRINCIPAL_ENERGIA);
    const int energia = Panel_Energia;
    ASSERT_GT(energia, 0);
    ASSERT_TRUE(PumpUntil([&] { return Linea(energia).find("Reading stopped") != std::string::npos; }, 6000));
    EXPECT_NE(Linea(energia).find("Communication failed: Reply did not match the request"), std::string::npos)
        << Linea(energia);
    EXPECT_NE(Linea(energia).find("(Reply did not match the request)"), std::string::npos) << Linea(energia);
}

TEST_F(LineaDeEstado, AScreenOpenedWithTheLinkOffShowsDashesAndSaysWhy) {
    Puerto = PUERTO_TCP;
    TCP_Puerto = 5020;
    std::strcpy(IP, "127.0.0.1");
    LineaDeEstado_Agregar(principal, LINEA_ENLACE);
    DisplayPanel(principal);
    EXPECT_EQ(Linea(principal), "Link off");

    Click(principal, PRINCIPAL_ENERGIA);
    const int energia = Panel_Energia;
    ASSERT_GT(energia, 0);
    ASSERT_TRUE(PumpUntil([&] { return Linea(energia).find("Reading stopped") != std::string::npos; }, 4000));
    EXPECT_EQ(Linea(energia).rfind("Link off", 0), 0u) << Linea(energia);
    EXPECT_NE(Linea(energia).find("Not read yet"), std::string::npos) << Linea(energia);
    EXPECT_EQ(Linea(energia).find("No answer"), std::string::npos) << "the link is off, not silent";
    for (int pagina = 0; pagina < 3; ++pagina)
        EXPECT_EQ(Celda(energia, pagina, 1, 1)->text().toStdString(), "\u2014");
    auto* spin = qobject_cast<QAbstractSpinBox*>(kavro_test::Widget(energia, ENERGIA_TOTAL_1));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->text().toStdString().rfind("\u2014", 0), 0u) << spin->text().toStdString();
}

}  // namespace

// The Trends window against the simulator: what it plots is what the meter
// served, a withheld reply is a gap in every series and a visible failure on
// the status line while reading goes on, the interval never drops below what
// a read's pauses allow, exports hold what is plotted, a history file's
// period plots with its gaps, and its reads never interleave with another
// polling screen's.
#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLabel>
#include <QPolygonF>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "kavro_uir.h"
#include "lang/text_table.h"
#include "link/engine.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "link/timing.h"
#include "platform/ui.h"
#include "screens/energy_screen.h"
#include "screens/trends_screen.h"
#include "tests/support/gui_env.h"
#include "tests/support/gui_meter.h"
#include "tests/support/sim_process.h"

KAVRO_GUI_TEST_ENVIRONMENT();

using kavro_test::Click;
using kavro_test::PumpUntil;
using kavro_test::TypeText;

namespace {

std::string rutaElegida;
int elegirRuta(int, const char*, char* ruta, std::size_t tam) {
    std::strncpy(ruta, rutaElegida.c_str(), tam - 1);
    ruta[tam - 1] = '\0';
    return 1;
}

// The status line's text as shown.
std::string Linea(int panel) {
    QWidget* ventana = kavro_test::Widget(panel, 0);
    auto* texto = ventana != nullptr ? ventana->findChild<QLabel*>("status_text") : nullptr;
    return texto != nullptr ? texto->text().toStdString() : std::string("<no status line>");
}

QChartView* Vista(int panel) {
    return qobject_cast<QChartView*>(static_cast<QWidget*>(UI_WidgetOf(panel, TENDENCIAS_GRAFICO)));
}

// The pieces of line drawn for chart series k (between gaps), and its dots.
std::vector<QList<QPointF>> Tramos(int panel, int k) {
    kavro_test::Pump(20);
    std::vector<QList<QPointF>> tramos;
    for (const QPolygonF& tramo : Vista(panel)->property(QString("series_%1_runs").arg(k).toUtf8().constData()).value<QList<QPolygonF>>())
        tramos.push_back(tramo);
    return tramos;
}

std::vector<std::string> Lineas(const std::string& archivo) {
    std::ifstream f(archivo);
    std::vector<std::string> out;
    for (std::string l; std::getline(f, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

class Tendencias : public ::testing::Test {
protected:
    void SetUp() override {
        kavro_test::UsarTablaDeTextos({{TXT_TENSION, "Voltage"},
                                       {TXT_CORRIENTE, "Current"},
                                       {TXT_ENERGIA, "Energy"},
                                       {TXT_TENDENCIAS, "Trends"},
                                       {TXT_NO_RESPONDE, "No answer"},
                                       {TXT_ENLACE_CONECTADO, "Connected"},
                                       {TXT_ENLACE_FALLO, "Communication failed"},
                                       {TXT_ULTIMA_LECTURA, "Last reading"},
                                       {TXT_SIN_LECTURA, "Not read yet"},
                                       {TXT_INTERVALO_MINIMO, "Shortest interval"},
                                       {TXT_LECTURA_FALLIDA_SIGUE, "The last read failed and shows as a gap."}});
        TiemposModbus t = TIEMPOS_MODBUS;
        t.pasosRtuTCP = 60;  // a withheld reply fails after 0.6 s
        Pruv_Modbus_FijarTiempos(&t);
        UI_SetFileSelectHook(elegirRuta);
        principal = LoadPanel(0, "KAVRO.uir", PANEL_PRINCIPAL);
        ASSERT_GT(principal, 0) << UI_LastError();
        DisplayPanel(principal);
    }
    void TearDown() override {
        if (Panel_Tendencias > 0) Click(Panel_Tendencias, TENDENCIAS_CERRAR);
        if (Panel_Energia > 0) DiscardPanel(Panel_Energia);
        Panel_Energia = 0;
        if (principal > 0) DiscardPanel(principal);
        Pruv_Cerrar_Puerto(Puerto);
        if (sim.running()) sim.stop();
        UI_SetFileSelectHook(nullptr);
        Pruv_Modbus_FijarTiempos(nullptr);
        etiqueta = nullptr;
    }
    // Opens the window from the Tools menu.
    int Abrir() {
        kavro_test::ChooseMenuItem(principal, MENU_TENDENCIAS);
        return Panel_Tendencias;
    }
    SimProcess sim;
    int principal = 0;
};

TEST_F(Tendencias, PlotsWhatTheMeterServedAndAWithheldReplyAsAGapWhileReadingGoesOn) {
    // Every 17th request goes unanswered: with 4 requests a read, read 5 fails
    // at its first request; the next read begins with a probe read (link/line_step.h).
    ASSERT_TRUE(sim.start({"--frozen", "--set-float", "6=230.5", "--set-float", "8-72=4.25", "--set-float", "10=7.5",
                           "--no-reply-every", "17"},
                          false, true))
        << sim.error();
    ASSERT_TRUE(kavro_test::ConectarAlSimulador(sim));
    const int tend = Abrir();
    ASSERT_GT(tend, 0);
    EXPECT_TRUE(kavro_test::Visible(principal)) << "the main window stays beside it";

    Click(tend, TENDENCIAS_TENSION);
    Click(tend, TENDENCIAS_CORRIENTE);
    TypeText(tend, TENDENCIAS_CIRCUITOS, "1-2");
    // Four requests with a 0.15 s pause each: never faster than 0.6 s.
    TypeText(tend, TENDENCIAS_INTERVALO, "0.2");
    double intervalo = 0;
    GetCtrlVal(tend, TENDENCIAS_INTERVALO, &intervalo);
    EXPECT_DOUBLE_EQ(intervalo, 0.6);
    EXPECT_EQ(kavro_test::Texto(tend, TENDENCIAS_MINIMO, ATTR_CTRL_VAL), "Shortest interval: 0.6 s");

    std::vector<std::string> vistas;
    QTimer muestreo;
    QObject::connect(&muestreo, &QTimer::timeout, [&] { vistas.push_back(Linea(tend)); });
    muestreo.start(50);
    Click(tend, TENDENCIAS_EN_VIVO);
    // Good reads, a failed one, then two good ones again.
    ASSERT_TRUE(PumpUntil([&] {
        const auto t = Tramos(tend, 0);
        return t.size() >= 2 && t[1].size() >= 2;
    }, 12000));
    muestreo.stop();
    Click(tend, TENDENCIAS_EN_VIVO);  // stop
    kavro_test::Pump(100);

    // While the failure stood, the line said so, and why; the next good read cleared it.
    std::size_t fallo = vistas.size();
    for (std::size_t i = 0; i < vistas.size() && fallo == vistas.size(); ++i)
        if (vistas[i].find("The last read failed and shows as a gap. (No answer)") != std::string::npos) fallo = i;
    ASSERT_LT(fallo, vistas.size());
    bool borrado = false;
    for (std::size_t i = fallo; i < vistas.size(); ++i)
        borrado = borrado || (vistas[i].find("failed and shows") == std::string::npos &&
                              vistas[i].find("Last reading") != std::string::npos);
    EXPECT_TRUE(borrado) << "a good read clears the failure";

    // Every series breaks at the failed read, and every point drawn is a value served.
    const double servido[] = {230.5, 4.25, 7.5};
    for (int k = 0; k < 3; ++k) {
        const auto tramos = Tramos(tend, k);
        ASSERT_GE(tramos.size(), 2u) << "series " << k;
        for (const auto& tramo : tramos)
            for (const QPointF& p : tramo) EXPECT_EQ(p.y(), servido[k]) << "series " << k;
    }

    // The CSV holds one row per read, a failed read as empty cells.
    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/trends.csv";
    Click(tend, TENDENCIAS_EXPORTAR_CSV);
    const std::vector<std::string> csv = Lineas(rutaElegida);
    std::vector<std::string> lecturas;  // outcome of each read's first request
    for (const SimRequest& r : sim.requests())
        if (r.address == 6) lecturas.push_back(r.outcome);
    ASSERT_EQ(csv.size(), lecturas.size() + 1);
    EXPECT_EQ(csv[0], "time,\"Voltage (V)\",\"Current 1 (A)\",\"Current 2 (A)\"");
    const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    int huecos = 0;
    for (std::size_t i = 0; i < lecturas.size(); ++i) {
        const std::string& fila = csv[i + 1];
        ASSERT_TRUE(std::regex_match(fila.substr(0, 24), iso)) << fila;
        const bool respondida = lecturas[i] == "answered";
        EXPECT_EQ(fila.substr(24), respondida ? ",230.5,4.25,7.5" : ",,,") << "read " << i + 1;
        huecos += respondida ? 0 : 1;
    }
    EXPECT_GE(huecos, 1);

    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/trends.png";
    Click(tend, TENDENCIAS_EXPORTAR_PNG);
    const QImage png(QString::fromStdString(rutaElegida));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), Vista(tend)->size() * Vista(tend)->devicePixelRatio());
}

TEST_F(Tendencias, AStoredPeriodPlotsWithItsGapsAsGaps) {
    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/history.sqlite";
    const std::int64_t t0 = 1'750'000'000'000;  // whole seconds
    {
        Historial* h = nullptr;
        ASSERT_EQ(Historial_Abrir(rutaElegida.c_str(), false, &h), HISTORIAL_OK);
        int medidor = 0;
        ASSERT_EQ(Historial_Medidor(h, "Board A", "tcp", 1, &medidor), HISTORIAL_OK);
        for (int k = 0; k < 10; ++k) {
            const int r = k == 4 ? -4 : 1;  // the fifth read timed out
            const MuestraHistorial m[] = {{MAGNITUD_TENSION, 0, 230.0 + k, r}, {MAGNITUD_CORRIENTE, 2, 1.5 * k, r}};
            ASSERT_EQ(Historial_Escribir(h, medidor, t0 + 1000 * k, m, 2), HISTORIAL_OK);
        }
        Historial_Cerrar(h);
    }
    const int tend = Abrir();
    ASSERT_GT(tend, 0);
    Click(tend, TENDENCIAS_ABRIR);
    int medidor = 0;
    ASSERT_EQ(GetCtrlVal(tend, TENDENCIAS_MEDIDOR, &medidor), 0);
    EXPECT_EQ(medidor, 1);
    EXPECT_FALSE(kavro_test::Texto(tend, TENDENCIAS_DESDE, ATTR_CTRL_VAL).empty());

    Click(tend, TENDENCIAS_TENSION);
    Click(tend, TENDENCIAS_CORRIENTE);
    TypeText(tend, TENDENCIAS_CIRCUITOS, "2");
    Click(tend, TENDENCIAS_MOSTRAR);

    const auto tension = Tramos(tend, 0);
    ASSERT_EQ(tension.size(), 2u) << "the failed read is a gap";
    ASSERT_EQ(tension[0].size(), 4);
    ASSERT_EQ(tension[1].size(), 5);
    EXPECT_EQ(tension[0].front(), QPointF(static_cast<double>(t0), 230.0));
    EXPECT_EQ(tension[1].front(), QPointF(static_cast<double>(t0 + 5000), 235.0));
    const auto corriente = Tramos(tend, 1);
    ASSERT_EQ(corriente.size(), 2u);
    EXPECT_EQ(corriente[1].back(), QPointF(static_cast<double>(t0 + 9000), 13.5));

    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/period.csv";
    Click(tend, TENDENCIAS_EXPORTAR_CSV);
    const std::vector<std::string> csv = Lineas(rutaElegida);
    ASSERT_EQ(csv.size(), 11u);
    EXPECT_EQ(csv[1], "2025-06-15T15:06:40.000Z,230,0");
    EXPECT_EQ(csv[5], "2025-06-15T15:06:44.000Z,,");
    EXPECT_EQ(csv[10], "2025-06-15T15:06:49.000Z,239,13.5");
}

TEST_F(Tendencias, ItsReadsNeverInterleaveWithAnotherPollingScreens) {
    ASSERT_TRUE(sim.start({"--frozen"}, false, true)) << sim.error();
    ASSERT_TRUE(kavro_test::ConectarAlSimulador(sim));
    const int tend = Abrir();
    ASSERT_GT(tend, 0);
    Click(tend, TENDENCIAS_TENSION);
    TypeText(tend, TENDENCIAS_INTERVALO, "0.6");
    Click(tend, TENDENCIAS_EN_VIVO);
    Click(principal, PRINCIPAL_ENERGIA);  // the Energy screen polls meanwhile
    ASSERT_GT(Panel_Energia, 0);
    ASSERT_TRUE(PumpUntil([&] {
        int energia = 0, tendencias = 0;
        for (const SimRequest& r : sim.requests()) energia += r.address == 142, tendencias += r.address == 6;
        return energia >= 3 && tendencias >= 3;
    }, 12000));
    Click(tend, TENDENCIAS_EN_VIVO);
    DiscardPanel(Panel_Energia);
    Panel_Energia = 0;
    kavro_test::Pump(50);
    // Each read's requests come one after another, whole.
    const std::vector<SimRequest> log = sim.requests();
    for (std::size_t i = 0; i < log.size();) {
        const std::vector<int> lectura = log[i].address == 6 ? std::vector<int>{6, 8, 74, 140} : std::vector<int>{142, 208};
        ASSERT_TRUE(log[i].address == 6 || log[i].address == 142) << "request " << i << " starts no read";
        for (std::size_t k = 0; k < lectura.size() && i < log.size(); ++k, ++i)
            ASSERT_EQ(log[i].address, lectura[k]) << "request " << i;
    }
}

}  // namespace

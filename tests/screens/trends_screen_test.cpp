// The Trends window against the simulator: what it plots is what the meter
// served, a withheld reply is a gap in every series and a visible failure on
// the status line while reading goes on, the interval never drops below what
// a read's pauses allow, exports hold what is plotted, a history file's
// period plots with its gaps, and its reads never interleave with another
// polling screen's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPolygonF>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "history/consumption.h"
#include "history/history_events.h"
#include "history/history_store.h"
#include "lang/language_file.h"
#include "meter/quantities.h"
#include "kavro_uir.h"
#include "lang/text_table.h"
#include "lang/text_table_trends.h"
#include "link/engine.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "link/timing.h"
#include "platform/ui.h"
#include "platform/ui_chart_view.h"
#include "screens/energy_screen.h"
#include "screens/trends_screen.h"
#include "tests/support/damaged_history.h"
#include "tests/support/gui_env.h"
#include "tests/support/gui_meter.h"
#include "tests/support/sim_process.h"

// Runs the Trends window as an operator would: through menu, clicks and typed text, with data from
// a simulated meter or from a history file written by the test. What is plotted is read back from
// properties of the chart view, from table cells and from exported files, then compared with what
// was served or stored. The fixture loads the main window, shortens the reply wait and installs a
// file hook that answers with rutaElegida, so a test sets that path before each click that opens
// or saves a file. Redrawing is deferred, so the helpers that inspect the chart pump the event
// loop first.
KAVRO_GUI_TEST_ENVIRONMENT();

using kavro_test::Click;
using kavro_test::PumpUntil;
using kavro_test::TypeText;

namespace {

std::string rutaElegida;
// Ignores whether a file is to be opened or saved, so the same hook serves the history file and
// the exports. strncpy adds no terminator when the path fills the buffer, so the last byte is set
// by hand; a longer path is cut to tam - 1 characters.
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

// Gives nullptr when the control is not a chart view. The helpers and tests use the result
// directly, so the window must be open.
QChartView* Vista(int panel) {
    return qobject_cast<QChartView*>(static_cast<QWidget*>(UI_WidgetOf(panel, TENDENCIAS_GRAFICO)));
}

// The pieces of line drawn for chart series k (between gaps), and its dots.
std::vector<QList<QPointF>> Tramos(int panel, int k) {
    // Lets a pending redraw finish first, as the property read below is compared with what the
    // last click or read should have drawn.
    kavro_test::Pump(20);
    std::vector<QList<QPointF>> tramos;
    // Series count from 0 in the order they are plotted: with voltage and circuits 1-2 chosen, 0
    // is the voltage, 1 and 2 the currents. A missing property yields an empty list, which looks
    // the same as a hidden series.
    for (const QPolygonF& tramo : Vista(panel)->property(QString("series_%1_runs").arg(k).toUtf8().constData()).value<QList<QPolygonF>>())
        tramos.push_back(tramo);
    return tramos;
}

// Drops a carriage return before the newline, so both line endings compare alike. The newline
// ending the last row adds no empty entry, so the size is the heading plus the rows.
std::vector<std::string> Lineas(const std::string& archivo) {
    std::ifstream f(archivo);
    std::vector<std::string> out;
    for (std::string l; std::getline(f, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}


// A list's cell as shown (column and row from 1), Windows-1252.
std::string Celda(int panel, int control, int columna, int fila) {
    // Row 0 gives the column heading, as the table tests below use it. The buffer starts empty, so
    // a cell that cannot be read compares as "" unless the call writes something.
    char texto[256] = "";
    UI_GetTableCellText(panel, control, MakePoint(columna, fila), texto, sizeof texto);
    return texto;
}

// Pixels of the chart drawn in series k's colour.
int PixelesDe(int panel, int k) {
    kavro_test::Pump(20);
    // Only exact matches of the colour count. Edge pixels blended with the background are left
    // out, so the number is a lower bound for what is drawn, fit for "more than 100" or "none" but
    // not for an exact size.
    const QColor colour = Vista(panel)->property(QString("series_%1_colour").arg(k).toUtf8().constData()).value<QColor>();
    const QImage image = Vista(panel)->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    return n;
}

// The local midnight starting a date.
std::int64_t MedianocheLocal(int ano, int mes, int dia) {
    std::tm t{};
    // tm counts years from 1900 and months from 0. The -1 lets mktime work out whether summer time
    // applies on that date; a fixed 0 would put midnight an hour off in summer. The result is
    // widened to 64 bits before it is turned into milliseconds.
    t.tm_year = ano - 1900, t.tm_mon = mes - 1, t.tm_mday = dia, t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t)) * 1000;
}

// Writes `lecturas` reads, one a second from t0, of the voltage and the
// current of circuits 1-33 (34 series) to a new history file.
void EscribirHistorial(const std::string& ruta, std::int64_t t0, int lecturas) {
    // A file left by an earlier run would add its own reads to the period, and the counts of
    // pieces and series would no longer hold.
    std::remove(ruta.c_str());
    Historial* h = nullptr;
    ASSERT_EQ(Historial_Abrir(ruta.c_str(), false, &h), HISTORIAL_OK);
    int medidor = 0;
    ASSERT_EQ(Historial_Medidor(h, "Board A", "tcp", 1, &medidor), HISTORIAL_OK);
    for (int k = 0; k < lecturas; ++k) {
        // Each read stores 34 samples at one time stamp, the voltage as circuit 0 and the currents
        // as 1 to 33. The values cycle, 230 to 236 V and up to 0.4 A above the circuit number, so
        // the lines are not flat. The last field, 1, marks a good read.
        std::vector<MuestraHistorial> m{{MAGNITUD_TENSION, 0, 230.0 + k % 7, 1}};
        for (int c = 1; c <= 33; ++c) m.push_back({MAGNITUD_CORRIENTE, c, c + 0.1 * (k % 5), 1});
        ASSERT_EQ(Historial_Escribir(h, medidor, t0 + 1000 * k, m.data(), static_cast<int>(m.size())), HISTORIAL_OK);
    }
    Historial_Cerrar(h);
}

// Paint events reaching a widget.
class ContadorDePintadas : public QObject {
public:
    int pintadas = 0;
    // Returns false so that the event still reaches the widget: paints are counted, not swallowed.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++pintadas;
        return false;
    }
};

// Holds the main window and the simulator for one test. The simulator is not started here, since
// the history tests need no link, which is why TearDown asks whether it runs before stopping it.
class Tendencias : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected strings in the tests are built from these texts. In the date message %1
        // stands for the field's name, so a bad From gives "From: not a date".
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
                                       {TXT_LECTURA_FALLIDA_SIGUE, "The last read failed and shows as a gap."},
                                       {TXT_DESDE, "From"},
                                       {TXT_HASTA, "To"},
                                       {TXT_MEDIDOR, "Meter"},
                                       {TXT_UNIDAD_MODBUS, "unit"},
                                       {TXT_HORA_LOCAL, "local time"},
                                       {TXT_FECHA_INVALIDA, "%1: not a date"},
                                       {TXT_DESDE_DESPUES_HASTA, "From is after To"},
                                       {TXT_HISTORIAL_DANADO, "The history file is damaged."},
                                       {TXT_PERIODOS_ILEGIBLES, "Not read:"},
                                       {TXT_TENDENCIAS_SERIE, "Series"}});
        // Starts from the standard timings and changes a single one. 60 steps make 0.6 s, so a
        // step is 10 ms.
        TiemposModbus t = TIEMPOS_MODBUS;
        t.pasosRtuTCP = 60;  // a withheld reply fails after 0.6 s
        Pruv_Modbus_FijarTiempos(&t);
        UI_SetFileSelectHook(elegirRuta);
        principal = LoadPanel(0, "KAVRO.uir", PANEL_PRINCIPAL);
        ASSERT_GT(principal, 0) << UI_LastError();
        DisplayPanel(principal);
    }
    void TearDown() override {
        // Trends is closed by its own button while the main window and the link still exist; only
        // then are the panels discarded and the port closed. Panel_Energia is set to 0 by hand
        // because DiscardPanel gets the handle by value and cannot clear it.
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
        // The menu callback reports the new window through the global Panel_Tendencias, so a value
        // of 0 or less here means that nothing opened. The callers assert on it.
        kavro_test::ChooseMenuItem(principal, MENU_TENDENCIAS);
        return Panel_Tendencias;
    }
    // Opens the window and shows the whole of the history file at rutaElegida
    // for the voltage and the current of circuits 1-33.
    int MostrarHistorial() {
        const int tend = Abrir();
        if (tend <= 0) return tend;
        // rutaElegida has to name an existing history file by now, since this click asks the hook
        // for it. From and To are left as the opening fills them in, which makes Show cover the
        // whole file.
        Click(tend, TENDENCIAS_ABRIR);
        Click(tend, TENDENCIAS_TENSION);
        Click(tend, TENDENCIAS_CORRIENTE);
        TypeText(tend, TENDENCIAS_CIRCUITOS, "1-33");
        Click(tend, TENDENCIAS_MOSTRAR);
        return tend;
    }
    SimProcess sim;
    int principal = 0;
};

// Covers live reading from poll to export. Floats take two registers, so circuit 1 is at 8 and
// circuit 2 at 10; the later 10=7.5 overrides the range 8-72 there, which gives each plotted
// series a value of its own and would expose swapped series.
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
    // The control itself must show the raised value, so the operator sees the interval really used
    // and not the 0.2 typed.
    EXPECT_DOUBLE_EQ(intervalo, 0.6);
    EXPECT_EQ(kavro_test::Texto(tend, TENDENCIAS_MINIMO, ATTR_CTRL_VAL), "Shortest interval: 0.6\xA0s");

    std::vector<std::string> vistas;
    QTimer muestreo;
    // The failure text may be gone again by the time the plot meets the condition below, so the
    // line is recorded every 50 ms and searched afterwards.
    QObject::connect(&muestreo, &QTimer::timeout, [&] { vistas.push_back(Linea(tend)); });
    muestreo.start(50);
    Click(tend, TENDENCIAS_EN_VIVO);
    // Good reads, a failed one, then two good ones again.
    ASSERT_TRUE(PumpUntil([&] {
        // The first piece ends at the failed read. Two points in the second piece mean that two
        // good reads followed, enough for the status line to have changed back.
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
    // The request at address 6 opens a Trends read, so its outcomes line up with the CSV rows:
    // entry i belongs to row i + 1, after the heading.
    std::vector<std::string> lecturas;  // outcome of each read's first request
    for (const SimRequest& r : sim.requests())
        if (r.address == 6) lecturas.push_back(r.outcome);
    ASSERT_EQ(csv.size(), lecturas.size() + 1);
    EXPECT_EQ(csv[0], "time,\"Voltage (V)\",\"Current 1 (A)\",\"Current 2 (A)\"");
    const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    int huecos = 0;
    for (std::size_t i = 0; i < lecturas.size(); ++i) {
        const std::string& fila = csv[i + 1];
        // The UTC time stamp is 24 characters long, such as 2025-06-15T15:06:40.000Z. The rest of
        // the row starts at the comma, so a failed read with three series leaves exactly ",,,".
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
    // The picture is in device pixels and the widget's size in logical ones, so on a display with
    // ratio 2 an 800 wide chart gives 1600.
    EXPECT_EQ(png.width(), Vista(tend)->width() * Vista(tend)->devicePixelRatio());
    EXPECT_GT(png.height(), Vista(tend)->height() * Vista(tend)->devicePixelRatio()) << "the chart under its caption";
    const QStringList rotulo = Vista(tend)->property("exported_caption").toStringList();
    ASSERT_EQ(rotulo.size(), 2);
    EXPECT_EQ(rotulo[0], QString("Meter: unit 1, TCP 127.0.0.1:%1").arg(sim.rtuTcpPort()));
    // The second caption line is the period shown with its offset from UTC. The ".*" before the
    // bracket leaves room for more text after the offset, as that depends on the machine's time
    // zone.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d - \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \(local time, UTC[+-]\d\d:\d\d.*\)$)")
                    .match(rotulo[1])
                    .hasMatch())
        << rotulo[1].toStdString();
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
            // The failed read still carries numbers, 234 V and 6 A. They must not be plotted, so
            // it is the result code that decides and not the value.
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
    // The new file holds one meter, and opening it has to select that meter without a click.
    ASSERT_EQ(GetCtrlVal(tend, TENDENCIAS_MEDIDOR, &medidor), 0);
    EXPECT_EQ(medidor, 1);
    EXPECT_FALSE(kavro_test::Texto(tend, TENDENCIAS_DESDE, ATTR_CTRL_VAL).empty());

    Click(tend, TENDENCIAS_TENSION);
    Click(tend, TENDENCIAS_CORRIENTE);
    TypeText(tend, TENDENCIAS_CIRCUITOS, "2");
    Click(tend, TENDENCIAS_MOSTRAR);

    const auto tension = Tramos(tend, 0);
    ASSERT_EQ(tension.size(), 2u) << "the failed read is a gap";
    // Reads 0 to 3 form the first piece and 5 to 9 the second. The second starts at t0 + 5000 ms
    // with 235 V and ends at t0 + 9000 ms with 1.5 x 9 = 13.5 A.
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
    // The heading and ten reads, the failed one included. Row 5 is read k = 4, four seconds after
    // t0, and keeps its time with both cells empty. Times in the file are UTC, unlike those in
    // From and To.
    ASSERT_EQ(csv.size(), 11u);
    EXPECT_EQ(csv[1], "2025-06-15T15:06:40.000Z,230,0");
    EXPECT_EQ(csv[5], "2025-06-15T15:06:44.000Z,,");
    EXPECT_EQ(csv[10], "2025-06-15T15:06:49.000Z,239,13.5");

    // The picture says which meter and when, in which time zone.
    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/period.png";
    Click(tend, TENDENCIAS_EXPORTAR_PNG);
    const QStringList rotulo = Vista(tend)->property("exported_caption").toStringList();
    ASSERT_EQ(rotulo.size(), 2);
    EXPECT_EQ(rotulo[0], "Meter: Board A");
    // The caption must repeat the From field as the window shows it, so that picture and window
    // agree on the local time.
    EXPECT_TRUE(rotulo[1].startsWith(QString::fromStdString(kavro_test::Texto(tend, TENDENCIAS_DESDE, ATTR_CTRL_VAL))))
        << rotulo[1].toStdString();
    EXPECT_TRUE(rotulo[1].contains("(local time, UTC")) << rotulo[1].toStdString();
}

TEST_F(Tendencias, ABadFromOrToSaysWhichFieldAndWhy) {
    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/dates.sqlite";
    EscribirHistorial(rutaElegida, 1'750'000'000'000, 10);
    const int tend = MostrarHistorial();
    ASSERT_GT(tend, 0);
    const struct {
        const char* desde;
        const char* hasta;
        const char* aviso;
    } casos[] = {
        {"2025-02-30 10:00:00", "2025-06-16 00:00:00", "From: not a date"},  // no such day
        {"yesterday", "2025-06-16 00:00:00", "From: not a date"},
        {"2025-06-15 10:00:00", "2025-06-15 25:00:00", "To: not a date"},
        {"2025-06-15 10:00:00", "2025-13-01 10:00:00", "To: not a date"},
        {"2025-06-16 10:00:00", "2025-06-15 10:00:00", "From is after To"},
    };
    for (const auto& c : casos) {
        // A recorder for each case, so the count of one popup is for this case alone. Both fields
        // are typed again as well, so a bad date from the case before does not linger.
        kavro_test::PopupRecorder popups;
        TypeText(tend, TENDENCIAS_DESDE, c.desde);
        TypeText(tend, TENDENCIAS_HASTA, c.hasta);
        Click(tend, TENDENCIAS_MOSTRAR);
        ASSERT_EQ(popups.seen().size(), 1u) << c.desde << " / " << c.hasta;
        EXPECT_EQ(popups.seen()[0].message, c.aviso) << c.desde << " / " << c.hasta;
    }
    kavro_test::PopupRecorder popups;
    TypeText(tend, TENDENCIAS_DESDE, "2025-06-15");  // a day alone is its midnight
    TypeText(tend, TENDENCIAS_HASTA, "2025-06-17 00:00");
    // The reads start at 15:06:40 UTC on 15 June. That is 03:06 on the 15th at UTC-12 and 05:06 on
    // the 16th at UTC+14, so the typed period holds them whatever the machine's time zone.
    Click(tend, TENDENCIAS_MOSTRAR);
    // The streamed message is evaluated only when the check fails, that is when there is a first
    // popup to quote.
    EXPECT_TRUE(popups.seen().empty()) << popups.seen()[0].message;
    EXPECT_EQ(Tramos(tend, 0).size(), 1u);
}

TEST_F(Tendencias, ADamagedHistoryFileSaysSoOnOpeningAndNamesThePeriodsItCouldNotRead) {
    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/damaged.sqlite";
    const std::int64_t t0 = 1'750'000'000'000;
    EscribirHistorial(rutaElegida, t0, 300);
    // Damage is done after the writer has closed the file and before the window opens it. The test
    // goes on only if the helper reports exactly one damaged place among the 300 x 34 = 10,200
    // samples.
    ASSERT_EQ(kavro_test::DanarMuestras(rutaElegida, 0.5).size(), 1u);
    // Has to exist before the file is opened, because the first of the two popups comes from
    // opening and the second from showing the period.
    kavro_test::PopupRecorder popups;
    const int tend = MostrarHistorial();
    ASSERT_GT(tend, 0);
    ASSERT_EQ(popups.seen().size(), 2u);
    EXPECT_EQ(popups.seen()[0].message, "The history file is damaged.\n" + rutaElegida);
    // Then the series and the periods that could not be read, one a line.
    const std::string& aviso = popups.seen()[1].message;
    ASSERT_EQ(aviso.rfind("Not read:\n", 0), 0u) << aviso;
    const std::regex linea(R"((Voltage|Current \d+): \d{4}-\d\d-\d\d \d\d:\d\d:\d\d - \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    std::size_t lineas = 0;
    // i is the newline before an entry and fin the one after it. With "Not read:\nA" i is 9, the
    // entry starts at 10 and fin is npos, so the rest of the text is taken and the loop ends.
    for (std::size_t i = aviso.find('\n'); i != std::string::npos;) {
        const std::size_t fin = aviso.find('\n', i + 1);
        EXPECT_TRUE(std::regex_match(aviso.substr(i + 1, fin == std::string::npos ? std::string::npos : fin - i - 1), linea))
            << aviso;
        ++lineas, i = fin;
    }
    EXPECT_GE(lineas, 1u);
    // Every series still shows what could be read.
    for (int k = 0; k < 34; ++k) EXPECT_FALSE(Tramos(tend, k).empty()) << "series " << k;
}

TEST_F(Tendencias, AShownPeriodIsNeitherRebuiltNorRepaintedWhileNothingChanges) {
    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/quiet.sqlite";
    EscribirHistorial(rutaElegida, 1'750'000'000'000, 120);
    const int tend = MostrarHistorial();
    ASSERT_GT(tend, 0);
    // Index 33 is circuit 33, the last series, since the voltage has index 0. No read failed, so
    // its line is in one piece.
    ASSERT_EQ(Tramos(tend, 33).size(), 1u) << "all 34 series are plotted";
    ContadorDePintadas pintadas;
    // A chart view paints on its viewport, so a filter on the view itself would miss the plot's
    // repaints.
    Vista(tend)->viewport()->installEventFilter(&pintadas);
    kavro_test::Pump(300);  // the layout settles
    // The counter has been running since the window opened, so only its growth during the quiet
    // time is checked. The paint count is set to zero at the same point.
    const int reconstrucciones = Vista(tend)->property("rebuilds").toInt();
    pintadas.pintadas = 0;
    kavro_test::Pump(1500);  // reading stopped, nothing touched
    EXPECT_EQ(Vista(tend)->property("rebuilds").toInt() - reconstrucciones, 0);
    // One repaint is allowed, since the window system may ask for one by itself; a timer redrawing
    // the chart would cause more within 1.5 s.
    EXPECT_LE(pintadas.pintadas, 1);
    Vista(tend)->viewport()->removeEventFilter(&pintadas);
}

TEST_F(Tendencias, AfterTheServerClosesTheConnectionLiveReadingStopsAndTheLineSaysWhatToDo) {
    // The failure text here ends with "Reading goes on.", a promise that no longer holds once the
    // server has closed. The test looks for those words to make sure that they are not shown.
    kavro_test::UsarTablaDeTextos({{TXT_LECTURA_FALLIDA_SIGUE, "The last read failed and shows as a gap. Reading goes on."},
                                   {TXT_TENDENCIAS_SERVIDOR_CERRO, "Server closed: switch the link off and on."}});
    // One whole read of the voltage (4 requests), then the server closes the connection.
    ASSERT_TRUE(sim.start({"--frozen", "--close-after", "4"}, false, true)) << sim.error();
    ASSERT_TRUE(kavro_test::ConectarAlSimulador(sim));
    kavro_test::PopupRecorder popups;
    const int tend = Abrir();
    ASSERT_GT(tend, 0);
    Click(tend, TENDENCIAS_TENSION);
    TypeText(tend, TENDENCIAS_INTERVALO, "0.6");
    Click(tend, TENDENCIAS_EN_VIVO);
    ASSERT_TRUE(PumpUntil([&] { return !popups.seen().empty(); }, 8000));
    kavro_test::Pump(2000);  // three intervals more
    // The popup must not come back although three more intervals have passed, which also shows
    // that no further read ran into the closed link.
    EXPECT_EQ(popups.seen().size(), 1u);
    EXPECT_EQ(popups.seen()[0].message, "Server has closed connection!");
    const std::string linea = Linea(tend);
    EXPECT_EQ(linea.find("Reading goes on"), std::string::npos) << linea;
    EXPECT_NE(linea.find("Server closed: switch the link off and on."), std::string::npos) << linea;
    int enVivo = -1;
    GetCtrlVal(tend, TENDENCIAS_EN_VIVO, &enVivo);
    EXPECT_EQ(enVivo, 0) << "live reading shows as stopped";
    // No read is tried on the closed link: the good read and the failed one, no gaps after them.
    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/closed.csv";
    Click(tend, TENDENCIAS_EXPORTAR_CSV);
    // The heading, the good read and the failed one.
    EXPECT_EQ(Lineas(rutaElegida).size(), 3u);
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
        // Each comparison adds 0 or 1. Address 142 opens an Energy read and address 6 a Trends
        // read, so the wait lasts until both screens have started at least three reads and had a
        // real chance to mix.
        for (const SimRequest& r : sim.requests()) energia += r.address == 142, tendencias += r.address == 6;
        return energia >= 3 && tendencias >= 3;
    }, 12000));
    // Both pollers are stopped and the loop pumped before the log is copied, so that the list
    // checked is at rest.
    Click(tend, TENDENCIAS_EN_VIVO);
    DiscardPanel(Panel_Energia);
    Panel_Energia = 0;
    kavro_test::Pump(50);
    // Each read's requests come one after another, whole.
    const std::vector<SimRequest> log = sim.requests();
    for (std::size_t i = 0; i < log.size();) {
        // The first address tells which screen's read begins and so which addresses must follow.
        // 6, 8, 74, 140, 142, 208 passes; 6, 8, 142 fails at the third request, where 74 is due.
        // The last read may be cut short by the stop, hence the bound on i inside the loop.
        const std::vector<int> lectura = log[i].address == 6 ? std::vector<int>{6, 8, 74, 140} : std::vector<int>{142, 208};
        ASSERT_TRUE(log[i].address == 6 || log[i].address == 142) << "request " << i << " starts no read";
        for (std::size_t k = 0; k < lectura.size() && i < log.size(); ++k, ++i)
            ASSERT_EQ(log[i].address, lectura[k]) << "request " << i;
    }
}

TEST_F(Tendencias, TheTableGivesEachSeriesMinMaxAndMeanOfTheSpanShownAsZoomChangesIt) {
    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/table.sqlite";
    const std::int64_t t0 = 1'750'000'000'000;
    {
        Historial* h = nullptr;
        ASSERT_EQ(Historial_Abrir(rutaElegida.c_str(), false, &h), HISTORIAL_OK);
        int medidor = 0;
        ASSERT_EQ(Historial_Medidor(h, "Board A", "tcp", 1, &medidor), HISTORIAL_OK);
        for (int k = 0; k < 100; ++k) {
            // Counted as zero, the failed read would make the minimum 0.0; counted with its stored
            // 204 V, it would make the mean 249.5 instead of 250.0.
            const int r = k == 4 ? -4 : 1;  // a failed read: no value, not a zero
            const MuestraHistorial m[] = {{MAGNITUD_TENSION, 0, 200.0 + k, r}, {MAGNITUD_CORRIENTE, 2, 10.0 - 0.1 * k, r}};
            ASSERT_EQ(Historial_Escribir(h, medidor, t0 + 1000 * k, m, 2), HISTORIAL_OK);
        }
        Historial_Cerrar(h);
    }
    const int tend = Abrir();
    ASSERT_GT(tend, 0);
    Click(tend, TENDENCIAS_ABRIR);
    Click(tend, TENDENCIAS_TENSION);
    Click(tend, TENDENCIAS_CORRIENTE);
    TypeText(tend, TENDENCIAS_CIRCUITOS, "2");
    Click(tend, TENDENCIAS_MOSTRAR);
    // The whole period: 99 values, the failed read left out of the mean.
    EXPECT_EQ(Celda(tend, Controles_Tendencias.estadisticas, 1, 0), "Series");
    EXPECT_EQ(Celda(tend, Controles_Tendencias.estadisticas, 1, 1), "Voltage (V)");
    EXPECT_EQ(Celda(tend, Controles_Tendencias.estadisticas, 2, 1), "200.0");
    EXPECT_EQ(Celda(tend, Controles_Tendencias.estadisticas, 3, 1), "299.0");
    EXPECT_EQ(Celda(tend, Controles_Tendencias.estadisticas, 4, 1), "250.0");  // (24950 - 204) / 99 = 249.96
    EXPECT_EQ(Celda(tend, Controles_Tendencias.estadisticas, 1, 2), "Current 2 (A)");
    // The falling current has its minimum at the last read, 10 - 0.1 x 99 = 0.1. Currents show two
    // decimals and voltages one.
    EXPECT_EQ(Celda(tend, Controles_Tendencias.estadisticas, 2, 2), "0.10");
    EXPECT_EQ(Celda(tend, Controles_Tendencias.estadisticas, 3, 2), "10.00");

    // Two turns of the wheel in time over the middle of the plot: the table
    // follows the narrower span.
    QChartView* vista = Vista(tend);
    const QPointF centro = vista->chart()->plotArea().center();
    for (int i = 0; i < 2; ++i) {
        // An angle delta of 120 is one notch of a common wheel. The event is sent straight to the
        // viewport, so it is handled before sendEvent returns.
        QWheelEvent rueda(centro, vista->mapToGlobal(centro), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(vista->viewport(), &rueda);
    }
    double desde = 0, hasta = 0;
    ASSERT_EQ(UI_ChartGetTimeRange(tend, TENDENCIAS_GRAFICO, &desde, &hasta), 0);
    // Shows that the zoom took effect and also puts the failed read at second 4 outside the span,
    // so the expected figures below need not allow for a gap.
    ASSERT_GT(desde, t0 / 1000.0 + 5);
    // Reads lie on whole seconds after t0, so only those from the rounded-up start to the
    // rounded-down end are inside. A span of 25.3 to 74.6 s holds reads 26 to 74: minimum 226.0,
    // maximum 274.0, mean 250.0.
    const int primera = static_cast<int>(std::ceil(desde - t0 / 1000.0)), ultima = static_cast<int>(std::floor(hasta - t0 / 1000.0));
    char minimo[16], maximo[16], media[16];
    std::snprintf(minimo, sizeof minimo, "%.1f", 200.0 + primera);
    std::snprintf(maximo, sizeof maximo, "%.1f", 200.0 + ultima);
    // The voltage rises by 1 V a read, so the mean of an unbroken run is the middle of its two
    // ends.
    std::snprintf(media, sizeof media, "%.1f", 200.0 + (primera + ultima) / 2.0);
    // The table follows the zoom with a delay. Once the new minimum shows, maximum and mean are
    // read without further waiting, so the three have to change together.
    ASSERT_TRUE(PumpUntil([&] { return Celda(tend, Controles_Tendencias.estadisticas, 2, 1) == minimo; }))
        << Celda(tend, Controles_Tendencias.estadisticas, 2, 1) << " shown, " << minimo << " in the span";
    EXPECT_EQ(Celda(tend, Controles_Tendencias.estadisticas, 3, 1), maximo);
    EXPECT_EQ(Celda(tend, Controles_Tendencias.estadisticas, 4, 1), media);

    // Value zoom: a step in narrows the voltage axis about its middle; Fit
    // values puts it back.
    auto ejeDeTension = [&] {
        // The axis is looked up again on each call, after the redraw, so no check relies on a
        // pointer from before a zoom step.
        kavro_test::Pump(20);
        return qobject_cast<QValueAxis*>(vista->chart()->axes(Qt::Vertical).at(0));
    };
    const double ancho = ejeDeTension()->max() - ejeDeTension()->min();
    Click(tend, Controles_Tendencias.valoresMas);
    Click(tend, Controles_Tendencias.valoresMas);
    // Two steps in must leave less than four fifths of the range, so a change too small to notice
    // would fail.
    EXPECT_LT(ejeDeTension()->max() - ejeDeTension()->min(), ancho * 0.8);
    Click(tend, Controles_Tendencias.ajustarValores);
    EXPECT_DOUBLE_EQ(ejeDeTension()->max() - ejeDeTension()->min(), ancho);
}

TEST_F(Tendencias, ClickingASeriesNameInTheLegendHidesItAndASecondClickShowsIt) {
    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/legend.sqlite";
    EscribirHistorial(rutaElegida, 1'750'000'000'000, 60);
    const int tend = Abrir();
    ASSERT_GT(tend, 0);
    Click(tend, TENDENCIAS_ABRIR);
    Click(tend, TENDENCIAS_TENSION);
    Click(tend, TENDENCIAS_MOSTRAR);
    // Checked first, because the zero expected after the click would prove nothing if the voltage
    // had not been drawn at all.
    ASSERT_GT(PixelesDe(tend, 0), 100) << "the voltage is drawn";
    // The first name of the legend, where the operator sees it.
    const QRect leyenda = Vista(tend)->property("legend_area").toRect();
    // An offset inside the first legend entry. A change in the legend's margins or font can move
    // the name away from this point.
    const QPoint nombre = leyenda.topLeft() + QPoint(30, 6);
    QTest::mouseClick(Vista(tend)->viewport(), Qt::LeftButton, Qt::NoModifier, nombre);
    EXPECT_TRUE(Tramos(tend, 0).empty());
    EXPECT_EQ(PixelesDe(tend, 0), 0) << "neither its line nor its legend sample in its colour";
    int visible = -1;
    // Starting from -1 shows that the call really wrote the value.
    EXPECT_EQ(UI_ChartGetSeriesVisible(tend, TENDENCIAS_GRAFICO, 0, &visible), 0);
    EXPECT_EQ(visible, 0);
    kavro_test::Pump(QApplication::doubleClickInterval() + 50);  // a click of its own, not a double click
    QTest::mouseClick(Vista(tend)->viewport(), Qt::LeftButton, Qt::NoModifier, nombre);
    // The same point must work again, so the hidden series keeps its place in the legend.
    EXPECT_GT(PixelesDe(tend, 0), 100);
    EXPECT_EQ(UI_ChartGetSeriesVisible(tend, TENDENCIAS_GRAFICO, 0, &visible), 0);
    EXPECT_EQ(visible, 1);
}

// On a laptop screen 1280 pixels wide the whole window shows; made larger,
// the chart takes the room and the tables and Close keep to the right edge.
TEST_F(Tendencias, TheWindowFitsA1280PixelScreenAndGivesTheChartTheRoomWhenEnlarged) {
    const int tend = Abrir();
    ASSERT_GT(tend, 0);
    int ancho = 0, alto = 0;
    GetPanelAttribute(tend, ATTR_WIDTH, &ancho);
    GetPanelAttribute(tend, ATTR_HEIGHT, &alto);
    // Leaves 20 pixels of a 1280 pixel screen for the window's frame.
    EXPECT_LE(ancho, 1260);
    EXPECT_LE(alto, 700);
    auto atributo = [tend](int control, int atributo_) {
        int v = 0;
        GetCtrlAttribute(tend, control, atributo_, &v);
        return v;
    };
    // Taken before the resize, as the checks compare differences and not fixed positions. With 300
    // more in width, the chart must grow by 300 while Close and the table move right by 300; 100
    // more in height goes to the table.
    const int grafico = atributo(TENDENCIAS_GRAFICO, ATTR_WIDTH), cerrar = atributo(TENDENCIAS_CERRAR, ATTR_LEFT),
              tabla = atributo(Controles_Tendencias.consumo, ATTR_LEFT),
              altoTabla = atributo(Controles_Tendencias.consumo, ATTR_HEIGHT);
    SetPanelAttribute(tend, ATTR_WIDTH, ancho + 300);
    SetPanelAttribute(tend, ATTR_HEIGHT, alto + 100);
    kavro_test::Pump(50);
    EXPECT_EQ(atributo(TENDENCIAS_GRAFICO, ATTR_WIDTH), grafico + 300);
    EXPECT_EQ(atributo(TENDENCIAS_CERRAR, ATTR_LEFT), cerrar + 300);
    EXPECT_EQ(atributo(Controles_Tendencias.consumo, ATTR_LEFT), tabla + 300);
    EXPECT_EQ(atributo(Controles_Tendencias.consumo, ATTR_HEIGHT), altoTabla + 100);
    EXPECT_EQ(atributo(TENDENCIAS_CIRCUITOS, ATTR_LEFT), 12) << "the choices on the left stay";
}

// In German: two local days of circuit 1's energy counter, read every 10 min
// and rising 6 kWh an hour, with no reads from 03:00 to 09:00 on the first
// day, a configuration change that day, and the meter reset (counters from
// zero) at noon on the second, recorded as a counter event.
TEST_F(Tendencias, TheConsumptionTableGivesKwhCoverageAndNotesOfAGapAndAResetWithDecimalCommas) {
    // German is put in force before the window opens, as its headings, notes and decimal commas
    // are expected in that language. This takes the place of the short text table from SetUp.
    Pruv_GuardarIdioma(3);
    char** tabla = nullptr;
    ASSERT_EQ(Pruv_ConstruirTablaIdioma(3, &tabla), 1);
    Pruv_PonerTablaEnVigor(tabla, 3);
    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/energy.sqlite";
    // Both midnights are local because the table groups by local day. The figures below rely on
    // days of 24 hours, so dates on which the clocks change would not do.
    const std::int64_t dia0 = MedianocheLocal(2026, 3, 2), dia1 = MedianocheLocal(2026, 3, 3);
    const std::int64_t reinicio = dia1 + 12 * 3600 * 1000;
    {
        Historial* h = nullptr;
        ASSERT_EQ(Historial_Abrir(rutaElegida.c_str(), false, &h), HISTORIAL_OK);
        int medidor = 0;
        ASSERT_EQ(Historial_Medidor(h, "Board A", "tcp", 1, &medidor), HISTORIAL_OK);
        for (std::int64_t t = dia0; t < dia1 + 24 * 3600 * 1000; t += 600 * 1000) {
            // Strict on both sides, so the reads at 03:00 and 09:00 exist and those from 03:10 to
            // 08:50 are missing. The counter goes on rising meanwhile.
            if (t > dia0 + 3 * 3600 * 1000 && t < dia0 + 9 * 3600 * 1000) continue;
            // The read at noon still belongs to the old count: 500 + 6 x 36 = 716. The next, at
            // 12:10, is counted from the reset and gives 1. This matches the event text "716 -> 0"
            // written below.
            const double horas = static_cast<double>(t - (t > reinicio ? reinicio : dia0)) / 3600000.0;
            const MuestraHistorial m[] = {{MAGNITUD_ENERGIA, 1, (t > reinicio ? 0.0 : 500.0) + 6 * horas, 1}};
            ASSERT_EQ(Historial_Escribir(h, medidor, t, m, 1), HISTORIAL_OK);
        }
        // The quotation marks in the text are there for the CSV check at the end, where they have
        // to be doubled.
        ASSERT_EQ(Historial_EscribirEvento(h, medidor, dia0 + 10 * 3600 * 1000, EVENTO_CONFIGURACION, "ct1=\"100/5\""),
                  HISTORIAL_OK);
        ASSERT_EQ(Historial_EscribirEvento(h, medidor, reinicio, EVENTO_CONTADOR, "energy 1: 716 -> 0"), HISTORIAL_OK);
        Historial_Cerrar(h);
    }
    const int tend = Abrir();
    ASSERT_GT(tend, 0);
    Click(tend, TENDENCIAS_ABRIR);
    Click(tend, TENDENCIAS_ENERGIA);
    TypeText(tend, TENDENCIAS_CIRCUITOS, "1");
    Click(tend, TENDENCIAS_MOSTRAR);

    EXPECT_EQ(Celda(tend, Controles_Tendencias.consumo, 3, 0), "kWh");
    EXPECT_EQ(Celda(tend, Controles_Tendencias.consumo, 4, 0), "Abdeckung");
    EXPECT_EQ(Celda(tend, Controles_Tendencias.consumo, 1, 1), "2026-03-02");
    EXPECT_EQ(Celda(tend, Controles_Tendencias.consumo, 2, 1), "1");
    // The counter goes from 500 to 644 between the two midnights. The energy used in the gap is
    // included because the counter itself kept it; only the coverage drops, to 18 of 24 hours.
    EXPECT_EQ(Celda(tend, Controles_Tendencias.consumo, 3, 1), "144,000");  // the six hours unread count too
    EXPECT_EQ(Celda(tend, Controles_Tendencias.consumo, 4, 1), "75,0 %");
    EXPECT_EQ(Celda(tend, Controles_Tendencias.consumo, 5, 1), "Lesungen fehlen, Konfigurations\xe4nderung");
    EXPECT_EQ(Celda(tend, Controles_Tendencias.consumo, 1, 2), "2026-03-03");
    // Treating the drop from 716 as ordinary consumption would give a negative step. The day is
    // added up in two parts instead: 644 to 716, then 0 to 71 after 11 h 50 min at 6 kWh an hour.
    EXPECT_EQ(Celda(tend, Controles_Tendencias.consumo, 3, 2), "143,000");  // 72 up to the reset, 71 from zero to 23:50
    EXPECT_EQ(Celda(tend, Controles_Tendencias.consumo, 4, 2), "100,0 %");
    EXPECT_EQ(Celda(tend, Controles_Tendencias.consumo, 5, 2), "Z\xe4hlerereignis");
    EXPECT_EQ(Celda(tend, Controles_Tendencias.consumo, 1, 3), "") << "two days, two rows";
    // The window's own table of the span in German too, and the note under the interval.
    EXPECT_EQ(Celda(tend, Controles_Tendencias.estadisticas, 3, 1), "716,000");
    const std::string nota = kavro_test::Texto(tend, TENDENCIAS_MINIMO, ATTR_CTRL_VAL);
    // Only the part from the last colon is compared, which leaves the German wording free. An
    // energy read takes two requests with a 0.15 s pause each, hence 0.3 s.
    EXPECT_EQ(nota.substr(nota.rfind(':')), ": 0,3\xA0s");

    // docs/trends/trends-tables.png
    if (const char* foto = std::getenv("KAVRO_TRENDS_SCREENSHOT")) {
        kavro_test::Pump(300);  // the chart laid out at its size
        kavro_test::Widget(tend, 0)->grab().save(foto);
    }

    // Per month: one period, both days.
    kavro_test::ChooseRingValue(tend, Controles_Tendencias.paso, CONSUMO_MES);
    // Both days fall in March, so the table shrinks to one row with 144 + 143 = 287 kWh.
    EXPECT_EQ(Celda(tend, Controles_Tendencias.consumo, 1, 1), "2026-03");
    EXPECT_EQ(Celda(tend, Controles_Tendencias.consumo, 3, 1), "287,000");

    // The events are marked on the time axis and listed in the CSV export.
    const QList<qint64> marcas = Vista(tend)->property("marks").value<QList<qint64>>();
    // Marks are in milliseconds and in order of time: the configuration change on the first day,
    // then the reset.
    ASSERT_EQ(marcas.size(), 2);
    EXPECT_EQ(marcas[1], reinicio);
    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/energy.csv";
    Click(tend, TENDENCIAS_EXPORTAR_CSV);
    const std::vector<std::string> csv = Lineas(rutaElegida);
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv[0].substr(csv[0].rfind(',')), ",event");
    int conEvento = 0;
    for (const std::string& l : csv) {
        // CSV writes a quotation mark inside a quoted cell as two, so ct1="100/5" becomes
        // ct1=""100/5"" and the cell's own closing mark makes three in a row.
        if (l.find("\"configuration: ct1=\"\"100/5\"\"\"") != std::string::npos) ++conEvento;
        if (l.find(",\"counter: energy 1: 716 -> 0\"") != std::string::npos) ++conEvento;
    }
    EXPECT_EQ(conEvento, 2);
    // The saved language would outlast this test, so 2 is stored again for whatever runs next.
    Pruv_GuardarIdioma(2);
}

}  // namespace

// The measurement screens against the simulated meter: which value lands in
// which cell, the totals, the labels, the built-in warnings, the hand-over
// between a screen and the window it was opened from, and that polling stops
// at the first failed read and when the screen closes.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "kavro_uir.h"
#include "lang/text_table.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "platform/ui.h"
#include "screens/capture_screen.h"
#include "screens/demand_screen.h"
#include "screens/energy_screen.h"
#include "screens/maxmin_screen.h"
#include "screens/temperature_screen.h"
#include "tests/support/gui_env.h"
#include "tests/support/gui_meter.h"
#include "tests/support/sim_process.h"

// Pins registers in a frozen simulated meter, opens screens by clicking and compares what the
// controls show with the pinned numbers. The values are collected as start options before
// Conectar, since the meter receives them when its process starts. A click then opens a screen,
// its timer sends the reads, and PumpUntil runs the event loop until an awaited value or request
// appears. The meter's request log is the second witness: Pedidos counts reads by start address,
// which shows polling going on, stopping or starting again. SetUp installs the shared text table,
// and TearDown closes what a test left open.
KAVRO_GUI_TEST_ENVIRONMENT();

using kavro_test::Click;
using kavro_test::CloseWindow;
using kavro_test::Pump;
using kavro_test::PumpUntil;
using kavro_test::Texto;
using kavro_test::Titulo;
using kavro_test::Visible;
using kavro_test::RightClick;

namespace {

// A text table with the entries these screens use; entry 451 is full of
// format directives, which must come out as plain text.
char* tablaPrueba[ETIQUETAS_MINIMO];
// The table holds pointers only, so the texts are static arrays that outlive the call, and
// writable because the entries are char*. Each entry first points to NO DEF, so none is null and a
// screen that asks for an entry not set here gets that text.
void InstalarTablaPrueba() {
    static char noDef[] = "NO DEF";
    static char tomaDatos[] = "Data capture";
    static char tension[] = "Voltage";
    static char energia[] = "Energy";
    static char maxmin[] = "Maxima and minima";
    static char demanda[] = "Maximum demand";
    static char temperatura[] = "Temperature";
    static char kelvin[] = "Temperature in kelvin";
    static char total1[] = "Total energy 1";
    static char total2[] = "%s%n%d";
    for (char*& t : tablaPrueba) t = noDef;
    tablaPrueba[TXT_TOMA_DATOS] = tomaDatos;
    tablaPrueba[TXT_TENSION] = tension;
    tablaPrueba[TXT_ENERGIA] = energia;
    tablaPrueba[TXT_MAXIMOS_MINIMOS] = maxmin;
    tablaPrueba[TXT_MAXIMA_DEMANDA] = demanda;
    tablaPrueba[TXT_TEMPERATURA] = temperatura;
    tablaPrueba[TXT_TEMPERATURA_KELVIN] = kelvin;
    tablaPrueba[TXT_TOTAL_ENERGIA_1] = total1;
    tablaPrueba[TXT_TOTAL_ENERGIA_2] = total2;
    etiqueta = tablaPrueba;
}

// Pins a float in the simulated meter: REG or REG-LAST (every second register).
void Fijar(std::vector<std::string>& args, const std::string& registros, double valor) {
    args.push_back("--set-float");
    // A float fills two 16-bit registers, so 142-206 covers 33 floats. std::to_string writes six
    // decimals: 1.5 goes out as 142-206=1.500000.
    args.push_back(registros + "=" + std::to_string(valor));
}
void Fijar(std::vector<std::string>& args, int registro, double valor) { Fijar(args, std::to_string(registro), valor); }

double Valor(int panel, int control) {
    // Starts as NaN, which equals nothing, so a read that writes nothing can neither end a wait
    // nor pass a comparison.
    double v = NAN;
    GetCtrlVal(panel, control, &v);
    return v;
}

// Each tab page is a panel of its own, so the page's handle is fetched first and the table read
// through it. Pages count from 0, columns and rows from 1. The result stays NaN unless the read
// fills it, and NaN also fails a condition such as > 0.
double Celda(int panel, int tab, int tabla, int pagina, int columna, int fila) {
    int panelPagina = 0;
    GetPanelHandleFromTabPage(panel, tab, pagina, &panelPagina);
    double v = NAN;
    GetTableCellVal(panelPagina, tabla, MakePoint(columna, fila), &v);
    return v;
}

int Habilitado(int panel, int timer) {
    // Differs from both the on and the off value, so a read that writes nothing passes neither
    // check.
    int v = -1;
    GetCtrlAttribute(panel, timer, ATTR_ENABLED, &v);
    return v;
}

class PantallasMedidas : public ::testing::Test {
protected:
    void SetUp() override { InstalarTablaPrueba(); }

    // Starts the meter with its measurements frozen, opens the link the way
    // the main window does (RTU frames over TCP) and shows the main window.
    void Conectar(std::vector<std::string> args) {
        args.insert(args.begin(), "--frozen");
        ASSERT_TRUE(sim.start(args, false, true)) << sim.error();
        ASSERT_TRUE(kavro_test::ConectarAlSimulador(sim));
        principal = LoadPanel(0, "KAVRO.uir", PANEL_PRINCIPAL);
        ASSERT_GT(principal, 0) << UI_LastError();
        DisplayPanel(principal);
    }

    void TearDown() override {
        kavro_test::CerrarTodo({&Panel_Demanda, &Panel_Energia, &Panel_Mes_Anterior, &Panel_Mes_Anterior_2,
                                &Panel_MaxMin, &Panel_Temperatura, &Panel_Tomadatos},
                               principal, sim);
    }

    // Matches only the first register of a request, so a block counts once however many registers
    // it covers. The count runs from the meter's start or the last clearLog.
    std::size_t Pedidos(int direccion) const {
        std::size_t n = 0;
        for (const SimRequest& r : sim.requests()) n += r.address == direccion ? 1 : 0;
        return n;
    }

    SimProcess sim;
    int principal = 0;
};

// Where a circuit's column is: page and column.
struct Columna {
    int circuito;
    int pagina;
    int columna;
};
// The first and last circuit of each page: 9 columns on page 0, then 12 and 12. Circuit 21 is the
// twelfth from 10 and circuit 33 the twelfth from 22, so a page boundary that is off by one shows
// up.
constexpr Columna COLUMNAS[] = {{1, 0, 1}, {9, 0, 9}, {10, 1, 1}, {21, 1, 12}, {22, 2, 1}, {33, 2, 12}};

}  // namespace

// ---- Energy --------------------------------------------------------------

TEST_F(PantallasMedidas, EnergyShowsEveryCircuitInItsColumnWithTotalsAndStopsSendingWhenClosed) {
    std::vector<std::string> args;
    Fijar(args, "142-206", 1.5);  // first block, every circuit
    // Circuit c starts at 208 + 2 * (c - 1), so circuit 33 is at 272. Giving each its own number
    // makes a swapped column visible, which the equal values of the first block cannot.
    for (int c = 1; c <= 33; ++c) Fijar(args, 208 + 2 * (c - 1), c);  // second block: the circuit number
    Conectar(args);

    Click(principal, PRINCIPAL_ENERGIA);
    const int energia = Panel_Energia;
    ASSERT_GT(energia, 0);
    EXPECT_TRUE(Visible(energia));
    EXPECT_FALSE(Visible(principal));
    EXPECT_EQ(Titulo(energia), "Energy");
    EXPECT_EQ(Texto(energia, ENERGIA_DEMANDA, ATTR_LABEL_TEXT), "Maximum demand");
    EXPECT_EQ(Texto(energia, ENERGIA_TOTAL_1, ATTR_LABEL_TEXT), "Total energy 1 =");
    EXPECT_EQ(Texto(energia, ENERGIA_TOTAL_2, ATTR_LABEL_TEXT), "%s%n%d =");

    // 33 * 1.5 = 49.5 is exact in binary, so == can be used, and the total matches only once all
    // 33 circuits are added.
    ASSERT_TRUE(PumpUntil([&] { return Valor(energia, ENERGIA_TOTAL_1) == 49.5; }, 4000));
    EXPECT_EQ(Valor(energia, ENERGIA_TOTAL_2), 561.0);  // 1 + 2 + ... + 33
    for (const Columna& k : COLUMNAS) {
        SCOPED_TRACE("circuit " + std::to_string(k.circuito));
        EXPECT_EQ(Celda(energia, ENERGIA_TAB, ENERGIA_TABLA, k.pagina, k.columna, 1), 1.5);
        EXPECT_EQ(Celda(energia, ENERGIA_TAB, ENERGIA_TABLA, k.pagina, k.columna, 2), k.circuito);
    }
    for (const SimRequest& r : sim.requests()) {
        EXPECT_TRUE(r.address == 142 || r.address == 208) << r.address;
        EXPECT_EQ(r.count, 66);
    }

    Click(energia, ENERGIA_CERRAR);
    EXPECT_TRUE(Visible(principal));
    EXPECT_EQ(Panel_Energia, 0);
    const std::size_t enviados = sim.requests().size();
    // Longer than two of the screen's 1000 ms intervals, so a timer still running would add
    // requests.
    Pump(2500);
    EXPECT_EQ(sim.requests().size(), enviados);
}

TEST_F(PantallasMedidas, EnergyTotalsAreRunningSinglePrecisionSums) {
    // 2^24 + 1 rounds back to 2^24 in single precision: 32 additions of 1
    // are each lost, where a double sum would give 16777248.
    std::vector<std::string> args;
    Fijar(args, "142-206", 1.0);
    // Meant to replace the 1.0 of circuit 1 alone. The large value must be added first for the
    // loss to happen: summed from circuit 33 down, the ones would make 32 and the total 16777248
    // even in single precision.
    Fijar(args, 142, 16777216.0);
    Conectar(args);
    Click(principal, PRINCIPAL_ENERGIA);
    // Waits on a cell rather than on the total, so a wrong total fails the comparison below with
    // its value instead of timing out.
    ASSERT_TRUE(PumpUntil([&] { return Celda(Panel_Energia, ENERGIA_TAB, ENERGIA_TABLA, 0, 1, 1) > 0; }, 4000));
    EXPECT_EQ(Valor(Panel_Energia, ENERGIA_TOTAL_1), 16777216.0);
}

TEST_F(PantallasMedidas, EnergyGoesOnPollingUnderTheDemandScreen) {
    std::vector<std::string> args;
    // The values are circuit * 10 + row, so 102 is circuit 10 in row 2. The blocks start at 1152
    // and 1218, which puts circuit 10 of the second at 1218 + 2 * 9 = 1236.
    Fijar(args, 1152, 11.0);   // demand, first block, circuit 1
    Fijar(args, 1216, 331.0);  // first block, circuit 33
    Fijar(args, 1282, 332.0);  // second block, circuit 33
    Fijar(args, 1236, 102.0);  // second block, circuit 10
    Conectar(args);
    Click(principal, PRINCIPAL_ENERGIA);
    const int energia = Panel_Energia;
    ASSERT_TRUE(PumpUntil([&] { return Pedidos(208) >= 1; }, 4000));

    Click(energia, ENERGIA_DEMANDA);
    const int demanda = Panel_Demanda;
    ASSERT_GT(demanda, 0);
    EXPECT_TRUE(Visible(demanda));
    EXPECT_FALSE(Visible(energia));
    EXPECT_FALSE(Visible(principal));
    EXPECT_EQ(Titulo(demanda), "Maximum demand");
    EXPECT_EQ(Texto(demanda, DEMANDA_TITULO, ATTR_CTRL_VAL), "Maximum demand");

    // From here the log holds only what is sent while both screens are open, so the counts below
    // show the two timers running side by side.
    sim.clearLog();
    ASSERT_TRUE(PumpUntil([&] { return Celda(demanda, DEMANDA_TAB, DEMANDA_TABLA, 2, 12, 1) == 331.0; }, 4000));
    EXPECT_EQ(Celda(demanda, DEMANDA_TAB, DEMANDA_TABLA, 2, 12, 2), 332.0);
    EXPECT_EQ(Celda(demanda, DEMANDA_TAB, DEMANDA_TABLA, 0, 1, 1), 11.0);
    EXPECT_EQ(Celda(demanda, DEMANDA_TAB, DEMANDA_TABLA, 1, 1, 2), 102.0);
    // The hidden Energy screen reads its blocks between the Demand reads.
    EXPECT_TRUE(PumpUntil([&] { return Pedidos(142) >= 2 && Pedidos(1152) >= 2; }, 4000));

    Click(demanda, DEMANDA_CERRAR);
    EXPECT_EQ(Panel_Demanda, 0);
    EXPECT_TRUE(Visible(energia));
    EXPECT_FALSE(Visible(principal));
    const std::size_t demandas = Pedidos(1152);
    const std::size_t energias = Pedidos(142);
    // One and a half intervals: long enough to catch a Demand tick, had its timer survived, while
    // Energy must go beyond the count taken before.
    Pump(1500);
    EXPECT_EQ(Pedidos(1152), demandas);
    EXPECT_TRUE(PumpUntil([&] { return Pedidos(142) > energias; }, 3000));
}

TEST_F(PantallasMedidas, RightClicksShowTheBuiltInNotesAndOpenNothing) {
    Conectar({});
    kavro_test::PopupRecorder popups;

    RightClick(principal, PRINCIPAL_TEMPERATURA);
    EXPECT_EQ(Panel_Temperatura, 0);
    EXPECT_TRUE(Visible(principal));

    Click(principal, PRINCIPAL_ENERGIA);
    const int energia = Panel_Energia;
    RightClick(energia, ENERGIA_DEMANDA);
    EXPECT_EQ(Panel_Demanda, 0);
    EXPECT_TRUE(Visible(energia));

    ASSERT_EQ(popups.seen().size(), 2u);
    // None of these texts is in the test table, so they do not follow the chosen language. They
    // are compared to the last character, including the space that ends the second note.
    EXPECT_EQ(popups.seen()[0].title, "WARNING");
    EXPECT_EQ(popups.seen()[0].message, "Only aviable in VADURU model");
    EXPECT_EQ(popups.seen()[1].title, "WARNING");
    EXPECT_EQ(popups.seen()[1].message,
              "To configure demand you must go to configure menu\n"
              "To reset demand or energy you must do it from the measuring device ");

    // A commit opens without a note.
    Click(energia, ENERGIA_DEMANDA);
    EXPECT_GT(Panel_Demanda, 0);
    EXPECT_EQ(popups.seen().size(), 2u);
}

// ---- Maximum and minimum ------------------------------------------------------

TEST_F(PantallasMedidas, MaxMinShowsEachCircuitsMaximumAndMinimumNeverTheMinimumVoltage) {
    std::vector<std::string> args;
    // Counted in floats from register 336, the maximum voltage is at 0, its currents at 1 to 33
    // and powers at 34 to 66; the minimum voltage is at 67, its currents at 68 to 100 and powers
    // at 101 to 133. The power values are 100 plus that index: register 422 is (422 - 336) / 2 =
    // 43, so 143. All values differ, so a cell one place off shows which register it took, for
    // instance 187.5 where 166 belongs.
    Fijar(args, 336, 253.5);  // maximum voltage
    Fijar(args, 470, 187.5);  // minimum voltage, index 67
    Fijar(args, 338, 1.25);   // maximum current, circuit 1
    Fijar(args, 402, 33.25);  // maximum current, circuit 33
    Fijar(args, 472, 0.25);   // minimum current, circuit 1
    Fijar(args, 536, 3.25);   // minimum current, circuit 33
    Fijar(args, 404, 134.0);  // maximum power, circuit 1
    Fijar(args, 422, 143.0);  // maximum power, circuit 10
    Fijar(args, 468, 166.0);  // maximum power, circuit 33
    Fijar(args, 538, 201.0);  // minimum power, circuit 1
    Fijar(args, 556, 210.0);  // minimum power, circuit 10
    Fijar(args, 602, 233.0);  // minimum power, circuit 33
    Conectar(args);

    Click(principal, PRINCIPAL_MAXMIN);
    const int maxmin = Panel_MaxMin;
    ASSERT_GT(maxmin, 0);
    EXPECT_FALSE(Visible(principal));
    EXPECT_EQ(Titulo(maxmin), "Maxima and minima");
    EXPECT_EQ(Texto(maxmin, MAXMIN_TENSION_MAX, ATTR_LABEL_TEXT), "MAX. Voltage =");
    EXPECT_EQ(Texto(maxmin, MAXMIN_TENSION_MIN, ATTR_LABEL_TEXT), "MIN. Voltage =");

    ASSERT_TRUE(PumpUntil([&] { return Valor(maxmin, MAXMIN_TENSION_MAX) == 253.5; }, 5000));
    EXPECT_EQ(Valor(maxmin, MAXMIN_TENSION_MIN), 187.5);
    struct Caso {
        int tab, pagina, columna;
        double maximo, minimo;
    } casos[] = {
        {MAXMIN_TAB_CORRIENTE, 0, 1, 1.25, 0.25},   {MAXMIN_TAB_CORRIENTE, 2, 12, 33.25, 3.25},
        {MAXMIN_TAB_POTENCIA, 0, 1, 134.0, 201.0},  {MAXMIN_TAB_POTENCIA, 1, 1, 143.0, 210.0},
        {MAXMIN_TAB_POTENCIA, 2, 12, 166.0, 233.0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.tab) + " page " + std::to_string(c.pagina) + " column " + std::to_string(c.columna));
        EXPECT_EQ(Celda(maxmin, c.tab, MAXMIN_TABLA, c.pagina, c.columna, 1), c.maximo);
        EXPECT_EQ(Celda(maxmin, c.tab, MAXMIN_TABLA, c.pagina, c.columna, 2), c.minimo);
    }
}

TEST_F(PantallasMedidas, PreviousMonthPanelsCoverTheScreenWhichGoesOnPolling) {
    Conectar({});
    Click(principal, PRINCIPAL_MAXMIN);
    const int maxmin = Panel_MaxMin;
    ASSERT_TRUE(PumpUntil([&] { return Pedidos(538) >= 1; }, 5000));

    // Start addresses of the six blocks this screen reads. The log is cleared once a month panel
    // is up, so another address in it would mean that the panel itself reads the meter.
    const std::set<int> bloquesMaxMin = {336, 338, 404, 470, 472, 538};
    struct Caso {
        int boton;
        int* panel;
    } casos[] = {{MAXMIN_MES_ANTERIOR, &Panel_Mes_Anterior}, {MAXMIN_MES_ANTERIOR_2, &Panel_Mes_Anterior_2}};
    for (const Caso& c : casos) {
        Click(maxmin, c.boton);
        const int mes = *c.panel;
        ASSERT_GT(mes, 0);
        EXPECT_TRUE(Visible(mes));
        EXPECT_FALSE(Visible(maxmin));
        sim.clearLog();
        EXPECT_TRUE(PumpUntil([&] { return Pedidos(538) >= 1; }, 5000));
        for (const SimRequest& r : sim.requests()) EXPECT_TRUE(bloquesMaxMin.count(r.address)) << r.address;

        const int cerrar = c.panel == &Panel_Mes_Anterior ? MES_ANTERIOR_CERRAR : MES_ANTERIOR_2_CERRAR;
        Click(mes, cerrar);
        EXPECT_EQ(*c.panel, 0);
        EXPECT_TRUE(Visible(maxmin));
        EXPECT_FALSE(Visible(principal));
    }
    Click(maxmin, MAXMIN_CERRAR);
    EXPECT_TRUE(Visible(principal));
}

// ---- Temperature -------------------------------------------------------------

TEST_F(PantallasMedidas, TemperatureShowsCelsiusAndKelvin) {
    std::vector<std::string> args;
    Fijar(args, 0, 25.0);
    Conectar(args);
    Click(principal, PRINCIPAL_TEMPERATURA);
    const int temperatura = Panel_Temperatura;
    ASSERT_GT(temperatura, 0);
    EXPECT_EQ(Titulo(temperatura), "Temperature");
    EXPECT_EQ(Texto(temperatura, TEMPERATURA_KELVIN, ATTR_LABEL_TEXT), "Temperature in kelvin =");
    ASSERT_TRUE(PumpUntil([&] { return Valor(temperatura, TEMPERATURA_CELSIUS) == 25.0; }, 5000));
    EXPECT_DOUBLE_EQ(Valor(temperatura, TEMPERATURA_KELVIN), 298.15);
    // The window's close box closes the screen as its Close button does.
    CloseWindow(temperatura);
    EXPECT_EQ(Panel_Temperatura, 0);
    EXPECT_TRUE(Visible(principal));
}

// Both fields show hundredths of the same rounded reading, so they agree:
// 36.625 degC is 36.63 degC and 309.78 K, not 309.77 K.
struct Temperatura {
    double leida;
    const char* celsius;
    const char* kelvin;
};
void PrintTo(const Temperatura& t, std::ostream* os) { *os << t.leida; }
class TemperaturaMostrada : public PantallasMedidas, public ::testing::WithParamInterface<Temperatura> {};

TEST_P(TemperaturaMostrada, CelsiusAndKelvinAgree) {
    std::vector<std::string> args;
    Fijar(args, 0, GetParam().leida);
    Conectar(args);
    Click(principal, PRINCIPAL_TEMPERATURA);
    const int temperatura = Panel_Temperatura;
    ASSERT_GT(temperatura, 0);
    // Reads the text of the spin box, unit included, since the rounding to two decimals is under
    // test and the stored number need not show it.
    auto mostrado = [&](int control) {
        return static_cast<QAbstractSpinBox*>(kavro_test::Widget(temperatura, control))->text().toStdString();
    };
    ASSERT_TRUE(PumpUntil([&] { return mostrado(TEMPERATURA_CELSIUS) == GetParam().celsius; }, 5000))
        << mostrado(TEMPERATURA_CELSIUS);
    EXPECT_EQ(mostrado(TEMPERATURA_KELVIN), GetParam().kelvin);
}

INSTANTIATE_TEST_SUITE_P(PantallasMedidas, TemperaturaMostrada,
                         ::testing::Values(Temperatura{36.625, "36.63 \u00B0C", "309.78 K"},
                                           Temperatura{-0.125, "-0.13 \u00B0C", "273.02 K"},
                                           Temperatura{-273.15, "-273.15 \u00B0C", "0.00 K"}));

// ---- Data capture (display) -----------------------------------------------------

TEST_F(PantallasMedidas, CaptureShowsVoltageCurrentsAndPowers) {
    std::vector<std::string> args;
    // One run of floats from register 6: the voltage at index 0, currents at 1 to 33, powers at 34
    // to 66 and one more value at (140 - 6) / 2 = 67. Circuit c has its current at 8 + 2 * (c -
    // 1), so circuit 10 is at 26, and its power 66 registers later.
    Fijar(args, 6, 230.5);    // voltage
    Fijar(args, 140, 50.25);  // the value after the power block, index 67
    Fijar(args, 8, 1.5);      // current, circuit 1
    Fijar(args, 26, 10.5);    // current, circuit 10
    Fijar(args, 72, 33.5);    // current, circuit 33
    Fijar(args, 74, 0.75);    // power, circuit 1
    Fijar(args, 138, 3.25);   // power, circuit 33
    Conectar(args);
    Click(principal, PRINCIPAL_TOMADATOS);
    const int captura = Panel_Tomadatos;
    ASSERT_GT(captura, 0);
    EXPECT_EQ(Titulo(captura), "Data capture");
    EXPECT_EQ(Texto(captura, TOMADATOS_TENSION, ATTR_LABEL_TEXT), "Voltage =");

    ASSERT_TRUE(PumpUntil([&] { return Valor(captura, TOMADATOS_TENSION) == 230.5; }, 4000));
    EXPECT_EQ(Valor(captura, TOMADATOS_VALOR), 50.25);
    EXPECT_EQ(Celda(captura, TOMADATOS_TAB, TOMADATOS_TABLA, 0, 1, 1), 1.5);
    EXPECT_EQ(Celda(captura, TOMADATOS_TAB, TOMADATOS_TABLA, 0, 1, 2), 0.75);
    EXPECT_EQ(Celda(captura, TOMADATOS_TAB, TOMADATOS_TABLA, 1, 1, 1), 10.5);
    EXPECT_EQ(Celda(captura, TOMADATOS_TAB, TOMADATOS_TABLA, 2, 12, 1), 33.5);
    EXPECT_EQ(Celda(captura, TOMADATOS_TAB, TOMADATOS_TABLA, 2, 12, 2), 3.25);
    // The file timer runs from the moment the panel is shown.
    EXPECT_EQ(Habilitado(captura, TOMADATOS_TIMER_ARCHIVO), 1);
    Click(captura, TOMADATOS_CERRAR);
    EXPECT_TRUE(Visible(principal));
}

// ---- A failed read stops polling, on every screen ---------------------------------

void AbrirEnergia(int principal) { Click(principal, PRINCIPAL_ENERGIA); }
// Demand opens from Energy, not from the main window. When the test reopens it, Energy is still
// open and the main window hidden, so the first click is left out.
void AbrirDemanda(int principal) {
    if (Panel_Energia == 0) Click(principal, PRINCIPAL_ENERGIA);
    Click(Panel_Energia, ENERGIA_DEMANDA);
}
void AbrirMaxMin(int principal) { Click(principal, PRINCIPAL_MAXMIN); }
void AbrirTemperatura(int principal) { Click(principal, PRINCIPAL_TEMPERATURA); }
void AbrirCaptura(int principal) { Click(principal, PRINCIPAL_TOMADATOS); }

// One row of the failed-read test. The handle is held by address because its value changes when
// the screen opens and closes.
struct Fallo {
    const char* pantalla;
    void (*abrir)(int principal);
    int* panel;
    int temporizador;
    int cerrar;
    int direccion;  // first block of the screen's read: answered with an exception
    int siguiente;  // the next block of the same read
    int intervaloMs;
};

void PrintTo(const Fallo& f, std::ostream* os) { *os << f.pantalla; }

class FalloDeLectura : public PantallasMedidas, public ::testing::WithParamInterface<Fallo> {};

TEST_P(FalloDeLectura, StopsPollingSilentlyUntilTheScreenIsReopened) {
    const Fallo f = GetParam();
    Conectar({"--exception-at", std::to_string(f.direccion)});
    kavro_test::PopupRecorder popups;

    f.abrir(principal);
    const int panel = *f.panel;
    ASSERT_GT(panel, 0);
    ASSERT_TRUE(PumpUntil([&] { return Pedidos(f.direccion) >= 1; }, f.intervaloMs + 2000));
    // A further tick would come within one interval, so one and a half are enough to catch it:
    // 1500 ms, or 3000 ms for Temperature.
    Pump(f.intervaloMs + f.intervaloMs / 2);
    // Counting by address keeps the Demand case apart from the reads of Energy, which stays open
    // underneath.
    EXPECT_EQ(Pedidos(f.direccion), 1u);  // no later tick
    EXPECT_EQ(Pedidos(f.siguiente), 0u);  // no later block
    EXPECT_EQ(Habilitado(panel, f.temporizador), 0);
    EXPECT_TRUE(popups.seen().empty());
    EXPECT_TRUE(Visible(panel));

    Click(panel, f.cerrar);
    f.abrir(principal);
    // The log is not cleared, so 2 means one read from each opening: the reopened screen polls
    // again, and the meter still refuses.
    EXPECT_TRUE(PumpUntil([&] { return Pedidos(f.direccion) == 2; }, f.intervaloMs + 2000));
}

// The second address is the first plus the size of the refused block: 142 + 66 = 208, 336 + 2 =
// 338. Temperature has no next block and uses -2, an address no request carries, so its count
// stays 0. The generator at the end names each test after its screen; GoogleTest accepts only
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Pantallas, FalloDeLectura,
    ::testing::Values(
        Fallo{"Energy", AbrirEnergia, &Panel_Energia, ENERGIA_TIMER, ENERGIA_CERRAR, 142, 208, 1000},
        Fallo{"Demand", AbrirDemanda, &Panel_Demanda, DEMANDA_TIMER, DEMANDA_CERRAR, 1152, 1218, 1000},
        Fallo{"MaxMin", AbrirMaxMin, &Panel_MaxMin, MAXMIN_TIMER, MAXMIN_CERRAR, 336, 338, 1000},
        Fallo{"Temperature", AbrirTemperatura, &Panel_Temperatura, TEMPERATURA_TIMER, TEMPERATURA_CERRAR, 0, -2, 2000},
        Fallo{"Capture", AbrirCaptura, &Panel_Tomadatos, TOMADATOS_TIMER, TOMADATOS_CERRAR, 6, 8, 1000}),
    [](const ::testing::TestParamInfo<Fallo>& i) { return std::string(i.param.pantalla); });

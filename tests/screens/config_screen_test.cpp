// The Configuration screen against the simulator: opening and the one read of
// every record, the item selectors, the input-current editor and the save,
// checked in the controls and in what reached the meter.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "kavro_uir.h"
#include "lang/text_table.h"
#include "link/engine.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "platform/ui.h"
#include "screens/config_messages.h"
#include "screens/configuration_screen.h"
#include "tests/support/gui_env.h"
#include "tests/support/gui_meter.h"
#include "tests/support/sim_process.h"
#include "tests/screens/config_screen_fixture.h"

// Drives the Configuration screen through its controls as an operator would, and checks both what
// it shows and what it sends to a simulated meter. A test starts the simulator with a known
// register set, opens the screen, types or clicks, then reads the simulator's log of requests and
// the recorded popups. Events are dispatched on the test's own thread, so the screen's timer
// advances only while a pump or wait helper runs. A wait ends as soon as enough requests have
// arrived, so tests that must rule out extra traffic pump a little longer before they count.
KAVRO_GUI_TEST_ENVIRONMENT();

using kavro_test::Click;
using kavro_test::PopupRecorder;
using kavro_test::PumpUntil;
using kavro_test::TypeText;

namespace {

// Texts the expected messages are built from, with %1 to %4 standing for the inserted values. The
// tests compare many messages word for word, so a wording changed here must be changed in those
// tests too. It has to run before the screen opens, because the panel title is among these texts.
void ConstruirTabla() {
    kavro_test::UsarTablaDeTextos(
        {{TXT_CONFIGURACION, "Configuration"},
         {TXT_MAXIMA_DEMANDA, "Maximum demand"},
         {TXT_ALARMA_1, "Alarm value 1"},
         {TXT_ALARMA_2, "Alarm value 2"},
         {TXT_VALORES_NO_CABEN, "These values do not fit in the meter's settings:"},
         {TXT_VALOR_PERMITIDO, "%1 = %2 (allowed %3)"},
         {TXT_NADA_ESCRITO, "Nothing was written to the meter."},
         {TXT_CT_NO_ESCRITA,
          "The rated current of circuit %1 was not written to the meter. The meter still holds %2 A."},
         {TXT_CT_A_MEDIAS, "Circuit %1: the digits %2 were written to the meter, the decimal places %3 were not."},
         {TXT_CT_AHORA, "The meter now holds %1 A (digits %2 with %3 decimal places)."},
         {TXT_CT_ANTERIOR_TECLEADA, "Previous value: %1 A. New value: %2 A."},
         {TXT_CT_SI_ANTERIOR, "Yes: write the previous value %1 A back."},
         {TXT_CT_NO_REPETIR, "No: try writing %1 A again."},
         {TXT_CT_ESCAPE_DEJAR, "Escape or closing this message: leave the meter as it is now (%1 A)."},
         {TXT_CT_TODOS_ESCAPE_DEJAR, "Escape or closing this message: leave every circuit as it is now."},
         {TXT_CT_TODOS_A_MEDIAS,
          "All circuits: the digits %1 were written to the meter, the decimal places %2 were not. The circuits "
          "now hold:"},
         {TXT_CT_TODOS_SI_ANTERIOR, "Yes: write each circuit's previous value back."},
         {TXT_CT_TODOS_NO_REPETIR, "No: try writing %1 A to all circuits again."},
         {TXT_CT_NO_MOSTRABLE,
          "Circuit %1 holds %2 A (digits %3 with %4 decimal places), which this field cannot show exactly."}});
    kavro_test::AnadirTextosDeGuardado();
}

// Registers of a meter whose every configuration field is distinct.
const std::vector<std::string> kMedidor = {
    "--set", "2130=1", "--set", "2131=25", "--set", "2132=5", "--set", "2133=100", "--set", "2134=200",
    "--set", "2135=50", "--set", "2136=0", "--set", "2137=12", "--set", "2138=7", "--set", "2139=0",
    "--set", "2140=0", "--set", "2141=0", "--set", "2125=0x0F01", "--set", "2126=777", "--set", "2127=10",
    "--set", "2128=20", "--set", "2129=30", "--set", "2052=0x0A03", "--set", "2053=100", "--set", "2049=2300",
    "--set", "2050=5", "--set", "2051=1950", "--set", "289=0xFA00", "--set", "288=0x0200",
    // circuits 1-3: digits 1250 with 2, 0 and 4 places; circuit 7: 150.0 A;
    // circuits 8 and 9: more than the field shows, 12000 A and 0.01234 A
    "--set", "2058-2060=1250", "--set", "2092=2", "--set", "2093=0", "--set", "2094=4", "--set", "2064=1500",
    "--set", "2098=1", "--set", "2065=12000", "--set", "2099=0", "--set", "2066=1234", "--set", "2100=5"};
// Adds the distinct register set and short accessors to the shared fixture. Closing the screen,
// the link and the simulator stays with the base class's TearDown.
class ConfigScreen : public PantallaConfiguracion {
protected:
    // Starts the meter with kMedidor plus `extra`, which the tests use for fault options, and
    // opens the screen. With `esperarLecturas` the log is empty on return, so a test counts
    // requests from zero. The request numbers given to --faults-from still run from the
    // simulator's start: after eight opening reads the first write is number 9. Pass false when
    // the opening is expected to fail.
    void Abrir(std::vector<std::string> extra = {}, bool esperarLecturas = true) {
        ConstruirTabla();
        std::vector<std::string> args = kMedidor;
        args.insert(args.end(), extra.begin(), extra.end());
        Conectar(args);
        // An ASSERT inside Conectar leaves only Conectar, so its failure has to be checked here.
        // Otherwise the screen would be opened with no simulator behind it.
        if (HasFatalFailure()) return;
        AbrirPantalla(esperarLecturas);
    }
    double Num(int control) const { return kavro_test::Numero(panel, control); }
    int Attr(int control, int attribute) const { return kavro_test::Atributo(panel, control, attribute); }
    // Types a value into the current field and presses Enter, as an operator.
    void GuardarCorriente(const std::string& valor, std::size_t escrituras = 2) {
        // Counted before typing, since the save may already reach the simulator while the key
        // events are handled. The default of 2 is one digits write and one places write; 4 covers
        // a half-failed pair and the pair that mends it; 0 does not wait at all. It is a minimum:
        // extra requests do not make the wait fail.
        const std::size_t antes = sim.requests().size();
        TypeText(panel, CONFIG_CORRIENTE, valor);
        if (escrituras > 0) {
            ASSERT_TRUE(Esperar(antes + escrituras)) << valor;
        }
    }
    // What a numeric field shows, units included.
    std::string Mostrado(int control) const {
        // The text carries the rounding to the field's decimals and the unit, which the numeric
        // value does not. The cast is unchecked, so the control must be a spin box.
        return static_cast<QAbstractSpinBox*>(kavro_test::Widget(panel, control))->text().toStdString();
    }
    // Widens a field's own range so that an unsuitable value can be set and reaches the save's
    // check. The cast is unchecked: the control must be a QDoubleSpinBox.
    void Ampliar(int control, double minimo, double maximo) {
        static_cast<QDoubleSpinBox*>(kavro_test::Widget(panel, control))->setRange(minimo, maximo);
    }
};

using W = std::vector<std::uint16_t>;

// ---- Opening and reading ---------------------------------------------------

TEST_F(ConfigScreen, ReadsEveryRecordOnceAndShowsIt) {
    // Opened by hand and not through Abrir, which would clear the log that this test inspects for
    // the order of the opening reads.
    ConstruirTabla();
    ASSERT_TRUE(sim.start(kMedidor, false, true)) << sim.error();
    ASSERT_TRUE(kavro_test::ConectarAlSimulador(sim));
    llamante = NewPanel(0, "caller", VAL_AUTO_CENTER, VAL_AUTO_CENTER, 100, 100);
    KAVRO_CONF(llamante, 1, EVENT_COMMIT, nullptr, 0, 0);
    panel = Panel_Configuracion;
    ASSERT_GT(panel, 0);
    char titulo[64] = "";
    GetPanelAttribute(panel, ATTR_TITLE, titulo, sizeof titulo);
    EXPECT_STREQ(titulo, "Configuration");
    // The alarms at 2049 are the last record read, so this flag means the earlier ones are in as
    // well. Counting requests would show only that the last one had reached the simulator, not
    // that its answer had been taken in.
    ASSERT_TRUE(PumpUntil([&] { return Leida_ConfAlarma; }, 4000));

    std::vector<int> direcciones;
    for (const auto& r : sim.requests()) direcciones.push_back(r.address);
    // The input currents at 2058 are read by the opening itself, the other seven requests on the
    // timer's first tick. The demand record takes two of them, 2125 and 2126.
    EXPECT_EQ(direcciones, (std::vector<int>{2058, 2130, 2125, 2126, 2052, 289, 288, 2049}));
    // The timer stops after one full round; if it kept running, later ticks could overwrite what
    // the operator is typing with values from the meter.
    EXPECT_EQ(Attr(CONFIG_TIMER, ATTR_ENABLED), 0);

    EXPECT_EQ(Num(CONFIG_S1_AJUSTE_0), 1);
    // Setpoints are held in tenths: register 2131 holds 25, shown as 2.5, and register 2134 holds
    // 200, shown as 20.
    EXPECT_DOUBLE_EQ(Num(CONFIG_S1_AJUSTE_1), 2.5);
    EXPECT_DOUBLE_EQ(Num(CONFIG_S1_AJUSTE_4), 20);
    // Output 2: 0, 12, 7, 0, 0, 0 -> 1.2, item 7 everywhere, offsets +3..+5 dimmed.
    EXPECT_DOUBLE_EQ(Num(CONFIG_S2_AJUSTE_1), 1.2);
    for (int c : {CONFIG_S2_ITEM, CONFIG_S2_ITEM_B, CONFIG_S2_ITEM_C}) EXPECT_EQ(Num(c), 7);
    for (int c : {CONFIG_S2_AJUSTE_3, CONFIG_S2_AJUSTE_4, CONFIG_S2_AJUSTE_5}) EXPECT_EQ(Attr(c, ATTR_DIMMED), 1);
    // Demand 0x0F01, 2127-2129; basic 0x0A03, 100; alarms 2300 and 1950 in tenths.
    EXPECT_EQ(Num(CONFIG_DEMANDA_0), 15);
    // One register feeds two fields: in 0x0F01 the high byte 0x0F is 15 and the low byte 0x01 is
    // 1. The basic settings at 2052 are split the same way, 0x0A03 giving 10 and 3.
    EXPECT_EQ(Num(CONFIG_DEMANDA_1), 1);
    EXPECT_EQ(Num(CONFIG_DEMANDA_5), 30);
    EXPECT_EQ(Num(CONFIG_BASICA_0), 10);
    EXPECT_EQ(Num(CONFIG_BASICA_1), 3);
    EXPECT_EQ(Num(CONFIG_BASICA_2), 100);
    EXPECT_NEAR(Num(CONFIG_ALARMA_1), 230, 1e-9);
    EXPECT_NEAR(Num(CONFIG_ALARMA_2), 195, 1e-9);
    // Inputs from 0xFA: 0, 1, 0, 1; outputs from 0x02: open, closed.
    const int entradas[] = {CONFIG_ENTRADA_1, CONFIG_ENTRADA_2, CONFIG_ENTRADA_3, CONFIG_ENTRADA_4};
    // The state is in the high byte of register 289. 0xFA is 1111 1010 in binary, and its four
    // lowest bits, taken from the lowest up, are 0, 1, 0, 1, which is what i % 2 yields.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Num(entradas[i]), i % 2) << "input " << i + 1;
    EXPECT_EQ(Num(CONFIG_SALIDA_1), 0);
    EXPECT_EQ(Num(CONFIG_SALIDA_2), 1);

    // Digits 1250 are 12.5 A with 2 places, 1250 A with 0, 0.125 A with 4.
    EXPECT_DOUBLE_EQ(Num(CONFIG_CORRIENTE), 12.5);
    // Choosing a circuit fills the field from the values read at opening. The same digits 1250 in
    // circuits 1 to 3 make sure that the decimal places are taken from the chosen circuit too.
    kavro_test::ChooseRingValue(panel, CONFIG_CIRCUITO, 2);
    EXPECT_EQ(Mostrado(CONFIG_CORRIENTE), "1250.000 A");
    kavro_test::ChooseRingValue(panel, CONFIG_CIRCUITO, 3);
    EXPECT_EQ(Mostrado(CONFIG_CORRIENTE), "0.125 A");

    // The item selector of output 2 follows the operator's choice.
    TypeText(panel, CONFIG_S2_ITEM, "3");
    // The three item controls of output 2 stand for one register, 2138, so a choice in one has to
    // appear in the other two. Item 3 makes the offsets editable, items 5 and 7 dim them.
    EXPECT_EQ(Num(CONFIG_S2_ITEM_B), 3);
    EXPECT_EQ(Num(CONFIG_S2_ITEM_C), 3);
    for (int c : {CONFIG_S2_AJUSTE_3, CONFIG_S2_AJUSTE_4, CONFIG_S2_AJUSTE_5}) EXPECT_EQ(Attr(c, ATTR_DIMMED), 0);
    TypeText(panel, CONFIG_S2_ITEM, "5");
    for (int c : {CONFIG_S2_AJUSTE_3, CONFIG_S2_AJUSTE_4, CONFIG_S2_AJUSTE_5}) EXPECT_EQ(Attr(c, ATTR_DIMMED), 1);
    EXPECT_EQ(sim.requests().size(), LECTURAS_APERTURA);  // nothing is read again
}

TEST_F(ConfigScreen, UnreadableInputCurrentsKeepTheOperatorOnTheCallingWindow) {
    // The read of 2058 is refused, so no panel is created and the caller stays visible. The
    // opening must not be waited for here, as AbrirPantalla would then fail on the missing panel.
    // The log is not cleared either, which is why the one refused read is still counted below.
    Abrir({"--exception-at", "2058"}, false);
    EXPECT_EQ(Panel_Configuracion, 0);
    int visible = 0;
    GetPanelAttribute(llamante, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 1);
    kavro_test::Pump(800);  // no timer of a discarded panel reads anything
    EXPECT_EQ(sim.requests().size(), 1u);
}

// ---- Input-current editor ------------------------------------------------------

TEST_F(ConfigScreen, WritesTheFourDigitForm) {
    Abrir();
    // A circuit's digits are at 2058 + circuit - 1 and its places at 2092 + circuit - 1, so
    // circuit 7 uses 2064 and 2098. It starts with digits 1500 and 1 place, 150.0 A.
    kavro_test::ChooseRingValue(panel, CONFIG_CIRCUITO, 7);
    EXPECT_DOUBLE_EQ(Num(CONFIG_CORRIENTE), 150);
    struct Caso {
        const char* tecleado;
        std::uint16_t digitos;
        std::uint16_t decimales;
    };
    // The form keeps as many places as fit in four digits, at most three, and cuts off the rest.
    // 5.5 becomes 5500 with 3 places, 12.345 becomes 1234 with 2. 999.95 must be cut to 9999 with
    // 1 place, since rounding would give a fifth digit. 10.11, 1.004 and 16.38 have no exact
    // binary form, so cutting the scaled value carelessly could lose one from the last digit.
    const Caso casos[] = {{"5.5", 5500, 3},   {"10", 1000, 2},     {"100", 1000, 1},    {"1000", 1000, 0},
                          {"0.5", 500, 3},    {"0", 0, 3},         {"12.345", 1234, 2}, {"999.95", 9999, 1},
                          {"9999.999", 9999, 0}, {"10.11", 1011, 2}, {"1.004", 1004, 3}, {"16.38", 1638, 2}};
    for (const Caso& caso : casos) {
        // Cleared for each case so that entries 0 and 1 are this save's digits and places, in that
        // order.
        sim.clearLog();
        GuardarCorriente(caso.tecleado);
        const auto escritas = Escrituras();
        ASSERT_EQ(escritas.size(), 2u) << caso.tecleado;
        EXPECT_EQ(escritas[0], std::make_pair(2064, W{caso.digitos})) << caso.tecleado;
        EXPECT_EQ(escritas[1], std::make_pair(2098, W{caso.decimales})) << caso.tecleado;
    }
    // After a save the field shows what the meter holds: the fifth digit of
    // 12.345 did not go.
    EXPECT_EQ(Mostrado(CONFIG_CORRIENTE), "16.380 A");
    GuardarCorriente("12.345");
    EXPECT_EQ(Mostrado(CONFIG_CORRIENTE), "12.340 A");
    // Going to another circuit and back refills the field from the stored value, so this checks
    // that the shortened 12.34 was stored and not just displayed.
    kavro_test::ChooseRingValue(panel, CONFIG_CIRCUITO, 6);
    kavro_test::ChooseRingValue(panel, CONFIG_CIRCUITO, 7);
    EXPECT_EQ(Mostrado(CONFIG_CORRIENTE), "12.340 A");
}

TEST_F(ConfigScreen, AllCircuitsSwitchWritesOneBlock) {
    Abrir();
    Click(panel, CONFIG_ALL_CIRCUITS);
    EXPECT_EQ(Num(CONFIG_ALL_CIRCUITS), 1);
    EXPECT_EQ(Attr(CONFIG_CIRCUITO, ATTR_DIMMED), 1);
    GuardarCorriente("55.5");
    // Gives the screen time to send anything further, so that the count of two below also rules
    // out a write per circuit.
    kavro_test::Pump(200);
    const auto escritas = Escrituras();
    ASSERT_EQ(escritas.size(), 2u);
    // With parentheses W(33, 5550) is 33 registers of 5550; braces would make two registers, 33
    // and 5550. 55.5 A is 5550 with 2 places. The blocks cover 2058-2090 and 2092-2124, one
    // register per circuit.
    EXPECT_EQ(escritas[0], std::make_pair(2058, W(33, 5550)));
    EXPECT_EQ(escritas[1], std::make_pair(2092, W(33, 2)));

    Click(panel, CONFIG_ALL_CIRCUITS);
    EXPECT_EQ(Attr(CONFIG_CIRCUITO, ATTR_DIMMED), 0);
    // The last and the first circuit, to show that the stored values were updated across the whole
    // block.
    for (int circuito : {33, 1}) {
        kavro_test::ChooseRingValue(panel, CONFIG_CIRCUITO, circuito);
        EXPECT_NEAR(Num(CONFIG_CORRIENTE), 55.5, 1e-4) << "circuit " << circuito;
    }
}

TEST_F(ConfigScreen, RightClickShowsTheHelpAndChangesNothing) {
    Abrir();
    PopupRecorder popups;
    kavro_test::RightClick(panel, CONFIG_CIRCUITO);
    kavro_test::RightClick(panel, CONFIG_GUARDAR_CT);
    ASSERT_EQ(popups.seen().size(), 2u);
    for (const auto& p : popups.seen()) {
        EXPECT_EQ(p.title, "INFO");
        // \xBA is the ordinal sign as a single Latin-1 byte; in UTF-8 it would be two bytes and
        // the comparison would fail. The space after it ends the hex escape.
        EXPECT_EQ(p.message,
                  "1\xBA Select the circuit (Actual input current is shown) \n"
                  "2\xBA Set new input current (4 digits max)\n"
                  "3\xBA Push save or enter to save the data (if \"all\" button is mark you will save the same "
                  "value in all currents)");
    }
    EXPECT_DOUBLE_EQ(Num(CONFIG_CORRIENTE), 12.5);
    kavro_test::Pump(200);
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(ConfigScreen, CurrentsWithoutAFourDigitFormAreRefused) {
    Abrir();
    PopupRecorder popups;
    // Typed as the operator types them: the field keeps them as typed, the
    // save refuses them, naming the field and its range.
    struct Caso {
        const char* tecleado;
        const char* mostrado;
        const char* linea;
    };
    // 12345 has a fifth digit, -0.5 is below the range and 10000 just above it. 65536 would become
    // 0 if it were cut to a 16-bit register, so it has to be refused before any conversion.
    const Caso casos[] = {
        {"12345", "12345.000 A", "Rated current = 12345 (allowed 0-9999.999 A)"},
        {"-0.5", "-0.500 A", "Rated current = -0.5 (allowed 0-9999.999 A)"},
        {"10000", "10000.000 A", "Rated current = 10000 (allowed 0-9999.999 A)"},
        {"65536", "65536.000 A", "Rated current = 65536 (allowed 0-9999.999 A)"},
    };
    for (const Caso& caso : casos) {
        popups.clear();
        TypeText(panel, CONFIG_CORRIENTE, caso.tecleado);
        EXPECT_EQ(Mostrado(CONFIG_CORRIENTE), caso.mostrado);
        ASSERT_EQ(popups.seen().size(), 1u) << caso.tecleado;
        EXPECT_EQ(popups.seen()[0].title, "Error");
        EXPECT_EQ(popups.seen()[0].message, std::string("These values do not fit in the meter's settings:\n") +
                                                caso.linea + "\nNothing was written to the meter.");
    }
    kavro_test::Pump(200);
    EXPECT_TRUE(sim.requests().empty());
    // A refused value must not reach the stored currents either: circuit 1 still has digits 1250
    // with 2 places.
    EXPECT_DOUBLE_EQ(CorrienteCircuitoCache(1), 12.5);
}

// A current the field cannot hold is shown as it is, or refused when saved
// unchanged: it is never written back changed.
TEST_F(ConfigScreen, CurrentsBeyondTheFieldAreNeverWrittenBackChanged) {
    Abrir();
    PopupRecorder popups;
    struct Caso {
        int circuito;
        const char* mostrado;
        const char* mensaje;
    };
    // Circuit 8 is above the field's range and gets the ordinary range message. Circuit 9 is
    // inside the range, but three decimals show 0.01234 as 0.012, and saving that would change the
    // meter, so it has a message of its own.
    const Caso casos[] = {
        {8, "12000.000 A", "Rated current = 12000 (allowed 0-9999.999 A)"},
        {9, "0.012 A", "Circuit 9 holds 0.01234 A (digits 1234 with 5 decimal places), which this field cannot show "
                       "exactly.\nNothing was written to the meter."},
    };
    for (const Caso& caso : casos) {
        popups.clear();
        kavro_test::ChooseRingValue(panel, CONFIG_CIRCUITO, caso.circuito);
        EXPECT_EQ(Mostrado(CONFIG_CORRIENTE), caso.mostrado);
        // Enter without typing: the save has to notice that the field still shows the meter's own
        // value and not a new one.
        kavro_test::PressEnter(panel, CONFIG_CORRIENTE);
        ASSERT_EQ(popups.seen().size(), 1u) << caso.circuito;
        EXPECT_NE(popups.seen()[0].message.find(caso.mensaje), std::string::npos) << popups.seen()[0].message;
    }
    kavro_test::Pump(200);
    EXPECT_TRUE(sim.requests().empty());
    // A new current typed over it is written.
    popups.clear();
    // Once a value has been typed, the refusal for circuit 9 no longer applies: 0.013 goes out as
    // digits 13 with 3 places, to 2066 and 2100.
    GuardarCorriente("0.013");
    EXPECT_EQ(Escrituras(), (std::vector<std::pair<int, W>>{{2066, W{13}}, {2100, W{3}}}));
    EXPECT_TRUE(popups.seen().empty());
}

TEST_F(ConfigScreen, FailedCurrentWriteIsReportedAndNotCached) {
    // Requests 1-8 are the opening reads; faults start with the first write.
    Abrir({"--exception-at", "2064", "--faults-from", "9"});
    kavro_test::ChooseRingValue(panel, CONFIG_CIRCUITO, 7);
    PopupRecorder popups;
    // Only one request is awaited, because the refused digits end the save before the places are
    // sent.
    GuardarCorriente("5.5", 1);
    // The request is logged before the screen has dealt with the refusal, so the message needs a
    // wait of its own.
    ASSERT_TRUE(PumpUntil([&] { return !popups.seen().empty(); }, 5000));
    EXPECT_EQ(sim.requests().size(), 1u);  // the places are not sent after the digits failed
    ASSERT_EQ(popups.seen().size(), 1u);
    EXPECT_EQ(popups.seen()[0].title, "Error");
    EXPECT_EQ(popups.seen()[0].message,
              "The rated current of circuit 7 was not written to the meter. The meter still holds 150.0 A.");
    EXPECT_EQ(Mostrado(CONFIG_CORRIENTE), "150.000 A");
    // Leaving the circuit and returning shows the stored value, which must still be 150 and not
    // the 5.5 that failed.
    kavro_test::ChooseRingValue(panel, CONFIG_CIRCUITO, 6);
    kavro_test::ChooseRingValue(panel, CONFIG_CIRCUITO, 7);
    EXPECT_DOUBLE_EQ(Num(CONFIG_CORRIENTE), 150);
}

// Digits written, places not: the message says what the meter now holds and
// offers the previous value (yes) or the new one again (no).
struct Reparacion {
    // Answer given to the popup: 1 for yes, 0 for no.
    int respuesta;
    // The two writes expected after the half-failed pair, digits before places.
    std::vector<std::pair<int, W>> escrituras;
    const char* mostrado;
};
// GoogleTest finds this by argument lookup, so it must stay in the same namespace as Reparacion.
// Without it a failing case would print the parameter as raw bytes.
void PrintTo(const Reparacion& r, std::ostream* os) { *os << "answer " << r.respuesta; }
class MedioEscrita : public ConfigScreen, public ::testing::WithParamInterface<Reparacion> {};

TEST_P(MedioEscrita, TheMessageSaysWhatTheMeterHoldsAndTheAnswerMendsIt) {
    // Requests 1-8 are the opening reads; 9 the digits, 10 the places.
    Abrir({"--exception-at", "2098", "--faults-from", "10", "--faults-until", "10"});
    kavro_test::ChooseRingValue(panel, CONFIG_CIRCUITO, 7);
    PopupRecorder popups(GetParam().respuesta);
    GuardarCorriente("10.11", 4);
    kavro_test::Pump(200);
    ASSERT_EQ(popups.seen().size(), 1u) << "the mended write goes through without a further message";
    EXPECT_EQ(popups.seen()[0].kind, 2);  // Escape apart from no
    // The new digits are read with the old places until the second write succeeds: 1011 with
    // circuit 7's 1 place is 101.1 A, neither the previous 150.0 nor the intended 10.11.
    EXPECT_EQ(popups.seen()[0].message,
              "Circuit 7: the digits 1011 were written to the meter, the decimal places 2 were not.\n"
              "The meter now holds 101.1 A (digits 1011 with 1 decimal places).\n"
              "Previous value: 150.0 A. New value: 10.11 A.\n\n"
              "Yes: write the previous value 150.0 A back.\n"
              "No: try writing 10.11 A again.\n"
              "Escape or closing this message: leave the meter as it is now (101.1 A).");
    auto escritas = Escrituras();
    ASSERT_EQ(escritas.size(), 4u);
    EXPECT_EQ(escritas[0], std::make_pair(2064, W{1011}));
    EXPECT_EQ(escritas[1], std::make_pair(2098, W{2}));
    // rfind with position 0 tests for a prefix. Entry 1 is the places write, and it must have been
    // answered with an exception.
    EXPECT_EQ(sim.requests()[1].outcome.rfind("exception", 0), 0u);
    // Drops the half-failed pair so that only the mending writes are compared with the parameter.
    escritas.erase(escritas.begin(), escritas.begin() + 2);
    EXPECT_EQ(escritas, GetParam().escrituras);
    EXPECT_EQ(Mostrado(CONFIG_CORRIENTE), GetParam().mostrado);
}

INSTANTIATE_TEST_SUITE_P(ConfigScreen, MedioEscrita,
                         ::testing::Values(Reparacion{1, {{2064, W{1500}}, {2098, W{1}}}, "150.000 A"},
                                           Reparacion{0, {{2064, W{1011}}, {2098, W{2}}}, "10.110 A"}),
                         [](const ::testing::TestParamInfo<Reparacion>& caso) {
                             // GoogleTest uses these as the test names, so they must be unique and
                             // contain only letters, digits and underscores.
                             return caso.param.respuesta == 1 ? std::string("WritesThePreviousValueBack")
                                                              : std::string("WritesTheNewValueAgain");
                         });

// All circuits: the digits block written, the places block not. Each circuit
// now holds the new digits with its own old places; yes writes every
// circuit's previous value back.
TEST_F(ConfigScreen, AHalfWrittenBlockListsEveryCircuitAndWritesThePreviousValuesBack) {
    // Request 9 is the digits block and 10 the places block at 2092. Only the latter fails,
    // leaving the two writes of the repair free to succeed.
    Abrir({"--exception-at", "2092", "--faults-from", "10", "--faults-until", "10"});
    Click(panel, CONFIG_ALL_CIRCUITS);
    PopupRecorder popups(1);
    GuardarCorriente("55.5", 4);
    kavro_test::Pump(200);
    ASSERT_EQ(popups.seen().size(), 1u);
    const std::string& texto = popups.seen()[0].message;
    // The same digits 5550 read with each circuit's old places: 2 give 55.50 A, 0 give 5550 A and
    // 4 give 0.5550 A. The trailing zeros are kept so that the places can be seen.
    EXPECT_EQ(texto.rfind("All circuits: the digits 5550 were written to the meter, the decimal places 2 were not. "
                          "The circuits now hold:\n1: 55.50 A   2: 5550 A   3: 0.5550 A   ",
                          0),
              0u)
        << texto;
    // Circuits are listed six to a line: 6 still follows on the first line and 7 starts the next.
    EXPECT_NE(texto.find("   6: "), std::string::npos) << texto;
    EXPECT_NE(texto.find("\n7: 555.0 A   8: 5550 A   9: 0.05550 A"), std::string::npos) << texto;
    EXPECT_NE(texto.find("\n\nYes: write each circuit's previous value back.\nNo: try writing 55.50 A to all circuits "
                         "again.\nEscape or closing this message: leave every circuit as it is now."),
              std::string::npos)
        << texto;
    const auto escritas = Escrituras();
    ASSERT_EQ(escritas.size(), 4u);
    EXPECT_EQ(escritas[0], std::make_pair(2058, W(33, 5550)));
    EXPECT_EQ(escritas[1], std::make_pair(2092, W(33, 2)));
    // Addresses and sizes are asserted before the registers are indexed, since a short block would
    // be read past its end.
    ASSERT_EQ(escritas[2].first, 2058);
    ASSERT_EQ(escritas[3].first, 2092);
    ASSERT_EQ(escritas[2].second.size(), 33u);
    ASSERT_EQ(escritas[3].second.size(), 33u);
    // Circuits 1-3, 7, 8, 9 as the meter held them at opening.
    for (const auto& [circuito, digitos, decimales] :
         std::vector<std::tuple<int, int, int>>{{1, 1250, 2}, {2, 1250, 0}, {3, 1250, 4}, {7, 1500, 1}, {8, 12000, 0},
                                                {9, 1234, 5}}) {
        // The previous values must go back as the registers held them. Circuit 8's digits 12000
        // and circuit 9's 5 places are outside the four-digit form, so converting amperes again
        // would not restore them.
        EXPECT_EQ(escritas[2].second[static_cast<std::size_t>(circuito - 1)], digitos) << circuito;
        EXPECT_EQ(escritas[3].second[static_cast<std::size_t>(circuito - 1)], decimales) << circuito;
    }
}

// ---- Saving the settings ---------------------------------------------------------

TEST_F(ConfigScreen, AnsweringNoSendsNothing) {
    Abrir();
    // The recorder answers the question with 0, no. The empty log after the pump shows that the
    // question comes before any write.
    PopupRecorder popups(0);
    Click(panel, CONFIG_GUARDAR);
    ASSERT_EQ(popups.seen().size(), 1u);
    EXPECT_EQ(popups.seen()[0].kind, 1);
    EXPECT_EQ(popups.seen()[0].title, "SAVE CHANGES");
    EXPECT_EQ(popups.seen()[0].message, "Are you sure you want to save changes?");
    kavro_test::Pump(200);
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(ConfigScreen, SavesEverySettingInOrderAndReadsItBack) {
    Abrir();
    struct Entrada {
        int control;
        const char* tecleado;
    };
    // The item of output 2 is typed ahead of its offsets, which are dimmed at opening because the
    // meter holds item 7. 6553.5 and 65535 are the largest values that fit a register, in tenths
    // and in whole units.
    const Entrada entradas[] = {
        {CONFIG_S1_AJUSTE_0, "1"},    {CONFIG_S1_AJUSTE_1, "2.5"},  {CONFIG_S1_ITEM, "3"},
        {CONFIG_S1_AJUSTE_3, "0.7"},  {CONFIG_S1_AJUSTE_4, "12"},   {CONFIG_S1_AJUSTE_5, "0"},
        {CONFIG_S2_ITEM, "4"},        {CONFIG_S2_AJUSTE_0, "2"},    {CONFIG_S2_AJUSTE_1, "6553.5"},
        {CONFIG_S2_AJUSTE_3, "1.1"},  {CONFIG_S2_AJUSTE_4, "2.2"},  {CONFIG_S2_AJUSTE_5, "3.3"},
        {CONFIG_DEMANDA_0, "15"},     {CONFIG_DEMANDA_1, "1"},      {CONFIG_DEMANDA_3, "40000"},
        {CONFIG_DEMANDA_4, "5"},      {CONFIG_DEMANDA_5, "6"},      {CONFIG_ALARMA_1, "230"},
        {CONFIG_ALARMA_2, "195"},     {CONFIG_BASICA_0, "200"},     {CONFIG_BASICA_1, "3"},
        {CONFIG_BASICA_2, "65535"},
    };
    for (const Entrada& e : entradas) TypeText(panel, e.control, e.tecleado);

    PopupRecorder popups(1);
    Click(panel, CONFIG_GUARDAR);
    ASSERT_TRUE(Esperar(5));
    kavro_test::Pump(200);
    ASSERT_EQ(popups.seen().size(), 1u) << "a save that succeeds shows only its question";
    const auto escritas = Escrituras();
    ASSERT_EQ(escritas.size(), 5u);
    // Both outputs go in one block of twelve registers, six each, with the values in tenths but
    // the first field and the item as they are: 2.5 is sent as 25, 12 as 120 and 6553.5 as 65535.
    EXPECT_EQ(escritas[0], std::make_pair(2130, W{1, 25, 3, 7, 120, 0, 2, 65535, 4, 11, 22, 33}));
    // 0x0F 0x01, then register 2126 as read at opening.
    EXPECT_EQ(escritas[1], std::make_pair(2125, W{0x0F01, 777, 40000, 5, 6}));
    // 0x08 0xFC and 0x07 0x9E.
    EXPECT_EQ(escritas[2], std::make_pair(2049, W{0x08FC}));
    // The two alarms are separate writes because register 2050 lies between them and is not a
    // setting of this screen; one block would overwrite it.
    EXPECT_EQ(escritas[3], std::make_pair(2051, W{0x079E}));
    // The two one-byte fields are packed again: 200 is 0xC8 and 3 is 0x03, giving 0xC803.
    EXPECT_EQ(escritas[4], std::make_pair(2052, W{0xC803, 65535}));

    // Closed and opened again so that the values compared below are read from the meter and are
    // not what was left in the controls.
    KAVRO_Terminar_programa_config(panel, CONFIG_CERRAR, EVENT_COMMIT, nullptr, 0, 0);
    AbrirPantalla();
    for (const Entrada& e : entradas) EXPECT_NEAR(Num(e.control), std::atof(e.tecleado), 1e-9) << e.tecleado;
}

TEST_F(ConfigScreen, OutOfRangeValuesAreRefusedBeforeAnythingIsSent) {
    Abrir();
    // The controls' ranges keep these out; wider ranges must not let them through.
    Ampliar(CONFIG_BASICA_0, 0, 1000);
    Ampliar(CONFIG_ALARMA_1, -100, 100000);
    SetCtrlVal(panel, CONFIG_BASICA_0, 300);
    SetCtrlVal(panel, CONFIG_ALARMA_1, -1.0);
    PopupRecorder popups(1);
    Click(panel, CONFIG_GUARDAR);
    kavro_test::Pump(200);
    EXPECT_TRUE(sim.requests().empty());
    // The first popup is the save question, answered yes; the second is the refusal, which names
    // both fields at once.
    ASSERT_EQ(popups.seen().size(), 2u);
    const std::string& texto = popups.seen()[1].message;
    EXPECT_EQ(popups.seen()[1].title, "Error");
    EXPECT_NE(texto.find("Basic 1 = 300 (allowed 0-255)"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Alarm value 1 = -1"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Nothing was written"), std::string::npos) << texto;

    // 65536 in a 16-bit field, 6553.6 in tenths.
    popups.clear();
    // The first two fields get valid values again, so that the second refusal comes from the new
    // ones. 6553.6 in tenths is 65536, one more than a register holds.
    SetCtrlVal(panel, CONFIG_BASICA_0, 10);
    SetCtrlVal(panel, CONFIG_ALARMA_1, 230.0);
    Ampliar(CONFIG_DEMANDA_4, 0, 100000);
    Ampliar(CONFIG_S1_AJUSTE_1, 0, 100000);
    SetCtrlVal(panel, CONFIG_DEMANDA_4, 65536);
    SetCtrlVal(panel, CONFIG_S1_AJUSTE_1, 6553.6);
    Click(panel, CONFIG_GUARDAR);
    kavro_test::Pump(200);
    EXPECT_TRUE(sim.requests().empty());
    ASSERT_EQ(popups.seen().size(), 2u);
    EXPECT_NE(popups.seen()[1].message.find("Demand 4 = 65536"), std::string::npos) << popups.seen()[1].message;
    EXPECT_NE(popups.seen()[1].message.find("Digital output 1, Setpoint = 6553.6"), std::string::npos);
}

// What the operator types stays as typed; the save refuses it, naming the
// field and its range, and sends nothing.
TEST_F(ConfigScreen, TypedValuesOutOfRangeAreKeptAndRefused) {
    Abrir();
    struct Entrada {
        int control;
        const char* tecleado;
        const char* mostrado;
        const char* linea;
    };
    const Entrada entradas[] = {
        {CONFIG_BASICA_0, "300", "300", "Basic 1 = 300 (allowed 0-255)"},
        {CONFIG_ALARMA_1, "-70000", "-70000.0 V", "Alarm value 1 = -70000 (allowed 0.0-6553.5)"},
        {CONFIG_DEMANDA_3, "70000", "70000", "Demand 3 = 70000 (allowed 0-65535)"},
        {CONFIG_S2_AJUSTE_1, "6553.6", "6553.6", "Digital output 2, Setpoint = 6553.6 (allowed 0.0-6553.5)"},
    };
    for (const Entrada& e : entradas) {
        TypeText(panel, e.control, e.tecleado);
        EXPECT_EQ(Mostrado(e.control), e.mostrado);
    }
    PopupRecorder popups(1);
    Click(panel, CONFIG_GUARDAR);
    kavro_test::Pump(200);
    EXPECT_TRUE(sim.requests().empty());
    ASSERT_EQ(popups.seen().size(), 2u);
    // The whole message is compared, so a field refused by mistake would show up too. The fields
    // were typed in the opposite order, which shows that the list follows the save's order and not
    // the typing.
    std::string esperado = "These values do not fit in the meter's settings:\n";
    // In the order the save collects them: outputs, demand, alarms, basic settings.
    for (int k : {3, 2, 1, 0}) esperado += std::string(entradas[k].linea) + "\n";
    EXPECT_EQ(popups.seen()[1].message, esperado + "Nothing was written to the meter.");
}

TEST_F(ConfigScreen, RecordsNotReadAtOpeningAreNotOverwritten) {
    // The demand read fails at the first tick: the outputs were read, nothing after.
    ConstruirTabla();
    std::vector<std::string> args = kMedidor;
    args.insert(args.end(), {"--exception-at", "2126"});
    ASSERT_TRUE(sim.start(args, false, true)) << sim.error();
    ASSERT_TRUE(kavro_test::ConectarAlSimulador(sim));
    llamante = NewPanel(0, "caller", VAL_AUTO_CENTER, VAL_AUTO_CENTER, 100, 100);
    KAVRO_CONF(llamante, 1, EVENT_COMMIT, nullptr, 0, 0);
    panel = Panel_Configuracion;
    // The round ends at the refused read: 2058, 2130, 2125 and 2126 make four requests.
    // AbrirPantalla would wait for eight and fail, hence the opening by hand.
    ASSERT_TRUE(Esperar(4));
    // The timer must be off and the outputs shown before the count is checked; the longer pump
    // after it shows that the reading does not start again.
    ASSERT_TRUE(PumpUntil([&] { return Attr(CONFIG_TIMER, ATTR_ENABLED) == 0 && Num(CONFIG_S1_AJUSTE_0) == 1; }));
    kavro_test::Pump(300);
    EXPECT_EQ(sim.requests().size(), 4u);
    EXPECT_DOUBLE_EQ(Num(CONFIG_S2_AJUSTE_1), 1.2);
    EXPECT_EQ(Num(CONFIG_DEMANDA_0), 0);  // as the panel resource has it
    EXPECT_EQ(Num(CONFIG_ALARMA_1), 0);

    sim.clearLog();
    PopupRecorder popups(1);
    Click(panel, CONFIG_GUARDAR);
    ASSERT_TRUE(Esperar(1));
    kavro_test::Pump(300);
    const auto escritas = Escrituras();
    ASSERT_EQ(escritas.size(), 1u);
    // Only the output block is written. The other fields still show the panel's initial values,
    // and saving those would replace settings in the meter that the operator has not seen.
    EXPECT_EQ(escritas[0].first, 2130);
    ASSERT_EQ(popups.seen().size(), 2u);
    EXPECT_EQ(popups.seen()[1].title, "SAVE CHANGES");
    EXPECT_NE(popups.seen()[1].message.find("demand settings, alarms, basic settings"), std::string::npos)
        << popups.seen()[1].message;
}

TEST_F(ConfigScreen, AFailedWriteIsReportedOnceAndTheOthersGoOn) {
    // The faults start at request 9 because 2130 is also read at opening, as request 2, and that
    // read has to succeed for the outputs to be saved at all.
    Abrir({"--exception-at", "2130", "--faults-from", "9"});
    PopupRecorder popups(1);
    Click(panel, CONFIG_GUARDAR);
    ASSERT_TRUE(Esperar(5, 6000));
    // The failure is reported after the remaining records have been sent, so the popup is awaited
    // separately from the five writes.
    ASSERT_TRUE(PumpUntil([&] { return popups.seen().size() >= 2; }, 5000));
    std::vector<int> direcciones;
    for (const auto& r : sim.requests()) direcciones.push_back(r.address);
    // The refused outputs are sent once and not repeated, and the other four writes follow in
    // their usual order.
    EXPECT_EQ(direcciones, (std::vector<int>{2130, 2125, 2049, 2051, 2052}));
    EXPECT_EQ(sim.requests()[0].outcome.rfind("exception", 0), 0u);
    kavro_test::Pump(200);
    ASSERT_EQ(popups.seen().size(), 2u);
    EXPECT_EQ(popups.seen()[1].title, "Error");
    EXPECT_NE(popups.seen()[1].message.find("the write failed: digital outputs."), std::string::npos)
        << popups.seen()[1].message;
}

}  // namespace

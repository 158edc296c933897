// The counter guard and the configuration detail in-process: a table of
// counter histories (ordinary rise, glitch, reset, drop, configuration
// change, wrap) and what each value became; the detail's keys and the
// circuits a change names; a real history file for the events.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "collect/collector.h"
#include "collect/config_watch.h"
#include "collect/link_driver.h"
#include "collect/meter_reads.h"
#include "collect/counter_guard.h"
#include "history/history_events.h"
#include "history/history_store.h"
#include "meter/config_file.h"
#include "meter/configuration.h"

namespace {

using namespace kavro::collect;
namespace fs = std::filesystem;

// The result code as a double, so that a table of published values can mark a withheld read. A
// history must not use this number as a counter value.
constexpr double R = RESULTADO_CONTADOR_RETENIDO;

// One counter read: energy of circuit 3 (and 2 untouched beside it), or a
// configuration change of circuit 3 before the read when `cambio`.
struct Paso {
    // What the meter serves for circuit 3 at this read.
    double valor;
    // Defaults to false so that most steps in the table can be written as just {value}.
    bool cambio = false;
};

// One counter history with its expected outcome. `pasos` and `publicado` run in parallel and must
// have the same length; `eventos` is shorter, as many reads decide nothing.
struct Caso {
    const char* nombre;
    std::vector<Paso> pasos;
    std::vector<double> publicado;  // what each read passes on; R when withheld
    std::vector<std::string> eventos;  // the decisions' details, in order
};

// The table pins down the guard's rules. A value at or above the last accepted one passes. A lower
// one is withheld until the counter is back at the accepted value (glitch) or until a third read
// in a row has not fallen further (reset near zero, drop otherwise). After a rating change of that
// circuit a fall is accepted at once.
TEST(CounterGuard, TellsGlitchesResetsDropsAndRescalingsApart) {
    // Traced for 5000, 3000, 0.5, 0.5, 0.75: 3000 is withheld, 0.5 falls again and starts the
    // confirmation anew, the second 0.5 is level, and 0.75 is the third read that hasn't fallen,
    // so it is accepted. All three withheld values are listed in the event.
    const Caso casos[] = {
        {"ordinary rise, and a value that stays", {{100}, {100.5}, {100.5}, {101}}, {100, 100.5, 100.5, 101}, {}},
        {"one read lower, then above again: a glitch",
         {{100}, {101}, {7.5}, {102}},
         {100, 101, R, 102},
         {"quantity=energy;circuit=3;cause=glitch;trusted=101;seen=7.5;value=102"}},
        {"two reads lower, then back at the trusted value: a glitch",
         {{100}, {50}, {60}, {100}},
         {100, R, R, 100},
         {"quantity=energy;circuit=3;cause=glitch;trusted=100;seen=50,60;value=100"}},
        {"a fall to near zero that goes on rising: a reset",
         {{5000}, {0.25}, {0.5}, {0.75}, {1}},
         {5000, R, R, 0.75, 1},
         {"quantity=energy;circuit=3;cause=reset;trusted=5000;seen=0.25,0.5;value=0.75"}},
        {"a fall well above zero that stays: a drop",
         {{5000}, {4000}, {4000}, {4001}},
         {5000, R, R, 4001},
         {"quantity=energy;circuit=3;cause=drop;trusted=5000;seen=4000,4000;value=4001"}},
        {"a fall that falls again confirms from the second fall on",
         {{5000}, {3000}, {0.5}, {0.5}, {0.75}},
         {5000, R, R, R, 0.75},
         {"quantity=energy;circuit=3;cause=reset;trusted=5000;seen=3000,0.5,0.5;value=0.75"}},
        {"a fall after the rating changed: a rescaling, taken at once",
         {{5000}, {2500, true}, {2501}},
         {5000, 2500, 2501},
         {"quantity=energy;circuit=3;cause=configuration;trusted=5000;seen=;value=2500"}},
        {"a rating change and then a rise: a later fall is no rescaling",
         {{5000}, {5001, true}, {3000}, {3001}, {3002}},
         {5000, 5001, R, R, 3002},
         {"quantity=energy;circuit=3;cause=drop;trusted=5001;seen=3000,3001;value=3002"}},
        {"a counter that wraps round to zero is told as a reset",
         {{16777215}, {0}, {1}, {2}},
         {16777215, R, R, 2},
         {"quantity=energy;circuit=3;cause=reset;trusted=16777215;seen=0,1;value=2"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new guard for each case, so its first step is taken as the starting value and nothing
        // carries over from the case before.
        GuardaContadores guarda;
        std::vector<std::string> eventos;
        ASSERT_EQ(c.pasos.size(), c.publicado.size());
        for (std::size_t i = 0; i < c.pasos.size(); ++i) {
            // The change is announced before the read is checked, the order in which the guard
            // must hear of it to accept a fall in that same read.
            if (c.pasos[i].cambio) guarda.CambioConfiguracion(7, {3});
            // The other circuit, a failed counter and a gauge pass untouched.
            std::vector<MuestraHistorial> m = {{"energy", 2, 1.0, 1}, {"energy", 3, c.pasos[i].valor, 1},
                                               {"energy2", 3, 0, -4}, {"power", 3, 0.5, 1}};
            std::vector<DecisionContador> d;
            // The samples are changed in place: a withheld counter keeps its entry but gets the
            // withheld result code. Reads are spaced 1000 ms apart, so read 3 is at 3000.
            guarda.Revisar(7, 1000 * static_cast<std::int64_t>(i), m, d);
            EXPECT_EQ(m[0].resultado, 1);
            EXPECT_EQ(m[2].resultado, -4);
            EXPECT_EQ(m[3].resultado, 1);
            // For a withheld read only the result code is checked; for one passed on, the value
            // must also be unchanged.
            if (c.publicado[i] == R) {
                EXPECT_EQ(m[1].resultado, RESULTADO_CONTADOR_RETENIDO) << "read " << i;
            } else {
                EXPECT_EQ(m[1].resultado, 1) << "read " << i;
                EXPECT_EQ(m[1].valor, c.publicado[i]) << "read " << i;
            }
            for (const DecisionContador& x : d) {
                eventos.push_back(x.Detalle());
                // The event is timed at the first lower read.
                if (!x.vistos.empty()) {
                    // In the first glitch case the decision falls at read 3, time 3000, but the
                    // event must carry an earlier time. A rescaling has no withheld values and is
                    // left out of this check.
                    EXPECT_LT(x.tiempoMs, 1000 * static_cast<std::int64_t>(i));
                }
            }
        }
        EXPECT_EQ(eventos, c.eventos);
    }
}

// Uses two meters and two quantities of the same circuit, so a guard that kept one value for
// several of them would mix them up and fail here.
TEST(CounterGuard, KeepsEachMeterAndCircuitApart) {
    GuardaContadores guarda;
    std::vector<DecisionContador> d;
    std::vector<MuestraHistorial> a = {{"energy", 1, 100, 1}, {"energy2", 1, 40, 1}};
    // 5 is far below meter 1's 100 but is meter 2's first value, so it has to pass.
    std::vector<MuestraHistorial> b = {{"energy", 1, 5, 1}, {"energy2", 1, 50, 1}};
    guarda.Revisar(1, 0, a, d);
    guarda.Revisar(2, 0, b, d);  // another meter: its own first values
    EXPECT_EQ(b[0].resultado, 1);
    // Back on meter 1, energy goes from 100 to 90 and is withheld, while energy2 goes from 40 to
    // 41 and passes. With 2's value of 50 mixed in, that 41 would look like a fall.
    std::vector<MuestraHistorial> c = {{"energy", 1, 90, 1}, {"energy2", 1, 41, 1}};
    guarda.Revisar(1, 1, c, d);
    EXPECT_EQ(c[0].resultado, RESULTADO_CONTADOR_RETENIDO);
    EXPECT_EQ(c[1].resultado, 1);
    // A single lower read decides nothing yet, so there is no event.
    EXPECT_TRUE(d.empty());
}

TEST(ConfigWatch, DetailHasTheConfigurationFilesNamesAndNamesTheChangedCircuits) {
    ConfCT ct{};
    // Circuit c has its rating at index c - 1 and its number of decimals at 33 + c, so circuits 1
    // to 33 use 0 to 32 and 34 to 66. Index 33 belongs to neither range and stays zero from the
    // initialiser.
    for (int c = 1; c <= 33; ++c) {
        ct[c - 1] = 1500;
        ct[33 + c] = 1;
    }
    // The same digits mean different currents: 5000 with three decimals is 5.000 A, while 1500 is
    // 150.0 A with one decimal and 1500 A with none. The detail has to keep the decimals,
    // including trailing zeros.
    ct[1] = 5000, ct[35] = 3;  // circuit 2: 5.000 A
    ct[2] = 1500, ct[36] = 0;  // circuit 3: 1500 A
    ct[3] = 5, ct[37] = 3;     // circuit 4: 0.005 A
    // The outer values appear in the detail with one decimal, 2530 as 253.0 and 2070 as 207.0.
    ConfAlarma alarma = {2530, 7, 2070};
    // The third value, 99, has no demand name and comes out as register_2126 after the five named
    // ones, so a change in it is still noticed.
    ConfDemanda demanda = {15, 1, 99, 60, 1, 0};
    ConfSalidas salidas = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ConfBasica basica = {10, 3, 100};
    kavro::ConfigMedidor c;
    kavro::ConfigDeRegistros(salidas, demanda, basica, alarma, ct, c);
    const std::string d = DetalleConfiguracion(c);
    // Compares the beginning of the detail literally. Order and number format matter, because
    // details are compared as text to find a change.
    EXPECT_EQ(d.rfind("demand.demand_1=15;demand.demand_2=1;demand.demand_3=60;demand.demand_4=1;demand.demand_5=0;"
                      "demand.register_2126=99;alarms.alarm_1=253.0;alarms.alarm_2=207.0;rated_current.circuit_1=150.0;"
                      "rated_current.circuit_2=5.000;rated_current.circuit_3=1500;rated_current.circuit_4=0.005;",
                      0),
              0u)
        << d;
    EXPECT_NE(d.find(";rated_current.circuit_33=150.0"), std::string::npos) << d;
    // Outputs and basic settings change how no value reads: not part of it.
    EXPECT_EQ(d.find("output"), std::string::npos) << d;
    EXPECT_EQ(d.find("basic"), std::string::npos) << d;
    // Two things change, circuit 33's rating from 150.0 to 200.0 and an alarm from 253.0 to 240.0.
    // Only the rating may name a circuit; an alarm threshold doesn't rescale any counter.
    ct[32] = 2000;  // circuit 33
    alarma[0] = 2400;
    kavro::ConfigDeRegistros(salidas, demanda, basica, alarma, ct, c);
    const std::string e = DetalleConfiguracion(c);
    EXPECT_EQ(CircuitosCambiados(d, e), std::set<int>{33});
    EXPECT_TRUE(CircuitosCambiados(d, d).empty());
}

// Follows one change through the parts: the detail goes to the history, the difference to the
// guard, and the guard's decision back to the history as a second kind of event.
TEST(ConfigWatch, AChangeIsStoredOnceAndTellsTheGuard) {
    const fs::path dir = fs::temp_directory_path() / ("kavro-config-watch-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                                       std::to_string(reinterpret_cast<std::uintptr_t>(&dir)));
    fs::create_directories(dir);
    Historial* h = nullptr;
    ASSERT_EQ(Historial_Abrir((dir / "h.sqlite").string().c_str(), false, &h), HISTORIAL_OK);
    int id = 0;
    ASSERT_EQ(Historial_Medidor(h, "board", "tcp", 1, &id), HISTORIAL_OK);
    GuardaContadores guarda;
    std::vector<DecisionContador> d;
    std::vector<MuestraHistorial> m = {{"energy", 5, 800, 1}};
    // Gives the guard 800 as circuit 5's accepted value. Without this the later 400 would be a
    // first value and no fall at all.
    guarda.Revisar(id, 0, m, d);
    const std::string a = "alarms.alarm_1=1.0;rated_current.circuit_5=150.0", b = "alarms.alarm_1=1.0;rated_current.circuit_5=300.0";
    // With nothing stored before, the first detail is always written, as the baseline for later
    // comparisons.
    EXPECT_EQ(AnotarConfiguracion(h, id, "board", 1000, a, guarda), HISTORIAL_OK);
    EXPECT_EQ(AnotarConfiguracion(h, id, "board", 2000, a, guarda), HISTORIAL_OK);  // the same: nothing stored
    // Differs from the stored detail only in circuit 5, so it is written with its own time and
    // circuit 5 is reported to the guard.
    EXPECT_EQ(AnotarConfiguracion(h, id, "board", 3000, b, guarda), HISTORIAL_OK);
    std::vector<EventoHistorial> ev;
    ASSERT_EQ(Historial_Eventos(h, id, 0, INT64_MAX, &ev), HISTORIAL_OK);
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].tiempoMs, 1000);
    EXPECT_EQ(ev[0].detalle, a);
    EXPECT_EQ(ev[1].tiempoMs, 3000);
    EXPECT_EQ(ev[1].tipo, EVENTO_CONFIGURACION);
    // The rating of circuit 5 changed: its counter's fall is a rescaling.
    m = {{"energy", 5, 400, 1}};
    // 400 is below 800, yet it passes at the first read because the rating change is pending.
    guarda.Revisar(id, 3000, m, d);
    EXPECT_EQ(m[0].resultado, 1);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].causa, CausaContador::Configuracion);
    GuardarDecisiones(h, id, "board", d);
    // The same vector is filled again and must then hold 3 events, not 5: the call replaces its
    // content.
    ASSERT_EQ(Historial_Eventos(h, id, 0, INT64_MAX, &ev), HISTORIAL_OK);
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[2].tipo, EVENTO_CONTADOR);
    // `seen` is empty because nothing was withheld before 400 was accepted.
    EXPECT_EQ(ev[2].detalle, "quantity=energy;circuit=5;cause=configuration;trusted=800;seen=;value=400");
    // The history is closed before its directory is removed.
    Historial_Cerrar(h);
    fs::remove_all(dir);
}

// Checks the comparison that makes the collector read the configuration early. Either energy
// quantity being lower is enough, and samples with a failed result are ignored although their
// value is 0.
TEST(ConfigWatch, ACounterBelowThePreviousReadCallsForTheConfiguration) {
    const std::vector<MuestraHistorial> antes = {{"power", 1, 5, 1}, {"energy", 1, 100, 1}, {"energy2", 1, 10, 1}};
    struct {
        std::vector<MuestraHistorial> ahora;
        bool bajo;
    } casos[] = {
        {{{"power", 1, 1, 1}, {"energy", 1, 100, 1}, {"energy2", 1, 11, 1}}, false},  // a gauge may fall
        {{{"power", 1, 5, 1}, {"energy", 1, 99, 1}, {"energy2", 1, 11, 1}}, true},
        {{{"power", 1, 5, 1}, {"energy", 1, 100, 1}, {"energy2", 1, 9, 1}}, true},
        {{{"power", 1, 5, 1}, {"energy", 1, 0, -1}, {"energy2", 1, 0, -1}}, false},  // a failed read is no fall
    };
    for (const auto& c : casos) EXPECT_EQ(ContadorBajo(antes, c.ahora), c.bajo);
    // With no previous read there is nothing to fall from, so the first read doesn't call for the
    // configuration.
    EXPECT_FALSE(ContadorBajo({}, antes));
}

// What the link threads asked of the test's drivers.
struct Pedidos {
    // Atomic because the drivers add to them from the link threads. The first two are counted by
    // link "failing" and the third by link "falling", so the two links don't disturb each other's
    // figures.
    std::atomic<int> lecturas{0}, configuraciones{0}, configuracionesTrasCaida{0};
    std::atomic<bool> cayo{false};
};

// Link "failing" answers reads but never its configuration; link "falling"
// answers both, and its energy counters fall on its tenth read.
class ConductorConfiguracion : public ConductorEnlace {
public:
    // The link's name picks the behaviour. The counters are shared through `p` so that the test
    // can still read them once the collector has finished with its drivers.
    ConductorConfiguracion(const EnlaceColector& e, std::shared_ptr<Pedidos> p) : falla_(e.nombre == "failing"), p_(std::move(p)) {}
    int Abrir(int, std::string&) override { return 1; }
    // Builds its answer with MuestrasHueco, which adds one sample per value of the blocks, here
    // with result 1, and then fills in the values. Starting at `primera` leaves samples already in
    // the vector alone.
    int Leer(int, const std::vector<std::string>& bloques, std::vector<MuestraHistorial>& muestras, std::string&) override {
        const std::size_t primera = muestras.size();
        MuestrasHueco(bloques, 1, muestras);
        // The short circuit means only link "falling" counts here. Reads 1 to 9 give 5000; the
        // tenth and later ones give 1.
        const bool baja = !falla_ && ++lecturas_ >= 10;
        for (std::size_t i = primera; i < muestras.size(); ++i) muestras[i].valor = baja ? 1 : 5000;
        if (falla_) ++p_->lecturas;
        // exchange returns the old value, so only the very first low read sets the flag, though
        // the later ones are just as low.
        if (baja && !p_->cayo.exchange(true)) enCaida_ = true;
        return 1;
    }
    int LeerConfiguracion(int, std::string& detalle, std::string& motivo) override {
        if (falla_) {
            ++p_->configuraciones;
            motivo = "exception 02";
            return -1;
        }
        // Counts a configuration read only if it is the first one after the fall, then clears the
        // flag. Ordinary reads, such as the one at the start, leave the figure alone.
        if (enCaida_) ++p_->configuracionesTrasCaida;
        enCaida_ = false;
        // The detail never changes, so the fall is not explained by a new rating; what is tested
        // is only that the configuration was asked for.
        detalle = "rated_current.circuit_1=150.0";
        return 1;
    }
    void Cerrar() override {}
    double Plazo(const std::vector<std::string>&) const override { return 1; }

private:
    bool falla_;
    std::shared_ptr<Pedidos> p_;
    int lecturas_ = 0;
    bool enCaida_ = false;
};

// A configuration read that fails is tried again after config_interval (here
// 6 s, shorter than the minute it waits at most), not in every round; a
// counter that falls has the configuration read with that very read.
TEST(ConfigWatch, AFailedReadWaitsItsTurnAndAFallingCounterIsReadAtOnce) {
    const fs::path dir = fs::temp_directory_path() / ("kavro-config-rounds-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // 0.1 minutes is 6 s, longer than the whole run of 1.5 s. A second configuration read within
    // the run can therefore not come from the interval.
    std::string texto = "[collector]\nhistory = " + (dir / "h.sqlite").string() + "\nconfig_interval = 0.1\nlog_level = error\n";
    // Both links need an address to be valid, but the test's drivers never open a connection. Each
    // meter takes its link's name.
    for (const char* e : {"failing", "falling"})
        texto += std::string("[link ") + e + "]\ntcp = 127.0.0.1:9\ninterval = 0.05\nread = energy\nmeter = 1 " + e + "\n";
    ConfiguracionColector config;
    std::string error;
    ASSERT_EQ(AnalizarConfiguracion(texto, "rounds.conf", config, error), 1) << error;
    auto pedidos = std::make_shared<Pedidos>();
    // Stays 0, so the run ends by its 1.5 s limit and not by a stop request.
    volatile std::sig_atomic_t parar = 0;
    // The factory replaces the real link drivers, and captures the shared counters by value so
    // that they live as long as any driver does.
    ASSERT_EQ(Colectar(config, 1.5, &parar,
                       [pedidos](const EnlaceColector& e) { return std::make_unique<ConductorConfiguracion>(e, pedidos); }),
              0);
    // One try over 1.5 s of reads every 0.05 s.
    EXPECT_GE(pedidos->lecturas, 15);
    // The first try fails at the start and the next would be due after 6 s. Trying in every round
    // would give about one per read, so at least 15.
    EXPECT_EQ(pedidos->configuraciones, 1);
    EXPECT_TRUE(pedidos->cayo);
    // One read of the configuration right after the fall. As the interval can't have brought it
    // about, the falling counter must have.
    EXPECT_EQ(pedidos->configuracionesTrasCaida, 1);
    fs::remove_all(dir);
}

}  // namespace

// kavro-collect run as a program against kavro-sim, a mosquitto broker and a
// scrape of its endpoint, for the energy counters and the configuration:
// energy is a Prometheus counter with its read time; a counter that a meter
// serves lower for one read (a glitch) reaches neither the broker nor the
// endpoint; a meter whose counters fall to near zero is recorded as reset; a
// rated current written with kavro-cli while the collector runs is stored as
// a configuration event at the time it was read. The meter's counters are
// changed by serving it from another simulator on the same port.
#include <gtest/gtest.h>

#include <mosquitto.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "collect/counter_guard.h"
#include "history/history_events.h"
#include "history/history_store.h"
#include "tests/support/collector_peers.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

// Wall-clock milliseconds since the epoch, because these values are compared with the read times
// on the endpoint and in the history. The waiting loops use the steady clock instead, so a clock
// adjustment can't stretch or cut a timeout.
std::int64_t AhoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Every payload a topic got, in order (the collector's retained values are
// published again on each read).
class Grabadora {
public:
    // Callbacks are set before the network loop starts, so neither the connection nor an early
    // message can arrive without a handler. `this` goes in as user data because the C callbacks
    // are captureless lambdas and have no other way to the object.
    Grabadora(int puerto, std::string tema) : tema_(std::move(tema)) {
        mosquitto_lib_init();
        m_ = mosquitto_new("kavro-test-recorder", true, this);
        // Runs on mosquitto's network thread while the test thread reads the list, hence the lock
        // around the append.
        mosquitto_message_callback_set(m_, [](mosquitto*, void* yo, const mosquitto_message* msg) {
            auto* g = static_cast<Grabadora*>(yo);
            std::lock_guard<std::mutex> l(g->m_mutex);
            // The state's value as published: {"value":5000,...}.
            const std::string carga(static_cast<const char*>(msg->payload), static_cast<std::size_t>(msg->payloadlen));
            // Keeps just the text of the value. For {"value":5000,"x":1} the key is found at 1,
            // the value starts at 1 + 8 = 9 and ends at the comma at 13, which gives "5000". A
            // payload without the key is stored whole, so an unexpected message still shows up in
            // the checks.
            const std::size_t v = carga.find("\"value\":");
            const std::size_t desde = v == std::string::npos ? 0 : v + 8;
            g->cargas_.push_back(v == std::string::npos ? carga : carga.substr(desde, carga.find_first_of(",}", desde) - desde));
        });
        // Subscribing on each connection, not once after connecting, matters because the client
        // uses a clean session: after a reconnect the broker no longer holds the subscription.
        mosquitto_connect_callback_set(m_, [](mosquitto* m, void* yo, int) {
            mosquitto_subscribe(m, nullptr, static_cast<Grabadora*>(yo)->tema_.c_str(), 0);
        });
        mosquitto_connect(m_, "127.0.0.1", puerto, 30);
        mosquitto_loop_start(m_);
    }
    // The order matters: disconnecting lets the loop thread finish, loop_stop without force waits
    // for it, and only then is the client freed. The mutex and the list are destroyed after this
    // body, so no callback can still be using them.
    ~Grabadora() {
        mosquitto_disconnect(m_);
        mosquitto_loop_stop(m_, false);
        mosquitto_destroy(m_);
    }
    // Returns a copy taken under the lock, so callers can iterate while further messages arrive.
    std::vector<std::string> Cargas() {
        std::lock_guard<std::mutex> l(m_mutex);
        return cargas_;
    }
    // Waits until the latest payload equals `carga`; an earlier match that has since been replaced
    // does not count. It polls every 50 ms, so it suits values that stay, as those of a frozen
    // simulator do. Returns false at the time limit.
    bool Esperar(const std::string& carga, std::chrono::seconds limite = std::chrono::seconds(15)) {
        for (auto fin = Reloj::now() + limite; Reloj::now() < fin; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            const auto c = Cargas();
            if (!c.empty() && c.back() == carga) return true;
        }
        return false;
    }

private:
    std::string tema_;
    mosquitto* m_;
    std::mutex m_mutex;
    std::vector<std::string> cargas_;
};

// A meter served on a fixed loopback port: one simulator after another, each
// with circuit 1's first energy counter pinned.
class Medidor {
public:
    explicit Medidor(int puerto) : puerto_(puerto) {}
    // Assigning the new object destroys the previous simulator's object before the new one is
    // started on the same port. The value is written with the stream's default six significant
    // digits: 1234.5 and 5000 pass exactly, but 123456.7 would be served as 123457.
    bool Servir(double energia, std::vector<std::string> extra = {}) {
        sim_ = std::make_unique<SimProcess>();
        std::ostringstream e;
        e << "142=" << energia;
        std::vector<std::string> args = {"--tcp", "127.0.0.1:" + std::to_string(puerto_), "--frozen", "--set-float", e.str()};
        args.insert(args.end(), extra.begin(), extra.end());
        return sim_->start(args, false, false, false);
    }
    // Needs an earlier Servir with no Parar since, as the pointer is not checked. After a Servir
    // that returned false it still works, which the tests use to print the simulator's error.
    SimProcess& Sim() { return *sim_; }
    void Parar() { sim_.reset(); }
    // Requests for the energy block the simulator has had.
    std::size_t LecturasEnergia() const {
        // The count belongs to the current simulator, so it starts from zero after each Servir.
        // Requests left unanswered are not counted, which lets a test tell how many low values
        // were really handed out.
        std::size_t n = 0;
        for (const SimRequest& r : sim_->requests()) n += r.address == 142 && r.outcome == "answered";
        return n;
    }

private:
    int puerto_;
    std::unique_ptr<SimProcess> sim_;
};

class Colector : public ProgramRun {
public:
    Colector() : ProgramRun("kavro-collect-test") {}
    fs::path Historial() const { return Dir() / "history.sqlite"; }
    // `extra` lands inside the [collector] section, so it must hold keys of that section and end
    // with a newline. A broker port of 0 leaves out [mqtt] altogether. The short interval, timeout
    // and reconnect times let the collector notice a swapped simulator within a fraction of a
    // second. The temporary stream closes at the end of its statement, so the file is complete
    // before the program is launched.
    bool Lanzar(int puertoMedidor, int puertoMetricas, int puertoBroker, const std::string& extra = "") {
        std::ofstream(Dir() / "site.conf")
            << "[collector]\nhistory = history.sqlite\nprometheus = 127.0.0.1:" << puertoMetricas
            << "\nreconnect_min = 0.1\nreconnect_max = 0.2\n" << extra
            << (puertoBroker > 0 ? "[mqtt]\nhost = 127.0.0.1\nport = " + std::to_string(puertoBroker) + "\n" : "")
            << "\n[link a]\ntcp = 127.0.0.1:" << puertoMedidor
            << "\nframing = tcp\ninterval = 0.2\npause_ms = 10\ntimeout = 0.3\nread = energy\nmeter = 1 board\n";
        return ProgramRun::Lanzar(KAVRO_COLLECT_PATH, {(Dir() / "site.conf").string()});
    }
    // Ends the collector with SIGTERM and waits up to 20 s for it. The tests require 0 here, so a
    // collector that doesn't stop cleanly on the signal fails them.
    int Parar() {
        Senal(SIGTERM);
        return Esperar(std::chrono::seconds(20));
    }
};

// The trailing space is part of the key: what follows it on the line is the value, a space and the
// read time.
const std::string SERIE = "kavro_energy_kilowatt_hours_total{meter=\"board\",link=\"a\",circuit=\"1\"} ";

// Circuit 1's counter on the endpoint, "" when it shows none.
std::string Contador(const std::string& texto) {
    // Takes the rest of the line after the labels, such as "5000 1700000000000" with the time
    // included. Callers therefore compare by prefix, "5000 ", whose space keeps 50001 from
    // matching.
    const auto i = texto.find(SERIE);
    return i == std::string::npos ? "" : texto.substr(i + SERIE.size(), texto.find('\n', i) - i - SERIE.size());
}

// Opens the history anew on each call, so it can be polled while the collector is running. When
// the file can't be opened yet the result is simply empty, which the waiting loop treats as "not
// there yet". The query covers all times from 0 on and the type is filtered here.
std::vector<EventoHistorial> Eventos(const fs::path& ruta, const char* tipo) {
    Historial* h = nullptr;
    std::vector<EventoHistorial> todos, r;
    if (Historial_Abrir(ruta.c_str(), true, &h) == HISTORIAL_OK) Historial_Eventos(h, 0, 0, INT64_MAX, &todos);
    Historial_Cerrar(h);
    for (const EventoHistorial& e : todos)
        if (e.tipo == tipo) r.push_back(e);
    return r;
}

// Waits for at least `n` events, not exactly `n`. Tests that need an exact number read the events
// again once the collector has stopped.
bool EsperarEventos(const fs::path& ruta, const char* tipo, std::size_t n, std::chrono::seconds limite = std::chrono::seconds(20)) {
    for (auto fin = Reloj::now() + limite; Reloj::now() < fin; std::this_thread::sleep_for(std::chrono::milliseconds(100)))
        if (Eventos(ruta, tipo).size() >= n) return true;
    return false;
}

TEST(CollectorCounters, EnergyIsACounterNamedTotalWithItsReadTime) {
    const int puerto = PuertoLibre(), metricas = PuertoLibre();
    Medidor medidor(puerto);
    ASSERT_TRUE(medidor.Servir(1234.5)) << medidor.Sim().error();
    Colector c;
    // Taken before the collector exists, and its counterpart after the last scrape, so the read
    // time on the endpoint has to lie between the two.
    const std::int64_t antes = AhoraMs();
    ASSERT_TRUE(c.Lanzar(puerto, metricas, 0));
    std::string texto;
    // The scrape is repeated until circuit 1's series appears, since the endpoint may not be up,
    // or may have no read to show, just after the launch.
    for (auto fin = Reloj::now() + std::chrono::seconds(15); Contador(texto).empty() && Reloj::now() < fin;
         std::this_thread::sleep_for(std::chrono::milliseconds(100)))
        texto = Raspar(metricas);
    const std::int64_t despues = AhoraMs();
    ASSERT_EQ(c.Parar(), 0) << c.Errores();
    EXPECT_NE(texto.find("# TYPE kavro_energy_kilowatt_hours_total counter\n"), std::string::npos) << texto;
    EXPECT_NE(texto.find("# TYPE kavro_energy2_total counter\n"), std::string::npos) << texto;
    // The name without _total must be gone, not merely joined by the new one.
    EXPECT_EQ(texto.find("kavro_energy_kilowatt_hours{"), std::string::npos) << texto;
    // The value, then the read's start in ms.
    const std::string muestra = Contador(texto);
    std::int64_t tiempo = 0;
    double valor = 0;
    // Both fields must convert: a sample without a timestamp yields 1 and stops the test here.
    ASSERT_EQ(std::sscanf(muestra.c_str(), "%lf %lld", &valor, reinterpret_cast<long long*>(&tiempo)), 2) << muestra;
    // Exact comparison is fine because 1234.5 has an exact binary form, even in single precision.
    EXPECT_EQ(valor, 1234.5);
    EXPECT_GE(tiempo, antes);
    EXPECT_LE(tiempo, despues);
    // Gauges carry no time: the link's counters neither.
    EXPECT_NE(texto.find("kavro_meter_up{meter=\"board\",link=\"a\",unit=\"1\"} 1\n"), std::string::npos) << texto;
}

TEST(CollectorCounters, AGlitchNeverReachesTheBrokerNorTheEndpoint) {
    const int puerto = PuertoLibre(), metricas = PuertoLibre();
    Broker broker;
    ASSERT_TRUE(broker.Arrancar()) << broker.Errores();
    Grabadora mqtt(broker.Puerto(), "kavro/board/energy/1");
    Medidor medidor(puerto);
    ASSERT_TRUE(medidor.Servir(5000)) << medidor.Sim().error();
    Colector c;
    ASSERT_TRUE(c.Lanzar(puerto, metricas, broker.Puerto()));
    // 5000 must have been accepted before the meter is swapped. Otherwise 4000 would be the first
    // value seen and there would be nothing for it to fall below.
    ASSERT_TRUE(mqtt.Esperar("5000")) << c.Errores();

    // One read of 4000 (the simulator then falls silent), then 5001. The
    // endpoint is scraped all along.
    std::vector<std::string> raspados;
    medidor.Parar();
    ASSERT_TRUE(medidor.Servir(4000, {"--no-reply-after", "2"})) << medidor.Sim().error();
    // Scraping is the loop's body, so the endpoint is sampled right through the moment the low
    // value is read.
    for (auto fin = Reloj::now() + std::chrono::seconds(10); medidor.LecturasEnergia() < 1 && Reloj::now() < fin;
         std::this_thread::sleep_for(std::chrono::milliseconds(20)))
        raspados.push_back(Contador(Raspar(metricas)));
    // Exactly one low read matters: a run of lower reads that don't fall further would be accepted
    // as a real drop, and the cause would no longer be a glitch.
    ASSERT_EQ(medidor.LecturasEnergia(), 1u);
    // At least 300 ms of further scrapes after the low read, the time in which a leaked 4000 would
    // show.
    for (int i = 0; i < 10; ++i) {
        raspados.push_back(Contador(Raspar(metricas)));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    medidor.Parar();
    ASSERT_TRUE(medidor.Servir(5001)) << medidor.Sim().error();
    ASSERT_TRUE(mqtt.Esperar("5001")) << c.Errores();
    // The broker can have the value before the event is in the history, so this is waited for
    // separately.
    ASSERT_TRUE(EsperarEventos(c.Historial(), EVENTO_CONTADOR, 1));
    raspados.push_back(Contador(Raspar(metricas)));
    ASSERT_EQ(c.Parar(), 0) << c.Errores();

    for (const std::string& p : mqtt.Cargas()) EXPECT_TRUE(p == "5000" || p == "5001") << p;
    // An empty entry is allowed: the series may be absent while the meter doesn't answer. What may
    // not appear is any other value.
    for (const std::string& r : raspados) EXPECT_TRUE(r.empty() || r.rfind("5000 ", 0) == 0 || r.rfind("5001 ", 0) == 0) << r;
    EXPECT_EQ(raspados.back().rfind("5001 ", 0), 0u);
    const auto eventos = Eventos(c.Historial(), EVENTO_CONTADOR);
    ASSERT_EQ(eventos.size(), 1u);
    // 5000 was the last accepted value, 4000 the one withheld, and 5001, being no lower than 5000,
    // settled it as a glitch.
    EXPECT_EQ(eventos[0].detalle, "quantity=energy;circuit=1;cause=glitch;trusted=5000;seen=4000;value=5001");
    // The history keeps the glitch as a gap of its own, at the event's time.
    Historial* h = nullptr;
    ASSERT_EQ(Historial_Abrir(c.Historial().c_str(), true, &h), HISTORIAL_OK);
    std::vector<PuntoHistorial> puntos;
    // Start and end are the same instant, so only the point stored at the event's own time can
    // come back.
    ASSERT_EQ(Historial_Leer(h, eventos[0].medidor, "energy", 1, eventos[0].tiempoMs, eventos[0].tiempoMs, &puntos), HISTORIAL_OK);
    Historial_Cerrar(h);
    ASSERT_EQ(puntos.size(), 1u);
    EXPECT_TRUE(puntos[0].hueco);
    EXPECT_EQ(puntos[0].resultado, kavro::collect::RESULTADO_CONTADOR_RETENIDO);
    EXPECT_NE(c.Errores().find("info: meter board: a counter went down: quantity=energy;circuit=1;cause=glitch;"),
              std::string::npos)
        << c.Errores();
}

TEST(CollectorCounters, AResetIsRecordedAsAnEventAndTheLowCounterPublished) {
    const int puerto = PuertoLibre(), metricas = PuertoLibre();
    Broker broker;
    ASSERT_TRUE(broker.Arrancar()) << broker.Errores();
    Grabadora mqtt(broker.Puerto(), "kavro/board/energy/1");
    Medidor medidor(puerto);
    ASSERT_TRUE(medidor.Servir(5000)) << medidor.Sim().error();
    Colector c;
    ASSERT_TRUE(c.Lanzar(puerto, metricas, broker.Puerto()));
    ASSERT_TRUE(mqtt.Esperar("5000")) << c.Errores();
    medidor.Parar();
    // Taken after the old simulator is stopped and before the new one starts, so no low read can
    // be earlier than this.
    const std::int64_t reinicio = AhoraMs();
    ASSERT_TRUE(medidor.Servir(0.5)) << medidor.Sim().error();
    // The event appears only with the third read of 0.5; the first two are withheld while the fall
    // is unconfirmed.
    ASSERT_TRUE(EsperarEventos(c.Historial(), EVENTO_CONTADOR, 1)) << c.Errores();
    ASSERT_TRUE(mqtt.Esperar("0.5")) << c.Errores();
    std::string texto;
    for (auto fin = Reloj::now() + std::chrono::seconds(5); Contador(texto).rfind("0.5 ", 0) != 0 && Reloj::now() < fin;
         std::this_thread::sleep_for(std::chrono::milliseconds(50)))
        texto = Raspar(metricas);
    ASSERT_EQ(c.Parar(), 0) << c.Errores();
    EXPECT_EQ(Contador(texto).rfind("0.5 ", 0), 0u) << texto;
    const auto eventos = Eventos(c.Historial(), EVENTO_CONTADOR);
    ASSERT_EQ(eventos.size(), 1u);
    // The meter is frozen, so the counter confirms the fall by staying level: two values of 0.5
    // seen, the third accepted. It counts as a reset because 0.5 is near zero.
    EXPECT_EQ(eventos[0].detalle, "quantity=energy;circuit=1;cause=reset;trusted=5000;seen=0.5,0.5;value=0.5");
    EXPECT_GE(eventos[0].tiempoMs, reinicio);
    // Only the values withheld before the reset was confirmed: two reads.
    const auto cargas = mqtt.Cargas();
    for (const std::string& p : cargas) EXPECT_TRUE(p == "5000" || p == "0.5") << p;
    EXPECT_NE(c.Errores().find("warning: meter board: a counter went down: quantity=energy;circuit=1;cause=reset;"),
              std::string::npos)
        << c.Errores();
}

TEST(CollectorCounters, ARatedCurrentWrittenWhileRunningIsStoredWithItsTime) {
    const int puerto = PuertoLibre(), metricas = PuertoLibre();
    Medidor medidor(puerto);
    ASSERT_TRUE(medidor.Servir(5000)) << medidor.Sim().error();
    Colector c;
    // The interval is in minutes, so 0.01 has the configuration read again soon enough for the
    // test to see the change.
    ASSERT_TRUE(c.Lanzar(puerto, metricas, 0, "config_interval = 0.01\n"));  // 0.6 s
    // The first configuration read is itself stored as an event. It is the baseline the later
    // change is compared with, so it must exist before the rating is written.
    ASSERT_TRUE(EsperarEventos(c.Historial(), EVENTO_CONFIGURACION, 1)) << c.Errores();
    const auto primero = Eventos(c.Historial(), EVENTO_CONFIGURACION);
    EXPECT_NE(primero[0].detalle.find(";rated_current.circuit_5="), std::string::npos) << primero[0].detalle;

    // The operator's way: export, change circuit 5, import.
    const std::vector<std::string> enlace = {"--tcp", "127.0.0.1:" + std::to_string(puerto), "--framing", "tcp"};
    ProgramRun cli("kavro-cli-test");
    std::vector<std::string> args = enlace;
    args.insert(args.end(), {"config", "export", (cli.Dir() / "meter.conf").string()});
    ASSERT_EQ(cli.Correr(KAVRO_CLI_PATH, args), 0) << cli.Errores();
    // The leading newline ties the match to the start of a line and the " = " keeps circuit_50 and
    // the like out. The rest of the line is replaced but its newline stays.
    const std::string archivo = std::regex_replace(cli.Archivo("meter.conf"), std::regex("\ncircuit_5 = [^\n]*"), "\ncircuit_5 = 42.5 A");
    // Catches an export with no such line, or one already at 42.5 A, where the import would change
    // nothing and the wait below would time out without a clear reason.
    ASSERT_NE(archivo, cli.Archivo("meter.conf"));
    std::ofstream(cli.Dir() / "meter.conf") << archivo;
    args = enlace;
    args.insert(args.end(), {"config", "import", (cli.Dir() / "meter.conf").string()});
    // Taken before the import runs, so it is a lower bound for the time at which the new rating
    // can be read.
    const std::int64_t escrito = AhoraMs();
    ProgramRun importar("kavro-cli-test");
    ASSERT_EQ(importar.Correr(KAVRO_CLI_PATH, args), 0) << importar.Errores();

    ASSERT_TRUE(EsperarEventos(c.Historial(), EVENTO_CONFIGURACION, 2)) << c.Errores();
    const std::int64_t visto = AhoraMs();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // more reads of the same: nothing more stored
    ASSERT_EQ(c.Parar(), 0) << c.Errores();
    const auto eventos = Eventos(c.Historial(), EVENTO_CONFIGURACION);
    // The extra second covers at least one more configuration interval of 0.6 s, so a detail
    // stored again without a change would make this three.
    ASSERT_EQ(eventos.size(), 2u) << c.Errores();
    EXPECT_GE(eventos[1].tiempoMs, escrito);
    EXPECT_LE(eventos[1].tiempoMs, visto);
    // The semicolon after the value rules out a longer number such as 42.55.
    EXPECT_NE(eventos[1].detalle.find(";rated_current.circuit_5=42.5;"), std::string::npos) << eventos[1].detalle;
    // Only circuit 5 differs.
    EXPECT_EQ(std::regex_replace(eventos[1].detalle, std::regex("circuit_5=[^;]*"), ""),
              std::regex_replace(eventos[0].detalle, std::regex("circuit_5=[^;]*"), ""));
    EXPECT_NE(c.Errores().find("info: meter board: configuration changed (rated_current.circuit_5 "), std::string::npos) << c.Errores();
}

}  // namespace

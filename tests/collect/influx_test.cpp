// kavro-collect with its InfluxDB output against Debian's influxd, started by
// the test on a free loopback port with its files in a temporary folder: the
// reads arrive with the times they are stored under; with the server stopped
// for a while, and with the collector stopped while it was away, every read
// still arrives once, from the backlog, and none twice; the export fills a
// database with the same points; a reload turns the output on.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "history/history_store.h"
#include "tests/support/collector_peers.h"
#include "tests/support/http_get.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

// influxd 1.x, reporting off, every file in the run's folder.
class Influxd : public ProgramRun {
public:
    // The HTTP port is drawn once and kept in puerto_, so a server started again answers at the
    // address the collector was configured with. The other bind-address gets a free port of its
    // own, so the two listeners don't collide. The stream is a temporary, so the file is closed
    // and complete before Arrancar can use it.
    Influxd() : ProgramRun("kavro-influxd-test"), puerto_(PuertoLibre()) {
        const std::string d = Dir().string();
        std::ofstream(Dir() / "influxdb.conf") << "reporting-disabled = true\nbind-address = \"127.0.0.1:" << PuertoLibre()
                                               << "\"\n[meta]\n  dir = \"" << d << "/meta\"\n  logging-enabled = false\n"
                                               << "[data]\n  dir = \"" << d << "/data\"\n  wal-dir = \"" << d << "/wal\"\n"
                                               << "  query-log-enabled = false\n[http]\n  bind-address = \"127.0.0.1:" << puerto_
                                               << "\"\n  log-enabled = false\n[monitor]\n  store-enabled = false\n"
                                               << "[continuous_queries]\n  enabled = false\n";
    }
    // A launched process is not yet a listening one, so this polls /ping until it answers 204, for
    // up to 20 s. It can be called again after Parar: the configuration names the same folders, so
    // databases and points written before the stop are still there.
    bool Arrancar() {
        if (!Lanzar(INFLUXD, {"run", "-config", (Dir() / "influxdb.conf").string()})) return false;
        for (auto fin = Reloj::now() + std::chrono::seconds(20); Reloj::now() < fin; std::this_thread::sleep_for(std::chrono::milliseconds(100)))
            if (PedirHttp(puerto_, "GET", "/ping").estado == 204) return true;
        return false;
    }
    // SIGTERM asks influxd for an orderly shutdown, and the wait makes sure the port and files are
    // free before the next Arrancar. The result is the exit code, which the outage test requires
    // to be 0.
    int Parar() {
        Senal(SIGTERM);
        return Esperar(std::chrono::seconds(20));
    }
    // The times (ms) of every point of `campo` of the meter's circuit (0:
    // the meter's own line), with their values.
    std::vector<std::pair<long long, double>> Puntos(const std::string& medidor, const std::string& campo, int circuito,
                                                     const std::string& base = "kavro") {
        // In InfluxQL a comparison with '' matches points that lack the tag. Without that
        // condition, circuit 0 would also return the points of the numbered circuits. Circuit 7 of
        // Board A gives meter='Board A' AND circuit='7'.
        const std::string donde = "meter='" + medidor + "'" + (circuito > 0 ? " AND circuit='" + std::to_string(circuito) + "'" : " AND circuit=''");
        std::string q = "SELECT " + campo + " FROM kavro WHERE " + donde;
        std::string codificada;
        // Spaces, quotes and equals signs are the characters these queries need escaped inside a
        // URL. A meter name or field with others, such as & or +, would need them added here.
        for (char c : q) codificada += c == ' ' ? std::string("%20") : c == '\'' ? std::string("%27") : c == '=' ? std::string("%3D") : std::string(1, c);
        const RespuestaPrueba r = PedirHttp(puerto_, "GET", "/query?db=" + base + "&epoch=ms&q=" + codificada);
        std::vector<std::pair<long long, double>> p;
        // With epoch=ms a row comes back as [1700000000000,230.5], which gives the pair
        // (1700000000000, 230.5). The column list holds quoted names and does not match, and a
        // reply without rows gives an empty vector, so callers can poll before data exists.
        static const std::regex punto(R"(\[(\d+),([-0-9.eE+]+)\])");
        for (std::sregex_iterator i(r.cuerpo.begin(), r.cuerpo.end(), punto), fin; i != fin; ++i)
            p.emplace_back(std::stoll((*i)[1]), std::stod((*i)[2]));
        return p;
    }
    // InfluxDB 1.x wants statements that change something sent by POST, and the plus signs stand
    // for spaces. Creating a database that already exists is not an error there.
    bool CrearBase(const std::string& base = "kavro") { return PedirHttp(puerto_, "POST", "/query?q=CREATE+DATABASE+" + base).estado == 200; }
    int Puerto() const { return puerto_; }

private:
    int puerto_;
};

// The folder belongs to the object, not to one run: launching the same Colector twice lets the
// second run find the history and backlog of the first.
class Colector : public ProgramRun {
public:
    Colector() : ProgramRun("kavro-collect-influx-test") {}
    fs::path Historial() const { return Dir() / "history.sqlite"; }
    fs::path Backlog() const { return Dir() / "history.sqlite.influx"; }
    // The temporary stream replaces the old text and is closed before the function returns, so a
    // SIGHUP sent afterwards finds the whole new configuration on disk.
    void Escribir(const std::string& config) const { std::ofstream(Dir() / "site.conf") << config; }
    // With --duration the collector ends by itself, so the tests only wait for its exit code and
    // then compare data that no longer changes.
    bool Lanzar(const std::string& config, double duracion) {
        Escribir(config);
        return ProgramRun::Lanzar(KAVRO_COLLECT_PATH, {"--duration", std::to_string(duracion), (Dir() / "site.conf").string()});
    }
};

// The short interval and batch time fit several reads and batches into runs of a few seconds. Keep
// [influx] directly before [link site]: the SIGHUP test removes the output by cutting the text
// between those two headings.
std::string Configuracion(int sim, int influx) {
    return "[collector]\nhistory = history.sqlite\nreconnect_min = 0.2\nreconnect_max = 0.4\n"
           "[influx]\nurl = http://127.0.0.1:" + std::to_string(influx) + "\ndb = kavro\nbatch_seconds = 0.3\n"
           "[link site]\ntcp = 127.0.0.1:" + std::to_string(sim) + "\nframing = tcp\ninterval = 0.25\npause_ms = 20\ntimeout = 0.5\n"
           "read = measurements energy\nmeter = 1 Board A\nmeter = 2 Board B\n";
}

// The times of the stored reads of a series of the history, gaps left out.
std::vector<long long> Guardadas(const fs::path& ruta, const std::string& medidor, const char* magnitud, int circuito) {
    Historial* h = nullptr;
    std::vector<long long> t;
    // A history that can't be opened gives an empty list, which the minimum count in
    // CadaLecturaUnaVez turns into a failure.
    if (Historial_Abrir(ruta.c_str(), true, &h) != HISTORIAL_OK) return t;
    std::vector<MedidorHistorial> medidores;
    Historial_Medidores(h, &medidores);
    // Series are read by the meter's id, so the name has to be looked up among the stored meters
    // first. The range from 0 to INT64_MAX takes in the whole series.
    for (const MedidorHistorial& m : medidores) {
        if (m.nombre != medidor) continue;
        std::vector<PuntoHistorial> p;
        Historial_Leer(h, m.id, magnitud, circuito, 0, INT64_MAX, &p);
        for (const PuntoHistorial& x : p)
            if (!x.hueco) t.push_back(x.tiempoMs);
    }
    Historial_Cerrar(h);
    return t;
}

// Every read of the history is in InfluxDB with its time and value, once.
void CadaLecturaUnaVez(Influxd& db, const fs::path& historial) {
    struct Serie {
        const char* medidor;
        const char* magnitud;
        int circuito;
        double valor;
    } series[] = {{"Board A", "voltage", 0, 230.5}, {"Board B", "voltage", 0, 230.5}, {"Board A", "current", 7, 11.25},
                  {"Board B", "energy", 1, 1234.5}};
    for (const Serie& s : series) {
        const std::vector<long long> guardadas = Guardadas(historial, s.medidor, s.magnitud, s.circuito);
        const auto puntos = db.Puntos(s.medidor, s.magnitud, s.circuito);
        std::vector<long long> llegadas;
        for (const auto& [t, v] : puntos) {
            llegadas.push_back(t);
            EXPECT_EQ(v, s.valor) << s.medidor << " " << s.magnitud;
        }
        // Two empty lists would be equal, so a minimum of five stored reads keeps the next
        // comparison from passing with no data.
        EXPECT_GT(guardadas.size(), 4u) << s.medidor << " " << s.magnitud;
        // Comparing whole vectors checks count, order and times together: a lost read shortens
        // llegadas, and one stored under another time differs at its place.
        EXPECT_EQ(llegadas, guardadas) << s.medidor << " " << s.magnitud << ": " << llegadas.size() << " in InfluxDB, "
                                       << guardadas.size() << " stored";
    }
}

// GTEST_SKIP returns from the function it stands in, so this is a macro: inside a helper function
// it would leave only the helper and the test would run on.
#define NECESITA_INFLUXD()                                                                      \
    if (!fs::exists(INFLUXD)) GTEST_SKIP() << "influxd is not installed (Debian package influxdb)"

TEST(CollectInflux, ReadsArriveWithTheirTimesAndAnOutageIsMadeGoodFromTheBacklog) {
    NECESITA_INFLUXD();
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--unit", "1,2", "--frozen", "--set-float", "6=230.5", "--set-float", "20=11.25", "--set-float", "142=1234.5"}))
        << sim.error();
    Influxd db;
    ASSERT_TRUE(db.Arrancar()) << db.Errores();
    ASSERT_TRUE(db.CrearBase());
    Colector c;
    // The 9 s must cover the first points, the 3 s outage and enough time afterwards for the
    // collector to reconnect and empty its backlog.
    ASSERT_TRUE(c.Lanzar(Configuracion(sim.tcpPort(), db.Puerto()), 9));
    // Polls for at least n points, not exactly n, because reads keep arriving between two queries.
    auto esperar = [&](std::size_t n) {
        for (auto fin = Reloj::now() + std::chrono::seconds(10); Reloj::now() < fin; std::this_thread::sleep_for(std::chrono::milliseconds(100)))
            if (db.Puntos("Board A", "voltage", 0).size() >= n) return true;
        return false;
    };
    // Points must have arrived before the stop, so that the test covers a working output that is
    // interrupted and not one that never connected.
    ASSERT_TRUE(esperar(3));
    // The server goes away for 3 s: the reads of that time wait on disk.
    ASSERT_EQ(db.Parar(), 0) << db.Errores();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Checked while the server is still down, since the collector may remove the file at any
    // moment once influxd answers again.
    EXPECT_TRUE(fs::exists(c.Backlog()));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(db.Arrancar()) << db.Errores();
    ASSERT_EQ(c.Esperar(std::chrono::seconds(30)), 0) << c.Errores();
    const std::string log = c.Errores();
    EXPECT_NE(log.find("warning: influx http://127.0.0.1:" + std::to_string(db.Puerto()) + ": "), std::string::npos) << log;
    EXPECT_NE(log.find("taking lines again after"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(c.Backlog()));
    CadaLecturaUnaVez(db, c.Historial());
}

TEST(CollectInflux, TheBacklogOutlivesARestartOfTheCollector) {
    NECESITA_INFLUXD();
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--unit", "1,2", "--frozen", "--set-float", "6=230.5", "--set-float", "20=11.25", "--set-float", "142=1234.5"}))
        << sim.error();
    Influxd db;
    Colector c;
    // No server at all during the first run: everything stays on disk.
    ASSERT_TRUE(c.Lanzar(Configuracion(sim.tcpPort(), db.Puerto()), 2));
    ASSERT_EQ(c.Esperar(std::chrono::seconds(30)), 0) << c.Errores();
    ASSERT_TRUE(fs::exists(c.Backlog()));
    EXPECT_NE(c.Errores().find("lines wait in"), std::string::npos) << c.Errores();
    ASSERT_TRUE(db.Arrancar()) << db.Errores();
    ASSERT_TRUE(db.CrearBase());
    // Same Colector, so same folder: this run adds its own reads to the history and also has to
    // deliver those left by the first. The final comparison covers both runs.
    ASSERT_TRUE(c.Lanzar(Configuracion(sim.tcpPort(), db.Puerto()), 2));
    ASSERT_EQ(c.Esperar(std::chrono::seconds(30)), 0) << c.Errores();
    EXPECT_NE(c.Errores().find("left by an earlier run"), std::string::npos) << c.Errores();
    EXPECT_FALSE(fs::exists(c.Backlog()));
    CadaLecturaUnaVez(db, c.Historial());

    // The export gives the same points: written into a database of its own
    // it matches, and written again into the collector's it adds nothing.
    ProgramRun exportar("kavro-export-backfill");
    ASSERT_EQ(exportar.Correr(KAVRO_COLLECT_PATH, {"export", "--history", c.Historial().string(), "--format", "line"}), 0) << exportar.Errores();
    ASSERT_TRUE(db.CrearBase("backfill"));
    // InfluxDB identifies a point by measurement, tags and time, so writing the export over the
    // collector's points replaces them and adds none. That holds only if the export has the same
    // tags and millisecond times, hence precision=ms. A successful write answers 204.
    for (const char* base : {"backfill", "kavro"})
        ASSERT_EQ(PedirHttp(db.Puerto(), "POST", std::string("/write?db=") + base + "&precision=ms", exportar.Salida()).estado, 204) << base;
    for (const auto& [medidor, campo, circuito] : {std::tuple{"Board A", "voltage", 0}, {"Board B", "current", 7}, {"Board A", "energy", 1}})
        EXPECT_EQ(db.Puntos(medidor, campo, circuito, "backfill"), db.Puntos(medidor, campo, circuito)) << medidor << " " << campo;
    CadaLecturaUnaVez(db, c.Historial());
}

TEST(CollectInflux, ASighupTurnsTheOutputOnWithoutARestart) {
    NECESITA_INFLUXD();
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--unit", "1,2", "--frozen", "--set-float", "6=230.5"})) << sim.error();
    Influxd db;
    ASSERT_TRUE(db.Arrancar()) << db.Errores();
    ASSERT_TRUE(db.CrearBase());
    std::string sin = Configuracion(sim.tcpPort(), db.Puerto());
    // Cuts from [influx] up to the link section, leaving a valid configuration that differs from
    // the later one only in the output.
    const auto a = sin.find("[influx]"), b = sin.find("[link");
    sin.erase(a, b - a);
    Colector c;
    ASSERT_TRUE(c.Lanzar(sin, 5));
    // Leaves time for reads to be stored while the output is off. They make the strict less-than
    // below meaningful, as reads from before the reload are not sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(db.Puntos("Board A", "voltage", 0).empty());
    c.Escribir(Configuracion(sim.tcpPort(), db.Puerto()));
    c.Senal(SIGHUP);
    ASSERT_EQ(c.Esperar(std::chrono::seconds(30)), 0) << c.Errores();
    // The reads stored from the reload on are there, with the times they were stored under.
    const std::vector<long long> guardadas = Guardadas(c.Historial(), "Board A", "voltage", 0);
    // The points are only part of the stored reads, so each time is looked up in a set instead of
    // comparing the lists.
    const std::set<long long> todas(guardadas.begin(), guardadas.end());
    const auto puntos = db.Puntos("Board A", "voltage", 0);
    EXPECT_GE(puntos.size(), 4u) << c.Errores();
    EXPECT_LT(puntos.size(), guardadas.size());
    for (const auto& [t, v] : puntos) EXPECT_TRUE(todas.count(t)) << t;
    ASSERT_FALSE(puntos.empty());
    // The newest stored read must be there too, so the collector has to send its last lines before
    // it exits, even when a batch is not yet due.
    EXPECT_EQ(puntos.back().first, guardadas.back());
}

}  // namespace

// Many sites feeding a central server with the usual engines, as the README's
// scaling section describes: two sites, each a kavro-sim read by its own
// kavro-collect publishing to its own mosquitto, both brokers bridged to a
// central mosquitto that then holds both sites' retained topics; and one
// site's Prometheus, scraping its collector, writing to a central Prometheus
// by remote_write, which answers a query for the site meter's series. All on
// loopback with free ports and temporary folders; every process is stopped
// by the test.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/collector_peers.h"
#include "tests/support/http_get.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

// A site: its simulator, its collector and its broker, bridged to `central`.
struct Sitio {
    SimProcess sim;
    Broker broker;
    ProgramRun colector{"kavro-fleet-collect"};
    int metricas = PuertoLibre();

    bool Arrancar(const std::string& nombre, const std::string& tension, int central, std::string& error) {
        if (!sim.start({"--unit", "1", "--frozen", "--set-float", "6=" + tension})) {
            error = sim.error();
            return false;
        }
        // The bridge sends the site's topics and its discovery messages up,
        // retained flags and all.
        std::ofstream(broker.Dir() / "mosquitto.conf") << "listener " << broker.Puerto() << " 127.0.0.1\nallow_anonymous true\n"
                                                       << "connection " << nombre << "-to-central\naddress 127.0.0.1:" << central
                                                       << "\nremote_clientid bridge-" << nombre << "\ntopic " << nombre
                                                       << "/# out 0\ntopic homeassistant/# out 0\nrestart_timeout 1\n";
        if (!broker.Escuchar()) {
            error = broker.Errores();
            return false;
        }
        std::ofstream(colector.Dir() / "site.conf")
            << "[collector]\nhistory = history.sqlite\nprometheus = 127.0.0.1:" << metricas << "\n[mqtt]\nhost = 127.0.0.1\nport = "
            << broker.Puerto() << "\ntopic_prefix = " << nombre << "\nclient_id = kavro-" << nombre << "\n[link bus]\ntcp = 127.0.0.1:"
            << sim.tcpPort() << "\nframing = tcp\ninterval = 0.5\ntimeout = 0.5\nmeter = 1 " << nombre << "-1\n";
        if (!colector.Lanzar(KAVRO_COLLECT_PATH, {(colector.Dir() / "site.conf").string()})) {
            error = "kavro-collect did not start";
            return false;
        }
        return true;
    }
    ~Sitio() {
        colector.Senal(SIGTERM);
        colector.Esperar(std::chrono::seconds(20));
    }
};

class Prometheus : public ProgramRun {
public:
    Prometheus() : ProgramRun("kavro-fleet-prometheus"), puerto_(PuertoLibre()) {}
    bool Arrancar(const std::string& config, bool receptor) {
        std::ofstream(Dir() / "prometheus.yml") << config;
        std::vector<std::string> args = {"--config.file=" + (Dir() / "prometheus.yml").string(), "--storage.tsdb.path=" + (Dir() / "data").string(),
                                         "--web.listen-address=127.0.0.1:" + std::to_string(puerto_)};
        if (receptor) args.push_back("--web.enable-remote-write-receiver");
        if (!Lanzar(PROMETHEUS, args)) return false;
        for (auto fin = Reloj::now() + std::chrono::seconds(20); Reloj::now() < fin; std::this_thread::sleep_for(std::chrono::milliseconds(100)))
            if (PedirHttp(puerto_, "GET", "/-/ready").estado == 200) return true;
        return false;
    }
    ~Prometheus() {
        Senal(SIGTERM);
        Esperar(std::chrono::seconds(20));
    }
    int Puerto() const { return puerto_; }

private:
    int puerto_;
};

TEST(CollectFleet, SitesReachTheCentralBrokerAndTheCentralPrometheus) {
    if (!fs::exists(PROMETHEUS)) GTEST_SKIP() << "prometheus is not installed (Debian package prometheus)";
    Broker central;
    ASSERT_TRUE(central.Arrancar()) << central.Errores();
    Sitio a, b;
    std::string error;
    ASSERT_TRUE(a.Arrancar("site-a", "230.5", central.Puerto(), error)) << error;
    ASSERT_TRUE(b.Arrancar("site-b", "231.5", central.Puerto(), error)) << error;

    // Site A's Prometheus scrapes its collector every second and writes
    // what it scrapes on to the central one.
    Prometheus centro, local;
    ASSERT_TRUE(centro.Arrancar("global:\n  scrape_interval: 15s\n", true)) << centro.Errores();
    ASSERT_TRUE(local.Arrancar("global:\n  scrape_interval: 1s\n  external_labels:\n    site: site-a\n"
                               "scrape_configs:\n  - job_name: kavro\n    static_configs:\n      - targets: ['127.0.0.1:" +
                                   std::to_string(a.metricas) + "']\n"
                               "remote_write:\n  - url: http://127.0.0.1:" + std::to_string(centro.Puerto()) + "/api/v1/write\n"
                               "    queue_config:\n      batch_send_deadline: 1s\n      min_backoff: 100ms\n      max_backoff: 1s\n",
                               false))
        << local.Errores();

    // The central broker holds both sites' values, retained: a client that
    // comes later gets them at once.
    {
        Suscriptor espera(central.Puerto());
        EXPECT_TRUE(espera.Esperar("site-a/site-a-1/voltage", "230.5", std::chrono::seconds(20)));
        EXPECT_TRUE(espera.Esperar("site-b/site-b-1/voltage", "231.5", std::chrono::seconds(20)));
    }
    Suscriptor tarde(central.Puerto());
    for (const auto& [tema, carga] : {std::pair{"site-a/site-a-1/voltage", "230.5"}, {"site-b/site-b-1/voltage", "231.5"},
                                      {"site-a/status", "online"}, {"site-b/site-b-1/availability", "online"}})
        EXPECT_TRUE(tarde.Esperar(tema, carga, std::chrono::seconds(5))) << tema;
    const auto temas = tarde.Ultimos();
    EXPECT_TRUE(temas.count("homeassistant/device/kavro_site-b-1/config")) << "site B's discovery message";

    // The central Prometheus answers for site A's meter.
    const std::string consulta = "/api/v1/query?query=kavro_voltage_volts%7Bmeter%3D%22site-a-1%22%7D";
    RespuestaPrueba r;
    for (auto fin = Reloj::now() + std::chrono::seconds(40); Reloj::now() < fin; std::this_thread::sleep_for(std::chrono::milliseconds(500))) {
        r = PedirHttp(centro.Puerto(), "GET", consulta);
        if (r.cuerpo.find("\"230.5\"") != std::string::npos) break;
    }
    EXPECT_NE(r.cuerpo.find("\"230.5\""), std::string::npos) << r.estado << " " << r.cuerpo;
    EXPECT_NE(r.cuerpo.find("\"site\":\"site-a\""), std::string::npos) << r.cuerpo;
}

}  // namespace

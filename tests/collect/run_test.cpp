// kavro-collect run as a program against several kavro-sim instances (Modbus
// TCP, RTU over TCP, a pseudo-terminal), a mosquitto broker and a scrape of
// its endpoint: what the simulators served reaches the history file, the
// broker and the endpoint alike; a stopped or silent simulator is a gap on its
// link only; SIGTERM ends the run cleanly; one process serves every link.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mosquitto.h>

#include <chrono>
#include <map>
#include <atomic>
#include <mutex>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "history/history_store.h"
#include "meter/quantities.h"
#include "tests/support/collector_peers.h"
#include "tests/support/full_disk.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

// The history stores wall-clock times, so the moments a test compares with them must come from the
// system clock. Deadlines use Reloj instead, which does not jump when the clock is set.
std::int64_t AhoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// One run of kavro-collect in a temporary folder holding its configuration,
// its history file and its standard output and error.
class Colector : public ProgramRun {
public:
    Colector() : ProgramRun("kavro-collect-test") {}
    // The unnamed stream is destroyed at the end of its statement, so the text is on disk before
    // the path is returned. A second call overwrites the same file, which is how the reload test
    // changes the configuration of a running collector.
    fs::path Config(const std::string& texto) const {
        std::ofstream(Dir() / "site.conf") << texto;
        return Dir() / "site.conf";
    }
    // The name has to match the history line that Cabecera writes. That line gives a relative
    // name, and the tests find the file in the run's own folder.
    fs::path Historial() const { return Dir() / "history.sqlite"; }
    bool Lanzar(const std::vector<std::string>& args) { return ProgramRun::Lanzar(KAVRO_COLLECT_PATH, args); }
    // Reads in flight may still have to finish after the signal, so the wait is generous. The
    // tests expect 0 from an orderly stop, and they examine the log's final state and the history
    // after this call.
    int Parar() {
        Senal(SIGTERM);
        return Esperar(std::chrono::seconds(20));
    }
};

// The search moves on by one character after each hit, so overlapping occurrences are counted too.
std::size_t Cuenta(const std::string& texto, const std::string& trozo) {
    std::size_t n = 0;
    for (auto i = texto.find(trozo); i != std::string::npos; i = texto.find(trozo, i + 1)) ++n;
    return n;
}

// What each simulator serves, pinned: its voltage, circuit 7's current and
// circuit 1's first energy counter.
struct Servido {
    // The values used by the tests, such as 230.5, 11.25 and 1234.5, are exact in binary. They
    // pass through a register's float and back without change, which lets the tests compare them
    // with plain equality.
    double tension, corriente7, energia1;
    std::vector<std::string> Argumentos(const std::string& unidades) const {
        // A stream prints six significant digits by default, enough for 1234.5. A pinned value
        // with more digits would reach the simulator rounded and no longer match what the tests
        // expect.
        auto f = [](double v) { std::ostringstream s; s << v; return s.str(); };
        return {"--unit", unidades, "--frozen", "--set-float", "6=" + f(tension), "--set-float", "20=" + f(corriente7),
                "--set-float", "142=" + f(energia1)};
    }
};

// The text ends inside the [collector] section, so a caller can add keys such as log_level or
// config_interval straight after it, as long as it does so before the next section header. The
// short reconnect times let a dropped link return within a test of a few seconds.
std::string Cabecera(int puertoMetricas) {
    return "[collector]\nhistory = history.sqlite\nprometheus = 127.0.0.1:" + std::to_string(puertoMetricas) +
           "\nreconnect_min = 0.2\nreconnect_max = 0.4\n";
}

std::string Enlace(const std::string& nombre, const std::string& medio, double intervalo, int medidores) {
    // The text ends inside the link's section, and the tests build on that: they append timeout or
    // read once more, and the later value is the one that holds. The medium may itself be several
    // lines, for example a tcp key followed by framing.
    std::string s = "\n[link " + nombre + "]\n" + medio + "\ninterval = " + std::to_string(intervalo) +
                    "\npause_ms = 20\ntimeout = 0.5\nread = measurements energy\n";
    // Units count from 1 and names are the link's name, a dash and the unit, such as tcp-3.
    // LecturasGuardadas cuts the name at the dash to get the link back.
    for (int u = 1; u <= medidores; ++u) s += "meter = " + std::to_string(u) + " " + nombre + "-" + std::to_string(u) + "\n";
    return s;
}

// The "value" of a state on MQTT ({"value":230.5,"unit":"V",...}) as
// written, or the whole payload when it has none.
std::string ValorDe(const std::string& carga) {
    // The capture runs from behind "value": to the next comma or brace, so
    // {"value":230.5,"unit":"V"} gives the text 230.5. It stays text, which means a test also
    // checks how the number is written.
    std::smatch m;
    return std::regex_search(carga, m, std::regex("^\\{\"value\":([^,}]+)")) ? m[1].str() : carga;
}

// Waits until the state on `tema` holds the value `valor`.
bool EsperarValor(Suscriptor& s, const std::string& tema, const std::string& valor) {
    for (auto fin = Reloj::now() + std::chrono::seconds(10); Reloj::now() < fin; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
        // One copy of the map serves both the lookup and the comparison, so a message that arrives
        // between the two cannot upset them.
        const auto u = s.Ultimos();
        if (u.count(tema) && ValorDe(u.at(tema)) == valor) return true;
    }
    return false;
}

// One component of a meter's Home Assistant device message, as written.
std::string Componente(const std::string& dispositivo, const std::string& clave) {
    // The piece runs from the component's key to the first quote followed by a brace, and the 2
    // added keeps those two characters. Cutting it out matters for the checks that something is
    // absent: a unit that belongs to a neighbouring component must not be found.
    const auto i = dispositivo.find("\"" + clave + "\":{");
    return i == std::string::npos ? "(none)" : dispositivo.substr(i, dispositivo.find("\"}", i) - i + 2);
}

struct Serie {
    std::vector<PuntoHistorial> puntos;
    int buenos = 0, huecos = 0;
};

// The history is keyed by number, so the name is looked up first and the series is then read over
// the whole time range. A name the file does not know gives an empty series and no error. Tests
// that loop over the points therefore also check that there are some.
Serie Leer(Historial* h, const std::string& medidor, const char* magnitud, int circuito) {
    std::vector<MedidorHistorial> medidores;
    Historial_Medidores(h, &medidores);
    Serie s;
    for (const MedidorHistorial& m : medidores) {
        if (m.nombre != medidor) continue;
        Historial_Leer(h, m.id, magnitud, circuito, 0, INT64_MAX, &s.puntos);
    }
    // The conditional picks one of the two counters and the increment applies to it, so every
    // point counts as either good or a gap.
    for (const PuntoHistorial& p : s.puntos) (p.hueco ? s.huecos : s.buenos)++;
    return s;
}

TEST(Collector, ThreeLinksOfFourMetersReachHistoryMetricsAndMqtt) {
    // Each link gets its own voltage, current and energy. If the collector mixed up links, the
    // wrong number would show in the history, on the broker or at the endpoint.
    const Servido servido[3] = {{230.5, 11.25, 1234.5}, {231.5, 12.25, 2234.5}, {232.5, 13.25, 3234.5}};
    SimProcess tcp, rtu, serie;
    // The three flags choose what the simulator offers: Modbus TCP, RTU over TCP and a
    // pseudo-terminal, in this order. Each matches the accessor used later, tcpPort, rtuTcpPort or
    // ptyPath.
    ASSERT_TRUE(tcp.start(servido[0].Argumentos("1,2,3,4"), true, false, false)) << tcp.error();
    ASSERT_TRUE(rtu.start(servido[1].Argumentos("1,2,3,4"), false, true, false)) << rtu.error();
    // The serial meters also show output 2 closed and inputs 1 and 3 active.
    std::vector<std::string> argsSerie = servido[2].Argumentos("1,2,3,4");
    // The states sit in the upper byte: 0x02 has its second bit set, which is output 2, and 0x05
    // has its first and third, which are inputs 1 and 3. The table of expected states near the end
    // of this test follows from these two words.
    argsSerie.insert(argsSerie.end(), {"--set", "288=0x0200", "--set", "289=0x0500"});
    ASSERT_TRUE(serie.start(argsSerie, false, false, true)) << serie.error();
    Broker broker;
    ASSERT_TRUE(broker.Arrancar()) << broker.Errores();
    // The subscriber is there before the collector starts, so it is listening when the first
    // status and values are published.
    Suscriptor suscriptor(broker.Puerto());
    const int metricas = PuertoLibre();
    Colector c;
    // The last line appended belongs to the serial link, whose section is still open, and replaces
    // its read list with one that includes status. The other two links therefore have no outputs
    // or inputs to show.
    const fs::path config = c.Config(
        Cabecera(metricas) + "[mqtt]\nhost = 127.0.0.1\nport = " + std::to_string(broker.Puerto()) + "\n" +
        Enlace("tcp", "tcp = 127.0.0.1:" + std::to_string(tcp.tcpPort()) + "\nframing = tcp", 1, 4) +
        Enlace("rtu", "tcp = 127.0.0.1:" + std::to_string(rtu.rtuTcpPort()), 1, 4) +
        Enlace("serial", "serial = " + serie.ptyPath() + "\nbaud = 9600\nframing = 8N1", 1, 4) +
        "read = measurements energy status\n");
    ASSERT_TRUE(c.Lanzar({config.string()}));

    // Every meter read once at least: the endpoint shows all twelve up.
    std::string texto;
    for (auto fin = Reloj::now() + std::chrono::seconds(30); Reloj::now() < fin; std::this_thread::sleep_for(std::chrono::milliseconds(200))) {
        texto = Raspar(metricas);
        // Twelve meter lines must be listed and at least twelve lines must end in 1. Other series
        // can end in 1 as well, so this merely decides when to stop waiting, and the loop below
        // checks each meter by name. If time runs out, the last text scraped is the one examined
        // and printed.
        if (Cuenta(texto, "} 1\n") >= 12 && Cuenta(texto, "kavro_meter_up{") == 12) break;
    }
    const char* enlaces[3] = {"tcp", "rtu", "serial"};
    for (int e = 0; e < 3; ++e) {
        for (int u = 1; u <= 4; ++u) {
            const std::string m = std::string(enlaces[e]) + "-" + std::to_string(u);
            // The brace stays open because the up line goes on with a unit, the current with a
            // circuit, and the voltage closes it at once.
            const std::string etiquetas = "{meter=\"" + m + "\",link=\"" + enlaces[e] + "\"";
            std::ostringstream v, i7;
            v << "kavro_voltage_volts" << etiquetas << "} " << servido[e].tension << "\n";
            i7 << "kavro_current_amperes" << etiquetas << ",circuit=\"7\"} " << servido[e].corriente7 << "\n";
            EXPECT_NE(texto.find(etiquetas + ",unit=\"" + std::to_string(u) + "\"} 1\n"), std::string::npos) << m << "\n" << texto;
            EXPECT_NE(texto.find(v.str()), std::string::npos) << v.str();
            EXPECT_NE(texto.find(i7.str()), std::string::npos) << i7.str();
        }
    }
    EXPECT_NE(texto.find("kavro_output_2_closed{meter=\"serial-4\",link=\"serial\"} 1\n"), std::string::npos) << texto;
    ASSERT_TRUE(suscriptor.Esperar("kavro/status", "online"));
    // Stopping comes before the broker and history checks: the collector's goodbye has to be sent,
    // and reads in flight have to be stored, before either is examined.
    ASSERT_EQ(c.Parar(), 0) << c.Errores();
    EXPECT_EQ(c.Errores().find("warning"), std::string::npos) << c.Errores();

    // The broker holds the same values, and the collector's goodbye.
    EXPECT_TRUE(suscriptor.Esperar("kavro/status", "offline"));
    // The map is taken after "offline" has arrived, the last thing the collector says, so the
    // values published before it are in.
    const auto temas = suscriptor.Ultimos();
    // A topic that was not received gives "(none)", so the comparison fails with a readable
    // message instead of an exception from the map.
    auto tema = [&](const std::string& t) { const auto i = temas.find(t); return i == temas.end() ? std::string("(none)") : i->second; };
    for (int e = 0; e < 3; ++e) {
        for (int u = 1; u <= 4; ++u) {
            const std::string m = "kavro/" + std::string(enlaces[e]) + "-" + std::to_string(u);
            std::ostringstream v, i7, e1;
            v << servido[e].tension;
            i7 << servido[e].corriente7;
            e1 << servido[e].energia1;
            EXPECT_EQ(ValorDe(tema(m + "/voltage")), v.str()) << m;
            EXPECT_EQ(ValorDe(tema(m + "/current/7")), i7.str()) << m;
            EXPECT_EQ(ValorDe(tema(m + "/energy/1")), e1.str()) << m;
            // The meters still read online although the collector has stopped. Its end is told by
            // kavro/status alone, and the discovery message names that topic too, as checked
            // below.
            EXPECT_EQ(tema(m + "/availability"), "online") << m;
        }
    }
    EXPECT_EQ(ValorDe(tema("kavro/serial-3/output_2")), "1");
    EXPECT_EQ(ValorDe(tema("kavro/serial-3/input_2")), "0");
    // Home Assistant finds the sensors by itself.
    const std::string dispositivo = tema("homeassistant/device/kavro_rtu-2/config");
    const std::string descubre = Componente(dispositivo, "current_7");
    for (const char* trozo : {"\"state_topic\":\"kavro/rtu-2/current/7\"", "\"unit_of_measurement\":\"A\"",
                              "\"device_class\":\"current\""}) {
        EXPECT_NE(descubre.find(trozo), std::string::npos) << trozo << " in " << descubre;
    }
    for (const char* trozo : {"\"name\":\"rtu-2\"", "{\"topic\":\"kavro/status\"}"})
        EXPECT_NE(dispositivo.find(trozo), std::string::npos) << trozo << " in " << dispositivo;
    const std::string serie1 = tema("homeassistant/device/kavro_serial-1/config");
    EXPECT_NE(Componente(serie1, "energy_33").find("\"state_class\":\"total_increasing\""), std::string::npos) << serie1;
    // The second energy counter has no unit in the register map: Home
    // Assistant is told none, and not that it is an energy.
    const std::string energia2 = Componente(serie1, "energy2_33");
    EXPECT_NE(energia2.find("\"state_topic\":\"kavro/serial-1/energy2/33\""), std::string::npos) << energia2;
    EXPECT_EQ(energia2.find("unit_of_measurement"), std::string::npos) << energia2;
    EXPECT_EQ(energia2.find("device_class"), std::string::npos) << energia2;

    Historial* h = nullptr;
    ASSERT_EQ(Historial_Abrir(c.Historial().c_str(), true, &h), HISTORIAL_OK);
    for (int e = 0; e < 3; ++e) {
        for (int u = 1; u <= 4; ++u) {
            const std::string m = std::string(enlaces[e]) + "-" + std::to_string(u);
            struct Caso {
                const char* magnitud;
                int circuito;
                double valor;
            };
            // The same three pinned registers are followed into the file. Because they do not
            // change, every stored point must equal them, not just the latest.
            for (const Caso& caso : {Caso{MAGNITUD_TENSION, 0, servido[e].tension}, Caso{MAGNITUD_CORRIENTE, 7, servido[e].corriente7},
                                     Caso{MAGNITUD_ENERGIA, 1, servido[e].energia1}}) {
                const Serie s = Leer(h, m, caso.magnitud, caso.circuito);
                EXPECT_GE(s.buenos, 1) << m << " " << caso.magnitud;
                EXPECT_EQ(s.huecos, 0) << m << " " << caso.magnitud;
                for (const PuntoHistorial& p : s.puntos) EXPECT_EQ(p.valor, caso.valor) << m << " " << caso.magnitud;
            }
            // Power is not pinned, so its value is not compared. What counts is that it has as
            // many points as the voltage, which shows that the quantities of one read are stored
            // together.
            EXPECT_EQ(Leer(h, m, MAGNITUD_POTENCIA, 33).puntos.size(), Leer(h, m, MAGNITUD_TENSION, 0).puntos.size())
                << "every quantity of a read is stored with it";
            if (e == 2) {
                // These follow from the two status words set at the start: output 2 is closed,
                // inputs 1 and 3 are active, and the others are 0.
                const std::pair<const char*, double> estados[] = {{"output_1", 0}, {"output_2", 1}, {"input_1", 1},
                                                                  {"input_2", 0}, {"input_3", 1}, {"input_4", 0}};
                for (const auto& [magnitud, valor] : estados) {
                    const Serie s = Leer(h, m, magnitud, 0);
                    EXPECT_GE(s.buenos, 1) << m << " " << magnitud;
                    for (const PuntoHistorial& p : s.puntos) EXPECT_EQ(p.valor, valor) << m << " " << magnitud;
                }
            }
        }
    }
    Historial_Cerrar(h);
}

TEST(Collector, StoppedOrSilentSimulatorIsAGapOnItsLinkOnly) {
    const Servido servido{230.5, 11.25, 1234.5};
    SimProcess tcp, rtu, serie;
    ASSERT_TRUE(tcp.start(servido.Argumentos("1,2"), true, false, false)) << tcp.error();
    ASSERT_TRUE(rtu.start(servido.Argumentos("1,2"), false, true, false)) << rtu.error();
    ASSERT_TRUE(serie.start(servido.Argumentos("1,2"), false, false, true)) << serie.error();
    // A gateway whose meters fall silent after their first read.
    SimProcess mudo;
    std::vector<std::string> argsMudo = servido.Argumentos("1,2");
    // The number counts requests across the gateway, so it has to cover one whole read of both
    // meters and still run out early in the test. The check that each mute meter's first point is
    // good depends on it.
    argsMudo.insert(argsMudo.end(), {"--no-reply-after", "12"});
    ASSERT_TRUE(mudo.start(argsMudo, true, false, false)) << mudo.error();
    // The port is remembered while the simulator is running, because the restarted one has to
    // listen on the same number for the collector's configuration to stay true.
    const int puertoRtu = rtu.rtuTcpPort();
    constexpr double INTERVALO = 0.5;
    Broker broker;
    ASSERT_TRUE(broker.Arrancar()) << broker.Errores();
    Suscriptor suscriptor(broker.Puerto());
    const int metricas = PuertoLibre();
    Colector c;
    const fs::path config = c.Config(
        // No configuration reads: the silent gateway counts the requests.
        Cabecera(metricas) + "config_interval = 0\n[mqtt]\nhost = 127.0.0.1\nport = " + std::to_string(broker.Puerto()) +
        "\ndiscovery = off\n" +
        Enlace("mute", "tcp = 127.0.0.1:" + std::to_string(mudo.tcpPort()) + "\nframing = tcp", INTERVALO, 2) +
        Enlace("tcp", "tcp = 127.0.0.1:" + std::to_string(tcp.tcpPort()) + "\nframing = tcp", INTERVALO, 2) +
        Enlace("rtu", "tcp = 127.0.0.1:" + std::to_string(puertoRtu), INTERVALO, 2) +
        Enlace("serial", "serial = " + serie.ptyPath(), INTERVALO, 2));
    ASSERT_TRUE(c.Lanzar({config.string()}));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // This moment is taken before the stop and the next one before the restart. Reads that start
    // between the two on the RTU link meet a missing gateway, and reads that start after the
    // second may already succeed.
    const std::int64_t parado = AhoraMs();
    rtu.stop();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::int64_t vuelto = AhoraMs();
    // Back on the same port, as a gateway that restarts.
    std::vector<std::string> otraVez = servido.Argumentos("1,2");
    // The listening address is given as an argument here, so the three flags of the start call
    // stay false. With the flag set, the simulator could end up on a port the collector does not
    // know.
    otraVez.insert(otraVez.begin(), {"--rtu-over-tcp", "127.0.0.1:" + std::to_string(puertoRtu)});
    ASSERT_TRUE(rtu.start(otraVez, false, false, false)) << rtu.error();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // The endpoint and the broker show the link back, the silent one down,
    // and the failures counted on those two links only.
    EXPECT_TRUE(suscriptor.Esperar("kavro/rtu-2/availability", "online"));
    EXPECT_TRUE(suscriptor.Esperar("kavro/mute-2/availability", "offline"));
    // The scrape has to come before the stop, because the endpoint ends with the process. The
    // broker's last values are read afterwards.
    const std::string texto = Raspar(metricas);
    for (const char* linea : {"kavro_meter_up{meter=\"rtu-1\",link=\"rtu\",unit=\"1\"} 1\n",
                              "kavro_voltage_volts{meter=\"rtu-1\",link=\"rtu\"} 230.5\n",
                              "kavro_meter_up{meter=\"mute-1\",link=\"mute\",unit=\"1\"} 0\n",
                              "kavro_link_failures_total{link=\"tcp\"} 0\n", "kavro_link_failures_total{link=\"serial\"} 0\n"}) {
        EXPECT_NE(texto.find(linea), std::string::npos) << linea << "\nin:\n" << texto;
    }
    // The exact number of failures depends on timing, so the test asks that the line saying 0 is
    // absent.
    EXPECT_EQ(texto.find("kavro_link_failures_total{link=\"rtu\"} 0\n"), std::string::npos) << texto;
    // The two outputs treat an old value differently. The endpoint drops the voltage of a meter
    // whose last read failed, while the broker keeps the last good 230.5 and marks the meter
    // offline through its availability topic.
    EXPECT_EQ(texto.find("kavro_voltage_volts{meter=\"mute-1\""), std::string::npos) << "no value after a failed read";
    ASSERT_EQ(c.Parar(), 0) << c.Errores();
    const auto temas = suscriptor.Ultimos();
    EXPECT_EQ(temas.count("kavro/rtu-1/voltage") ? ValorDe(temas.at("kavro/rtu-1/voltage")) : "", "230.5");
    // The silent meters keep their last good value, marked not current.
    EXPECT_EQ(temas.count("kavro/mute-1/voltage") ? ValorDe(temas.at("kavro/mute-1/voltage")) : "", "230.5");

    Historial* h = nullptr;
    ASSERT_EQ(Historial_Abrir(c.Historial().c_str(), true, &h), HISTORIAL_OK);
    // The other links kept their rate while the RTU link was down: a read per
    // interval, give or take the round in flight at each end.
    const auto rondasCaido = static_cast<int>(static_cast<double>(vuelto - parado) / 1000.0 / INTERVALO);
    for (const char* m : {"tcp-1", "tcp-2", "serial-1", "serial-2"}) {
        const Serie s = Leer(h, m, MAGNITUD_TENSION, 0);
        int durante = 0;
        for (const PuntoHistorial& p : s.puntos) durante += p.tiempoMs >= parado && p.tiempoMs < vuelto;
        EXPECT_EQ(s.huecos, 0) << m;
        EXPECT_GE(durante, rondasCaido - 2) << m;
    }
    for (const char* m : {"rtu-1", "rtu-2"}) {
        const Serie s = Leer(h, m, MAGNITUD_TENSION, 0);
        int antes = 0, huecos = 0, despues = 0;
        for (const PuntoHistorial& p : s.puntos) {
            // A point bears the time its read started. One that started just before the stop may
            // have failed after it, so a gap in the first stretch is not counted and not treated
            // as an error.
            if (p.tiempoMs < parado) antes += !p.hueco;
            else if (p.tiempoMs < vuelto) huecos += p.hueco;
            else if (!p.hueco) ++despues;
            if (p.hueco) {
                EXPECT_LT(p.resultado, 0) << m;
            } else {
                EXPECT_EQ(p.valor, servido.tension) << m;
            }
        }
        EXPECT_GE(antes, 1) << m;
        EXPECT_GE(huecos, 1) << m << ": the stopped link's reads are stored as gaps";
        EXPECT_GE(despues, 1) << m << ": the link is read again once its simulator is back";
    }
    for (const char* m : {"mute-1", "mute-2"}) {
        const Serie s = Leer(h, m, MAGNITUD_TENSION, 0);
        // This has to end the test when the series is empty, since taking the front of an empty
        // vector is undefined.
        ASSERT_FALSE(s.puntos.empty()) << m;
        EXPECT_FALSE(s.puntos.front().hueco) << m;
        EXPECT_GE(s.huecos, 1) << m;
        for (const PuntoHistorial& p : s.puntos) {
            if (p.hueco) {
                EXPECT_EQ(p.resultado, -4) << m << ": no reply within the TCP wait";
            }
        }
    }
    Historial_Cerrar(h);
    EXPECT_NE(c.Errores().find("link rtu: open again"), std::string::npos) << c.Errores();
}

// The start times of a series' points.
std::vector<std::int64_t> Tiempos(const Serie& s) {
    // Comparing two such lists compares both the number of points and the time of each. Two
    // quantities of one meter with equal lists were stored by the same reads, which is how the
    // tests show that no read was stored in part.
    std::vector<std::int64_t> t;
    for (const PuntoHistorial& p : s.puntos) t.push_back(p.tiempoMs);
    return t;
}

TEST(Collector, SigtermFinishesTheReadsInFlightAndStoresThemWhole) {
    SimProcess sim;
    // Slow replies: a SIGTERM always finds a read in flight.
    std::vector<std::string> args = Servido{230.5, 11.25, 1234.5}.Argumentos("1,2");
    // Each reply takes at least 150 ms and a read needs several of them, so the signal lands in
    // the middle of a read and not in the idle time between rounds.
    args.insert(args.end(), {"--delay", "150"});
    ASSERT_TRUE(sim.start(args, false, true, false)) << sim.error();
    Colector c;
    // The timeout at the end replaces the 0.5 s that Enlace wrote. The slower replies must not
    // turn into failures, because any gap would be taken below for a read lost to the stop.
    ASSERT_TRUE(c.Lanzar({c.Config(Cabecera(PuertoLibre()) + Enlace("slow", "tcp = 127.0.0.1:" + std::to_string(sim.rtuTcpPort()), 0.2, 2) +
                                   "timeout = 2\n").string()}));
    // Waiting for requests, not for time, makes sure that reading is well under way on a slow
    // machine too. It gives up after 10 s.
    ASSERT_TRUE(sim.waitForRequests(8, 10000));
    ASSERT_EQ(c.Parar(), 0) << c.Errores();
    EXPECT_NE(c.Errores().find("stopped: "), std::string::npos) << c.Errores();

    Historial* h = nullptr;
    ASSERT_EQ(Historial_Abrir(c.Historial().c_str(), true, &h), HISTORIAL_OK);
    for (const char* m : {"slow-1", "slow-2"}) {
        const Serie tension = Leer(h, m, MAGNITUD_TENSION, 0);
        EXPECT_EQ(tension.huecos, 0) << m << ": a stop is not a failed read";
        // Every stored read holds its last block too.
        EXPECT_EQ(Tiempos(tension), Tiempos(Leer(h, m, "energy2", 33))) << m;
    }
    // Without this the comparisons above would also hold for an empty file, as two empty lists are
    // equal.
    EXPECT_GE(Leer(h, "slow-1", MAGNITUD_TENSION, 0).buenos, 1);
    Historial_Cerrar(h);
}

// The disk fills up under the collector (a file size limit it inherits): each
// read it cannot store is reported and counted, it goes on reading, and every
// read in the history file is whole.
TEST(Collector, AFullDiskIsReportedAndCountedAndTheHistoryStaysWhole) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(Servido{230.5, 11.25, 1234.5}.Argumentos("1"), false, true, false)) << sim.error();
    Colector c;
    const fs::path config =
        c.Config(Cabecera(PuertoLibre()) + Enlace("full", "tcp = 127.0.0.1:" + std::to_string(sim.rtuTcpPort()), 0.1, 1));
    {
        // A fresh history file (its tables, 32 kB pages) and a few reads fit.
        DiscoLleno disco(1024 * 1024);
        ASSERT_TRUE(disco.Lleno());
        ASSERT_TRUE(c.Lanzar({config.string()}));
    }
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Three errors, not one, show that the collector goes on reading and trying to store after its
    // first failed write. The loop gives up after 30 s and the assertion below then reports the
    // log.
    while (Cuenta(c.Errores(), "history history.sqlite: disk I/O error") < 3 && std::chrono::steady_clock::now() < fin)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GE(Cuenta(c.Errores(), "history history.sqlite: disk I/O error"), 3u) << c.Errores();
    // The exit status is left out on purpose: this test is about the log and the state of the
    // file, and the call serves to end the process before both are examined.
    c.Parar();
    EXPECT_NE(c.Errores().find(" not stored (history write failed)"), std::string::npos) << c.Errores();

    Historial* h = nullptr;
    ASSERT_EQ(Historial_Abrir(c.Historial().c_str(), true, &h), HISTORIAL_OK);
    const Serie tension = Leer(h, "full-1", MAGNITUD_TENSION, 0);
    // At least one read must have fitted before the limit was reached. Otherwise the comparison of
    // times that follows would hold for an empty history.
    EXPECT_GE(tension.buenos, 1);
    EXPECT_EQ(Tiempos(tension), Tiempos(Leer(h, "full-1", "energy2", 33)));
    Historial_Cerrar(h);
}

// One process, a thread per link: four links, one of them silent and one whose
// server closes every connection after a few requests; the other two keep
// their rate (a read per interval, counted loosely).
TEST(Collector, OneProcessServesFourLinksWhileOneIsSilentAndOneIsClosedByItsServer) {
    const Servido servido{230.5, 11.25, 1234.5};
    SimProcess tcp, rtu, mudo, cierra;
    ASSERT_TRUE(tcp.start(servido.Argumentos("1,2"), true, false, false)) << tcp.error();
    ASSERT_TRUE(rtu.start(servido.Argumentos("1,2"), false, true, false)) << rtu.error();
    std::vector<std::string> argsMudo = servido.Argumentos("1,2");
    // The number is far above what the collector can ask in a few seconds, so this simulator
    // accepts connections but stays silent for the whole test.
    argsMudo.insert(argsMudo.end(), {"--no-reply-first", "1000000"});
    ASSERT_TRUE(mudo.start(argsMudo, true, false, false)) << mudo.error();
    std::vector<std::string> argsCierra = servido.Argumentos("1,2");
    // The server hangs up after this many requests, again and again, so the closing link has to
    // reconnect several times within the 6 s. Its gaps are allowed below, but its good values must
    // be right.
    argsCierra.insert(argsCierra.end(), {"--close-after", "14"});
    ASSERT_TRUE(cierra.start(argsCierra, true, false, false)) << cierra.error();
    constexpr double INTERVALO = 0.5;
    Colector c;
    const fs::path config = c.Config(
        Cabecera(PuertoLibre()) +
        Enlace("mute", "tcp = 127.0.0.1:" + std::to_string(mudo.tcpPort()) + "\nframing = tcp", INTERVALO, 2) +
        Enlace("tcp", "tcp = 127.0.0.1:" + std::to_string(tcp.tcpPort()) + "\nframing = tcp", INTERVALO, 2) +
        Enlace("closing", "tcp = 127.0.0.1:" + std::to_string(cierra.tcpPort()) + "\nframing = tcp", INTERVALO, 2) +
        Enlace("rtu", "tcp = 127.0.0.1:" + std::to_string(rtu.rtuTcpPort()), INTERVALO, 2));
    // The start is taken before the launch, so the time the collector needs to start counts
    // against the expected rounds. The allowance of 3 rounds further down covers it.
    const std::int64_t inicio = AhoraMs();
    ASSERT_TRUE(c.Lanzar({config.string()}));
    std::this_thread::sleep_for(std::chrono::seconds(6));
    // No child process: the links are threads of this one.
    std::ifstream hijos("/proc/" + std::to_string(c.Pid()) + "/task/" + std::to_string(c.Pid()) + "/children");
    std::string hijo;
    EXPECT_FALSE(hijos >> hijo) << "a child process " << hijo;
    std::size_t hilos = 0;
    // Each entry under task is one thread, the main one included. Four links and the main thread
    // make 5, and the check is a minimum because the process may run further threads for other
    // work.
    for ([[maybe_unused]] const auto& t : fs::directory_iterator("/proc/" + std::to_string(c.Pid()) + "/task")) ++hilos;
    EXPECT_GE(hilos, 5u) << "the collector's thread and one per link";
    const std::int64_t fin = AhoraMs();
    ASSERT_EQ(c.Parar(), 0) << c.Errores();

    Historial* h = nullptr;
    ASSERT_EQ(Historial_Abrir(c.Historial().c_str(), true, &h), HISTORIAL_OK);
    // About 6 s at 0.5 s per round gives 12 rounds, so each meter on the two good links needs at
    // least 9 good reads. If the silent link held the others up with its reply waits, they would
    // fall below that.
    const auto rondas = static_cast<int>(static_cast<double>(fin - inicio) / 1000.0 / INTERVALO);
    for (const char* m : {"tcp-1", "tcp-2", "rtu-1", "rtu-2"}) {
        const Serie s = Leer(h, m, MAGNITUD_TENSION, 0);
        EXPECT_EQ(s.huecos, 0) << m;
        EXPECT_GE(s.buenos, rondas - 3) << m << ": its rate, whatever the silent link does";
        for (const PuntoHistorial& p : s.puntos) EXPECT_EQ(p.valor, servido.tension) << m;
    }
    for (const char* m : {"mute-1", "mute-2"}) {
        const Serie s = Leer(h, m, MAGNITUD_TENSION, 0);
        EXPECT_EQ(s.buenos, 0) << m;
        EXPECT_GE(s.huecos, 1) << m;
    }
    for (const char* m : {"closing-1", "closing-2"}) {
        const Serie s = Leer(h, m, MAGNITUD_TENSION, 0);
        EXPECT_GE(s.buenos, 3) << m << ": read again on a new connection each time the server closes one";
        for (const PuntoHistorial& p : s.puntos) {
            if (!p.hueco) {
                EXPECT_EQ(p.valor, servido.tension) << m;
            }
        }
    }
    Historial_Cerrar(h);
}

// A loopback connection to `puerto`, non-blocking (not waited for).
int ConectarSinEsperar(int puerto) {
    // On a non-blocking socket connect returns before the connection stands, so its result is not
    // looked at. A failure shows up when the caller polls, sends or receives. The caller owns the
    // descriptor and has to close it.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(puerto));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

// The whole answer to GET /metrics, or what came of it within 1 s.
std::string RasparConPlazo(int puerto) {
    const int fd = ConectarSinEsperar(puerto);
    const std::string peticion = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::string r;
    std::size_t enviado = 0;
    // The loop first waits until it can write and sends the request, in pieces if need be. Once
    // the whole request is out it waits for input instead. Each poll lasts at most 100 ms, so the
    // 1 s deadline is noticed soon even when nothing happens.
    for (const auto fin = Reloj::now() + std::chrono::seconds(1); Reloj::now() < fin;) {
        pollfd p{fd, static_cast<short>(enviado < peticion.size() ? POLLOUT : POLLIN), 0};
        if (poll(&p, 1, 100) <= 0) continue;
        if (enviado < peticion.size()) {
            // A server that has already closed the connection would otherwise raise SIGPIPE and
            // end the whole test program. With the flag, send returns an error and the loop stops.
            const ssize_t n = send(fd, peticion.data() + enviado, peticion.size() - enviado, MSG_NOSIGNAL);
            if (n <= 0) break;
            enviado += static_cast<std::size_t>(n);
            continue;
        }
        char b[4096];
        const ssize_t n = read(fd, b, sizeof b);
        // A read of 0 is the server closing after its answer, which marks the end of the text. On
        // an error or at the deadline the caller gets what arrived until then, possibly nothing,
        // and judges it by its first line.
        if (n <= 0) break;
        r.append(b, static_cast<std::size_t>(n));
    }
    close(fd);
    return r;
}

// Reads stored so far, link by link (the meters are named LINK-UNIT).
std::map<std::string, int> LecturasGuardadas(const fs::path& historial) {
    Historial* h = nullptr;
    std::map<std::string, int> n;
    // This runs while the collector is still writing, so the counts are a snapshot. If the file
    // cannot be opened the map stays empty, and the caller's lookup by link name then throws
    // instead of counting 0.
    if (Historial_Abrir(historial.c_str(), true, &h) == HISTORIAL_OK) {
        std::vector<MedidorHistorial> medidores;
        Historial_Medidores(h, &medidores);
        // The counts of a link's meters are added under the part of the name before the dash, so
        // tcp-1 and tcp-2 both go to tcp. Gaps are included, as every stored point counts.
        for (const MedidorHistorial& m : medidores)
            n[m.nombre.substr(0, m.nombre.find('-'))] += static_cast<int>(Leer(h, m.nombre, MAGNITUD_TENSION, 0).puntos.size());
    }
    Historial_Cerrar(h);
    return n;
}

// The endpoint under a client that trickles its request a byte every 0.4 s
// and a thousand connections that never send a byte: each link stores as many
// reads as in as long a time without them, the trickling client is dropped,
// and a normal scrape is answered meanwhile.
TEST(Collector, ASlowScraperAndAThousandIdleOnesHoldUpNoLinkNorAnotherScrape) {
    rlimit limite{};
    getrlimit(RLIMIT_NOFILE, &limite);
    // The soft limit is raised towards 4096, no further than the hard limit allows and never
    // lowered. This comes before the launch because the collector inherits the limit, and the test
    // itself needs a descriptor for each of its 1000 idle connections.
    limite.rlim_cur = std::max<rlim_t>(limite.rlim_cur, std::min<rlim_t>(limite.rlim_max, 4096));
    setrlimit(RLIMIT_NOFILE, &limite);
    ASSERT_GE(limite.rlim_cur, 1100u) << "room for the idle connections";

    SimProcess sim;
    ASSERT_TRUE(sim.start(Servido{230.5, 11.25, 1234.5}.Argumentos("1,2"), true, true, false)) << sim.error();
    const int metricas = PuertoLibre();
    Colector c;
    ASSERT_TRUE(c.Lanzar({c.Config(Cabecera(metricas) +
                                   Enlace("tcp", "tcp = 127.0.0.1:" + std::to_string(sim.tcpPort()) + "\nframing = tcp", 0.5, 2) +
                                   Enlace("rtu", "tcp = 127.0.0.1:" + std::to_string(sim.rtuTcpPort()), 0.5, 2))
                              .string()}));
    // Both links under way before anything is counted.
    for (auto fin = Reloj::now() + std::chrono::seconds(10); Reloj::now() < fin; std::this_thread::sleep_for(std::chrono::milliseconds(100)))
        if (Cuenta(Raspar(metricas), "kavro_meter_up{") == 4) break;
    // Both stretches last this long. Three counts are taken, before the first, between them and
    // after the second, and the differences give the reads without and with the clients.
    constexpr auto TRAMO = std::chrono::seconds(4);
    const std::map<std::string, int> inicio = LecturasGuardadas(c.Historial());
    std::this_thread::sleep_for(TRAMO);
    const std::map<std::string, int> sinCarga = LecturasGuardadas(c.Historial());

    std::atomic<bool> parar{false};
    std::atomic<int> cortadas{0};
    // No assertion may leave the test between here and the join: destroying a thread that is still
    // joinable ends the program. The checks are therefore all made after the join.
    std::thread goteo([&] {
        // The request line, then a header again and again, never the blank line.
        const std::string linea = "GET /metrics HTTP/1.1\r\n", cabecera = "X-Slow: 1\r\n";
        while (!parar) {
            const int fd = ConectarSinEsperar(metricas);
            for (std::size_t i = 0; !parar; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                // The request line has 23 characters, so at 0.4 s each it would take over 9 s. The
                // server drops the client after 2 s, about five bytes in, and the repeated header
                // matters only to keep a client going that is not dropped.
                const char byte = i < linea.size() ? linea[i] : cabecera[(i - linea.size()) % cabecera.size()];
                char b;
                // Receiving 0 bytes means the server has closed the connection, while -1 on this
                // non-waiting call means that there is nothing to read yet. Either a failed send
                // or a close counts as one cut, and the outer loop then connects again.
                if (send(fd, &byte, 1, MSG_NOSIGNAL) != 1 || recv(fd, &b, 1, MSG_DONTWAIT) == 0) {
                    ++cortadas;
                    break;
                }
            }
            close(fd);
        }
    });
    std::vector<int> ociosas;
    const auto desde = Reloj::now();
    for (int i = 0; i < 1000; ++i) ociosas.push_back(ConectarSinEsperar(metricas));
    auto cerradas = [&] {
        int n = 0;
        char b;
        // A connection the server has closed returns 0 each time it is asked, so a later count
        // includes the earlier ones. Those still open return -1 and are not counted.
        for (int fd : ociosas) n += recv(fd, &b, 1, MSG_DONTWAIT) == 0;
        return n;
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Half a second is well under the 2 s an idle connection may last, so the ones closed by now
    // were turned away on arrival. With 64 places that is at least 1000 - 64 = 936.
    const int cerradasPronto = cerradas();
    // The idle connections may hold every place for up to 2 s.
    std::string raspado;
    // Attempts are repeated because an early one may be refused while the idle connections hold
    // the places. After 2 s these are dropped, so a scrape should get through before the 3.5 s are
    // over.
    while (raspado.rfind("HTTP/1.1 200 OK\r\n", 0) != 0 && Reloj::now() - desde < std::chrono::milliseconds(3500))
        raspado = RasparConPlazo(metricas);
    // The wait ends a fixed time after the clients began, however long the scrapes took, so this
    // stretch is as long as the one without them.
    std::this_thread::sleep_until(desde + TRAMO);
    const std::map<std::string, int> conCarga = LecturasGuardadas(c.Historial());
    const int cerradasAlFinal = cerradas();
    parar = true;
    // The join comes before the count of cuts is read, so the thread has finished with it. It can
    // take the 0.4 s that the thread may still be sleeping.
    goteo.join();
    for (int fd : ociosas) close(fd);

    EXPECT_EQ(raspado.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << raspado;
    EXPECT_EQ(Cuenta(raspado, "kavro_meter_up{"), 4u) << raspado;
    EXPECT_GE(cortadas.load(), 1) << "a request not whole in 2 s is dropped";
    EXPECT_GE(cerradasPronto, 1000 - 64) << "past 64 connections, one more is closed at once";
    EXPECT_EQ(cerradasAlFinal, 1000) << "an idle connection is dropped after 2 s";
    for (const char* enlace : {"tcp", "rtu"}) {
        const int sin = sinCarga.at(enlace) - inicio.at(enlace), con = conCarga.at(enlace) - sinCarga.at(enlace);
        // Two meters at 8 rounds each would be 16 reads, and half of that, 8, is enough here. The
        // loaded stretch may then fall short of the unloaded one by 4 reads, two rounds of two
        // meters.
        EXPECT_GE(sin, 2 * 8 / 2) << enlace << ": two meters read every 0.5 s for 4 s, counted loosely";
        EXPECT_GE(con, sin - 2 * 2) << enlace << ": without the clients " << sin << " reads, with them " << con;
    }
    ASSERT_EQ(c.Parar(), 0) << c.Errores();
}

// Reads of a meter in the history from `desde` on: good ones, and gaps.
Serie LeerDesde(Historial* h, const std::string& medidor, std::int64_t desde) {
    // The quantity is temperature because the tests that call this configure their links to read
    // that block alone, which keeps a round short. A start of 0 keeps every point.
    Serie todo = Leer(h, medidor, "temperature", 0), s;
    for (const PuntoHistorial& p : todo.puntos) {
        if (p.tiempoMs < desde) continue;
        s.puntos.push_back(p);
        (p.hueco ? s.huecos : s.buenos)++;
    }
    return s;
}

// A link of four meters whose unit 4 never answers, beside a link of the same
// three meters alone: both read back to back for the same time. The silent
// meter is asked less and less often, so the other three are read at 90 % of
// the rate of their twins or better (asked every round, each of its reads
// would cost a reply wait of 0.15 s against 0.13 s for the other three's);
// it is named as down on the endpoint and logged once.
TEST(Collector, ASilentMeterIsAskedLessOftenAndDoesNotSlowTheOthers) {
    const Servido servido{230.5, 11.25, 1234.5};
    SimProcess conMuerto, solos;
    // The simulator knows units 1 to 3, while its link is configured with four meters. Unit 4 is
    // thus silent from the start, without any option to make it so.
    ASSERT_TRUE(conMuerto.start(servido.Argumentos("1,2,3"), true, false, false)) << conMuerto.error();
    ASSERT_TRUE(solos.start(servido.Argumentos("1,2,3"), true, false, false)) << solos.error();
    const int metricas = PuertoLibre();
    // Appended after each Enlace, this replaces the timeout and the read list written there. Both
    // links get the same text, so the silent meter is the one difference between them.
    const std::string lectura = "timeout = 0.15\nread = temperature\n";
    Colector c;
    const fs::path config = c.Config(
        Cabecera(metricas) +
        Enlace("dead", "tcp = 127.0.0.1:" + std::to_string(conMuerto.tcpPort()) + "\nframing = tcp", 0.01, 4) + lectura +
        Enlace("alone", "tcp = 127.0.0.1:" + std::to_string(solos.tcpPort()) + "\nframing = tcp", 0.01, 3) + lectura);
    ASSERT_TRUE(c.Lanzar({config.string()}));
    std::this_thread::sleep_for(std::chrono::seconds(20));
    const std::string texto = Raspar(metricas);
    ASSERT_EQ(c.Parar(), 0) << c.Errores();

    for (const char* linea : {"kavro_meter_up{meter=\"dead-4\",link=\"dead\",unit=\"4\"} 0\n",
                              "kavro_meter_up{meter=\"dead-3\",link=\"dead\",unit=\"3\"} 1\n",
                              "kavro_meter_backoff_seconds{meter=\"dead-3\",link=\"dead\"} 0\n",
                              "kavro_link_failures_total{link=\"alone\"} 0\n"}) {
        EXPECT_NE(texto.find(linea), std::string::npos) << linea << "\nin:\n" << texto;
    }
    // The scrape can fall anywhere in the pause, whose length has grown by then, so the test asks
    // only that the value is not 0.
    EXPECT_EQ(texto.find("kavro_meter_backoff_seconds{meter=\"dead-4\",link=\"dead\"} 0\n"), std::string::npos) << texto;
    // Asked at 0, 1, 3, 7 and 15 s: the silent unit's requests reached the simulator.
    std::size_t preguntas = 0;
    for (const SimRequest& r : conMuerto.requests()) preguntas += r.unit == 4;
    // The pauses of 1, 2, 4 and 8 s lead to the five times named above, and the next request would
    // come at 31 s, after the end. The range from 3 to 6 leaves room for a slow start or a slow
    // machine.
    EXPECT_GE(preguntas, 3u);
    EXPECT_LE(preguntas, 6u);
    EXPECT_EQ(Cuenta(c.Errores(), "meter dead-4 (unit 4)"), 1u) << c.Errores();
    EXPECT_NE(c.Errores().find("warning: link dead: meter dead-4 (unit 4): "), std::string::npos) << c.Errores();
    // The interval is far below a second, so the first pause is the 1 s minimum and not 0.01 s.
    EXPECT_NE(c.Errores().find("; down, next try in 1 s\n"), std::string::npos) << c.Errores();

    Historial* h = nullptr;
    ASSERT_EQ(Historial_Abrir(c.Historial().c_str(), true, &h), HISTORIAL_OK);
    for (int u = 1; u <= 3; ++u) {
        const std::string u_ = std::to_string(u);
        const Serie junto = LeerDesde(h, "dead-" + u_, 0), solo = LeerDesde(h, "alone-" + u_, 0);
        EXPECT_EQ(junto.huecos, 0) << u;
        EXPECT_GE(solo.buenos, 50) << u;
        // Multiplying both sides keeps the 90 % comparison in whole numbers. If a meter is read
        // 200 times alone, its twin beside the silent one needs 180: 180 * 10 = 200 * 9. The
        // minimum of 50 reads above keeps one lost read from deciding the result.
        EXPECT_GE(junto.buenos * 10, solo.buenos * 9) << "meter " << u << ": " << junto.buenos << " reads beside the silent one, "
                                                      << solo.buenos << " alone";
    }
    // Every round stores the silent meter as a gap, asked or not.
    const Serie muerto = LeerDesde(h, "dead-4", 0);
    EXPECT_EQ(muerto.buenos, 0);
    // A neighbour's good reads stand for the number of rounds, and one is allowed for the round
    // under way at the stop. Rounds that pass over the meter repeat the result of its last real
    // attempt, hence -4 throughout.
    EXPECT_GE(muerto.huecos, LeerDesde(h, "dead-1", 0).buenos - 1);
    for (const PuntoHistorial& p : muerto.puntos) EXPECT_EQ(p.resultado, -4);
    Historial_Cerrar(h);
}

// A meter silent for its first two probes answers the third and is read in
// every round from then on, as often as its neighbour; the endpoint and the
// broker show it down, then up.
TEST(Collector, AMeterThatComesBackIsReadAtFullRateAgain) {
    SimProcess sim;
    std::vector<std::string> args = Servido{230.5, 11.25, 1234.5}.Argumentos("1,2");
    // The option names the unit and how many of its requests go unanswered. With pauses of 1 and 2
    // s the unit is asked at about 0, 1 and 3 s, and the third request is answered.
    args.insert(args.end(), {"--silent", "2:2"});
    ASSERT_TRUE(sim.start(args, true, false, false)) << sim.error();
    Broker broker;
    ASSERT_TRUE(broker.Arrancar()) << broker.Errores();
    Suscriptor suscriptor(broker.Puerto());
    const int metricas = PuertoLibre();
    Colector c;
    ASSERT_TRUE(c.Lanzar({c.Config(Cabecera(metricas) + "[mqtt]\nhost = 127.0.0.1\nport = " + std::to_string(broker.Puerto()) +
                                   "\ndiscovery = off\n" +
                                   Enlace("back", "tcp = 127.0.0.1:" + std::to_string(sim.tcpPort()) + "\nframing = tcp", 0.2, 2) +
                                   "timeout = 0.15\nread = temperature\n")
                              .string()}));
    EXPECT_TRUE(suscriptor.Esperar("kavro/back-2/availability", "offline"));
    // The scrape follows directly on the broker's "offline". The meter stays down for about 3 s in
    // all, which leaves time to catch that state at the endpoint.
    std::string texto = Raspar(metricas);
    EXPECT_NE(texto.find("kavro_meter_up{meter=\"back-2\",link=\"back\",unit=\"2\"} 0\n"), std::string::npos) << texto;
    EXPECT_TRUE(suscriptor.Esperar("kavro/back-2/availability", "online", std::chrono::seconds(15))) << c.Errores();
    // Three seconds at 0.2 s per round make about 15 rounds after the return, comfortably more
    // than the 10 good reads asked for below. A meter still in back-off would not reach them.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    texto = Raspar(metricas);
    ASSERT_EQ(c.Parar(), 0) << c.Errores();
    for (const char* linea : {"kavro_meter_up{meter=\"back-2\",link=\"back\",unit=\"2\"} 1\n",
                              "kavro_meter_backoff_seconds{meter=\"back-2\",link=\"back\"} 0\n"}) {
        EXPECT_NE(texto.find(linea), std::string::npos) << linea << "\nin:\n" << texto;
    }
    EXPECT_EQ(Cuenta(c.Errores(), "meter back-2 (unit 2)"), 2u) << "down once, back once:\n" << c.Errores();
    EXPECT_NE(c.Errores().find("info: link back: meter back-2 (unit 2): answers again after "), std::string::npos) << c.Errores();

    Historial* h = nullptr;
    ASSERT_EQ(Historial_Abrir(c.Historial().c_str(), true, &h), HISTORIAL_OK);
    std::int64_t vuelta = 0;
    for (const PuntoHistorial& p : Leer(h, "back-2", "temperature", 0).puntos) {
        if (!p.hueco) {
            vuelta = p.tiempoMs;
            break;
        }
    }
    // Zero means that no good read was found. Going on with it would count the whole history,
    // outage included, and the failures below would mislead.
    ASSERT_GT(vuelta, 0);
    const Serie despues = LeerDesde(h, "back-2", vuelta), vecino = LeerDesde(h, "back-1", vuelta);
    EXPECT_EQ(despues.huecos, 0);
    EXPECT_GE(despues.buenos, 10);
    // Both series start at the moment of the first good read, so they cover the same rounds. One
    // is allowed for a round that the stop or the starting moment splits between the two meters.
    EXPECT_GE(despues.buenos, vecino.buenos - 1) << "read in every round again";
    Historial_Cerrar(h);
}

// The value of the first line of `texto` that starts with `serie`, or -1.
double Valor(const std::string& texto, const std::string& serie) {
    // The newline in front ties the match to the start of a line, so a name inside a comment line
    // is not taken. The series may be cut short, as callers do by leaving out the closing brace:
    // the number is sought after the next space, and atof stops at the end of the line.
    const auto i = texto.find("\n" + serie);
    return i == std::string::npos ? -1 : std::atof(texto.c_str() + texto.find(' ', i + 1 + serie.size()));
}

// Two meters of one RTU-over-TCP line, the second answering 0.3 s late: each
// one's reply times fall in its own buckets.
TEST(Collector, EachMetersReplyTimesShowAsAHistogram) {
    SimProcess sim;
    std::vector<std::string> args = Servido{230.5, 11.25, 1234.5}.Argumentos("1,2");
    // The option delays unit 2 alone by 300 ms. Both meters share one connection, so a time booked
    // on the wrong meter would land in the wrong buckets.
    args.insert(args.end(), {"--delay", "2:300"});
    ASSERT_TRUE(sim.start(args, false, true, false)) << sim.error();
    const int metricas = PuertoLibre();
    Colector c;
    ASSERT_TRUE(c.Lanzar({c.Config(Cabecera(metricas) + Enlace("line", "tcp = 127.0.0.1:" + std::to_string(sim.rtuTcpPort()), 0.5, 2) +
                                   "timeout = 1\nread = temperature\n")
                              .string()}));
    const std::string serie = "kavro_meter_response_seconds_";
    const std::string m1 = "{meter=\"line-1\",link=\"line\"", m2 = "{meter=\"line-2\",link=\"line\"";
    std::string texto;
    for (auto fin = Reloj::now() + std::chrono::seconds(15); Reloj::now() < fin; std::this_thread::sleep_for(std::chrono::milliseconds(200))) {
        texto = Raspar(metricas);
        // A series that is not there yet gives -1, which keeps the loop waiting. Both counts and
        // all values below come from this one scrape, so they belong together even though the
        // collector went on reading.
        if (Valor(texto, serie + "count" + m1) >= 3 && Valor(texto, serie + "count" + m2) >= 3) break;
    }
    ASSERT_EQ(c.Parar(), 0) << c.Errores();
    const double n1 = Valor(texto, serie + "count" + m1), n2 = Valor(texto, serie + "count" + m2);
    ASSERT_GE(n1, 3) << texto;
    ASSERT_GE(n2, 3) << texto;
    EXPECT_EQ(Valor(texto, serie + "bucket" + m1 + ",le=\"0.1\"}"), n1) << texto;
    // Buckets are cumulative, so none at 0.3 and all at 0.5 puts every reply of the second meter
    // between the two. The first meter has all of its replies in the 0.1 bucket already.
    EXPECT_EQ(Valor(texto, serie + "bucket" + m2 + ",le=\"0.3\"}"), 0) << texto;
    EXPECT_EQ(Valor(texto, serie + "bucket" + m2 + ",le=\"0.5\"}"), n2) << texto;
    EXPECT_EQ(Valor(texto, serie + "bucket" + m2 + ",le=\"+Inf\"}"), n2) << texto;
    // The sum divided by the count is the mean reply time. The assertions above have made sure
    // that the count is at least 3, so there is no division by 0.
    const double media = Valor(texto, serie + "sum" + m2) / n2;
    EXPECT_GT(media, 0.3);
    EXPECT_LT(media, 0.5);
}

TEST(Collector, PublishesOverTlsWithAPasswordFromTheEnvironmentNeverLogged) {
    const std::string clave = "pw-7f3a9c";
    SimProcess sim;
    ASSERT_TRUE(sim.start(Servido{230.5, 11.25, 1234.5}.Argumentos("1"), true, false, false)) << sim.error();
    Broker broker;
    ASSERT_TRUE(broker.ArrancarTls("kavro", clave)) << broker.Errores();
    Suscriptor suscriptor(broker.Puerto(), broker.Ca(), "kavro", clave);
    Colector c;
    // Debug is the most talkative level, which makes the search for the password in the log mean
    // more. The file gives a user name but no password, so a connection shows that the one from
    // the environment was used.
    const fs::path config = c.Config(Cabecera(PuertoLibre()) + "log_level = debug\n[mqtt]\nhost = 127.0.0.1\nport = " +
                                     std::to_string(broker.Puerto()) + "\nusername = kavro\ntls_ca_file = " + broker.Ca() + "\n" +
                                     Enlace("a", "tcp = 127.0.0.1:" + std::to_string(sim.tcpPort()) + "\nframing = tcp", 0.5, 1));
    // The variable is set around the launch alone: the child has its copy of the environment by
    // then. It is removed before the result is asserted, so a failed launch does not leave it
    // behind for the tests that follow.
    setenv("KAVRO_MQTT_PASSWORD", clave.c_str(), 1);
    const bool lanzado = c.Lanzar({config.string()});
    unsetenv("KAVRO_MQTT_PASSWORD");
    ASSERT_TRUE(lanzado);
    EXPECT_TRUE(EsperarValor(suscriptor, "kavro/a-1/voltage", "230.5")) << c.Errores();
    ASSERT_EQ(c.Parar(), 0) << c.Errores();
    EXPECT_NE(c.Errores().find("MQTT broker 127.0.0.1:" + std::to_string(broker.Puerto()) + " connected"), std::string::npos)
        << c.Errores();
    // The search covers everything the run wrote to standard error, up to the end of the process,
    // so connecting and stopping are included.
    EXPECT_EQ(c.Errores().find(clave), std::string::npos) << "the password is never logged";
}

TEST(Collector, ACollectorThatVanishesIsMarkedOfflineByItsLastWill) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(Servido{230.5, 11.25, 1234.5}.Argumentos("1"), true, false, false)) << sim.error();
    Broker broker;
    ASSERT_TRUE(broker.Arrancar()) << broker.Errores();
    Suscriptor suscriptor(broker.Puerto());
    Colector c;
    ASSERT_TRUE(c.Lanzar({c.Config(Cabecera(PuertoLibre()) + "[mqtt]\nhost = 127.0.0.1\nport = " + std::to_string(broker.Puerto()) +
                                   "\ndiscovery = off\n" +
                                   Enlace("a", "tcp = 127.0.0.1:" + std::to_string(sim.tcpPort()) + "\nframing = tcp", 0.5, 1))
                              .string()}));
    ASSERT_TRUE(EsperarValor(suscriptor, "kavro/a-1/voltage", "230.5")) << c.Errores();
    // Online has to be seen first, so that the offline below is a change made by the kill and not
    // a state from before the collector connected.
    ASSERT_TRUE(suscriptor.Esperar("kavro/status", "online"));
    // This signal cannot be caught, so the collector has no chance to say goodbye. The offline
    // that arrives is the broker's doing, which publishes the will when the connection breaks.
    c.Senal(SIGKILL);
    EXPECT_TRUE(suscriptor.Esperar("kavro/status", "offline"));
    // The wait collects the ended child. Its status is not examined, as a killed process does not
    // report a normal exit.
    c.Esperar();
}

// SIGHUP reads the file again: the untouched link goes on with its thread and
// its connection, loses no read and stores every read whole; the changed
// link finishes its read and starts again with its renamed and its added
// meter. A bad file is logged and changes nothing.
TEST(Collector, SighupReloadsTheFileWithoutLosingARead) {
    const Servido servido{230.5, 11.25, 1234.5};
    SimProcess sim;
    ASSERT_TRUE(sim.start(servido.Argumentos("1,2,3"), true, true, false)) << sim.error();
    constexpr double INTERVALO = 0.2;
    const std::string antes = Cabecera(PuertoLibre()) + "log_level = debug\n" +
                              Enlace("keep", "tcp = 127.0.0.1:" + std::to_string(sim.tcpPort()) + "\nframing = tcp", INTERVALO, 1) +
                              Enlace("change", "tcp = 127.0.0.1:" + std::to_string(sim.rtuTcpPort()), INTERVALO, 1);
    Colector c;
    const fs::path config = c.Config(antes);
    ASSERT_TRUE(c.Lanzar({config.string()}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::string despues = antes;
    // The 18 is the length of the line being replaced, "meter = 1 change-1". Unit 1 stays and gets
    // a new name, unit 3 is added, and the keep section is not touched at all.
    despues.replace(despues.find("meter = 1 change-1"), 18, "meter = 1 renamed\nmeter = 3 added");
    c.Config(despues);
    // The time is taken before the signal, so any read under the new names must have started
    // later. The same is done for the bad file below.
    const std::int64_t recarga = AhoraMs();
    c.Senal(SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    c.Config(despues + "colour = red\n");
    const std::int64_t mala = AhoraMs();
    c.Senal(SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_EQ(c.Parar(), 0) << c.Errores();
    const std::string registro = c.Errores();
    EXPECT_NE(registro.find("reload: 1 links go on, 1 stop after their read in flight, 1 start"), std::string::npos) << registro;
    EXPECT_NE(registro.find("kavro-collect: error: reload: "), std::string::npos) << registro;
    // The line number comes from counting what the helpers write: six lines of header with
    // log_level, nine for keep from its blank line on, then nine for change with its two meters,
    // which makes 24. The added line is 25.
    EXPECT_NE(registro.find("site.conf:25: unknown key colour in [link change]; the running configuration is kept"), std::string::npos) << registro;
    EXPECT_EQ(Cuenta(registro, "link keep: open ("), 1u) << "the untouched link keeps its connection\n" << registro;
    // One line for the good file and one for the bad: a reload reports itself once, whatever comes
    // of it.
    EXPECT_EQ(Cuenta(registro, "reload: "), 2u) << registro;

    Historial* h = nullptr;
    ASSERT_EQ(Historial_Abrir(c.Historial().c_str(), true, &h), HISTORIAL_OK);
    // The untouched link: a read per interval all along, every one whole.
    const Serie keep = Leer(h, "keep-1", MAGNITUD_TENSION, 0);
    EXPECT_EQ(keep.huecos, 0);
    EXPECT_EQ(Tiempos(keep), Tiempos(Leer(h, "keep-1", "energy2", 33)));
    // Neighbouring reads start about 200 ms apart, and less than 600 ms is allowed. A link
    // restarted by the reload, or stopped by the bad file, would be likely to leave a wider gap.
    for (std::size_t i = 1; i < keep.puntos.size(); ++i)
        EXPECT_LT(keep.puntos[i].tiempoMs - keep.puntos[i - 1].tiempoMs, 3 * INTERVALO * 1000) << "no read lost at " << i;
    // The bad file changed nothing: the meters of the good one are still read.
    for (const char* m : {"keep-1", "renamed", "added"}) {
        const Serie s = Leer(h, m, MAGNITUD_TENSION, 0);
        // The collector runs for about 1000 ms after the bad file, so a last read more than 500 ms
        // after it shows that reading went on. The emptiness check comes first because back()
        // needs a point.
        EXPECT_TRUE(!s.puntos.empty() && s.puntos.back().tiempoMs > mala + 500) << m;
    }
    // The changed link: read up to the reload under its old name, then
    // under the new one, with the added meter; nothing half-written.
    for (const char* m : {"change-1", "renamed", "added"}) {
        // The old name stays in the history as a meter of its own, with its reads from before the
        // reload. The new names must have none that started before it, and no gap marks the
        // change.
        const Serie s = Leer(h, m, MAGNITUD_TENSION, 0);
        EXPECT_GE(s.buenos, 2) << m;
        EXPECT_EQ(s.huecos, 0) << m;
        EXPECT_EQ(Tiempos(s), Tiempos(Leer(h, m, "energy2", 33))) << m;
        for (const PuntoHistorial& p : s.puntos) {
            EXPECT_EQ(p.valor, servido.tension) << m;
            if (std::string(m) != "change-1") {
                EXPECT_GE(p.tiempoMs, recarga) << m;
            }
        }
    }
    Historial_Cerrar(h);
}

// Every line on standard error is "kavro-collect: LEVEL: ...", also while a
// server closes its connections and a serial device vanishes under a link.
TEST(Collector, EveryLogLineFollowsTheDocumentedFormat) {
    SimProcess sim;
    std::vector<std::string> args = Servido{230.5, 11.25, 1234.5}.Argumentos("1");
    // One simulator serves both links, and it closes its connection after every few requests. That
    // brings the reconnect messages into the log while the serial link goes on beside it.
    args.insert(args.end(), {"--close-after", "5"});
    ASSERT_TRUE(sim.start(args, true, false, true)) << sim.error();
    Colector c;
    ASSERT_TRUE(c.Lanzar({c.Config(Cabecera(PuertoLibre()) + "log_level = debug\n" +
                                   Enlace("closing", "tcp = 127.0.0.1:" + std::to_string(sim.tcpPort()) + "\nframing = tcp", 0.2, 1) +
                                   Enlace("serial", "serial = " + sim.ptyPath(), 0.2, 1))
                              .string()}));
    ASSERT_TRUE(sim.waitForRequests(24, 15000));
    sim.stop();  // the pseudo-terminal goes with it
    // At 0.2 s per round this is time enough for both links to fail and to report the lost device
    // and the refused connection before the stop.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_EQ(c.Parar(), 0) << c.Errores();
    const std::string registro = c.Errores();
    EXPECT_NE(registro.find("closed"), std::string::npos) << registro;
    std::istringstream lineas(registro);
    int n = 0;
    // The count goes up with each line read, so n is the number of lines. The minimum at the end
    // keeps an empty log from passing, since the loop would then check nothing.
    for (std::string linea; std::getline(lineas, linea); ++n) {
        bool bien = false;
        for (const char* nivel : {"error", "warning", "info", "debug"})
            bien = bien || linea.rfind("kavro-collect: " + std::string(nivel) + ": ", 0) == 0;
        EXPECT_TRUE(bien) << linea;
    }
    EXPECT_GE(n, 4);
}

TEST(Collector, CheckValidatesTheFileWithoutReading) {
    struct Caso {
        std::string texto;
        int salida;
        std::string dice;
    };
    const Caso casos[] = {
        {"[collector]\nhistory = h.sqlite\n[link a]\ntcp = 127.0.0.1:9\nmeter = 3 Board A\n", 0,
         "good: 1 links, 1 meters, history h.sqlite"},
        {"[collector]\nhistory = h.sqlite\n[link a]\ntcp = 127.0.0.1:9\nmeter = x Board A\n", 2, "site.conf:5: bad meter x Board A"},
        {"[collector]\nhistory = h.sqlite\n[link a]\nserial = COM5\nmeter = 1 A\n[link b]\nmeter = 2 B\nserial = com5 # the same line\n", 2,
         "site.conf:8: links a (line 4) and b (line 8) are both on serial COM5: give its meters to one link"},
    };
    for (const Caso& caso : casos) {
        Colector c;
        ASSERT_TRUE(c.Lanzar({"--check", c.Config(caso.texto).string()}));
        // The process ends by itself after the check, so no signal is sent. The summary and the
        // error may go to different streams, and the next check therefore searches both together.
        EXPECT_EQ(c.Esperar(), caso.salida);
        EXPECT_NE((c.Salida() + c.Errores()).find(caso.dice), std::string::npos)
            << c.Salida() << c.Errores();
        EXPECT_FALSE(fs::exists(c.Historial())) << "--check touches nothing";
    }
}

}  // namespace

// kavro-collect's MQTT output against a real mosquitto on loopback and a
// kavro-sim meter: every state carries its read's time and quality, a failed
// read makes the last value stale once, a broker outage leaves a bounded
// queue that sends each topic's newest state when the broker is back, and
// Home Assistant's device discovery says only what the meter's values are,
// again whenever Home Assistant comes online. Also the state texts and the
// queue on their own.
#include <gtest/gtest.h>

#include <signal.h>

#include <mosquitto.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "collect/mqtt_payload.h"
#include "collect/mqtt_queue.h"
#include "platform/json_reader.h"
#include "platform/text.h"
#include "tests/support/collector_peers.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;
using namespace kavro::collect;

std::int64_t AhoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// "2026-12-18T04:12:31.250Z" back to ms since 1970, or -1.
std::int64_t LeerTiempo(const std::string& t) {
    int a, mes, d, h, mi, s, ms;
    if (std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &a, &mes, &d, &h, &mi, &s, &ms) != 7 || t.size() != 24) return -1;
    using namespace std::chrono;
    const sys_days dia = year_month_day{year{a}, month{static_cast<unsigned>(mes)}, day{static_cast<unsigned>(d)}};
    return duration_cast<milliseconds>(dia.time_since_epoch()).count() + ((h * 60 + mi) * 60 + s) * 1000LL + ms;
}

JsonValue Json(const std::string& texto) {
    JsonValue v;
    JsonError e;
    EXPECT_TRUE(ReadJson(texto, v, e)) << e.message << " in " << texto;
    return v;
}

TEST(MqttPayload, StatesCarryTheExactValueItsReadTimeAndQuality) {
    const std::int64_t t = LeerTiempo("2026-12-18T04:12:31.250Z");
    ASSERT_GT(t, 0);
    EXPECT_EQ(TiempoUtc(t), "2026-12-18T04:12:31.250Z");
    EXPECT_EQ(TiempoUtc(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(CargaBuena(230.1f, "V", t), "{\"value\":230.1,\"unit\":\"V\",\"time\":\"2026-12-18T04:12:31.250Z\",\"quality\":\"good\"}");
    EXPECT_EQ(CargaVieja(1234.5f, "kWh", t, t + 10005),
              "{\"value\":1234.5,\"unit\":\"kWh\",\"time\":\"2026-12-18T04:12:31.250Z\",\"quality\":\"stale\","
              "\"failed_at\":\"2026-12-18T04:12:41.255Z\"}");
    EXPECT_EQ(CargaBuena(1, "", t), "{\"value\":1,\"time\":\"2026-12-18T04:12:31.250Z\",\"quality\":\"good\"}");
    // The shortest text that reads back as the same float.
    const std::pair<float, const char*> numeros[] = {{230.1f, "230.1"}, {0.1f, "0.1"},     {-0.5f, "-0.5"},
                                                     {16777216.0f, "16777216"}, {1e-7f, "1e-07"}, {3.4028235e38f, "3.4028235e+38"}};
    for (const auto& [v, texto] : numeros) {
        EXPECT_EQ(NumeroExacto(v), texto);
        EXPECT_EQ(std::strtof(NumeroExacto(v).c_str(), nullptr), v) << texto;
    }
    EXPECT_EQ(NumeroExacto(std::numeric_limits<float>::quiet_NaN()), "null");
    EXPECT_EQ(CadenaJson("Board \"A\"\\1\n"), "\"Board \\\"A\\\"\\\\1\\u000a\"");
}

TEST(MqttQueue, KeepsTheNewestStateOfEachTopicWithinItsLimit) {
    ColaMqtt cola;
    EXPECT_EQ(cola.Poner({"a", "1"}, 3), 0u);
    EXPECT_EQ(cola.Poner({"b", "1"}, 3), 0u);
    EXPECT_EQ(cola.Poner({"a", "2"}, 3), 0u) << "a newer state replaces the waiting one";
    EXPECT_EQ(cola.Poner({"c", "1"}, 3), 0u);
    EXPECT_EQ(cola.Tamano(), 3u);
    EXPECT_EQ(cola.Poner({"d", "1"}, 3), 1u) << "full: the topic that waited longest goes";
    EXPECT_EQ(cola.Poner({"e", "1"}, 0), 0u) << "0: no limit";
    MensajeMqtt m;
    ASSERT_TRUE(cola.Sacar(m));
    EXPECT_EQ(m.tema + m.carga, "b1");
    // Put back after a failed send: first in line, unless newer came meanwhile.
    cola.Devolver(m);
    cola.Poner({"c", "2"}, 0);
    ASSERT_TRUE(cola.Sacar(m));
    cola.Devolver({"c", "1"});
    std::string resto = m.tema + m.carga;
    while (cola.Sacar(m)) resto += " " + m.tema + m.carga;
    EXPECT_EQ(resto, "b1 c2 d1 e1");

    // Filled without a limit while the broker seemed there, then found away:
    // the next state, even of a topic already waiting, brings it down to the
    // limit, the oldest going first.
    ColaMqtt llena;
    for (const char* t : {"a", "b", "c", "d", "e"}) llena.Poner({t, "1"}, 0);
    EXPECT_EQ(llena.Poner({"e", "2"}, 3), 2u);
    resto.clear();
    while (llena.Sacar(m)) resto += m.tema + m.carga + " ";
    EXPECT_EQ(resto, "c1 d1 e2 ");
}

// Every message of every topic, in the order they came.
class Grabador {
public:
    struct Mensaje {
        std::string tema, carga;
        bool retenido;
    };
    explicit Grabador(int puerto) {
        mosquitto_lib_init();
        m_ = mosquitto_new(nullptr, true, this);
        mosquitto_message_callback_set(m_, [](mosquitto*, void* yo, const mosquitto_message* msg) {
            auto* g = static_cast<Grabador*>(yo);
            std::lock_guard<std::mutex> l(g->mutex_);
            g->mensajes_.push_back({msg->topic, std::string(static_cast<const char*>(msg->payload), static_cast<std::size_t>(msg->payloadlen)),
                                    msg->retain});
        });
        mosquitto_subscribe_callback_set(m_, [](mosquitto*, void* yo, int, int, const int*) {
            auto* g = static_cast<Grabador*>(yo);
            std::lock_guard<std::mutex> l(g->mutex_);
            g->suscrito_ = true;
        });
        mosquitto_connect_callback_set(m_, [](mosquitto* m, void*, int) { mosquitto_subscribe(m, nullptr, "#", 1); });
        mosquitto_connect(m_, "127.0.0.1", puerto, 30);
        mosquitto_loop_start(m_);
    }
    ~Grabador() {
        mosquitto_disconnect(m_);
        mosquitto_loop_stop(m_, false);
        mosquitto_destroy(m_);
    }
    bool Suscrito() {
        for (auto fin = Reloj::now() + std::chrono::seconds(5); Reloj::now() < fin; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
            std::lock_guard<std::mutex> l(mutex_);
            if (suscrito_) return true;
        }
        return false;
    }
    std::vector<Mensaje> De(const std::string& tema) {
        std::lock_guard<std::mutex> l(mutex_);
        std::vector<Mensaje> r;
        for (const Mensaje& m : mensajes_)
            if (m.tema == tema) r.push_back(m);
        return r;
    }
    std::vector<Mensaje> Todos() {
        std::lock_guard<std::mutex> l(mutex_);
        return mensajes_;
    }

private:
    mosquitto* m_;
    std::mutex mutex_;
    bool suscrito_ = false;
    std::vector<Mensaje> mensajes_;
};

// One message from a client of the test's own (Home Assistant's birth, a
// cleared topic).
bool PublicarComo(int puerto, const std::string& tema, const std::string& carga, bool retenido) {
    mosquitto* m = mosquitto_new(nullptr, true, nullptr);
    bool bien = mosquitto_connect(m, "127.0.0.1", puerto, 30) == MOSQ_ERR_SUCCESS &&
                mosquitto_publish(m, nullptr, tema.c_str(), static_cast<int>(carga.size()), carga.data(), 1, retenido) == MOSQ_ERR_SUCCESS;
    for (int i = 0; bien && i < 10; ++i) mosquitto_loop(m, 20, 1);
    mosquitto_disconnect(m);
    mosquitto_loop(m, 20, 1);
    mosquitto_destroy(m);
    return bien;
}

class Colector : public ProgramRun {
public:
    Colector() : ProgramRun("kavro-collect-mqtt-test") {}
    bool Lanzar(const std::string& texto) {
        std::ofstream(Dir() / "site.conf") << texto;
        return ProgramRun::Lanzar(KAVRO_COLLECT_PATH, {(Dir() / "site.conf").string()});
    }
    int Parar() {
        Senal(SIGTERM);
        return Esperar(std::chrono::seconds(20));
    }
};

std::string Config(int broker, const std::string& mqtt, int puertoSim, double intervalo, const std::string& bloques) {
    return "[collector]\nhistory = history.sqlite\n[mqtt]\nhost = 127.0.0.1\nport = " + std::to_string(broker) + "\n" + mqtt +
           "[link a]\ntcp = 127.0.0.1:" + std::to_string(puertoSim) + "\nframing = tcp\ntimeout = 0.2\npause_ms = 10\ninterval = " +
           std::to_string(intervalo) + "\nread = " + bloques + "\nmeter = 1 a-1\n";
}

// The voltage is 230.1 (no float holds it: "230.1" is its shortest text),
// circuit 7's current 11.25; then the meter falls silent. Each state says
// when it was read; the failure republishes the last value once, as stale,
// with its own read time, never a 0, however many rounds fail after it.
TEST(CollectorMqtt, StatesCarryTheirReadTimeAndGoStaleOnceWhenTheMeterFails) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--unit", "1", "--frozen", "--set-float", "6=230.1", "--set-float", "20=11.25", "--no-reply-after", "4"}))
        << sim.error();
    Broker broker;
    ASSERT_TRUE(broker.Arrancar()) << broker.Errores();
    Grabador grabador(broker.Puerto());
    ASSERT_TRUE(grabador.Suscrito());
    Colector c;
    const std::int64_t inicio = AhoraMs();
    ASSERT_TRUE(c.Lanzar(Config(broker.Puerto(), "discovery = off\n", sim.tcpPort(), 0.2, "measurements")));
    Suscriptor suscriptor(broker.Puerto());
    ASSERT_TRUE(suscriptor.Esperar("kavro/a-1/availability", "offline")) << c.Errores();
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));  // the meter is asked again after 1 s, then 2 s
    ASSERT_EQ(c.Parar(), 0) << c.Errores();
    const std::int64_t fin = AhoraMs();

    struct Caso {
        const char* tema;
        double valor;
        const char* unidad;
    };
    for (const Caso& caso : {Caso{"kavro/a-1/voltage", 230.1, "V"}, Caso{"kavro/a-1/current/7", 11.25, "A"}}) {
        const auto mensajes = grabador.De(caso.tema);
        ASSERT_GE(mensajes.size(), 2u) << caso.tema;
        int buenos = 0, viejos = 0;
        std::int64_t ultimoBueno = 0;
        for (const auto& m : mensajes) {
            const JsonValue v = Json(m.carga);
            EXPECT_EQ(static_cast<float>(v.numberOf("value", -1)), static_cast<float>(caso.valor)) << m.carga;
            EXPECT_EQ(v.textOf("unit"), caso.unidad) << m.carga;
            const std::int64_t t = LeerTiempo(v.textOf("time"));
            EXPECT_GE(t, inicio) << m.carga;
            EXPECT_LE(t, fin) << m.carga;
            if (v.textOf("quality") == "good") {
                EXPECT_EQ(viejos, 0) << "no good state after the failure: " << m.carga;
                EXPECT_FALSE(v.has("failed_at")) << m.carga;
                EXPECT_GE(t, ultimoBueno);
                ultimoBueno = t;
                ++buenos;
            } else {
                EXPECT_EQ(v.textOf("quality"), "stale") << m.carga;
                EXPECT_EQ(t, ultimoBueno) << "the last good read's time: " << m.carga;
                EXPECT_GT(LeerTiempo(v.textOf("failed_at")), t) << m.carga;
                ++viejos;
            }
        }
        EXPECT_GE(buenos, 1) << caso.tema;
        EXPECT_EQ(viejos, 1) << caso.tema << ": once per run of failures";
    }
    EXPECT_NE(grabador.De("kavro/a-1/voltage")[0].carga.find("\"value\":230.1,"), std::string::npos)
        << grabador.De("kavro/a-1/voltage")[0].carga;
    // What a client that comes later finds: the stale state, retained.
    const std::string retenido = suscriptor.Ultimos()["kavro/a-1/voltage"];
    EXPECT_EQ(Json(retenido).textOf("quality"), "stale") << retenido;
    EXPECT_NE(c.Errores().find("MQTT broker 127.0.0.1:" + std::to_string(broker.Puerto()) + " connected"), std::string::npos)
        << c.Errores();
}

// A broker stopped for 4 s under a meter read every 0.1 s at QoS 1, with
// max_queued 40: while it is away at most 40 states wait, and when it is back
// each topic gets its newest state, not a replay of every read.
TEST(CollectorMqtt, ABrokerOutageLeavesABoundedQueueAndTheNewestStates) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--unit", "1", "--set-float", "6=230.5"})) << sim.error();
    Broker broker;
    ASSERT_TRUE(broker.Arrancar()) << broker.Errores();
    Colector c;
    ASSERT_TRUE(c.Lanzar(Config(broker.Puerto(), "discovery = off\nqos = 1\nmax_queued = 40\n", sim.tcpPort(), 0.1, "measurements")));
    {
        // While the broker is there, every read reaches it.
        Grabador antes(broker.Puerto());
        ASSERT_TRUE(antes.Suscrito());
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::set<std::string> tiempos;
        for (const auto& mensaje : antes.De("kavro/a-1/power/33")) tiempos.insert(Json(mensaje.carga).textOf("time"));
        EXPECT_GE(tiempos.size(), 10u) << c.Errores();
        EXPECT_EQ(tiempos.size(), antes.De("kavro/a-1/power/33").size());
    }
    broker.Senal(SIGTERM);
    ASSERT_EQ(broker.Esperar(), 0);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const std::int64_t vuelta = AhoraMs();
    ASSERT_TRUE(broker.Escuchar()) << broker.Errores();
    Grabador grabador(broker.Puerto());
    ASSERT_TRUE(grabador.Suscrito());
    // The collector tries again after 1, 2, 4 s ...
    const std::regex conectado("MQTT broker [^ ]+ connected; ([0-9]+) newest states to send, ([0-9]+) dropped while it was away "
                               "\\(max_queued 40\\)");
    std::smatch m;
    std::string registro;
    for (auto fin = Reloj::now() + std::chrono::seconds(20); Reloj::now() < fin; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
        registro = c.Errores();
        if (std::regex_search(registro, m, conectado)) break;
    }
    ASSERT_TRUE(std::regex_search(registro, m, conectado)) << registro;
    EXPECT_LE(std::stoi(m[1]), 40);
    EXPECT_GE(std::stoi(m[1]), 1);
    EXPECT_GT(std::stoi(m[2]), 0);
    EXPECT_NE(registro.find("warning: MQTT broker 127.0.0.1:" + std::to_string(broker.Puerto()) + " away: 40 states wait (max_queued)"),
              std::string::npos) << registro;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_EQ(c.Parar(), 0) << c.Errores();

    // Read while the broker was away: one state per topic at most, 40 in all.
    std::map<std::string, int> antiguos;
    std::size_t total = 0;
    for (const auto& mensaje : grabador.Todos()) {
        if (mensaje.tema.rfind("kavro/a-1/", 0) != 0 || mensaje.tema == "kavro/a-1/availability") continue;
        const JsonValue v = Json(mensaje.carga);
        const std::int64_t t = LeerTiempo(v.textOf("time"));
        EXPECT_GT(t, 0) << mensaje.carga;
        if (t < vuelta) {
            ++antiguos[mensaje.tema];
            ++total;
        }
    }
    for (const auto& [tema, n] : antiguos) EXPECT_EQ(n, 1) << tema;
    EXPECT_LE(total, 40u);
    // After it, every topic's retained state is a read with its time.
    Suscriptor despues(broker.Puerto());
    EXPECT_TRUE(despues.Esperar("kavro/status", "offline"));
    int temas = 0;
    for (const auto& [tema, carga] : despues.Ultimos()) {
        if (tema.rfind("kavro/a-1/", 0) != 0 || tema == "kavro/a-1/availability") continue;
        ++temas;
        const JsonValue v = Json(carga);
        EXPECT_GE(LeerTiempo(v.textOf("time")), vuelta) << tema << " " << carga;
        EXPECT_EQ(v.textOf("quality"), "good") << tema;
    }
    EXPECT_EQ(temas, 68) << "voltage, total_power, 33 currents and 33 powers";
}

// The device message of a meter reading every block: what Home Assistant
// makes of each quantity, and nothing it no longer reads.
void RevisarDescubrimiento(const std::string& carga) {
    const JsonValue d = Json(carga);
    EXPECT_EQ(carga.find("object_id"), std::string::npos) << "ignored since Home Assistant 2026.4";
    EXPECT_EQ(carga.find("via_device"), std::string::npos) << "no device announces the collector";
    EXPECT_EQ(d.at("dev").at("ids").items.size(), 1u);
    EXPECT_EQ(d.at("dev").at("ids").items[0].text, "kavro_a-1");
    EXPECT_EQ(d.at("dev").textOf("name"), "a-1");
    EXPECT_EQ(d.at("o").textOf("name"), "kavro-collect");
    EXPECT_FALSE(d.at("o").textOf("sw").empty());
    EXPECT_EQ(d.textOf("availability_mode"), "all");
    ASSERT_EQ(d.at("availability").items.size(), 2u);
    EXPECT_EQ(d.at("availability").items[0].textOf("topic"), "kavro/status");
    EXPECT_EQ(d.at("availability").items[1].textOf("topic"), "kavro/a-1/availability");
    const JsonValue& cmps = d.at("cmps");
    // measurements 68, energy 66, demand 66, status 6
    EXPECT_EQ(cmps.members.size(), 206u);
    std::set<std::string> ids;
    const std::regex entidad("(sensor|binary_sensor)\\.[a-z0-9_]+");
    for (const JsonMember& c : cmps.members) {
        const JsonValue& v = c.second;
        EXPECT_TRUE(ids.insert(v.textOf("unique_id")).second) << c.first << ": unique_id " << v.textOf("unique_id");
        EXPECT_TRUE(std::regex_match(v.textOf("default_entity_id"), entidad)) << v.textOf("default_entity_id");
        EXPECT_EQ(v.textOf("default_entity_id").rfind(v.textOf("p") + ".", 0), 0u) << c.first;
        EXPECT_EQ(v.textOf("value_template"), "{{ value_json.value }}") << c.first;
        EXPECT_EQ(v.textOf("json_attributes_topic"), v.textOf("state_topic")) << c.first;
        EXPECT_EQ(v.textOf("state_topic").rfind("kavro/a-1/", 0), 0u) << c.first;
    }
    struct Caso {
        const char* componente;
        const char* plataforma;
        const char* unidad;
        const char* claseEquipo;
        const char* claseEstado;
    };
    const Caso casos[] = {
        {"energy_1", "sensor", "kWh", "energy", "total_increasing"},
        {"power_33", "sensor", "kW", "power", "measurement"},
        {"total_power", "sensor", "kW", "power", "measurement"},
        {"voltage", "sensor", "V", "voltage", "measurement"},
        // The register map does not say what these are: nothing Home
        // Assistant could put in its Energy dashboard.
        {"energy2_1", "sensor", "", "", ""},
        {"demand_5", "sensor", "", "", ""},
        {"demand2_33", "sensor", "", "", ""},
        {"output_1", "binary_sensor", "", "", ""},
        {"input_4", "binary_sensor", "", "", ""},
    };
    for (const Caso& caso : casos) {
        const JsonValue* c = cmps.find(caso.componente);
        ASSERT_NE(c, nullptr) << caso.componente;
        EXPECT_EQ(c->textOf("p"), caso.plataforma) << caso.componente;
        EXPECT_EQ(c->textOf("unit_of_measurement"), caso.unidad) << caso.componente;
        EXPECT_EQ(c->textOf("device_class"), caso.claseEquipo) << caso.componente;
        EXPECT_EQ(c->textOf("state_class"), caso.claseEstado) << caso.componente;
        if (std::string(caso.plataforma) == "binary_sensor") {
            EXPECT_EQ(c->textOf("payload_on"), "1") << caso.componente;
            EXPECT_EQ(c->textOf("payload_off"), "0") << caso.componente;
        }
    }
    EXPECT_EQ(cmps.at("current_7").textOf("state_topic"), "kavro/a-1/current/7");
    EXPECT_EQ(cmps.at("current_7").textOf("unique_id"), "kavro_a-1_current_7");
    EXPECT_EQ(cmps.at("current_7").textOf("default_entity_id"), "sensor.kavro_a_1_current_7");
}

// One device message per meter; Home Assistant's birth message ("online" on
// homeassistant/status, after its restart) brings it again.
TEST(CollectorMqtt, HomeAssistantGetsOneDeviceMessagePerMeterAndAgainAtItsBirth) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--unit", "1", "--frozen", "--set", "288=0x0100"})) << sim.error();
    Broker broker;
    ASSERT_TRUE(broker.Arrancar()) << broker.Errores();
    Suscriptor suscriptor(broker.Puerto());
    Colector c;
    ASSERT_TRUE(c.Lanzar(Config(broker.Puerto(), "", sim.tcpPort(), 0.5, "measurements energy demand status")));
    const std::string tema = "homeassistant/device/kavro_a-1/config";
    std::string carga;
    for (auto fin = Reloj::now() + std::chrono::seconds(10); Reloj::now() < fin && carga.empty(); std::this_thread::sleep_for(std::chrono::milliseconds(50)))
        carga = suscriptor.Ultimos()[tema];
    ASSERT_FALSE(carga.empty()) << c.Errores();
    RevisarDescubrimiento(carga);
    for (const auto& [t, _] : suscriptor.Ultimos()) EXPECT_EQ(t.find("homeassistant/sensor/"), std::string::npos) << t;
    // The output the meter shows closed, as the binary sensor reads it.
    ASSERT_TRUE(suscriptor.Esperar("kavro/a-1/availability", "online")) << c.Errores();
    EXPECT_EQ(Json(suscriptor.Ultimos()["kavro/a-1/output_1"]).numberOf("value", -1), 1);

    // Home Assistant restarted with an empty broker: its birth message.
    ASSERT_TRUE(PublicarComo(broker.Puerto(), tema, "", true));
    ASSERT_TRUE(suscriptor.Esperar(tema, ""));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(suscriptor.Ultimos()[tema], "") << "announced on connection and at a birth only";
    ASSERT_TRUE(PublicarComo(broker.Puerto(), "homeassistant/status", "online", false));
    EXPECT_TRUE(suscriptor.Esperar(tema, carga)) << c.Errores();
    ASSERT_EQ(c.Parar(), 0) << c.Errores();
    EXPECT_NE(c.Errores().find("info: Home Assistant is online: announcing the meters again"), std::string::npos) << c.Errores();
}

}  // namespace

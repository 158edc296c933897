// Publishing the reads to an MQTT broker: one retained topic per meter,
// quantity and circuit, availability topics with a last will, Home
// Assistant's discovery messages (collect/ha_discovery.h), and reconnection
// to the broker.
//
//   PREFIX/status                         "online" / "offline" (the collector; last will)
//   PREFIX/METER/availability             "online" after a good read, "offline" after a failed one
//                                         (and while the meter is down, not asked: collect/meter_backoff.h)
//   PREFIX/METER/QUANTITY                 the meter's own values (voltage, total_power, temperature ...)
//   PREFIX/METER/QUANTITY/CIRCUIT         circuits 1-33
//
// METER is the meter's name made safe for a topic (TemaMedidor, config.h).
// A value is JSON with its read's time and "quality" (collect/mqtt_payload.h).
// A failed read publishes no value: the last good one is published once more,
// with its own time, as "stale", and the availability topic says the meter
// is not current.
//
// MQTT carries each topic's latest state, not every read (the history file
// does). The client runs on a thread of its own; Publicar only hands the
// states over. While the broker is away they wait, the newest per topic and
// at most max_queued in all (collect/mqtt_queue.h), and go out when it is
// back; so does a state the client cannot hand to the broker as fast as the
// reads come.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "collect/config.h"
#include "collect/mqtt_queue.h"
#include "collect/record.h"

struct mosquitto;
struct mosquitto_message;

namespace kavro::collect {

class PublicadorMqtt {
public:
    // Starts connecting on its thread (the broker may come later).
    // Null with a reason when the client cannot be set up.
    static std::unique_ptr<PublicadorMqtt> Crear(const ConfiguracionColector& config, std::string& error);
    // Sends what waits and "offline" when connected, and disconnects.
    ~PublicadorMqtt();
    PublicadorMqtt(const PublicadorMqtt&) = delete;
    PublicadorMqtt& operator=(const PublicadorMqtt&) = delete;

    // On the collector's thread, for every read in the order stored.
    void Publicar(const LecturaMedidor& l);

private:
    explicit PublicadorMqtt(const ConfiguracionColector& config);
    // A client with the will, credentials, TLS and callbacks set; made
    // afresh for every connection, so that nothing a lost connection left in
    // the client's own queue is replayed: what was not sent or acknowledged
    // goes back to the queue of newest states instead. False with `error`.
    bool Preparar(std::string& error);
    static void AlConectar(mosquitto* m, void* yo, int resultado);
    static void AlDesconectar(mosquitto* m, void* yo, int resultado);
    static void AlPublicar(mosquitto* m, void* yo, int mid);
    static void AlRecibir(mosquitto* m, void* yo, const mosquitto_message* mensaje);
    // The client's thread and what runs on it.
    void Trabajar();
    bool Dormir(double segundos);  // false when asked to stop
    bool Enviar(const std::string& tema, const std::string& carga, int qos, bool retenido);
    void Vaciar(bool todo);
    void Perdido();  // after a lost connection or a failed attempt
    void Anunciar();

    // The last good value of a topic, for its stale state after a failed read.
    struct Ultimo {
        float valor = 0;
        std::int64_t tiempoMs = 0;
        bool viejo = false;  // its stale state is out: once per run of failures
    };

    const ConfiguracionColector& config_;
    std::vector<std::pair<std::string, const EnlaceColector*>> medidores_;  // topic name, link; in meter order
    std::string version_;
    std::unordered_map<std::string, Ultimo> ultimos_;  // the collector's thread only
    mosquitto* m_ = nullptr;
    std::thread hilo_;

    std::mutex mutex_;  // guards what follows up to the client's own
    std::condition_variable despertar_;
    bool parar_ = false;
    ColaMqtt cola_;
    std::size_t descartados_ = 0;  // pushed out by max_queued since the last connection
    bool avisadoCola_ = false;     // the first of them is logged
    std::atomic<bool> conectado_{false};

    // The client's thread only.
    // States handed to the client and not yet written (QoS 0) or
    // acknowledged (QoS 1), by message id.
    std::unordered_map<int, MensajeMqtt> enVuelo_;
    double espera_ = 1;    // s before the next attempt to connect
};

}  // namespace kavro::collect

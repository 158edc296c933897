/*
 * Publishes meter reads to an MQTT broker from a thread of its own. Publicar turns a read into
 * messages and puts them in cola_. Trabajar keeps the connection up and, while it stands, Vaciar
 * moves messages from cola_ into the client library and notes them in enVuelo_ until AlPublicar
 * reports them done. When the connection is lost, Perdido puts the unconfirmed ones back and
 * builds a new client. The callbacks run inside mosquitto_loop, hence on that same thread, so
 * enVuelo_ needs no lock; mutex_ guards what Publicar shares with the thread, such as cola_ and
 * descartados_.
 */
#include "collect/mqtt.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "collect/ha_discovery.h"
#include "collect/log.h"
#include "collect/mqtt_payload.h"
#include "meter/quantities.h"
#include "platform/arguments.h"

namespace kavro::collect {
namespace {

// mosquitto_lib_init has to run before other calls of the library, and once per process however
// many publishers are created.
std::once_flag biblioteca;
constexpr int ESPERA_VIVO = 60;            // s, keep-alive
constexpr int ESPERA_BUCLE_MS = 50;        // the longest a state handed over waits for the client's thread
constexpr double ESPERA_MAXIMA = 60;       // s, the pause between attempts to connect doubles from 1 s up to this
constexpr std::size_t LIMITE_VUELO = 1000;       // messages in the client's own queue at most; the rest wait coalesced
constexpr auto ESPERA_DESPEDIDA = std::chrono::seconds(2);  // for the last states and "offline" at the end

// Circuit 0 gets no last level: p/m/q for circuit 0, p/m/q/2 for circuit 2.
std::string Tema(const std::string& prefijo, const std::string& medidor, const std::string& magnitud, int circuito) {
    return prefijo + "/" + medidor + "/" + magnitud + (circuito > 0 ? "/" + std::to_string(circuito) : "");
}

}  // namespace

PublicadorMqtt::PublicadorMqtt(const ConfiguracionColector& config) : config_(config) {
    // Flat list in configuration order, link after link; Publicar indexes it with the read's meter
    // number, and Anunciar walks it in step with the same two loops.
    for (const EnlaceColector& e : config.enlaces)
        for (const MedidorColector& m : e.medidores) medidores_.emplace_back(TemaMedidor(m.nombre), &e);
    const std::string programa = "kavro-collect";
    // Cuts the program name and the character after it, 14 in all, off the version text. A text
    // shorter than that would make substr throw.
    version_ = Pruv_TextoVersion(programa.c_str()).substr(programa.size() + 1);
}

std::unique_ptr<PublicadorMqtt> PublicadorMqtt::Crear(const ConfiguracionColector& config, std::string& error) {
    // With no host configured the result is null and `error` stays as it was, which tells this
    // case from a failure.
    if (config.mqtt.host.empty()) return nullptr;
    std::call_once(biblioteca, [] { mosquitto_lib_init(); });
    std::unique_ptr<PublicadorMqtt> p(new PublicadorMqtt(config));
    if (!p->Preparar(error)) return nullptr;
    try {
        p->hilo_ = std::thread(&PublicadorMqtt::Trabajar, p.get());
    } catch (const std::system_error& e) {
        error = std::string("MQTT: cannot start the client's thread: ") + e.what();
        return nullptr;
    }
    return p;
}

// Builds a fresh client, with will, login, TLS and callbacks set before it connects. It destroys
// the old client, so it must not run from inside a callback: Crear calls it before the thread
// exists, and Perdido calls it outside mosquitto_loop.
bool PublicadorMqtt::Preparar(std::string& error) {
    const MqttColector& q = config_.mqtt;
    if (m_) mosquitto_destroy(m_);
    m_ = mosquitto_new(q.cliente.c_str(), true, this);
    if (!m_) {
        error = "cannot create the MQTT client";
        return false;
    }
    const std::string estado = q.prefijo + "/status";
    // The broker sends this retained "offline" by itself when the connection drops without a
    // DISCONNECT; 7 is the length of the word. It must be set before connecting.
    int r = mosquitto_will_set(m_, estado.c_str(), 7, "offline", 1, true);
    if (r == MOSQ_ERR_SUCCESS && !q.usuario.empty())
        r = mosquitto_username_pw_set(m_, q.usuario.c_str(), q.clave.empty() ? nullptr : q.clave.c_str());
    if (r == MOSQ_ERR_SUCCESS && !q.ca.empty()) {
        r = mosquitto_tls_set(m_, q.ca.c_str(), nullptr, nullptr, nullptr, nullptr);
        // The Windows build's library has no TLS.
        if (r == MOSQ_ERR_NOT_SUPPORTED) {
            error = "MQTT: tls_ca_file is given, but this collector is built without TLS";
            return false;
        }
    }
    if (r != MOSQ_ERR_SUCCESS) {
        error = std::string("MQTT: ") + mosquitto_strerror(r);
        return false;
    }
    mosquitto_connect_callback_set(m_, AlConectar);
    mosquitto_disconnect_callback_set(m_, AlDesconectar);
    mosquitto_publish_callback_set(m_, AlPublicar);
    mosquitto_message_callback_set(m_, AlRecibir);
    // QoS 1 messages go to the broker as they come, not queued behind
    // unacknowledged ones: LIMITE_VUELO bounds them.
    mosquitto_max_inflight_messages_set(m_, 0);
    // Publishing only queues, and mosquitto_loop writes: a message is in
    // enVuelo_ before its on_publish can come.
    mosquitto_threaded_set(m_, true);
    return true;
}

PublicadorMqtt::~PublicadorMqtt() {
    if (hilo_.joinable()) {
        {
            // Set under the mutex, so that Dormir cannot check parar_, miss the change and then
            // sleep through the notification.
            std::lock_guard<std::mutex> bloqueo(mutex_);
            parar_ = true;
        }
        despertar_.notify_all();
        hilo_.join();
    }
    if (m_) mosquitto_destroy(m_);
}

// The client's loop: connect, and while connected hand over what waits; on a
// lost connection try again after 1 s, 2 s, 4 s ... up to a minute.
void PublicadorMqtt::Trabajar() {
    const MqttColector& q = config_.mqtt;
    // abierto: mosquitto_connect succeeded. The broker's acceptance comes later, through
    // AlConectar, and is kept in conectado_. avisado holds the warning about failed attempts to
    // one until a connection is accepted.
    bool abierto = false, avisado = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> bloqueo(mutex_);
            if (parar_) break;
        }
        if (!abierto) {
            const int r = mosquitto_connect(m_, q.host.c_str(), q.puerto, ESPERA_VIVO);
            if (r != MOSQ_ERR_SUCCESS) {
                if (!avisado)
                    Anotar(Nivel::Aviso, "MQTT broker %s:%d: %s; trying again", q.host.c_str(), q.puerto,
                           r == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(r));
                avisado = true;
                Perdido();
                if (!Dormir(espera_)) break;
                // Starting from 1 the pauses are 1, 2, 4, 8, 16, 32 and then 60 s, as 64 is cut to
                // the maximum.
                espera_ = std::min(espera_ * 2, ESPERA_MAXIMA);
                continue;
            }
            abierto = true;
        }
        if (mosquitto_loop(m_, ESPERA_BUCLE_MS, 1) != MOSQ_ERR_SUCCESS) {
            abierto = false;
            Perdido();
            if (!Dormir(espera_)) break;
            espera_ = std::min(espera_ * 2, ESPERA_MAXIMA);
            continue;
        }
        if (conectado_) {
            avisado = false;
            Vaciar(false);
        }
    }
    if (!conectado_) return;
    // The reads stored up to the stop, then the goodbye, before DISCONNECT.
    Vaciar(true);
    Enviar(q.prefijo + "/status", "offline", 1, true);
    // One deadline for both loops below: the wait for confirmations and the wait for the
    // connection to close share the 2 s.
    const auto fin = std::chrono::steady_clock::now() + ESPERA_DESPEDIDA;
    while (!enVuelo_.empty() && conectado_ && std::chrono::steady_clock::now() < fin)
        if (mosquitto_loop(m_, ESPERA_BUCLE_MS, 1) != MOSQ_ERR_SUCCESS) return;
    mosquitto_disconnect(m_);
    while (std::chrono::steady_clock::now() < fin)
        if (mosquitto_loop(m_, ESPERA_BUCLE_MS, 1) != MOSQ_ERR_SUCCESS) break;
}

void PublicadorMqtt::Perdido() {
    conectado_ = false;
    {
        std::lock_guard<std::mutex> bloqueo(mutex_);
        for (auto& [mid, m] : enVuelo_) descartados_ += cola_.Devolver(std::move(m), config_.mqtt.limiteCola);
    }
    // The ids belong to the client that Preparar destroys; left in the map, they could match ids
    // of the new one.
    enVuelo_.clear();
    std::string error;
    // If this leaves m_ null, the next mosquitto_connect returns an error, and Trabajar pauses and
    // comes back here.
    if (!Preparar(error)) Anotar(Nivel::Error, "%s", error.c_str());
}

bool PublicadorMqtt::Dormir(double segundos) {
    std::unique_lock<std::mutex> bloqueo(mutex_);
    // True after the full pause, false when a stop was asked for, even if that was before the
    // call.
    return !despertar_.wait_for(bloqueo, std::chrono::duration<double>(segundos), [&] { return parar_; });
}

// Not entered in enVuelo_, so a message lost with the connection is not put back in the queue;
// AlConectar sends the status and the discovery messages anew instead.
bool PublicadorMqtt::Enviar(const std::string& tema, const std::string& carga, int qos, bool retenido) {
    return mosquitto_publish(m_, nullptr, tema.c_str(), static_cast<int>(carga.size()), carga.data(), qos, retenido) == MOSQ_ERR_SUCCESS;
}

// What waits, oldest first, while the client's own queue has room (`todo`:
// all of it).
void PublicadorMqtt::Vaciar(bool todo) {
    const int qos = config_.mqtt.qos;
    while (todo || enVuelo_.size() < LIMITE_VUELO) {
        MensajeMqtt m;
        {
            // Held just to take one message, so that Publicar does not wait while the library is
            // called.
            std::lock_guard<std::mutex> bloqueo(mutex_);
            if (!cola_.Sacar(m)) return;
        }
        int mid = 0;
        if (mosquitto_publish(m_, &mid, m.tema.c_str(), static_cast<int>(m.carga.size()), m.carga.data(), qos, m.retenido) !=
            MOSQ_ERR_SUCCESS) {
            std::lock_guard<std::mutex> bloqueo(mutex_);
            // The message goes back and the loop stops, since the next one would likely fail too;
            // it waits for a later call.
            cola_.Devolver(std::move(m));
            return;
        }
        enVuelo_[mid] = std::move(m);
    }
}

void PublicadorMqtt::AlConectar(mosquitto*, void* yo, int resultado) {
    auto* p = static_cast<PublicadorMqtt*>(yo);
    const MqttColector& q = p->config_.mqtt;
    // Leaves conectado_ false and espera_ as it is, so nothing is sent and the pauses keep growing
    // while the broker refuses.
    if (resultado != 0) {
        Anotar(Nivel::Aviso, "MQTT broker %s:%d refused the connection: %s", q.host.c_str(), q.puerto,
               mosquitto_connack_string(resultado));
        return;
    }
    p->espera_ = 1;
    std::size_t esperan = 0, descartados = 0;
    {
        std::lock_guard<std::mutex> bloqueo(p->mutex_);
        esperan = p->cola_.Tamano();
        descartados = p->descartados_;
        p->descartados_ = 0;
        p->avisadoCola_ = false;
        p->conectado_ = true;
    }
    if (descartados > 0)
        Anotar(Nivel::Info, "MQTT broker %s:%d connected; %zu newest states to send, %zu dropped while it was away (max_queued %zu)",
               q.host.c_str(), q.puerto, esperan, descartados, q.limiteCola);
    else
        Anotar(Nivel::Info, "MQTT broker %s:%d connected; %zu newest states to send", q.host.c_str(), q.puerto, esperan);
    // Retained, so it takes the place of the "offline" that the will or the last stop left on the
    // topic.
    p->Enviar(q.prefijo + "/status", "online", q.qos, true);
    if (q.descubrimiento) {
        // Home Assistant's birth message asks for the discovery messages again.
        mosquitto_subscribe(p->m_, nullptr, (q.prefijoDescubrimiento + "/status").c_str(), 0);
        p->Anunciar();
    }
}

void PublicadorMqtt::AlDesconectar(mosquitto*, void* yo, int resultado) {
    auto* p = static_cast<PublicadorMqtt*>(yo);
    const MqttColector& q = p->config_.mqtt;
    // Also ends the wait for confirmations in Trabajar, since none can come any more.
    p->conectado_ = false;
    if (resultado != 0) Anotar(Nivel::Aviso, "MQTT broker %s:%d lost; reconnecting", q.host.c_str(), q.puerto);
}

void PublicadorMqtt::AlPublicar(mosquitto*, void* yo, int mid) { static_cast<PublicadorMqtt*>(yo)->enVuelo_.erase(mid); }

void PublicadorMqtt::AlRecibir(mosquitto*, void* yo, const mosquitto_message* mensaje) {
    auto* p = static_cast<PublicadorMqtt*>(yo);
    const MqttColector& q = p->config_.mqtt;
    // The payload carries its length and no terminator, so the string is built from both.
    const std::string carga(static_cast<const char*>(mensaje->payload), static_cast<std::size_t>(std::max(mensaje->payloadlen, 0)));
    if (q.descubrimiento && mensaje->topic == q.prefijoDescubrimiento + "/status" && carga == "online") {
        Anotar(Nivel::Info, "Home Assistant is online: announcing the meters again");
        p->Anunciar();
    }
}

// Home Assistant's discovery messages: one per meter, retained.
void PublicadorMqtt::Anunciar() {
    const MqttColector& q = config_.mqtt;
    std::size_t i = 0;
    for (const EnlaceColector& e : config_.enlaces) {
        for (const MedidorColector& medidor : e.medidores) {
            const MensajeDescubrimiento d = DescubrimientoMedidor(q, medidores_[i++].first, medidor.nombre, e.bloques, version_);
            Enviar(d.tema, d.carga, q.qos, true);
        }
    }
}

void PublicadorMqtt::Publicar(const LecturaMedidor& l) {
    // A meter that is down and was not asked: its "offline" stands.
    if (l.medidor < 0 || l.medidor >= static_cast<int>(medidores_.size()) || !l.preguntado) return;
    const MqttColector& q = config_.mqtt;
    const std::string& tema = medidores_[static_cast<std::size_t>(l.medidor)].first;
    // Filled before the lock is taken, to hold it briefly. ultimos_ is read and written here
    // without the lock, so calls must not overlap.
    std::vector<MensajeMqtt> mensajes;
    for (const MuestraHistorial& s : l.muestras) {
        const Magnitud* mg = BuscarMagnitud(s.magnitud);
        const std::string unidad = mg ? mg->unidad : "";
        std::string t = Tema(q.prefijo, tema, s.magnitud, s.circuito);
        if (s.resultado == 1) {
            if (!std::isfinite(s.valor)) continue;
            // The samples hold the meter's single-precision values exactly.
            const auto v = static_cast<float>(s.valor);
            ultimos_[t] = {v, l.tiempoMs, false};
            mensajes.push_back({std::move(t), CargaBuena(v, unidad, l.tiempoMs), true});
            continue;
        }
        // A gap: never a value of its own; the last good one, once, as stale.
        const auto u = ultimos_.find(t);
        // For reads good, failed, failed, good, the topic gets the value, one stale message with
        // the old value and its old time, nothing, then the new value.
        if (u == ultimos_.end() || u->second.viejo) continue;
        u->second.viejo = true;
        mensajes.push_back({std::move(t), CargaVieja(u->second.valor, unidad, u->second.tiempoMs, l.tiempoMs), true});
    }
    mensajes.push_back({q.prefijo + "/" + tema + "/availability", l.resultado == 1 ? "online" : "offline", true});
    std::lock_guard<std::mutex> bloqueo(mutex_);
    // While connected every topic's newest state is kept; only while the
    // broker is away does max_queued push the oldest out.
    const std::size_t limite = conectado_ ? 0 : q.limiteCola;
    for (MensajeMqtt& m : mensajes) descartados_ += cola_.Poner(std::move(m), limite);
    // One warning per outage: AlConectar clears the flag and the count.
    if (descartados_ > 0 && !avisadoCola_) {
        avisadoCola_ = true;
        Anotar(Nivel::Aviso, "MQTT broker %s:%d away: %zu states wait (max_queued); older ones are dropped, the newest kept",
               q.host.c_str(), q.puerto, cola_.Tamano());
    }
}

}  // namespace kavro::collect

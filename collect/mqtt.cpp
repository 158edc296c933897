#include "collect/mqtt.h"

#include <mosquitto.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "collect/log.h"
#include "collect/meter_reads.h"
#include "meter/quantities.h"

namespace kavro::collect {
namespace {

std::once_flag biblioteca;
constexpr int ESPERA_VIVO = 60;  // s, keep-alive

std::string Json(const std::string& s) {
    std::string r = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') r += static_cast<char>('\\'), r += static_cast<char>(c);
        else if (c < 0x20) {
            char t[8];
            std::snprintf(t, sizeof t, "\\u%04x", c);
            r += t;
        } else r += static_cast<char>(c);
    }
    return r + "\"";
}

// ',"key":"value"', or nothing for an empty value.
std::string Opcional(const char* clave, const char* valor) {
    return *valor ? std::string(",\"") + clave + "\":" + Json(valor) : std::string();
}

std::string Tema(const std::string& prefijo, const std::string& medidor, const std::string& magnitud, int circuito) {
    return prefijo + "/" + medidor + "/" + magnitud + (circuito > 0 ? "/" + std::to_string(circuito) : "");
}

}  // namespace

PublicadorMqtt::PublicadorMqtt(const ConfiguracionColector& config) : config_(config) {
    for (const EnlaceColector& e : config.enlaces)
        for (const MedidorColector& m : e.medidores) medidores_.emplace_back(TemaMedidor(m.nombre), &e);
}

std::unique_ptr<PublicadorMqtt> PublicadorMqtt::Crear(const ConfiguracionColector& config, std::string& error) {
    const MqttColector& q = config.mqtt;
    if (q.host.empty()) return nullptr;
    std::call_once(biblioteca, [] { mosquitto_lib_init(); });
    std::unique_ptr<PublicadorMqtt> p(new PublicadorMqtt(config));
    p->m_ = mosquitto_new(q.cliente.c_str(), true, p.get());
    if (!p->m_) {
        error = "cannot create the MQTT client";
        return nullptr;
    }
    const std::string estado = q.prefijo + "/status";
    int r = mosquitto_will_set(p->m_, estado.c_str(), 7, "offline", 1, true);
    if (r == MOSQ_ERR_SUCCESS && !q.usuario.empty())
        r = mosquitto_username_pw_set(p->m_, q.usuario.c_str(), q.clave.empty() ? nullptr : q.clave.c_str());
    if (r == MOSQ_ERR_SUCCESS && !q.ca.empty()) {
        r = mosquitto_tls_set(p->m_, q.ca.c_str(), nullptr, nullptr, nullptr, nullptr);
        // The Windows build's library has no TLS.
        if (r == MOSQ_ERR_NOT_SUPPORTED) {
            error = "MQTT: tls_ca_file is given, but this collector is built without TLS";
            return nullptr;
        }
    }
    if (r != MOSQ_ERR_SUCCESS) {
        error = std::string("MQTT: ") + mosquitto_strerror(r);
        return nullptr;
    }
    mosquitto_connect_callback_set(p->m_, AlConectar);
    mosquitto_disconnect_callback_set(p->m_, AlDesconectar);
    mosquitto_reconnect_delay_set(p->m_, 1, 60, true);
    // The broker may not be up yet: the client's thread keeps trying.
    r = mosquitto_connect_async(p->m_, q.host.c_str(), q.puerto, ESPERA_VIVO);
    if (r != MOSQ_ERR_SUCCESS) Anotar(Nivel::Aviso, "MQTT broker %s:%d: %s; trying again", q.host.c_str(), q.puerto, mosquitto_strerror(r));
    r = mosquitto_loop_start(p->m_);
    if (r != MOSQ_ERR_SUCCESS) {
        error = std::string("MQTT: ") + mosquitto_strerror(r);
        return nullptr;
    }
    return p;
}

PublicadorMqtt::~PublicadorMqtt() {
    if (!m_) return;
    const std::string estado = config_.mqtt.prefijo + "/status";
    int mid = 0;
    mosquitto_publish(m_, &mid, estado.c_str(), 7, "offline", 1, true);
    mosquitto_disconnect(m_);
    mosquitto_loop_stop(m_, false);
    mosquitto_destroy(m_);
}

void PublicadorMqtt::AlConectar(mosquitto*, void* yo, int resultado) {
    auto* p = static_cast<PublicadorMqtt*>(yo);
    const MqttColector& q = p->config_.mqtt;
    if (resultado != 0) {
        Anotar(Nivel::Aviso, "MQTT broker %s:%d refused the connection: %s", q.host.c_str(), q.puerto,
               mosquitto_connack_string(resultado));
        return;
    }
    Anotar(Nivel::Info, "MQTT broker %s:%d connected", q.host.c_str(), q.puerto);
    p->Anunciar();
}

void PublicadorMqtt::AlDesconectar(mosquitto*, void* yo, int resultado) {
    const MqttColector& q = static_cast<PublicadorMqtt*>(yo)->config_.mqtt;
    if (resultado != 0) Anotar(Nivel::Aviso, "MQTT broker %s:%d lost; reconnecting", q.host.c_str(), q.puerto);
}

// The collector's "online", and Home Assistant's discovery messages: one
// sensor per meter, quantity and circuit, grouped by meter as a device.
void PublicadorMqtt::Anunciar() {
    const MqttColector& q = config_.mqtt;
    const std::string estado = q.prefijo + "/status";
    mosquitto_publish(m_, nullptr, estado.c_str(), 6, "online", q.qos, true);
    if (!q.descubrimiento) return;
    std::size_t i = 0;
    for (const EnlaceColector& e : config_.enlaces) {
        for (const MedidorColector& medidor : e.medidores) {
            const std::string& tema = medidores_[i++].first;
            std::vector<MuestraHistorial> series;
            MuestrasHueco(e.bloques, -1, series);
            for (const MuestraHistorial& s : series) {
                const Magnitud* mg = BuscarMagnitud(s.magnitud);
                if (!mg) continue;
                const std::string objeto = s.magnitud + (s.circuito > 0 ? "_" + std::to_string(s.circuito) : "");
                const std::string id = "kavro_" + tema + "_" + objeto;
                std::string nombre = s.magnitud;
                if (s.circuito > 0) nombre = "Circuit " + std::to_string(s.circuito) + " " + nombre;
                const std::string carga =
                    "{\"name\":" + Json(nombre) + ",\"unique_id\":" + Json(id) + ",\"object_id\":" + Json(id) +
                    ",\"state_topic\":" + Json(Tema(q.prefijo, tema, s.magnitud, s.circuito)) +
                    Opcional("unit_of_measurement", mg->unidad) + Opcional("device_class", mg->claseEquipo) +
                    Opcional("state_class", mg->claseEstado) + ",\"availability_mode\":\"all\",\"availability\":[{\"topic\":" +
                    Json(estado) + "},{\"topic\":" + Json(q.prefijo + "/" + tema + "/availability") +
                    "}],\"device\":{\"identifiers\":[" + Json("kavro_" + tema) + "],\"name\":" + Json(medidor.nombre) +
                    ",\"manufacturer\":\"KAVRO\",\"model\":\"KAVRO energy meter\",\"via_device\":\"kavro-collect\"}}";
                const std::string temaConfig = q.prefijoDescubrimiento + "/sensor/kavro_" + tema + "/" + objeto + "/config";
                mosquitto_publish(m_, nullptr, temaConfig.c_str(), static_cast<int>(carga.size()), carga.data(), q.qos, true);
            }
        }
    }
}

void PublicadorMqtt::Publicar(const LecturaMedidor& l) {
    // A meter that is down and was not asked: its "offline" stands.
    if (l.medidor < 0 || l.medidor >= static_cast<int>(medidores_.size()) || !l.preguntado) return;
    const MqttColector& q = config_.mqtt;
    const std::string& tema = medidores_[static_cast<std::size_t>(l.medidor)].first;
    char numero[40];
    for (const MuestraHistorial& s : l.muestras) {
        if (s.resultado != 1 || !std::isfinite(s.valor)) continue;
        const int n = std::snprintf(numero, sizeof numero, "%.9g", s.valor);
        mosquitto_publish(m_, nullptr, Tema(q.prefijo, tema, s.magnitud, s.circuito).c_str(), n, numero, q.qos, true);
    }
    const char* disponible = l.resultado == 1 ? "online" : "offline";
    mosquitto_publish(m_, nullptr, (q.prefijo + "/" + tema + "/availability").c_str(), static_cast<int>(std::strlen(disponible)),
                      disponible, q.qos, true);
}

}  // namespace kavro::collect

// Publishing the reads to an MQTT broker: one retained topic per meter,
// quantity and circuit, availability topics with a last will, Home
// Assistant's discovery messages, and reconnection to the broker.
//
//   PREFIX/status                         "online" / "offline" (the collector; last will)
//   PREFIX/METER/availability             "online" after a good read, "offline" after a failed one
//                                         (and while the meter is down, not asked: collect/meter_backoff.h)
//   PREFIX/METER/QUANTITY                 the meter's own values (voltage, total_power, temperature ...)
//   PREFIX/METER/QUANTITY/CIRCUIT         circuits 1-33
//
// METER is the meter's name made safe for a topic (TemaMedidor, config.h).
// A failed read publishes no value: the retained last good value stays, and
// the availability topic says it is not current.
#pragma once

#include <memory>
#include <string>

#include "collect/config.h"
#include "collect/record.h"

struct mosquitto;

namespace kavro::collect {

class PublicadorMqtt {
public:
    // Starts connecting in the background (the broker may come later).
    // Null with a reason when the client cannot be set up.
    static std::unique_ptr<PublicadorMqtt> Crear(const ConfiguracionColector& config, std::string& error);
    ~PublicadorMqtt();  // publishes "offline" and disconnects
    PublicadorMqtt(const PublicadorMqtt&) = delete;
    PublicadorMqtt& operator=(const PublicadorMqtt&) = delete;

    void Publicar(const LecturaMedidor& l);

private:
    explicit PublicadorMqtt(const ConfiguracionColector& config);
    static void AlConectar(mosquitto* m, void* yo, int resultado);
    static void AlDesconectar(mosquitto* m, void* yo, int resultado);
    void Anunciar();

    const ConfiguracionColector& config_;
    std::vector<std::pair<std::string, const EnlaceColector*>> medidores_;  // topic name, link; in meter order
    mosquitto* m_ = nullptr;
};

}  // namespace kavro::collect

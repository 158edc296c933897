// Home Assistant's discovery messages for the collector's meters, in its
// device form: one retained message per meter on
// DISCOVERY/device/kavro_METER/config that names the meter as a device
// ("dev"), the collector as its origin ("o"), and every quantity the meter's
// blocks give as one of its components ("cmps"), keyed NAME or NAME_CIRCUIT:
//
//   {"dev":{"ids":["kavro_board_a"],"name":"Board A",...},"o":{"name":"kavro-collect","sw":"1.3"},
//    "availability_mode":"all","availability":[{"topic":"kavro/status"},{"topic":"kavro/board_a/availability"}],
//    "qos":0,"cmps":{"voltage":{"p":"sensor","unique_id":"kavro_board_a_voltage",
//    "default_entity_id":"sensor.kavro_board_a_voltage","state_topic":"kavro/board_a/voltage",
//    "value_template":"{{ value_json.value }}","json_attributes_topic":"kavro/board_a/voltage",
//    "unit_of_measurement":"V","device_class":"voltage","state_class":"measurement",...},...}}
//
// What each component is comes from the catalogue (meter/quantities.h): its
// unit, its device and state class where it has them, and a binary sensor
// (payload_on "1", payload_off "0") for an output or an input. The entity
// shows the state's "value"; its read time and quality are the entity's
// attributes (collect/mqtt_payload.h).
#pragma once

#include <string>
#include <vector>

#include "collect/config.h"

namespace kavro::collect {

struct MensajeDescubrimiento {
    std::string tema;
    std::string carga;
};

// The message of one meter: `tema` its topic level (TemaMedidor), `nombre`
// its name, `bloques` the blocks its link reads; `version` the collector's.
MensajeDescubrimiento DescubrimientoMedidor(const MqttColector& q, const std::string& tema, const std::string& nombre,
                                            const std::vector<std::string>& bloques, const std::string& version);

}  // namespace kavro::collect

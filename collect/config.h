// The collector's configuration file: the history file, the publishers, and
// the links with their meters. The format is described in docs/collect.md.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "collect/influx_config.h"
#include "link/link_description.h"

namespace kavro::collect {

enum class Nivel { Error = 0, Aviso = 1, Info = 2, Depuracion = 3 };

struct MedidorColector {
    int unidad = 1;
    std::string nombre;  // unique over the whole file; the history's meter name
};

struct EnlaceColector {
    std::string nombre;              // [link NAME]
    DescripcionEnlace opciones;      // medium, address, framing, wait and pause
    std::string descripcion;         // "tcp 192.0.2.10:502", "serial /dev/ttyUSB0 9600 8N1"
    int puertoSerie = 0;             // serial: the port number the link is opened under, its own in the
                                     // file (n of COMn; for a device path, a number no other link uses)
    double intervalo = 10;           // s between the starts of two rounds over the meters
    std::vector<std::string> bloques;  // what each round reads from every meter
    std::vector<MedidorColector> medidores;
};

// Publishing to an MQTT broker ([mqtt]); off without a host.
struct MqttColector {
    std::string host;                // empty: no MQTT
    int puerto = 1883;
    std::string prefijo = "kavro";   // topics: PREFIX/METER/QUANTITY[/CIRCUIT]
    std::string cliente = "kavro-collect";
    std::string usuario, clave;      // clave from the file or KAVRO_MQTT_PASSWORD; never logged
    std::string ca;                  // CA file: TLS when given
    bool descubrimiento = true;      // Home Assistant discovery messages
    std::string prefijoDescubrimiento = "homeassistant";
    int qos = 0;
    // While the broker is away: the most messages kept, each the newest
    // state of its topic (collect/mqtt_queue.h).
    std::size_t limiteCola = 100000;
};

struct ConfiguracionColector {
    std::string historial;           // SQLite file
    double retencionDias = 0;        // the history's roll-ups (and reads) are kept this long; 0 for ever
    double lecturasDias = 30;        // raw_days: its reads are kept this long once rolled up; 0 as long as the roll-ups
    std::string prometheus;          // "HOST:PORT" of the metrics endpoint; empty: none
    std::string prometheusHost;
    int prometheusPuerto = 0;
    MqttColector mqtt;
    InfluxColector influx;           // [influx]: line protocol to InfluxDB; off without a url
    Nivel nivel = Nivel::Info;
    double reaperturaMinima = 1;     // s, first pause before reopening a failed link
    double reaperturaMaxima = 60;    // s, the pause doubles up to this
    // config_interval (minutes in the file): how often each meter's
    // configuration is read and compared with the last one stored.
    double intervaloConfiguracion = 15 * 60;  // s; 0 never
    std::vector<EnlaceColector> enlaces;
};

// The meter's name as an MQTT topic level: "Board A/1" -> "board_a_1"
// (lower-case letters, digits, '-' and '_').
std::string TemaMedidor(const std::string& nombre);

// The blocks a link may read, in the order a round reads them.
const std::vector<std::string>& BloquesColector();

// Parses the text of a configuration file. 1, or -1 with "NAME:LINE: reason"
// (or "NAME: reason") in `error`.
int AnalizarConfiguracion(const std::string& texto, const std::string& nombre, ConfiguracionColector& c,
                          std::string& error);
// Gives every serial link of `c` given by a device path whose puertoSerie is
// still 0 the lowest port number that no other serial link of `c` has and
// that is not in `ocupados` (a COMn link always takes n). 1, or -1 with the
// reason when the numbers run out.
int NumerarLineasSerie(ConfiguracionColector& c, const std::set<int>& ocupados, std::string& error);
// Reads and parses the file at `ruta`.
int LeerConfiguracion(const std::string& ruta, ConfiguracionColector& c, std::string& error);

}  // namespace kavro::collect

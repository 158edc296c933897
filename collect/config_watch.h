// The meter's configuration as history: the settings that change how its
// values read (every circuit's rated current, the two alarm values, the
// demand fields) read on the link's thread, at the start and every
// `config_interval` minutes, and stored as a configuration event of the
// meter whenever they differ from the last one stored.
//
// The detail is "key=value;key=value" with the configuration file's names
// and values (meter/config_file.h, docs/config-file.md), the unit left out,
// in the file's order: demand.demand_1 ... demand.demand_5,
// demand.register_2126, alarms.alarm_1, alarms.alarm_2 ("253.0"),
// rated_current.circuit_1 ... rated_current.circuit_33 ("150.0", "5.000").
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "meter/config_file.h"

struct Enlace;
struct Historial;

namespace kavro::collect {

class GuardaContadores;

// The transactions one configuration read takes (rated currents, alarms, the
// demand's two requests).
constexpr int TRANSACCIONES_CONFIGURACION = 4;

// The detail of the demand, alarm and rated-current fields of `c`.
std::string DetalleConfiguracion(const ConfigMedidor& c);

// Reads the settings from the meter at the link's unit (open). 1 with the
// detail, or -1 at the first failed transaction (`detalle` then untouched).
int LeerConfiguracionMedidor(Enlace& enlace, std::string& detalle);

// The circuits whose rated current differs between two details.
std::set<int> CircuitosCambiados(const std::string& antes, const std::string& ahora);

// Whether a counter of `ahora` is below the same counter in `antes` (the same
// meter's previous read): the link's thread then reads the configuration at
// once, so that a rescaling by a new rating is told apart from a reset.
bool ContadorBajo(const std::vector<MuestraHistorial>& antes, const std::vector<MuestraHistorial>& ahora);

// On the collector's thread, with the configuration read just before a read
// of meter `medidor` at tiempoMs: stores it as a configuration event when it
// differs from the last stored one (or none is stored yet), logs the change,
// and tells the guard which circuits' ratings changed. 1, or the history's
// failure (logged).
int AnotarConfiguracion(Historial* h, int medidor, const std::string& nombreMedidor, std::int64_t tiempoMs,
                        const std::string& detalle, GuardaContadores& guarda);

}  // namespace kavro::collect

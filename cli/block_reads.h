// The `read` command's blocks: which register-map operations each one runs,
// and how their results become a Lectura.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/readout.h"
#include "cli/trace.h"
#include "link/link.h"
#include "meter/register_map.h"

namespace kavro::cli {

// The run's link (its settings held in it: every operation runs to them) and
// what went over it. Copies share both.
struct Conexion {
    int puerto = 0;            // below 99 serial, 99 TCP
    std::uint8_t unidad = 0;
    int tcpPuerto = 0;         // selects the engine's TCP framing
    std::string ip;            // the server's host (held here: the options it came from may be gone)
    std::shared_ptr<::Enlace> enlace = std::make_shared<::Enlace>();
    std::shared_ptr<Traza> traza = std::make_shared<Traza>();
};

// Reads block `bloque` (one of Bloques()). 1 with `lectura` filled, -1 at the
// first failed operation (UltimaTransaccionMedidor(*c.enlace) tells which request).
int LeerBloqueMedidor(const std::string& bloque, const Conexion& c, Lectura& lectura);

// The log's values: voltage, then current, power and both energy counters of
// circuits 1-33. 1, or -1 when either read failed.
struct Muestra {
    float tension;
    float corriente[CIRCUITOS];
    float potencia[CIRCUITOS];
    float energia1[CIRCUITOS];
    float energia2[CIRCUITOS];
};
int LeerMuestra(const Conexion& c, Muestra& m);

}  // namespace kavro::cli

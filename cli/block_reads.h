// The `read` command's blocks: which register-map operations each one runs,
// and how their results become a Lectura.
#pragma once

#include <cstdint>
#include <string>

#include "cli/readout.h"
#include "link/link_open.h"
#include "meter/register_map.h"

namespace kavro::cli {

// Reads block `bloque` (one of Bloques()). 1 with `lectura` filled, -1 at the
// first failed operation (UltimaTransaccionMedidor() tells which request).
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

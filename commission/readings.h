// One read of the commissioning check: voltage, and current and power of
// every circuit, as the meter gave them, or the failure that took their
// place. A failed read carries no values: whatever its arrays hold is never
// looked at.
#pragma once

#include <array>
#include <string>

#include "meter/register_map.h"

namespace kavro {

struct LecturaCircuitos {
    double segundos = 0;       // from the start of the check to the start of the read
    std::string hora;          // local time of the read, ISO 8601 with the UTC offset
    int resultado = 0;         // 1 read; otherwise failed
    std::string fallo;         // a failed read: what failed, in plain words
    float tension = 0;         // V
    std::array<float, CIRCUITOS> corriente{};  // A, circuit c at c - 1
    std::array<float, CIRCUITOS> potencia{};   // kW, negative when power flows out
};

// How the operator says a circuit is used. Kept with the report.
enum class Marca {
    Consumo,     // a load: power expected to flow in (positive)
    Produccion,  // a generator: negative power expected
    NoUsado,     // nothing connected: no current expected
};

const char* NombreMarca(Marca m);  // "consumption", "production", "not used"

}  // namespace kavro

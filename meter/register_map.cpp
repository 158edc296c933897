#include "meter/register_map.h"

namespace kavro {

namespace {
// The register ranges the meter serves, inclusive. Registers between them
// (2-5, 274-287, 290-335, 604-1151, 1284-2048) do not exist on the meter.
struct Rango {
    int primero;
    int ultimo;
};
constexpr Rango RANGOS_LEGIBLES[] = {
    {0, 1},        // temperature
    {6, 273},      // voltage, currents, powers, value 140, both energy blocks
    {288, 289},    // output and input states
    {336, 603},    // maxima and minima
    {1152, 1283},  // both demand blocks
    {REG_CONFIG_PRIMERO, REG_CONFIG_ULTIMO},
};
}  // namespace

bool RegistrosLegibles(int inicio, int cantidad) {
    if (cantidad <= 0) return false;
    const int ultimo = inicio + cantidad - 1;
    for (const Rango& r : RANGOS_LEGIBLES) {
        if (inicio >= r.primero && ultimo <= r.ultimo) return true;
    }
    return false;
}

}  // namespace kavro

/*
 * Reads groups of float measurements, each described by a constant table that pairs a register
 * block with its place in the result array. The public functions only choose a table; LeerMedidas
 * walks it, sending one request per block and decoding the reply out of e.rx. Results are 1 when
 * every block arrived and -1 at the first failure, with no further blocks requested.
 */
#include "meter/measurements.h"

#include <span>

#include "link/engine.h"
#include "meter/block_io.h"
#include "link/window_link.h"
#include "meter/decode.h"
#include "meter/register_map.h"

namespace kavro {
namespace {

// A block of floats and the result index its first value lands at.
struct BloqueMedida {
    // Its cantidad counts registers, not floats.
    Bloque bloque;
    // Counts floats. The caller's array must reach past the last value of the table's highest
    // block, because no length is passed.
    int indice;
};

// A single block, so this reading is filled completely or not at all.
constexpr BloqueMedida TEMPERATURA[] = {{REG_TEMPERATURA, 0}};
constexpr BloqueMedida DATOS_TOTAL[] = {
    {REG_TENSION, IDX_TENSION},
    {REG_CORRIENTE, IdxCorriente(1)},
    {REG_POTENCIA, IdxPotencia(1)},
    {REG_VALOR_140, IDX_VALOR_140},
};
// Uses the same result indexes as DEMANDA, so reading both into one array would overwrite the
// first with the second.
constexpr BloqueMedida ENERGIA[] = {{REG_ENERGIA_1, IdxBloque1(1)}, {REG_ENERGIA_2, IdxBloque2(1)}};
// The order of rows is the order of requests. If the fourth one fails, the three maximum blocks
// are new and the minimum blocks still hold what the caller had there.
constexpr BloqueMedida MAXIMOS_MINIMOS[] = {
    {REG_TENSION_MAX, IDX_TENSION_MAX},
    {REG_CORRIENTE_MAX, IdxCorrienteMax(1)},
    {REG_POTENCIA_MAX, IdxPotenciaMax(1)},
    {REG_TENSION_MIN, IDX_TENSION_MIN},
    {REG_CORRIENTE_MIN, IdxCorrienteMin(1)},
    {REG_POTENCIA_MIN, IdxPotenciaMin(1)},
};
constexpr BloqueMedida DEMANDA[] = {{REG_DEMANDA_1, IdxBloque1(1)}, {REG_DEMANDA_2, IdxBloque2(1)}};

// Each block's values fill the array from its index as soon as it arrives,
// so a failure leaves the earlier blocks fresh and the rest untouched.
int LeerMedidas(std::span<const BloqueMedida> bloques, Enlace& e, const DestinoEnlace& d, float* valores) {
    for (const BloqueMedida& b : bloques) {
        // Each request reuses e.rx, so a block has to be decoded before the loop moves on.
        if (LeerBloque(e, d, b.bloque) != 1) return -1;
        // A float takes two registers, so a block of 66 registers yields 33 values, stored from
        // b.indice to b.indice + 32.
        for (int i = 0; i < b.bloque.cantidad / REGISTROS_POR_VALOR; ++i) {
            valores[b.indice + i] = FloatRespuesta(e.rx, i);
        }
    }
    return 1;
}

// Today's form: the main window's link, to the settings given.
int LeerMedidas(std::span<const BloqueMedida> bloques, int port, std::uint8_t identidad, float* valores,
                const char* telefono, int tcpPort, const char* ip) {
    // The int port in place of a link selects this overload, which then hands over to the one
    // above.
    return LeerMedidas(bloques, EnlaceDeLaVentana(), DestinoEnlace{port, identidad, telefono, tcpPort, ip}, valores);
}

}  // namespace
}  // namespace kavro

using kavro::LeerMedidas;

// The table converts to a span that carries its own length, so adding a row to a table needs no
// change here.
int Pruv_KAVRO_Leer_Temperatura(int port, std::uint8_t identidad, float* valores, const char* telefono, int tcpPort, const char* ip) {
    return LeerMedidas(kavro::TEMPERATURA, port, identidad, valores, telefono, tcpPort, ip);
}

int Pruv_KAVRO_Datos_Total(int port, std::uint8_t identidad, float* valores, const char* telefono, int tcpPort, const char* ip) {
    return LeerMedidas(kavro::DATOS_TOTAL, port, identidad, valores, telefono, tcpPort, ip);
}

int Pruv_KAVRO_Energia(int port, std::uint8_t identidad, float* valores, const char* telefono, int tcpPort, const char* ip) {
    return LeerMedidas(kavro::ENERGIA, port, identidad, valores, telefono, tcpPort, ip);
}

int Pruv_KAVRO_LeerMaximosMinimos_Total(int port, std::uint8_t identidad, float* valores, const char* telefono, int tcpPort, const char* ip) {
    return LeerMedidas(kavro::MAXIMOS_MINIMOS, port, identidad, valores, telefono, tcpPort, ip);
}

int Pruv_KAVRO_Demanda_Actual(int port, std::uint8_t identidad, float* valores, const char* telefono, int tcpPort, const char* ip) {
    return LeerMedidas(kavro::DEMANDA, port, identidad, valores, telefono, tcpPort, ip);
}

// These forms send to the link's own settings, through DestinoDe, and share the tables with the
// forms above.
int Pruv_KAVRO_Leer_Temperatura(Enlace& e, float* valores) { return LeerMedidas(kavro::TEMPERATURA, e, DestinoDe(e), valores); }

int Pruv_KAVRO_Datos_Total(Enlace& e, float* valores) { return LeerMedidas(kavro::DATOS_TOTAL, e, DestinoDe(e), valores); }

int Pruv_KAVRO_Energia(Enlace& e, float* valores) { return LeerMedidas(kavro::ENERGIA, e, DestinoDe(e), valores); }

int Pruv_KAVRO_LeerMaximosMinimos_Total(Enlace& e, float* valores) { return LeerMedidas(kavro::MAXIMOS_MINIMOS, e, DestinoDe(e), valores); }

int Pruv_KAVRO_Demanda_Actual(Enlace& e, float* valores) { return LeerMedidas(kavro::DEMANDA, e, DestinoDe(e), valores); }

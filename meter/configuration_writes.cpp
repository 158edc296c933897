#include "meter/block_io.h"
#include "meter/configuration.h"
#include "meter/register_map.h"

using kavro::EscribirBloque;

namespace {
// Byte of the single-circuit write form holding the circuit number.
constexpr int CT_BYTE_CIRCUITO = 4;
// In the all-circuits form the places follow one unused byte after the 66
// digit bytes.
constexpr int CT_TOTAL_BYTES_DECIMALES = 67;
}  // namespace

int Pruv_KAVRO_Escribir_Config(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip) {
    return EscribirBloque(port, identidad, kavro::REG_CONF_SALIDAS.inicio, kavro::REG_CONF_SALIDAS.cantidad, datos, telefono, tcpPort, ip);
}

// 2125 (two 8-bit fields) through 2129 in one request; 2126 gets whatever
// bytes 2-3 of the form hold.
int Pruv_KAVRO_Guardar_Demanda(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip) {
    return EscribirBloque(port, identidad, kavro::REG_CONF_DEMANDA_0.inicio,
                          kavro::REG_CONF_DEMANDA_0.cantidad + kavro::REG_CONF_DEMANDA_RESTO.cantidad, datos, telefono, tcpPort, ip);
}

int Pruv_KAVRO_Guardar_Config(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip) {
    return EscribirBloque(port, identidad, kavro::REG_CONF_BASICA.inicio, kavro::REG_CONF_BASICA.cantidad, datos, telefono, tcpPort, ip);
}

// Two one-register writes; register 2050 between them is never written.
int Pruv_KAVRO_Guardar_Alarma(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip) {
    if (EscribirBloque(port, identidad, kavro::REG_ALARMA_1, 1, datos, telefono, tcpPort, ip) != 1) return -1;
    return EscribirBloque(port, identidad, kavro::REG_ALARMA_2, 1, datos + 2, telefono, tcpPort, ip);
}

// Digits, then places. A failed second write leaves the new digits with the
// old places; nothing is undone.
int Pruv_KAVRO_Guardar_CT(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip) {
    const int circuito = datos[CT_BYTE_CIRCUITO];
    // Any other number would address registers outside the rated-current table.
    if (circuito < 1 || circuito > kavro::CIRCUITOS) return -1;
    if (EscribirBloque(port, identidad, kavro::RegistroDigitosCT(circuito), 1, datos, telefono, tcpPort, ip) != 1) return -1;
    return EscribirBloque(port, identidad, kavro::RegistroDecimalesCT(circuito), 1, datos + 2, telefono, tcpPort, ip);
}

int Pruv_KAVRO_Guardar_CT_Total(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip) {
    if (EscribirBloque(port, identidad, kavro::RegistroDigitosCT(1), kavro::CIRCUITOS, datos, telefono, tcpPort, ip) != 1) return -1;
    return EscribirBloque(port, identidad, kavro::RegistroDecimalesCT(1), kavro::CIRCUITOS, datos + CT_TOTAL_BYTES_DECIMALES,
                          telefono, tcpPort, ip);
}

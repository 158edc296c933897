/*
 * Sends ready-made byte forms to the meter's configuration registers. Each helper in the unnamed
 * namespace knows which registers its form covers and cuts it into one or two block writes; the
 * public overloads all end in those helpers. Bytes go out as given, with no check of the values
 * except the circuit number, so the caller must supply a form of the full length. Where two writes
 * are needed, the first is not rolled back if the second fails.
 */
#include "link/window_link.h"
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

// The 24 bytes are 12 registers, six for each of the two outputs, so both outputs are rewritten
// even when only one has changed.
int EscribirConfig(Enlace& e, const DestinoEnlace& d, const unsigned char* datos) {
    return EscribirBloque(e, d, kavro::REG_CONF_SALIDAS.inicio, kavro::REG_CONF_SALIDAS.cantidad, datos);
}

// 2125 (two 8-bit fields) through 2129 in one request; 2126 gets whatever
// bytes 2-3 of the form hold.
int GuardarDemanda(Enlace& e, const DestinoEnlace& d, const unsigned char* datos) {
    // The two counts add up to 1 + 4 = 5 registers, the 10 bytes of the form. Reading uses two
    // requests for the same range, but here the registers go out together.
    return EscribirBloque(e, d, kavro::REG_CONF_DEMANDA_0.inicio,
                          kavro::REG_CONF_DEMANDA_0.cantidad + kavro::REG_CONF_DEMANDA_RESTO.cantidad, datos);
}

// Four bytes for two registers: the two 8-bit fields of 2052, high byte first, then 2053.
int GuardarConfig(Enlace& e, const DestinoEnlace& d, const unsigned char* datos) {
    return EscribirBloque(e, d, kavro::REG_CONF_BASICA.inicio, kavro::REG_CONF_BASICA.cantidad, datos);
}

// Two one-register writes; register 2050 between them is never written.
int GuardarAlarma(Enlace& e, const DestinoEnlace& d, const unsigned char* datos) {
    // Bytes 0-1 are the first alarm. If this write fails the second is not sent, so both alarms
    // keep their old values unless the meter applied a write whose reply was lost.
    if (EscribirBloque(e, d, kavro::REG_ALARMA_1, 1, datos) != 1) return -1;
    // The form has no room for the register in between: the second alarm follows at byte 2,
    // although its register is two above the first. A failure here returns -1 with the first alarm
    // already changed.
    return EscribirBloque(e, d, kavro::REG_ALARMA_2, 1, datos + 2);
}

// Digits, then places. A failed second write leaves the new digits with the
// old places; nothing is undone.
int GuardarCT(Enlace& e, const DestinoEnlace& d, const unsigned char* datos) {
    // The form is five bytes long: digits in 0-1, places in 2-3 and the circuit in 4. The last
    // byte only chooses the registers and is not sent.
    const int circuito = datos[CT_BYTE_CIRCUITO];
    // Any other number would address registers outside the rated-current table.
    if (circuito < 1 || circuito > kavro::CIRCUITOS) return -1;
    // Circuit 5 has its digits in register 2062 and its places in 2096. The two are not adjacent,
    // so they need separate requests.
    if (EscribirBloque(e, d, kavro::RegistroDigitosCT(circuito), 1, datos) != 1) return -1;
    return EscribirBloque(e, d, kavro::RegistroDecimalesCT(circuito), 1, datos + 2);
}

int GuardarCTTotal(Enlace& e, const DestinoEnlace& d, const unsigned char* datos) {
    // The digits fill 33 registers, 2058-2090, and the places 2092-2124. Two requests leave
    // register 2091, between them, unwritten.
    if (EscribirBloque(e, d, kavro::RegistroDigitosCT(1), kavro::CIRCUITOS, datos) != 1) return -1;
    // The places take bytes 67-132, which makes the form 133 bytes long. The gap is one byte here
    // but one whole register in the record that is read, so the two layouts cannot be copied onto
    // each other. A failure at this point leaves all the new digits with the old places.
    return EscribirBloque(e, d, kavro::RegistroDecimalesCT(1), kavro::CIRCUITOS, datos + CT_TOTAL_BYTES_DECIMALES);
}

// Filled by position, so the order must match the members of DestinoEnlace.
DestinoEnlace Destino(int port, std::uint8_t identidad, const char* telefono, int tcpPort, const char* ip) {
    return DestinoEnlace{port, identidad, telefono, tcpPort, ip};
}

}  // namespace

// The other two forms of each write end in these overloads, so a change to a helper reaches all
// three.
int Pruv_KAVRO_Escribir_Config(Enlace& e, const DestinoEnlace& d, const unsigned char* datos) { return EscribirConfig(e, d, datos); }
int Pruv_KAVRO_Guardar_Demanda(Enlace& e, const DestinoEnlace& d, const unsigned char* datos) { return GuardarDemanda(e, d, datos); }
int Pruv_KAVRO_Guardar_Config(Enlace& e, const DestinoEnlace& d, const unsigned char* datos) { return GuardarConfig(e, d, datos); }
int Pruv_KAVRO_Guardar_Alarma(Enlace& e, const DestinoEnlace& d, const unsigned char* datos) { return GuardarAlarma(e, d, datos); }
int Pruv_KAVRO_Guardar_CT(Enlace& e, const DestinoEnlace& d, const unsigned char* datos) { return GuardarCT(e, d, datos); }
int Pruv_KAVRO_Guardar_CT_Total(Enlace& e, const DestinoEnlace& d, const unsigned char* datos) { return GuardarCTTotal(e, d, datos); }

// Puts the settings into a DestinoEnlace and uses the main window's link; the form in datos is
// passed on unchanged.
int Pruv_KAVRO_Escribir_Config(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip) {
    return Pruv_KAVRO_Escribir_Config(EnlaceDeLaVentana(), Destino(port, identidad, telefono, tcpPort, ip), datos);
}
int Pruv_KAVRO_Guardar_Demanda(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip) {
    return Pruv_KAVRO_Guardar_Demanda(EnlaceDeLaVentana(), Destino(port, identidad, telefono, tcpPort, ip), datos);
}
int Pruv_KAVRO_Guardar_Config(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip) {
    return Pruv_KAVRO_Guardar_Config(EnlaceDeLaVentana(), Destino(port, identidad, telefono, tcpPort, ip), datos);
}
int Pruv_KAVRO_Guardar_Alarma(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip) {
    return Pruv_KAVRO_Guardar_Alarma(EnlaceDeLaVentana(), Destino(port, identidad, telefono, tcpPort, ip), datos);
}
int Pruv_KAVRO_Guardar_CT(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip) {
    return Pruv_KAVRO_Guardar_CT(EnlaceDeLaVentana(), Destino(port, identidad, telefono, tcpPort, ip), datos);
}
int Pruv_KAVRO_Guardar_CT_Total(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip) {
    return Pruv_KAVRO_Guardar_CT_Total(EnlaceDeLaVentana(), Destino(port, identidad, telefono, tcpPort, ip), datos);
}

// Here the destination comes from the link's own settings.
int Pruv_KAVRO_Escribir_Config(Enlace& e, const unsigned char* datos) { return Pruv_KAVRO_Escribir_Config(e, DestinoDe(e), datos); }
int Pruv_KAVRO_Guardar_Demanda(Enlace& e, const unsigned char* datos) { return Pruv_KAVRO_Guardar_Demanda(e, DestinoDe(e), datos); }
int Pruv_KAVRO_Guardar_Config(Enlace& e, const unsigned char* datos) { return Pruv_KAVRO_Guardar_Config(e, DestinoDe(e), datos); }
int Pruv_KAVRO_Guardar_Alarma(Enlace& e, const unsigned char* datos) { return Pruv_KAVRO_Guardar_Alarma(e, DestinoDe(e), datos); }
int Pruv_KAVRO_Guardar_CT(Enlace& e, const unsigned char* datos) { return Pruv_KAVRO_Guardar_CT(e, DestinoDe(e), datos); }
int Pruv_KAVRO_Guardar_CT_Total(Enlace& e, const unsigned char* datos) { return Pruv_KAVRO_Guardar_CT_Total(e, DestinoDe(e), datos); }

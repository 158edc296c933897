/*
 * Reads status and configuration blocks from the meter and unpacks each reply from the link's
 * buffer, e.rx, into the caller's array. The helpers in the unnamed namespace do the work; the
 * public functions pick a register block and a helper. The overload with a link and a destination
 * is the one that reaches the helpers, and the other two forms call it. Since requests on a link
 * share e.rx, a reply must be unpacked before the next request is sent.
 */
#include "link/engine.h"
#include "link/window_link.h"
#include "meter/block_io.h"
#include "meter/configuration.h"
#include "meter/decode.h"
#include "meter/register_map.h"

namespace kavro {
namespace {

// Registers i = 0 .. cantidad-1 of the block into slots desde + i.
int LeerRegistros(Bloque bloque, int desde, Enlace& e, const DestinoEnlace& d, float* registro) {
    // Returning here keeps the caller's slots as they were, since nothing is copied until the
    // whole block has arrived.
    if (LeerBloque(e, d, bloque) != 1) return -1;
    // The caller's array needs at least desde + cantidad slots, as no length is passed. The cast
    // loses nothing: a register is at most 65535, and a float holds integers exactly up to 2^24.
    for (int i = 0; i < bloque.cantidad; ++i) registro[desde + i] = static_cast<float>(RegistroRespuesta(e.rx, i));
    return 1;
}

// A register holding two 8-bit fields: the high byte (sent first) and the low
// byte, each unsigned. Register 2052 = 0x0A03 gives 10 and 3.
void DosBytes(const Enlace& e, float* registro) {
    registro[0] = static_cast<float>(e.rx[RESPUESTA_DATOS]);
    registro[1] = static_cast<float>(e.rx[RESPUESTA_DATOS + 1]);
}

// The two bytes stay apart and unconverted, unlike the float records: a register of 0x0105 gives
// estado[0] = 1 and estado[1] = 5. On failure estado is not touched.
int LeerEstado(Bloque bloque, Enlace& e, const DestinoEnlace& d, unsigned char* estado) {
    if (LeerBloque(e, d, bloque) != 1) return -1;
    estado[0] = e.rx[RESPUESTA_DATOS];
    estado[1] = e.rx[RESPUESTA_DATOS + 1];
    return 1;
}

// One request covers both registers, so the three slots are filled together or not at all.
int ConfBasica(Enlace& e, const DestinoEnlace& d, float* registro) {
    if (LeerBloque(e, d, REG_CONF_BASICA) != 1) return -1;
    DosBytes(e, registro);
    // Index 1 is the second register of the reply, at bytes 5 and 6, just after the two bytes
    // DosBytes took. Data bytes 0A 03 00 3C give the slots 10, 3 and 60.
    registro[2] = static_cast<float>(RegistroRespuesta(e.rx, 1));
    return 1;
}

// Register 2125 alone first (its two bytes into slots 0 and 1), then 2126-2129
// into slots 2-5: a failed second request leaves slots 0 and 1 new.
int ConfDemanda(Enlace& e, const DestinoEnlace& d, float* registro) {
    if (LeerBloque(e, d, REG_CONF_DEMANDA_0) != 1) return -1;
    // Must come before the next request, whose reply replaces this one in e.rx.
    DosBytes(e, registro);
    // Starting at slot 2 skips the two slots that register 2125 took, so the slot number is one
    // more than the register's distance from 2125: 2126 goes to slot 2, 2129 to slot 5.
    return LeerRegistros(REG_CONF_DEMANDA_RESTO, 2, e, d, registro);
}

// DestinoEnlace is filled by position, so this order must follow the order of its members. The
// public functions put the data pointer third, between identidad and telefono, which is why they
// pass the settings through here.
DestinoEnlace Destino(int port, std::uint8_t identidad, const char* telefono, int tcpPort, const char* ip) {
    return DestinoEnlace{port, identidad, telefono, tcpPort, ip};
}

}  // namespace
}  // namespace kavro

using kavro::Destino;

int Pruv_KAVRO_LeerEstado_D0(Enlace& e, const DestinoEnlace& d, unsigned char* estado) { return kavro::LeerEstado(kavro::REG_ESTADO_SALIDAS, e, d, estado); }

int Pruv_KAVRO_LeerEstado_DI(Enlace& e, const DestinoEnlace& d, unsigned char* estado) { return kavro::LeerEstado(kavro::REG_ESTADO_ENTRADAS, e, d, estado); }

int Pruv_KAVRO_Leer_Conf_Alarm(Enlace& e, const DestinoEnlace& d, float* registro) { return kavro::LeerRegistros(kavro::REG_CONF_ALARMA, 0, e, d, registro); }

int Pruv_KAVRO_Conf_Basica(Enlace& e, const DestinoEnlace& d, float* registro) { return kavro::ConfBasica(e, d, registro); }

// Slots follow register order from 2058, digits first and places after slot 33. Circuit 5 has its
// digits in slot 4 (register 2062) and its places in slot 38 (register 2096).
int Pruv_KAVRO_Conf_CT(Enlace& e, const DestinoEnlace& d, float* registro) { return kavro::LeerRegistros(kavro::REG_CONF_CT, 0, e, d, registro); }

int Pruv_KAVRO_Conf_Demanda(Enlace& e, const DestinoEnlace& d, float* registro) { return kavro::ConfDemanda(e, d, registro); }

int Pruv_KAVRO_Leer_Salidas(Enlace& e, const DestinoEnlace& d, float* registro) { return kavro::LeerRegistros(kavro::REG_CONF_SALIDAS, 0, e, d, registro); }

// In this form and the six below, the call to the same name is not recursion: the argument types
// select the overload with a link and a destination.
int Pruv_KAVRO_LeerEstado_D0(int port, std::uint8_t identidad, unsigned char* estado, const char* telefono, int tcpPort, const char* ip) {
    return Pruv_KAVRO_LeerEstado_D0(EnlaceDeLaVentana(), Destino(port, identidad, telefono, tcpPort, ip), estado);
}

int Pruv_KAVRO_LeerEstado_DI(int port, std::uint8_t identidad, unsigned char* estado, const char* telefono, int tcpPort, const char* ip) {
    return Pruv_KAVRO_LeerEstado_DI(EnlaceDeLaVentana(), Destino(port, identidad, telefono, tcpPort, ip), estado);
}

int Pruv_KAVRO_Leer_Conf_Alarm(int port, std::uint8_t identidad, float* registro, const char* telefono, int tcpPort, const char* ip) {
    return Pruv_KAVRO_Leer_Conf_Alarm(EnlaceDeLaVentana(), Destino(port, identidad, telefono, tcpPort, ip), registro);
}

int Pruv_KAVRO_Conf_Basica(int port, std::uint8_t identidad, float* registro, const char* telefono, int tcpPort, const char* ip) {
    return Pruv_KAVRO_Conf_Basica(EnlaceDeLaVentana(), Destino(port, identidad, telefono, tcpPort, ip), registro);
}

int Pruv_KAVRO_Conf_CT(int port, std::uint8_t identidad, float* registro, const char* telefono, int tcpPort, const char* ip) {
    return Pruv_KAVRO_Conf_CT(EnlaceDeLaVentana(), Destino(port, identidad, telefono, tcpPort, ip), registro);
}

int Pruv_KAVRO_Conf_Demanda(int port, std::uint8_t identidad, float* registro, const char* telefono, int tcpPort, const char* ip) {
    return Pruv_KAVRO_Conf_Demanda(EnlaceDeLaVentana(), Destino(port, identidad, telefono, tcpPort, ip), registro);
}

int Pruv_KAVRO_Leer_Salidas(int port, std::uint8_t identidad, float* registro, const char* telefono, int tcpPort, const char* ip) {
    return Pruv_KAVRO_Leer_Salidas(EnlaceDeLaVentana(), Destino(port, identidad, telefono, tcpPort, ip), registro);
}

// These forms take the destination from the link itself with DestinoDe, so the caller needs no
// settings of its own.
int Pruv_KAVRO_LeerEstado_D0(Enlace& e, unsigned char* estado) { return Pruv_KAVRO_LeerEstado_D0(e, DestinoDe(e), estado); }
int Pruv_KAVRO_LeerEstado_DI(Enlace& e, unsigned char* estado) { return Pruv_KAVRO_LeerEstado_DI(e, DestinoDe(e), estado); }
int Pruv_KAVRO_Leer_Conf_Alarm(Enlace& e, float* registro) { return Pruv_KAVRO_Leer_Conf_Alarm(e, DestinoDe(e), registro); }
int Pruv_KAVRO_Conf_Basica(Enlace& e, float* registro) { return Pruv_KAVRO_Conf_Basica(e, DestinoDe(e), registro); }
int Pruv_KAVRO_Conf_CT(Enlace& e, float* registro) { return Pruv_KAVRO_Conf_CT(e, DestinoDe(e), registro); }
int Pruv_KAVRO_Conf_Demanda(Enlace& e, float* registro) { return Pruv_KAVRO_Conf_Demanda(e, DestinoDe(e), registro); }
int Pruv_KAVRO_Leer_Salidas(Enlace& e, float* registro) { return Pruv_KAVRO_Leer_Salidas(e, DestinoDe(e), registro); }

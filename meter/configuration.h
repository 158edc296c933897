// Status and configuration reads and configuration writes.
//
// Reads return a record as floats, one slot per field, each holding the
// field's unsigned value exactly (EstadoDigital: the register's two bytes as
// they arrive). Writes take the record's wire form: every register high byte
// first, ascending; the two-byte registers 2052 and 2125 as high-byte field
// then low-byte field. All return 1 on success, -1 at the first failed
// transaction (a write's second request is not sent after the first failed).
// Reads are silent; writes ask the engine to report failures. Each runs on a
// link, to its own settings; or, in today's form, on the main window's link to
// the settings given.
#pragma once

#include <cstdint>

struct Enlace;
struct DestinoEnlace;

// Records (slot counts in register_map.h).
using ConfAlarma = float[3];     // 0 first alarm (tenths), 1 register 2050, 2 second alarm (tenths)
using ConfBasica = float[3];     // 0 high byte of 2052, 1 low byte, 2 register 2053
using ConfCT = float[68];        // slot k = register 2058 + k: digits c-1, places 33+c
using ConfDemanda = float[6];    // 0 high byte of 2125, 1 low byte, 2-5 registers 2126-2129
using ConfSalidas = float[12];   // 6 per output: +0 int, +1 tenths, +2 item, +3..+5 tenths
using EstadoDigital = unsigned char[2];  // high byte, low byte of register 288 or 289

int Pruv_KAVRO_LeerEstado_D0(int port, std::uint8_t identidad, unsigned char* estado, const char* telefono, int tcpPort, const char* ip);
int Pruv_KAVRO_LeerEstado_DI(int port, std::uint8_t identidad, unsigned char* estado, const char* telefono, int tcpPort, const char* ip);
int Pruv_KAVRO_Leer_Conf_Alarm(int port, std::uint8_t identidad, float* registro, const char* telefono, int tcpPort, const char* ip);
int Pruv_KAVRO_Conf_Basica(int port, std::uint8_t identidad, float* registro, const char* telefono, int tcpPort, const char* ip);
int Pruv_KAVRO_Conf_CT(int port, std::uint8_t identidad, float* registro, const char* telefono, int tcpPort, const char* ip);
int Pruv_KAVRO_Conf_Demanda(int port, std::uint8_t identidad, float* registro, const char* telefono, int tcpPort, const char* ip);
int Pruv_KAVRO_Leer_Salidas(int port, std::uint8_t identidad, float* registro, const char* telefono, int tcpPort, const char* ip);

// Write forms: 24, 10, 4, 4, 5 (digits, places, circuit 1-33) and 133 bytes.
int Pruv_KAVRO_Escribir_Config(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip);
int Pruv_KAVRO_Guardar_Demanda(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip);
int Pruv_KAVRO_Guardar_Config(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip);
int Pruv_KAVRO_Guardar_Alarma(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip);
// A circuit number outside 1-33 sends nothing and returns -1.
int Pruv_KAVRO_Guardar_CT(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip);
int Pruv_KAVRO_Guardar_CT_Total(int port, std::uint8_t identidad, const unsigned char* datos, const char* telefono, int tcpPort, const char* ip);

// On a link, to its own settings.
int Pruv_KAVRO_LeerEstado_D0(Enlace& enlace, unsigned char* estado);
int Pruv_KAVRO_LeerEstado_DI(Enlace& enlace, unsigned char* estado);
int Pruv_KAVRO_Leer_Conf_Alarm(Enlace& enlace, float* registro);
int Pruv_KAVRO_Conf_Basica(Enlace& enlace, float* registro);
int Pruv_KAVRO_Conf_CT(Enlace& enlace, float* registro);
int Pruv_KAVRO_Conf_Demanda(Enlace& enlace, float* registro);
int Pruv_KAVRO_Leer_Salidas(Enlace& enlace, float* registro);
int Pruv_KAVRO_Escribir_Config(Enlace& enlace, const unsigned char* datos);
int Pruv_KAVRO_Guardar_Demanda(Enlace& enlace, const unsigned char* datos);
int Pruv_KAVRO_Guardar_Config(Enlace& enlace, const unsigned char* datos);
int Pruv_KAVRO_Guardar_Alarma(Enlace& enlace, const unsigned char* datos);
int Pruv_KAVRO_Guardar_CT(Enlace& enlace, const unsigned char* datos);
int Pruv_KAVRO_Guardar_CT_Total(Enlace& enlace, const unsigned char* datos);

// On a link, to the settings given.
int Pruv_KAVRO_LeerEstado_D0(Enlace& enlace, const DestinoEnlace& destino, unsigned char* estado);
int Pruv_KAVRO_LeerEstado_DI(Enlace& enlace, const DestinoEnlace& destino, unsigned char* estado);
int Pruv_KAVRO_Leer_Conf_Alarm(Enlace& enlace, const DestinoEnlace& destino, float* registro);
int Pruv_KAVRO_Conf_Basica(Enlace& enlace, const DestinoEnlace& destino, float* registro);
int Pruv_KAVRO_Conf_CT(Enlace& enlace, const DestinoEnlace& destino, float* registro);
int Pruv_KAVRO_Conf_Demanda(Enlace& enlace, const DestinoEnlace& destino, float* registro);
int Pruv_KAVRO_Leer_Salidas(Enlace& enlace, const DestinoEnlace& destino, float* registro);
int Pruv_KAVRO_Escribir_Config(Enlace& enlace, const DestinoEnlace& destino, const unsigned char* datos);
int Pruv_KAVRO_Guardar_Demanda(Enlace& enlace, const DestinoEnlace& destino, const unsigned char* datos);
int Pruv_KAVRO_Guardar_Config(Enlace& enlace, const DestinoEnlace& destino, const unsigned char* datos);
int Pruv_KAVRO_Guardar_Alarma(Enlace& enlace, const DestinoEnlace& destino, const unsigned char* datos);
int Pruv_KAVRO_Guardar_CT(Enlace& enlace, const DestinoEnlace& destino, const unsigned char* datos);
int Pruv_KAVRO_Guardar_CT_Total(Enlace& enlace, const DestinoEnlace& destino, const unsigned char* datos);

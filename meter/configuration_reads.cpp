#include "link/engine.h"
#include "meter/block_io.h"
#include "meter/configuration.h"
#include "meter/decode.h"
#include "meter/register_map.h"

namespace kavro {
namespace {

// Registers i = 0 .. cantidad-1 of the block into slots desde + i.
int LeerRegistros(Bloque bloque, int desde, int port, std::uint8_t identidad, float* registro, const char* telefono,
                  int tcpPort, const char* ip) {
    if (LeerBloque(port, identidad, bloque, telefono, tcpPort, ip) != 1) return -1;
    for (int i = 0; i < bloque.cantidad; ++i) registro[desde + i] = static_cast<float>(RegistroRespuesta(Buffer_Rx_Modbus, i));
    return 1;
}

// A register holding two 8-bit fields: the high byte (sent first) and the low
// byte, each unsigned. Register 2052 = 0x0A03 gives 10 and 3.
void DosBytes(float* registro) {
    registro[0] = static_cast<float>(Buffer_Rx_Modbus[RESPUESTA_DATOS]);
    registro[1] = static_cast<float>(Buffer_Rx_Modbus[RESPUESTA_DATOS + 1]);
}

int LeerEstado(Bloque bloque, int port, std::uint8_t identidad, unsigned char* estado, const char* telefono, int tcpPort,
               const char* ip) {
    if (LeerBloque(port, identidad, bloque, telefono, tcpPort, ip) != 1) return -1;
    estado[0] = Buffer_Rx_Modbus[RESPUESTA_DATOS];
    estado[1] = Buffer_Rx_Modbus[RESPUESTA_DATOS + 1];
    return 1;
}

}  // namespace
}  // namespace kavro

int Pruv_KAVRO_LeerEstado_D0(int port, std::uint8_t identidad, unsigned char* estado, const char* telefono, int tcpPort, const char* ip) {
    return kavro::LeerEstado(kavro::REG_ESTADO_SALIDAS, port, identidad, estado, telefono, tcpPort, ip);
}

int Pruv_KAVRO_LeerEstado_DI(int port, std::uint8_t identidad, unsigned char* estado, const char* telefono, int tcpPort, const char* ip) {
    return kavro::LeerEstado(kavro::REG_ESTADO_ENTRADAS, port, identidad, estado, telefono, tcpPort, ip);
}

int Pruv_KAVRO_Leer_Conf_Alarm(int port, std::uint8_t identidad, float* registro, const char* telefono, int tcpPort, const char* ip) {
    return kavro::LeerRegistros(kavro::REG_CONF_ALARMA, 0, port, identidad, registro, telefono, tcpPort, ip);
}

int Pruv_KAVRO_Conf_Basica(int port, std::uint8_t identidad, float* registro, const char* telefono, int tcpPort, const char* ip) {
    if (kavro::LeerBloque(port, identidad, kavro::REG_CONF_BASICA, telefono, tcpPort, ip) != 1) return -1;
    kavro::DosBytes(registro);
    registro[2] = static_cast<float>(kavro::RegistroRespuesta(Buffer_Rx_Modbus, 1));
    return 1;
}

int Pruv_KAVRO_Conf_CT(int port, std::uint8_t identidad, float* registro, const char* telefono, int tcpPort, const char* ip) {
    return kavro::LeerRegistros(kavro::REG_CONF_CT, 0, port, identidad, registro, telefono, tcpPort, ip);
}

// Register 2125 alone first (its two bytes into slots 0 and 1), then 2126-2129
// into slots 2-5: a failed second request leaves slots 0 and 1 new.
int Pruv_KAVRO_Conf_Demanda(int port, std::uint8_t identidad, float* registro, const char* telefono, int tcpPort, const char* ip) {
    if (kavro::LeerBloque(port, identidad, kavro::REG_CONF_DEMANDA_0, telefono, tcpPort, ip) != 1) return -1;
    kavro::DosBytes(registro);
    return kavro::LeerRegistros(kavro::REG_CONF_DEMANDA_RESTO, 2, port, identidad, registro, telefono, tcpPort, ip);
}

int Pruv_KAVRO_Leer_Salidas(int port, std::uint8_t identidad, float* registro, const char* telefono, int tcpPort, const char* ip) {
    return kavro::LeerRegistros(kavro::REG_CONF_SALIDAS, 0, port, identidad, registro, telefono, tcpPort, ip);
}

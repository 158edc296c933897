#include "meter/config_transfer.h"

#include "meter/configuration.h"
#include "meter/register_map.h"

namespace kavro {

int LeerConfigMedidor(int port, std::uint8_t identidad, ConfigMedidor& config, const char* telefono, int tcpPort,
                      const char* ip) {
    float ct[LEN_CONF_CT], salidas[LEN_CONF_SALIDAS], demanda[LEN_CONF_DEMANDA], basica[LEN_CONF_BASICA],
        alarma[LEN_CONF_ALARMA];
    if (Pruv_KAVRO_Conf_CT(port, identidad, ct, telefono, tcpPort, ip) != 1 ||
        Pruv_KAVRO_Leer_Salidas(port, identidad, salidas, telefono, tcpPort, ip) != 1 ||
        Pruv_KAVRO_Conf_Demanda(port, identidad, demanda, telefono, tcpPort, ip) != 1 ||
        Pruv_KAVRO_Conf_Basica(port, identidad, basica, telefono, tcpPort, ip) != 1 ||
        Pruv_KAVRO_Leer_Conf_Alarm(port, identidad, alarma, telefono, tcpPort, ip) != 1)
        return -1;
    ConfigDeRegistros(salidas, demanda, basica, alarma, ct, config);
    return 1;
}

int EscribirGrupoConfig(int port, std::uint8_t identidad, const ConfigMedidor& actual, const ConfigMedidor& nueva,
                        GrupoConfig g, const char* telefono, int tcpPort, const char* ip) {
    unsigned char forma[LEN_ESCRITURA_CT_TOTAL] = {};
    switch (g) {
    case GRUPO_SALIDAS:
        FormaSalidas(nueva, forma);
        return Pruv_KAVRO_Escribir_Config(port, identidad, forma, telefono, tcpPort, ip);
    case GRUPO_DEMANDA:
        FormaDemanda(nueva, forma);
        return Pruv_KAVRO_Guardar_Demanda(port, identidad, forma, telefono, tcpPort, ip);
    case GRUPO_ALARMAS:
        FormaAlarma(nueva, forma);
        return Pruv_KAVRO_Guardar_Alarma(port, identidad, forma, telefono, tcpPort, ip);
    case GRUPO_BASICA:
        FormaBasica(nueva, forma);
        return Pruv_KAVRO_Guardar_Config(port, identidad, forma, telefono, tcpPort, ip);
    case GRUPO_CORRIENTES: {
        int distinto = 0, cuantos = 0;
        for (int k = 1; k <= CIRCUITOS; ++k) {
            if (actual.valores[IndiceCorrienteConfig(k)] != nueva.valores[IndiceCorrienteConfig(k)]) {
                distinto = k;
                ++cuantos;
            }
        }
        if (cuantos == 1) {
            FormaCT(nueva, distinto, forma);
            return Pruv_KAVRO_Guardar_CT(port, identidad, forma, telefono, tcpPort, ip);
        }
        FormaCTTotal(nueva, forma);
        return Pruv_KAVRO_Guardar_CT_Total(port, identidad, forma, telefono, tcpPort, ip);
    }
    case NUM_GRUPOS_CONFIG: break;
    }
    return -1;
}

}  // namespace kavro

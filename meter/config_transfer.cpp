/*
 * Gathers five separate record reads into one ConfigMedidor, and turns one group of a
 * ConfigMedidor into the byte form of its write. Each operation has its body in the overload that
 * takes a link and a destination; the other overloads only supply the link's own settings or the
 * main window's link.
 */
#include "meter/config_transfer.h"

#include "link/link.h"
#include "link/window_link.h"
#include "meter/configuration.h"
#include "meter/register_map.h"

namespace kavro {

int LeerConfigMedidor(Enlace& e, const DestinoEnlace& d, ConfigMedidor& config) {
    float ct[LEN_CONF_CT], salidas[LEN_CONF_SALIDAS], demanda[LEN_CONF_DEMANDA], basica[LEN_CONF_BASICA],
        alarma[LEN_CONF_ALARMA];
    // The || chain stops at the first read that does not return 1, so the later requests are not
    // sent. The records land in local arrays, which leaves config untouched when any of them
    // fails.
    if (Pruv_KAVRO_Conf_CT(e, d, ct) != 1 || Pruv_KAVRO_Leer_Salidas(e, d, salidas) != 1 ||
        Pruv_KAVRO_Conf_Demanda(e, d, demanda) != 1 || Pruv_KAVRO_Conf_Basica(e, d, basica) != 1 ||
        Pruv_KAVRO_Leer_Conf_Alarm(e, d, alarma) != 1)
        return -1;
    ConfigDeRegistros(salidas, demanda, basica, alarma, ct, config);
    return 1;
}

int EscribirGrupoConfig(Enlace& e, const DestinoEnlace& d, const ConfigMedidor& actual, const ConfigMedidor& nueva,
                        GrupoConfig g) {
    // One buffer serves every group because it has the size of the longest form, the all-circuits
    // one. It starts zeroed, so a byte that the form builder does not set goes out as 0.
    unsigned char forma[LEN_ESCRITURA_CT_TOTAL] = {};
    switch (g) {
    case GRUPO_SALIDAS:
        FormaSalidas(nueva, forma);
        return Pruv_KAVRO_Escribir_Config(e, d, forma);
    case GRUPO_DEMANDA:
        FormaDemanda(nueva, forma);
        return Pruv_KAVRO_Guardar_Demanda(e, d, forma);
    case GRUPO_ALARMAS:
        FormaAlarma(nueva, forma);
        return Pruv_KAVRO_Guardar_Alarma(e, d, forma);
    case GRUPO_BASICA:
        FormaBasica(nueva, forma);
        return Pruv_KAVRO_Guardar_Config(e, d, forma);
    case GRUPO_CORRIENTES: {
        int distinto = 0, cuantos = 0;
        for (int k = 1; k <= CIRCUITOS; ++k) {
            if (actual.valores[IndiceCorrienteConfig(k)] != nueva.valores[IndiceCorrienteConfig(k)]) {
                distinto = k;
                ++cuantos;
            }
        }
        // If only circuit 7 differs, distinto is 7 and one circuit is sent. If 4 and 9 differ,
        // cuantos is 2 and the whole table goes. No difference at all also sends the whole table.
        if (cuantos == 1) {
            FormaCT(nueva, distinto, forma);
            return Pruv_KAVRO_Guardar_CT(e, d, forma);
        }
        FormaCTTotal(nueva, forma);
        return Pruv_KAVRO_Guardar_CT_Total(e, d, forma);
    }
    // This enumerator, like a value outside the enum, reaches the -1 below with nothing sent.
    case NUM_GRUPOS_CONFIG: break;
    }
    return -1;
}

int LeerConfigMedidor(Enlace& e, ConfigMedidor& config) { return LeerConfigMedidor(e, DestinoDe(e), config); }

int EscribirGrupoConfig(Enlace& e, const ConfigMedidor& actual, const ConfigMedidor& nueva, GrupoConfig g) {
    return EscribirGrupoConfig(e, DestinoDe(e), actual, nueva, g);
}

int LeerConfigMedidor(int port, std::uint8_t identidad, ConfigMedidor& config, const char* telefono, int tcpPort,
                      const char* ip) {
    return LeerConfigMedidor(EnlaceDeLaVentana(), DestinoEnlace{port, identidad, telefono, tcpPort, ip}, config);
}

int EscribirGrupoConfig(int port, std::uint8_t identidad, const ConfigMedidor& actual, const ConfigMedidor& nueva,
                        GrupoConfig g, const char* telefono, int tcpPort, const char* ip) {
    return EscribirGrupoConfig(EnlaceDeLaVentana(), DestinoEnlace{port, identidad, telefono, tcpPort, ip}, actual,
                               nueva, g);
}

}  // namespace kavro

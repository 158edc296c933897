// The meter's whole configuration (meter/config_file.h) read and written as
// one: what the Configuration screen reads, in its order, and the write of one
// group of settings. Shared by kavro-cli's config commands and the screen's
// configuration files.
#pragma once

#include <cstdint>

#include "meter/config_file.h"

struct Enlace;
struct DestinoEnlace;

namespace kavro {

// Each on a link, to its own settings or to the settings given; in today's
// form (settings first) on the main window's link.
int LeerConfigMedidor(Enlace& enlace, ConfigMedidor& config);
int LeerConfigMedidor(Enlace& enlace, const DestinoEnlace& destino, ConfigMedidor& config);
int EscribirGrupoConfig(Enlace& enlace, const ConfigMedidor& actual, const ConfigMedidor& nueva, GrupoConfig g);
int EscribirGrupoConfig(Enlace& enlace, const DestinoEnlace& destino, const ConfigMedidor& actual,
                        const ConfigMedidor& nueva, GrupoConfig g);

// Reads the rated currents, the outputs, the demand, the basic settings and
// the alarms. 1 with `config` filled, -1 at the first failed read
// (UltimaTransaccionMedidor() tells which request).
int LeerConfigMedidor(int port, std::uint8_t identidad, ConfigMedidor& config, const char* telefono, int tcpPort,
                      const char* ip);

// Writes group g of `nueva`. The rated currents: one circuit alone when it is
// the only one that differs from `actual`, otherwise all 33 in one block.
// 1, or -1 when the write failed.
int EscribirGrupoConfig(int port, std::uint8_t identidad, const ConfigMedidor& actual, const ConfigMedidor& nueva,
                        GrupoConfig g, const char* telefono, int tcpPort, const char* ip);

}  // namespace kavro

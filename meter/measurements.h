// Measurement reads: fixed sequences of function-3 requests, one per register
// block, decoded into a float array the caller supplies (layouts in
// register_map.h). Each returns 1 when every block was read, -1 at the first
// failed transaction; the blocks decoded before it keep their new values, the
// rest of the array is untouched. Failures are silent (the tray indicator
// shows them). Each runs on a link, to its own settings; or, in today's form,
// on the main window's link to the settings given, which every screen passes
// unchanged.
#pragma once

#include <cstdint>

struct Enlace;

int Pruv_KAVRO_Leer_Temperatura(int port, std::uint8_t identidad, float* valores, const char* telefono, int tcpPort, const char* ip);
int Pruv_KAVRO_Datos_Total(int port, std::uint8_t identidad, float* valores, const char* telefono, int tcpPort, const char* ip);
int Pruv_KAVRO_Energia(int port, std::uint8_t identidad, float* valores, const char* telefono, int tcpPort, const char* ip);
int Pruv_KAVRO_LeerMaximosMinimos_Total(int port, std::uint8_t identidad, float* valores, const char* telefono, int tcpPort, const char* ip);
int Pruv_KAVRO_Demanda_Actual(int port, std::uint8_t identidad, float* valores, const char* telefono, int tcpPort, const char* ip);

// On a link, to its own settings.
int Pruv_KAVRO_Leer_Temperatura(Enlace& enlace, float* valores);
int Pruv_KAVRO_Datos_Total(Enlace& enlace, float* valores);
int Pruv_KAVRO_Energia(Enlace& enlace, float* valores);
int Pruv_KAVRO_LeerMaximosMinimos_Total(Enlace& enlace, float* valores);
int Pruv_KAVRO_Demanda_Actual(Enlace& enlace, float* valores);

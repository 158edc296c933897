// Opening the link a description names (link/link_description.h) on a link
// value (link/link.h), for the programs without the window: the link's
// settings filled as the window's toggle fills the window's, and the serial
// port or TCP connection opened.
#pragma once

#include <string>

#include "link/link_description.h"
#include "link/timing.h"

struct Enlace;

// The engine's timing for `d`: the product's table with the description's
// reply wait (`intentos` serial attempts per request) and pause.
TiemposModbus TiemposDeDescripcion(const DescripcionEnlace& d, int intentos);
TiemposModbus TiemposDeDescripcion(const DescripcionEnlace& d);
// Whether a pause the description shortened should move to the start of the
// next transaction (link/engine.h, Pruv_Modbus_PausaFinalDiferida).
bool PausaDiferida(const DescripcionEnlace& d);

// A serial device given by path is opened under this port number unless the
// caller gives another; the engine then addresses it by number like any other
// serial port.
constexpr int PUERTO_DISPOSITIVO = 1;

// Opens the link `d` names on `e` and fills e's settings. 1, or -1 with a
// one-line reason in `error` ("cannot connect to 192.0.2.10:502: ...",
// "cannot open /dev/ttyUSB0: ..."). A device path is opened under port
// `puertoDispositivo`.
int AbrirEnlaceDescrito(Enlace& e, const DescripcionEnlace& d, std::string& error, int puertoDispositivo = PUERTO_DISPOSITIVO);
// Closes what AbrirEnlaceDescrito opened on `e`.
void CerrarEnlaceDescrito(Enlace& e);

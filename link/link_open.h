// Opening the link a description names (link/link_description.h), for the
// programs without the window: the link settings filled as the window's
// toggle fills them, and the serial port or TCP connection opened.
#pragma once

#include <cstdint>
#include <string>

#include "link/link_description.h"
#include "link/timing.h"

// The link settings every register-map operation receives.
struct Conexion {
    int puerto;            // below 99 serial, 99 TCP
    std::uint8_t unidad;
    int tcpPuerto;         // selects the engine's TCP framing
    std::string ip;        // the server's host (held here: the description it came from may be gone)
};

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

// Opens the link `d` names and fills the link globals and `c`. 1, or -1 with
// a one-line reason in `error` ("cannot connect to 192.0.2.10:502: ...",
// "cannot open /dev/ttyUSB0: ..."). A device path is opened under port
// `puertoDispositivo`.
int AbrirEnlaceDescrito(const DescripcionEnlace& d, Conexion& c, std::string& error, int puertoDispositivo = PUERTO_DISPOSITIVO);
void CerrarConexion(const Conexion& c);

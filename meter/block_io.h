// One register block per transaction, on a link's buffers (link/link.h): the
// only place where the register-map operations meet the transaction engine.
#pragma once

#include <cstdint>

#include "link/link.h"
#include "meter/register_map.h"

namespace kavro {

// Reads one block with function 3, silently (the engine reports nothing), to
// `destino` (without it: the link's own settings). Returns 1 with the reply in
// enlace.rx, -1 when the transaction fails or the reply does not carry the
// block's registers.
int LeerBloque(Enlace& enlace, Bloque bloque);
int LeerBloque(Enlace& enlace, const DestinoEnlace& destino, Bloque bloque);

// Writes `cantidad` registers from `inicio` with function 16, 2 x cantidad
// bytes from `datos` in wire order; the engine reports failures to the
// operator. Returns 1 or -1.
int EscribirBloque(Enlace& enlace, int inicio, int cantidad, const unsigned char* datos);
int EscribirBloque(Enlace& enlace, const DestinoEnlace& destino, int inicio, int cantidad, const unsigned char* datos);

// The main window's link (link/window_link.h), to the settings given.
int LeerBloque(int port, std::uint8_t identidad, Bloque bloque, const char* telefono, int tcpPort, const char* ip);
int EscribirBloque(int port, std::uint8_t identidad, int inicio, int cantidad, const unsigned char* datos,
                   const char* telefono, int tcpPort, const char* ip);

// The last transaction a register-map operation ran on a link, for tools that
// explain a failure (the operations themselves return only 1 or -1).
using UltimaTransaccion = OperacionDeRegistros;
const UltimaTransaccion& UltimaTransaccionMedidor(const Enlace& enlace);
// The main window's link's.
const UltimaTransaccion& UltimaTransaccionMedidor();

}  // namespace kavro

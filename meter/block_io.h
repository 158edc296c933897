// One register block per transaction, on the link's shared buffers: the only
// place where the register-map operations meet the transaction engine.
#pragma once

#include <cstdint>

#include "meter/register_map.h"

namespace kavro {

// Reads one block with function 3, silently (the engine reports nothing).
// Returns 1 with the reply in Buffer_Rx_Modbus, -1 when the transaction fails
// or the reply does not carry the block's registers.
int LeerBloque(int port, std::uint8_t identidad, Bloque bloque, const char* telefono, int tcpPort, const char* ip);

// Writes `cantidad` registers from `inicio` with function 16, 2 x cantidad
// bytes from `datos` in wire order; the engine reports failures to the
// operator. Returns 1 or -1.
int EscribirBloque(int port, std::uint8_t identidad, int inicio, int cantidad, const unsigned char* datos,
                   const char* telefono, int tcpPort, const char* ip);

// The last transaction a register-map operation ran, for tools that explain a
// failure (the operations themselves return only 1 or -1).
struct UltimaTransaccion {
    int funcion = 0;             // 3 or 16
    int inicio = 0;              // first register
    int cantidad = 0;            // registers
    int resultado = 0;           // Pruv_Transmitir_Modbus's result: 1 or its negative code
    bool respuestaAjena = false; // the engine returned 1 with a reply that did not carry the block
};
const UltimaTransaccion& UltimaTransaccionMedidor();

}  // namespace kavro

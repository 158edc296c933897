// An in-memory stand-in for the serial port, the TCP connection and the clock
// under the transaction engine, for fuzzing the engine's reply handling: no
// device, no socket, no real waiting. What the meter "sends" is a list of
// bursts; time passes only when the engine waits for bytes that are not there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace memory_link {

enum class Evento { DATOS, CIERRE, ERROR_LECTURA };

struct Rafaga {
    Evento evento = Evento::DATOS;
    std::vector<std::uint8_t> bytes;
};

// Starts afresh: these bursts, in order, and whether reopening a stale TCP
// connection succeeds.
void Preparar(std::vector<Rafaga> rafagas, bool reaperturaPosible);

}  // namespace memory_link

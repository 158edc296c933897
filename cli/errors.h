// Failure texts for standard error: the engine's result code explained, and
// which request it ended.
#pragma once

#include <string>

#include "cli/block_reads.h"

namespace kavro::cli {

// "no reply from the meter (-1)", "CRC error in the reply (-2)", ... An
// exception is named from the link's reply buffer.
std::string ExplicarResultado(const ::Enlace& enlace, int resultado);
// The last failed request of a register-map operation on c's link and what
// the link saw, e.g. "registers 142-207: no reply from the meter (-1): no reply".
std::string ExplicarUltimoFallo(const Conexion& c);

}  // namespace kavro::cli

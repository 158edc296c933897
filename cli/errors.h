// Failure texts for standard error: the engine's result code explained, and
// which request it ended.
#pragma once

#include <string>

namespace kavro::cli {

// "no reply from the meter (-1)", "CRC error in the reply (-2)", ...
std::string ExplicarResultado(int resultado);
// The last failed request of a register-map operation and what the link saw,
// e.g. "registers 142-207: no reply from the meter (-1): no reply".
std::string ExplicarUltimoFallo();

}  // namespace kavro::cli

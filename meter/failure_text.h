// Why a register-map operation failed, in words, for the programs that log
// or print it: the engine's result explained, and which request it ended.
#pragma once

#include <string>

struct Enlace;

namespace kavro {

// "no reply from the meter, or the request could not be written (-1)",
// "CRC error in the reply (-2)", ... An exception is named from the link's
// reply buffer.
std::string TextoResultado(const Enlace& enlace, int resultado);
// The last failed request of a register-map operation on `enlace` and what the link saw,
// e.g. "registers 142-207: no reply from the meter ... (-1): no reply". When
// no usable reply came (no reply, a TCP time-out, a CRC error), `pista` (a
// hint about the settings, "" for none) is added after "; ".
std::string TextoUltimoFallo(const Enlace& enlace, const std::string& pista = "");

}  // namespace kavro

#include "cli/errors.h"

#include "cli/trace.h"
#include "meter/failure_text.h"

namespace kavro::cli {

std::string ExplicarResultado(int resultado) { return TextoResultado(resultado); }

std::string ExplicarUltimoFallo() { return TextoUltimoFallo(PistaDeEnmarcado()); }

}  // namespace kavro::cli

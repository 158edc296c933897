/*
 * Hands a link's result to the shared text functions, adding for the last failure what
 * PistaDeEnmarcado finds in the trace.
 */
#include "cli/errors.h"

#include "cli/trace.h"
#include "meter/failure_text.h"

namespace kavro::cli {

std::string ExplicarResultado(const ::Enlace& enlace, int resultado) { return TextoResultado(enlace, resultado); }

std::string ExplicarUltimoFallo(const Conexion& c) { return TextoUltimoFallo(*c.enlace, PistaDeEnmarcado(*c.traza)); }

}  // namespace kavro::cli

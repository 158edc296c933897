// Opening and closing the link for one run of the tool: the run's own link
// value (cli/block_reads.h), through the same link control the window uses.
#pragma once

#include <functional>
#include <string>

#include "cli/block_reads.h"
#include "cli/options.h"

namespace kavro::cli {

// Reply wait of --timeout (the engine's own waits without it), --pause and
// frame trace of --trace, for the whole run of c's link. Called once before
// the link opens.
void AjustarEnlace(const Opciones& o, Conexion& c);
// The reply wait `segundos` with `intentos` serial attempts per request (scan: 1).
void AjustarEspera(const Opciones& o, Conexion& c, double segundos, int intentos);

// Opens the link the options name into c's link and fills `c`. 1, or -1 with
// a one-line reason in `error`.
int AbrirEnlace(const Opciones& o, Conexion& c, std::string& error);
void CerrarEnlace(const Conexion& c);

// True when the last register-map read failed only because the server closed
// the connection, while the request waited for its reply or before it went
// out, and not a byte of a reply had come.
bool CerradaAntesDeResponder(const Conexion& c);
// Runs `leer`, which must only read. When it fails as above (and not at
// Ctrl-C), the link is opened anew and `leer` runs once more: a gateway that
// closes an idle or much-used connection costs no read. Any other failure, or
// a failed reopening, is the result as it is. 1, or -1.
int LeerConReenvio(const Opciones& o, Conexion& c, const std::function<int()>& leer);

}  // namespace kavro::cli

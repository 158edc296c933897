// Opening and closing the link for one run of the tool, through the same link
// control and link globals the window uses.
#pragma once

#include <string>

#include "cli/block_reads.h"
#include "cli/options.h"

namespace kavro::cli {

// Reply wait of --timeout (the engine's own waits without it) and frame
// trace of --trace, for the whole run. Called once before the link opens.
void AjustarEnlace(const Opciones& o);
// The same with `intentos` serial attempts per request (scan: 1).
void AjustarEspera(double segundos, int intentos);

// Opens the link the options name and fills the link globals and `c`.
// 1, or -1 with a one-line reason in `error`.
int AbrirEnlace(const Opciones& o, Conexion& c, std::string& error);
void CerrarEnlace(const Conexion& c);

}  // namespace kavro::cli

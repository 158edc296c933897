// The operator's request to stop the collector, as a flag that Colectar
// watches: SIGTERM or SIGINT on POSIX; Ctrl-C, Ctrl-Break, closing the
// console window, logging off or shutting down on Windows. Either way the
// collector ends as after --duration: the reads in flight are finished and
// stored whole, the broker is told "offline".
#pragma once

#include <csignal>

namespace kavro::collect {

// Starts catching the requests; each one sets *parar to 1. `parar` must stay
// valid until the process ends.
void CapturarParada(volatile std::sig_atomic_t* parar);
// Says the collector has finished: a handler for the console's close, a
// log-off or a shut-down (after which Windows ends the process as soon as the
// handler returns) waits for this, up to the few seconds Windows allows.
void ParadaTerminada();

}  // namespace kavro::collect

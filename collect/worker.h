// A link's worker: the process that reads the meters of one link, one after
// another (the bus is half duplex), and hands every read to the collector.
// Each link has its own process, so the engine's link state is its own, and a
// silent meter or a dead gateway delays only its link.
#pragma once

#include <csignal>

#include "collect/config.h"

namespace kavro::collect {

// Reads the meters of `enlace` round after round until *parar is set, and
// writes one record (collect/record.h) per meter and round to descriptor
// `salida`. `primerMedidor` is the index of the link's first meter among all
// the configuration's meters. Rounds start on the ticks of the link's
// interval; a round that overruns skips the ticks it missed.
//
// A failed read is recorded with its result; the link is then closed and
// reopened before the next meter's read. While the link cannot be opened,
// every meter gets a gap record per round and the reopening is tried again
// after a pause that doubles from reconnect_min to reconnect_max. Returns 0.
int TrabajarEnlace(const ConfiguracionColector& config, const EnlaceColector& enlace, int primerMedidor, int salida,
                   const volatile std::sig_atomic_t* parar);

}  // namespace kavro::collect

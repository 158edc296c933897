// The collector: one worker process per link (collect/worker.h), and in this
// process the history file, the metrics endpoint and the retention.
#pragma once

#include <csignal>

#include "collect/config.h"

namespace kavro::collect {

// Runs until *parar is set (SIGTERM, SIGINT) or, when duracion > 0, for that
// many seconds. At the end every worker is asked to stop; the read each one
// has in flight is finished and stored, or dropped whole. Every record is
// stored as it arrives, one transaction per meter read. A worker that dies is
// started again after reconnect_min. 0 on a clean end, 1 when the history
// file or the endpoint could not be opened.
int Colectar(const ConfiguracionColector& config, double duracion, volatile std::sig_atomic_t* parar);

}  // namespace kavro::collect

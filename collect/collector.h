// The collector: one thread per link (collect/link_thread.h), and on the
// calling thread the history file and its upkeep, the metrics endpoint and
// the watch over the links' threads.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>

#include "collect/config.h"
#include "collect/link_driver.h"
#include "collect/record.h"

namespace kavro::collect {

// Runs until *parar is set (SIGTERM, SIGINT) or, when duracion > 0, for that
// many seconds. At the end every link's thread is asked to stop; the read each
// one has in flight is finished and stored, or dropped whole. Every record is
// stored as it arrives, one transaction per meter read. `fabrica` makes each
// link's driver (the engine's, but for tests).
//
// A link's thread that ends on a failure of its driver is started again after
// reconnect_min. One that makes no progress past its driver's longest open or
// read (ConductorEnlace::Plazo) is hung: the read under way is stored as a gap
// at once, and so is every meter of the link at each interval after, while the
// other links and the store go on; the thread is left to come back by itself,
// and once it does, a new one opens the link afresh. A thread still hung at
// the end is left behind. 0 on a clean end, 1 when the history file or the
// endpoint could not be opened.
int Colectar(const ConfiguracionColector& config, double duracion, volatile std::sig_atomic_t* parar,
             const FabricaConductor& fabrica = CrearConductorMotor);

// What the collector takes from outside its configuration; tests put in
// their own.
struct EntornoColector {
    FabricaConductor fabrica = CrearConductorMotor;
    // The wall clock, ms since 1970-01-01 UTC: the time reads are stored
    // under. A step back of it (against the steady clock) is logged once; the
    // history file keeps both reads where one falls on the other's time.
    std::function<std::int64_t()> relojMs = AhoraMs;
    // When *recargar is set (SIGHUP), the configuration is read again with
    // `releer` and, when good, applied without losing a read: links whose
    // settings did not change go on untouched; changed or removed ones finish
    // the read in flight, store it and end; new ones start (one on a serial
    // device that a finishing link still holds waits for it). A new
    // log_level, retention_days, raw_days, reconnect_min/max (for links started from
    // then on) and [mqtt] (the client connects afresh) apply too; a new
    // history or prometheus is logged and takes a restart. A bad file is
    // logged and changes nothing.
    volatile std::sig_atomic_t* recargar = nullptr;
    std::function<int(ConfiguracionColector& config, std::string& error)> releer;
};
int Colectar(const ConfiguracionColector& config, double duracion, volatile std::sig_atomic_t* parar,
             const EntornoColector& entorno);

}  // namespace kavro::collect

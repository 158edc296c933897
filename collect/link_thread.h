// A link's thread: reads the meters of one link one after another (the bus is
// half duplex), round after round, and hands every read to the collector.
// Each link has its own thread and its own driver, so a silent meter or a
// dead gateway delays only its link; the collector's own thread stores what
// the links hand it and watches them (collect/collector.h).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "collect/config.h"
#include "collect/link_driver.h"
#include "collect/record.h"

namespace kavro::collect {

// The reads the links hand over, in the order they come; taken by the
// collector's thread.
struct ColaLecturas {
    std::mutex m;
    std::condition_variable hay;
    std::deque<LecturaMedidor> lecturas;
    void Poner(LecturaMedidor&& l);
};

// What a link's thread shows the collector while it runs.
constexpr std::int64_t LATIDO_ABANDONADO = -1;
struct Latido {
    // Steady-clock ms at which the open or meter read under way began; 0 when
    // none is. The collector swaps a value older than `plazoMs` for
    // LATIDO_ABANDONADO: from then on the thread hands nothing more and ends
    // as soon as its driver lets it go.
    std::atomic<std::int64_t> desdeMs{0};
    std::atomic<std::int64_t> plazoMs{0};  // the driver's longest open or read
    std::atomic<int> medidor{-1};          // the meter of the read under way, over all the configuration's meters
    std::atomic<bool> parar{false};        // set by the collector: end after the read in flight
    std::atomic<bool> terminado{false};    // set last by the thread
    std::string motivoFin;                 // why it ended early ("" when asked to); read after `terminado`
};

// What a link's thread works with, its own copy of everything but the two
// shared values: it may outlive the collector's wait for it.
struct TrabajoEnlace {
    EnlaceColector enlace;
    double reaperturaMinima = 1, reaperturaMaxima = 60;  // s
    int primerMedidor = 0;  // the index of the link's first meter among all the configuration's meters
    FabricaConductor fabrica;
    std::shared_ptr<ColaLecturas> cola;
    std::shared_ptr<Latido> latido;
    std::function<std::int64_t()> relojMs = AhoraMs;  // the wall clock each read is stamped with
    double intervaloConfiguracion = 0;  // s between two reads of a meter's configuration; 0 never
};

// Reads the meters round after round until latido->parar is set, and hands
// one read per meter and round to the queue. Rounds start on the ticks of the
// link's interval; a round that overruns skips the ticks it missed.
//
// A failed read is recorded with its result; the link is then closed and
// reopened before the next meter's read. A meter that does not answer is
// asked less often (collect/meter_backoff.h), one such meter per round at
// most; in the rounds it is not asked it is handed over as a gap with its
// last failed read's result, marked not asked. While the link cannot be opened,
// every meter gets a gap per round and the reopening is tried again after a
// pause that doubles from reconnect_min to reconnect_max. A driver that
// throws ends the thread: the read under way is handed over as a gap and
// latido->motivoFin says why.
//
// With intervaloConfiguracion, a meter's configuration is read after its
// first good read, then after a good read once that long has passed, and at
// once after a read in which a counter went down (collect/config_watch.h);
// it goes with that read (LecturaMedidor::configuracion). One that differs
// from the meter's last goes only once a read 5 s later finds it the same
// (else that read waits for its own confirmation). A failed one is
// logged (the first of a row as a warning), tried again a minute later (or
// intervaloConfiguracion, when shorter), and has the link opened afresh as a
// failed read does.
void TrabajarEnlace(TrabajoEnlace t);

// Steady-clock ms, as Latido holds them.
std::int64_t MonotonoMs();

}  // namespace kavro::collect

// The collector's InfluxDB output: every read stored in the history goes
// out as line protocol (collect/influx_line.h) under the time it was stored
// at, in batches (batch_lines, or what came in batch_seconds), by HTTP on a
// thread of its own: the collector only hands the read over and never waits
// for the server.
//
// A send that fails (no connection, no answer within 10 s, a server error,
// a refused token, a missing database) is tried again after 1 s, then after
// a pause that doubles up to 30 s; meanwhile the lines are kept, in memory and
// in the backlog file (collect/influx_backlog.h), which survives a restart.
// Once the server takes lines again, the backlog goes first, oldest first,
// batch after batch. A batch the server refuses as bad (400, 413) is dropped
// with a log line: sending it again would be refused again.
//
// At the end, lines still waiting are sent once more (for at most 2 s) when
// the server was taking lines; what is left stays in the file for the next run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "collect/influx_config.h"
#include "history/history_store.h"

namespace kavro::collect {

class SalidaInflux {
public:
    // Starts the thread; the backlog file is `historial` + ".influx". Null
    // when the configuration has no [influx] url.
    static std::unique_ptr<SalidaInflux> Crear(const InfluxColector& config, const std::string& historial);
    ~SalidaInflux();
    SalidaInflux(const SalidaInflux&) = delete;
    SalidaInflux& operator=(const SalidaInflux&) = delete;

    // One stored read; returns at once.
    void Entregar(const std::string& medidor, std::int64_t tiempoMs, const std::vector<MuestraHistorial>& muestras);

    static std::string RutaBacklog(const std::string& historial) { return historial + ".influx"; }

private:
    SalidaInflux(const InfluxColector& config, const std::string& historial);
    void Trabajar();

    const InfluxColector config_;
    const std::string ruta_;
    struct Llegada {
        std::string texto;
        int lineas = 0;
    };
    std::mutex m_;
    std::condition_variable hay_;
    std::deque<Llegada> llegadas_;  // under m_
    bool parar_ = false;            // under m_
    std::thread hilo_;
};

}  // namespace kavro::collect

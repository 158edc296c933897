// The metrics endpoint served on a thread of its own, so that no client can
// hold the collector: at most MAXIMO_CONEXIONES connections at once (one more
// is closed as soon as it is accepted), PLAZO_PETICION from a connection's
// accept for its request to arrive and its answer to leave (past it the
// connection is dropped), and every connection served side by side on
// non-blocking sockets, so that a slow client delays neither another client
// nor, since the collector never waits for this thread, any meter read.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "collect/metrics.h"
#include "platform/socket_api.h"

namespace kavro::collect {

constexpr std::size_t MAXIMO_CONEXIONES = 64;
constexpr std::chrono::milliseconds PLAZO_PETICION{2000};
// A request line and headers; a request that fills this without its blank
// line is answered on what came (or dropped when it has no whole line).
constexpr std::size_t MAXIMO_PETICION = 8192;

class ServidorMetricas {
public:
    // Listens on host:port (IPv4 address; port 0: one the system picks) and
    // serves `m`, which must outlive the server. Null with the reason when the
    // address cannot be listened on or the thread cannot start.
    static std::unique_ptr<ServidorMetricas> Abrir(const std::string& host, int puerto, const Metricas& m,
                                                   std::string& error);
    // Stops the thread (within ESPERA_MS) and closes every connection.
    ~ServidorMetricas();
    ServidorMetricas(const ServidorMetricas&) = delete;
    ServidorMetricas& operator=(const ServidorMetricas&) = delete;

    // The port listened on.
    int Puerto() const { return puerto_; }

    // How long the thread waits at a time: the longest a stop waits for it.
    static constexpr int ESPERA_MS = 100;

private:
    ServidorMetricas(SocketHandle escucha, int puerto, const Metricas& m);
    void Servir();

    const SocketHandle escucha_;
    const int puerto_;
    const Metricas& metricas_;
    std::atomic<bool> parar_{false};
    std::thread hilo_;
};

}  // namespace kavro::collect

// Plain sockets: POSIX, or Winsock on Windows (platform/socket_api.h).
#include "platform/tcp.h"

#ifdef QT_CORE_LIB
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QVariant>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/live_wait.h"
#include "platform/socket_api.h"

namespace {

// Each connection belongs to the thread that made it: only that thread reads,
// writes and closes it, and its events run there. The table itself is shared
// by every thread and held under its lock.
struct Conexion {
    // Closed by DisconnectFromTCPServer; erasing the entry alone would leave the socket open.
    SocketHandle fd = SOCKET_NINGUNO;
    std::thread::id hilo;
    tcpFuncPtr callback = nullptr;
    void* datos = nullptr;
    bool cerradaPorElPar = false;  // end of stream or reset seen and reported
    bool despachando = false;      // its callback is running (no nested event for it)
#ifdef QT_CORE_LIB
    QSocketNotifier* notificador = nullptr;
#endif
};

// Built at the first call. Code that searches, walks or changes the table holds cerrojo() while it
// does so.
std::map<unsigned int, Conexion>& conexiones() {
    static std::map<unsigned int, Conexion> tabla;
    return tabla;
}
std::mutex& cerrojo() {
    static std::mutex m;
    return m;
}
// Not given back on disconnect, so until the counter wraps a handle kept too long misses in
// buscar() instead of reaching a newer connection.
unsigned int siguienteHandle = 1;  // under cerrojo()

// A map node stays where it is until its own thread erases it.
Conexion* buscar(unsigned int handle) {
    const std::lock_guard<std::mutex> l(cerrojo());
    auto it = conexiones().find(handle);
    return it == conexiones().end() ? nullptr : &it->second;
}

using Reloj = std::chrono::steady_clock;

// Whole milliseconds left, cut downwards: 0.9 ms gives 0. A limit already past also gives 0,
// because poll() takes a negative time as a wait without end.
int msRestantes(Reloj::time_point limite) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now()).count();
    return ms <= 0 ? 0 : static_cast<int>(ms);
}

// Waits until fd is ready for `eventos` or the time is up; true when ready.
// The wait is cut into slices between which the interface is attended
// (platform/live_wait.h).
bool esperarSocket(SocketHandle fd, short eventos, Reloj::time_point limite) {
    constexpr int tramoMs = static_cast<int>(ESPERA_VIVA_PASO * 1000.0);
    for (;;) {
        const int resta = msRestantes(limite);
        SocketPoll p{fd, eventos, 0};
        // With 120 ms left and a slice of 50, the waits are about 50, 50 and 20 ms.
        const int r = Socket_Esperar(&p, 1, std::min(resta, tramoMs));
        // poll() also reports errors and hang-ups that were not asked for, so true means that the
        // next call on the socket will not block, not that it will succeed.
        if (r > 0) return true;
        if (r < 0 && !Socket_Interrumpido(Socket_UltimoError())) return false;
        // A quiet slice ends the wait only when it covered all the time that was left.
        if (r == 0 && resta <= tramoMs) return false;
        EsperaViva_Atender();
        // A cancelled wait looks like a time-out to the callers: a connect or a read then returns
        // TCP_ERROR_TIEMPO.
        if (EsperaViva_Cancelada()) return false;
    }
}

void silenciarNotificador([[maybe_unused]] Conexion& c) {
#ifdef QT_CORE_LIB
    // A socket at end of stream stays readable, so an enabled notifier would fire again and again.
    if (c.notificador) c.notificador->setEnabled(false);
#endif
}

// Works out which event is due on the connection and runs its callback.
// Returns 1 when a callback ran.
int despachar(unsigned int handle) {
    Conexion* c = buscar(handle);
    // The handle may have gone since esperarYDespachar listed it: the callback of an earlier
    // connection in the same pass can disconnect this one.
    if (!c || c->cerradaPorElPar || c->despachando || !c->callback) return 0;
    unsigned char primero;
    // Peeks at one byte, which tells data, close and failure apart and leaves the byte in place
    // for ClientTCPRead.
    const long n = Socket_Recibir(c->fd, &primero, 1, true);
    int evento;
    int codigo = 0;
    if (n > 0) {
        evento = TCP_DATAREADY;
    } else if (n == 0) {
        evento = TCP_DISCONNECT;
    } else if (const int e = Socket_UltimoError(); Socket_Ocupado(e) || Socket_Interrumpido(e)) {
        // A wake-up with nothing to read is no event.
        return 0;
    } else {
        evento = TCP_DISCONNECT;
        // Tells a failed connection from an orderly close, whose code stays 0.
        codigo = TCP_ERROR_LECTURA;
    }
    if (evento == TCP_DISCONNECT) {
        // Set before the callback runs, so that a ClientTCPWrite inside it already gets
        // TCP_ERROR_CERRADA and the close is not reported a second time.
        c->cerradaPorElPar = true;
        silenciarNotificador(*c);
    }
    // The callback may call ProcessTCPEvents itself; the mark keeps this connection out of that
    // inner pass.
    c->despachando = true;
    // Once the callback has run, c may point to an erased entry, so it is not used again: the mark
    // is cleared through a fresh search.
    tcpFuncPtr callback = c->callback;
    void* datos = c->datos;
    callback(handle, evento, codigo, datos);
    if (Conexion* despues = buscar(handle)) despues->despachando = false;  // the callback may have disconnected
    return 1;
}

// The calling thread's connections only.
int esperarYDespachar(int esperaMs) {
    // The two lists run in step: fds[i] is the socket of handles[i].
    std::vector<SocketPoll> fds;
    std::vector<unsigned int> handles;
    {
        // The lock is held only while the lists are made. Callbacks reach buscar() and
        // DisconnectFromTCPServer, which take the same non-recursive mutex and would deadlock if
        // it were still held.
        const std::lock_guard<std::mutex> l(cerrojo());
        const std::thread::id yo = std::this_thread::get_id();
        for (auto& [h, c] : conexiones()) {
            // A connection whose close was already reported would make poll() return at once each
            // time, so it is left out.
            if (c.hilo != yo || c.cerradaPorElPar || c.despachando) continue;
            fds.push_back(SocketPoll{c.fd, POLLIN, 0});
            handles.push_back(h);
        }
    }
    const int r = Socket_Esperar(fds.data(), fds.size(), esperaMs);
    // An interrupted or failed wait counts as no event, so ProcessTCPEventsWait can return 0
    // before its time is up.
    if (r <= 0) return 0;
    int despachados = 0;
    for (std::size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents != 0) despachados += despachar(handles[i]);
    return despachados;
}

// Starts a non-blocking connect and waits for its outcome until `limite`. On success the socket
// passes to the caller; on failure it is closed here and *error holds the reason.
SocketHandle conectarUno(const addrinfo* a, Reloj::time_point limite, int* error) {
    const SocketHandle fd = Socket_Abrir(a);
    if (fd == SOCKET_NINGUNO) {
        *error = TCP_ERROR_SISTEMA;
        return SOCKET_NINGUNO;
    }
    if (::connect(fd, a->ai_addr, static_cast<socklen_t>(a->ai_addrlen)) == 0) return fd;
    if (!Socket_Ocupado(Socket_UltimoError())) {
        *error = TCP_ERROR_CONEXION;
        Socket_Cerrar(fd);
        return SOCKET_NINGUNO;
    }
    if (!esperarSocket(fd, POLLOUT, limite)) {
        *error = TCP_ERROR_TIEMPO;
        Socket_Cerrar(fd);
        return SOCKET_NINGUNO;
    }
    // Being writable only says that the connect has ended; the pending error says whether it
    // succeeded.
    if (Socket_ErrorPendiente(fd) != 0) {
        *error = TCP_ERROR_CONEXION;
        Socket_Cerrar(fd);
        return SOCKET_NINGUNO;
    }
    return fd;
}

}  // namespace

int ConnectToTCPServer(unsigned int* handle, unsigned short port, const char* server, tcpFuncPtr callback,
                       void* callbackData, unsigned int timeoutMs) {
    if (!handle || !server || !*server || port == 0) return TCP_ERROR_DIRECCION;
    if (!Socket_Iniciar()) return TCP_ERROR_SISTEMA;
    // One limit for the whole call. The name lookup is not cut short by it but uses it up: of 3000
    // ms, a lookup of 1000 leaves 2000 for all the addresses together.
    const auto limite = Reloj::now() + std::chrono::milliseconds(timeoutMs ? timeoutMs : TCP_TIEMPO_CONEXION_MS);

    addrinfo pistas{};
    pistas.ai_family = AF_UNSPEC;
    pistas.ai_socktype = SOCK_STREAM;
    pistas.ai_flags = AI_NUMERICSERV;
    addrinfo* lista = nullptr;
    const std::string servicio = std::to_string(port);
    if (::getaddrinfo(server, servicio.c_str(), &pistas, &lista) != 0 || !lista) return TCP_ERROR_DIRECCION;
    SocketHandle fd = SOCKET_NINGUNO;
    int error = TCP_ERROR_CONEXION;
    // Tries the addresses in the order given until one connects. If none does, the result is the
    // error of the last one tried, or a time-out.
    for (const addrinfo* a = lista; a && fd == SOCKET_NINGUNO; a = a->ai_next) {
        if (msRestantes(limite) <= 0) {
            error = TCP_ERROR_TIEMPO;
            break;
        }
        fd = conectarUno(a, limite, &error);
    }
    ::freeaddrinfo(lista);
    if (fd == SOCKET_NINGUNO) return error;

    unsigned int h = 0;
    Conexion* nueva = nullptr;
    {
        const std::lock_guard<std::mutex> l(cerrojo());
        h = siguienteHandle++;
        nueva = &conexiones()[h];
    }
    Conexion& c = *nueva;
    c.fd = fd;
    c.hilo = std::this_thread::get_id();
    c.callback = callback;
    c.datos = callbackData;
#ifdef QT_CORE_LIB
    // On the interface thread only: a link of another thread reads its own events.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        // Inside the interface event loop the socket's events are delivered
        // like any other interface event.
        c.notificador = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read);
        // Not in the middle of one of the link's transactions, though.
        c.notificador->setProperty(ESPERA_VIVA_FUENTE_DEL_ENLACE, true);
        // The lambda keeps the handle, not a pointer to the entry, so an activation after the
        // disconnect finds nothing and does nothing.
        QObject::connect(c.notificador, &QSocketNotifier::activated, [h] { despachar(h); });
    }
#endif
    *handle = h;
    return 0;
}

// May be called from the connection's own callback: despachar does not touch the entry afterwards
// without searching again.
int DisconnectFromTCPServer(unsigned int handle) {
    Conexion* c = buscar(handle);
    if (!c) return TCP_ERROR_HANDLE;
#ifdef QT_CORE_LIB
    if (c->notificador) {
        // Stops the watching before the socket is closed, since the system may give the same
        // number to the next socket.
        c->notificador->setEnabled(false);
        c->notificador->setProperty(ESPERA_VIVA_FUENTE_DEL_ENLACE, false);
        // It may be the very notifier whose signal is running.
        c->notificador->deleteLater();
    }
#endif
    Socket_Cerrar(c->fd);
    const std::lock_guard<std::mutex> l(cerrojo());
    conexiones().erase(handle);
    return 0;
}

int ClientTCPWrite(unsigned int handle, const void* data, std::size_t count, unsigned int timeoutMs) {
    Conexion* c = buscar(handle);
    if (!c) return TCP_ERROR_HANDLE;
    if (c->cerradaPorElPar) return TCP_ERROR_CERRADA;
    // Comes before the test of data, so that an empty write with a null pointer succeeds.
    if (count == 0) return 0;
    if (!data) return TCP_ERROR_ESCRITURA;
    const auto limite = Reloj::now() + std::chrono::milliseconds(timeoutMs ? timeoutMs : TCP_TIEMPO_ESCRITURA_MS);
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t escritos = 0;
    while (escritos < count) {
        // A send may take only part: if 6 of 10 bytes go, the next round offers the 4 from p + 6.
        const long n = Socket_Enviar(c->fd, p + escritos, count - escritos);
        if (n > 0) {
            escritos += static_cast<std::size_t>(n);
            continue;
        }
        // A send of 0 bytes leaves no error number, so it goes to the failure exit below instead
        // of being tried again.
        const int e = n < 0 ? Socket_UltimoError() : 0;
        if (n < 0 && Socket_Interrumpido(e)) continue;
        if (n < 0 && Socket_Ocupado(e)) {
            if (esperarSocket(c->fd, POLLOUT, limite)) continue;
            // Bytes already sent cannot be taken back, so after a partial write the caller gets
            // their count, not a code, and must compare it with count.
            if (escritos == 0) return TCP_ERROR_TIEMPO;
            break;
        }
        if (escritos > 0) break;
        return Socket_Cortado(e) ? TCP_ERROR_CERRADA : TCP_ERROR_ESCRITURA;
    }
    return static_cast<int>(escritos);
}

// Does not look at or set cerradaPorElPar: the socket reports its own end of stream, and a close
// met here can still arrive as a TCP_DISCONNECT event.
int ClientTCPRead(unsigned int handle, void* buffer, std::size_t size, unsigned int timeoutMs) {
    Conexion* c = buscar(handle);
    if (!c) return TCP_ERROR_HANDLE;
    if (!buffer || size == 0) return TCP_ERROR_LECTURA;
    const auto limite = Reloj::now() + std::chrono::milliseconds(timeoutMs ? timeoutMs : TCP_TIEMPO_LECTURA_MS);
    for (;;) {
        // Reads before waiting, so data already there return at once. The result may be less than
        // size; a caller that needs more calls again.
        const long n = Socket_Recibir(c->fd, buffer, size, false);
        if (n > 0) return static_cast<int>(n);
        if (n == 0) return TCP_ERROR_CERRADA;
        const int e = Socket_UltimoError();
        if (Socket_Interrumpido(e)) continue;
        if (!Socket_Ocupado(e)) return Socket_Cortado(e) ? TCP_ERROR_CERRADA : TCP_ERROR_LECTURA;
        if (!esperarSocket(c->fd, POLLIN, limite)) return TCP_ERROR_TIEMPO;
    }
}

int ProcessTCPEvents() { return esperarYDespachar(0); }

int ProcessTCPEventsWait(double maxSeconds) {
    int esperaMs = 0;
    // Rounded up, so that 0.0004 s waits 1 ms instead of not at all. The cap of an hour, 3600000
    // ms, keeps the value within int; zero, negative and NaN do not wait.
    if (maxSeconds > 0.0) esperaMs = static_cast<int>(std::ceil(std::min(maxSeconds, 3600.0) * 1000.0));
    return esperarYDespachar(esperaMs);
}

const char* GetTCPErrorString(int errorCode) {
    switch (errorCode) {
    case TCP_ERROR_HANDLE: return "No such TCP connection.";
    case TCP_ERROR_DIRECCION: return "Invalid or unknown server address.";
    case TCP_ERROR_CONEXION: return "The server could not be reached.";
    case TCP_ERROR_TIEMPO: return "TCP time-out.";
    case TCP_ERROR_ESCRITURA: return "TCP write failed.";
    case TCP_ERROR_LECTURA: return "TCP read failed.";
    case TCP_ERROR_CERRADA: return "The server has closed the connection.";
    case TCP_ERROR_SISTEMA: return "System socket error.";
    // Results of 0 or more are successes or byte counts, so they read as no error.
    default: return errorCode >= 0 ? "No error." : "Unknown TCP error.";
    }
}

// POSIX sockets. A Windows build would swap in Winsock here: WSAStartup once,
// closesocket for close, ioctlsocket(FIONBIO) for non-blocking mode, WSAPoll
// for poll and WSAGetLastError for errno; the rest keeps its shape.
#include "platform/tcp.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/live_wait.h"

namespace {

struct Conexion {
    int fd = -1;
    tcpFuncPtr callback = nullptr;
    void* datos = nullptr;
    bool cerradaPorElPar = false;  // end of stream or reset seen and reported
    bool despachando = false;      // its callback is running (no nested event for it)
    QSocketNotifier* notificador = nullptr;
};

std::map<unsigned int, Conexion>& conexiones() {
    static std::map<unsigned int, Conexion> tabla;
    return tabla;
}
unsigned int siguienteHandle = 1;

Conexion* buscar(unsigned int handle) {
    auto it = conexiones().find(handle);
    return it == conexiones().end() ? nullptr : &it->second;
}

using Reloj = std::chrono::steady_clock;

int msRestantes(Reloj::time_point limite) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now()).count();
    return ms <= 0 ? 0 : static_cast<int>(ms);
}

// Waits until fd is ready for `eventos` or the time is up; true when ready.
// The wait is cut into slices between which the interface is attended
// (platform/live_wait.h).
bool esperarSocket(int fd, short eventos, Reloj::time_point limite) {
    constexpr int tramoMs = static_cast<int>(ESPERA_VIVA_PASO * 1000.0);
    for (;;) {
        const int resta = msRestantes(limite);
        pollfd p{fd, eventos, 0};
        const int r = ::poll(&p, 1, std::min(resta, tramoMs));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
        if (r == 0 && resta <= tramoMs) return false;
        EsperaViva_Atender();
    }
}

void silenciarNotificador(Conexion& c) {
    if (c.notificador) c.notificador->setEnabled(false);
}

// Works out which event is due on the connection and runs its callback.
// Returns 1 when a callback ran.
int despachar(unsigned int handle) {
    Conexion* c = buscar(handle);
    if (!c || c->cerradaPorElPar || c->despachando || !c->callback) return 0;
    unsigned char primero;
    const ssize_t n = ::recv(c->fd, &primero, 1, MSG_PEEK | MSG_DONTWAIT);
    int evento;
    int codigo = 0;
    if (n > 0) {
        evento = TCP_DATAREADY;
    } else if (n == 0) {
        evento = TCP_DISCONNECT;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return 0;
    } else {
        evento = TCP_DISCONNECT;
        codigo = TCP_ERROR_LECTURA;
    }
    if (evento == TCP_DISCONNECT) {
        c->cerradaPorElPar = true;
        silenciarNotificador(*c);
    }
    c->despachando = true;
    tcpFuncPtr callback = c->callback;
    void* datos = c->datos;
    callback(handle, evento, codigo, datos);
    if (Conexion* despues = buscar(handle)) despues->despachando = false;  // the callback may have disconnected
    return 1;
}

int esperarYDespachar(int esperaMs) {
    std::vector<pollfd> fds;
    std::vector<unsigned int> handles;
    for (auto& [h, c] : conexiones()) {
        if (c.cerradaPorElPar || c.despachando) continue;
        fds.push_back(pollfd{c.fd, POLLIN, 0});
        handles.push_back(h);
    }
    if (fds.empty()) {
        if (esperaMs > 0) ::poll(nullptr, 0, esperaMs);
        return 0;
    }
    const int r = ::poll(fds.data(), fds.size(), esperaMs);
    if (r <= 0) return 0;
    int despachados = 0;
    for (std::size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents != 0) despachados += despachar(handles[i]);
    return despachados;
}

int conectarUno(const addrinfo* a, Reloj::time_point limite, int* error) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
        *error = TCP_ERROR_SISTEMA;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    int uno = 1;
    // Requests are small and wait for their reply: send each at once.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) return fd;
    if (errno != EINPROGRESS) {
        *error = TCP_ERROR_CONEXION;
        ::close(fd);
        return -1;
    }
    if (!esperarSocket(fd, POLLOUT, limite)) {
        *error = TCP_ERROR_TIEMPO;
        ::close(fd);
        return -1;
    }
    int soError = 0;
    socklen_t largo = sizeof soError;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &largo) != 0 || soError != 0) {
        *error = TCP_ERROR_CONEXION;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int ConnectToTCPServer(unsigned int* handle, unsigned short port, const char* server, tcpFuncPtr callback,
                       void* callbackData, unsigned int timeoutMs) {
    if (!handle || !server || !*server || port == 0) return TCP_ERROR_DIRECCION;
    const auto limite = Reloj::now() + std::chrono::milliseconds(timeoutMs ? timeoutMs : TCP_TIEMPO_CONEXION_MS);

    addrinfo pistas{};
    pistas.ai_family = AF_UNSPEC;
    pistas.ai_socktype = SOCK_STREAM;
    pistas.ai_flags = AI_NUMERICSERV;
    addrinfo* lista = nullptr;
    const std::string servicio = std::to_string(port);
    if (::getaddrinfo(server, servicio.c_str(), &pistas, &lista) != 0 || !lista) return TCP_ERROR_DIRECCION;
    int fd = -1;
    int error = TCP_ERROR_CONEXION;
    for (const addrinfo* a = lista; a && fd < 0; a = a->ai_next) {
        if (msRestantes(limite) <= 0) {
            error = TCP_ERROR_TIEMPO;
            break;
        }
        fd = conectarUno(a, limite, &error);
    }
    ::freeaddrinfo(lista);
    if (fd < 0) return error;

    const unsigned int h = siguienteHandle++;
    Conexion& c = conexiones()[h];
    c.fd = fd;
    c.callback = callback;
    c.datos = callbackData;
    if (QCoreApplication::instance()) {
        // Inside the interface event loop the socket's events are delivered
        // like any other interface event.
        c.notificador = new QSocketNotifier(fd, QSocketNotifier::Read);
        QObject::connect(c.notificador, &QSocketNotifier::activated, [h] { despachar(h); });
    }
    *handle = h;
    return 0;
}

int DisconnectFromTCPServer(unsigned int handle) {
    auto it = conexiones().find(handle);
    if (it == conexiones().end()) return TCP_ERROR_HANDLE;
    if (it->second.notificador) {
        it->second.notificador->setEnabled(false);
        // It may be the very notifier whose signal is running.
        it->second.notificador->deleteLater();
    }
    ::close(it->second.fd);
    conexiones().erase(it);
    return 0;
}

int ClientTCPWrite(unsigned int handle, const void* data, std::size_t count, unsigned int timeoutMs) {
    Conexion* c = buscar(handle);
    if (!c) return TCP_ERROR_HANDLE;
    if (c->cerradaPorElPar) return TCP_ERROR_CERRADA;
    if (count == 0) return 0;
    if (!data) return TCP_ERROR_ESCRITURA;
    const auto limite = Reloj::now() + std::chrono::milliseconds(timeoutMs ? timeoutMs : TCP_TIEMPO_ESCRITURA_MS);
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t escritos = 0;
    while (escritos < count) {
        const ssize_t n = ::send(c->fd, p + escritos, count - escritos, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            escritos += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (esperarSocket(c->fd, POLLOUT, limite)) continue;
            if (escritos == 0) return TCP_ERROR_TIEMPO;
            break;
        }
        if (escritos > 0) break;
        return (errno == EPIPE || errno == ECONNRESET) ? TCP_ERROR_CERRADA : TCP_ERROR_ESCRITURA;
    }
    return static_cast<int>(escritos);
}

int ClientTCPRead(unsigned int handle, void* buffer, std::size_t size, unsigned int timeoutMs) {
    Conexion* c = buscar(handle);
    if (!c) return TCP_ERROR_HANDLE;
    if (!buffer || size == 0) return TCP_ERROR_LECTURA;
    const auto limite = Reloj::now() + std::chrono::milliseconds(timeoutMs ? timeoutMs : TCP_TIEMPO_LECTURA_MS);
    for (;;) {
        const ssize_t n = ::recv(c->fd, buffer, size, MSG_DONTWAIT);
        if (n > 0) return static_cast<int>(n);
        if (n == 0) return TCP_ERROR_CERRADA;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return errno == ECONNRESET ? TCP_ERROR_CERRADA : TCP_ERROR_LECTURA;
        if (!esperarSocket(c->fd, POLLIN, limite)) return TCP_ERROR_TIEMPO;
    }
}

int ProcessTCPEvents() { return esperarYDespachar(0); }

int ProcessTCPEventsWait(double maxSeconds) {
    int esperaMs = 0;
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
    default: return errorCode >= 0 ? "No error." : "Unknown TCP error.";
    }
}

/*
 * Serves the metrics over HTTP from a single thread with non-blocking sockets. Abrir opens the
 * listener and starts Servir, whose loop polls the listener and the open connections together. A
 * connection is read by Leer until its request is whole, answered by Responder, and written out by
 * Enviar over as many rounds as the peer needs. These helpers just mark a connection as finished;
 * closing client sockets is left to Servir. The connection list lives on that thread, so it needs
 * no lock; Metricas brings its own.
 */
#include "collect/metrics_server.h"

#include <system_error>
#include <vector>

#include "collect/log.h"

#ifndef _WIN32
#include <cstring>
#endif

namespace kavro::collect {
namespace {

using Reloj = std::chrono::steady_clock;

// After an accept failed for want of room (no file handle left), the listener
// rests this long rather than waking the thread again at once.
constexpr std::chrono::milliseconds DESCANSO_ACEPTAR{100};

// Holds a plain handle with no destructor to close it: copying or moving one leaves the socket
// open, and whoever drops one must have closed `s` first.
struct Conexion {
    SocketHandle s = SOCKET_NINGUNO;
    Reloj::time_point plazo{};
    std::string peticion, respuesta;
    std::size_t enviado = 0;
    bool respondiendo = false;
    bool terminada = false;
};

std::string TextoError(int error) {
#ifdef _WIN32
    char texto[256] = "";
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                     static_cast<DWORD>(error), 0, texto, sizeof texto, nullptr);
    std::string r(texto, n);
    while (!r.empty() && (r.back() == '\n' || r.back() == '\r' || r.back() == '.')) r.pop_back();
    return r.empty() ? "error " + std::to_string(error) : r;
#else
    return std::strerror(error);
#endif
}

// Sends what is left of the answer without waiting; the connection ends when
// all of it went or the peer is gone.
void Enviar(Conexion& c) {
    while (c.enviado < c.respuesta.size()) {
        const long n = Socket_Enviar(c.s, c.respuesta.data() + c.enviado, c.respuesta.size() - c.enviado);
        if (n > 0) {
            c.enviado += static_cast<std::size_t>(n);
            continue;
        }
        // Interrupted: try again. Send buffer full: return, and Servir waits for POLLOUT. Other
        // errors fall through and end the connection.
        const int error = Socket_UltimoError();
        if (n < 0 && Socket_Interrumpido(error)) continue;
        if (n < 0 && Socket_Ocupado(error)) return;
        break;
    }
    c.terminada = true;
}

void Responder(Conexion& c, const Metricas& m) {
    if (c.peticion.find("\r\n") == std::string::npos) {
        c.terminada = true;
        return;
    }
    c.respuesta = RespuestaHttp(c.peticion, m);
    c.respondiendo = true;
    Enviar(c);
}

// Reads what has come of the request; answers once it is whole (or fills its
// room, or the peer has finished sending).
void Leer(Conexion& c, const Metricas& m) {
    char b[2048];
    for (;;) {
        const long n = Socket_Recibir(c.s, b, sizeof b, false);
        if (n > 0) {
            c.peticion.append(b, static_cast<std::size_t>(n));
            // Tested after the append, so a request can pass the limit by part of a buffer: 8191
            // bytes held plus 2048 read makes 10239 at most.
            if (c.peticion.find("\r\n\r\n") != std::string::npos || c.peticion.size() >= MAXIMO_PETICION) {
                Responder(c, m);
                return;
            }
            continue;
        }
        if (n == 0) {
            Responder(c, m);
            return;
        }
        const int error = Socket_UltimoError();
        if (Socket_Interrumpido(error)) continue;
        if (!Socket_Ocupado(error)) c.terminada = true;
        return;
    }
}

// Asks the system for the port, since with port 0 the number is not known before the bind. Gives 0
// if it cannot be read.
int PuertoLocal(SocketHandle s) {
    sockaddr_in a{};
#ifdef _WIN32
    int largo = sizeof a;
#else
    socklen_t largo = sizeof a;
#endif
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &largo) != 0) return 0;
    return ntohs(a.sin_port);
}

}  // namespace

std::unique_ptr<ServidorMetricas> ServidorMetricas::Abrir(const std::string& host, int puerto, const Metricas& m,
                                                          std::string& error) {
    if (!Socket_Iniciar()) {
        error = "no socket service";
        return nullptr;
    }
    addrinfo pista{};
    pista.ai_family = AF_INET;
    pista.ai_socktype = SOCK_STREAM;
    // Numeric forms only: getaddrinfo makes no name lookup, so a host name is refused here rather
    // than holding up the start.
    pista.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* direccion = nullptr;
    const int r = ::getaddrinfo(host.c_str(), std::to_string(puerto).c_str(), &pista, &direccion);
    if (r != 0 || !direccion) {
        error = "not an IPv4 address: " + host;
        return nullptr;
    }
    const SocketHandle escucha = Socket_Escuchar(direccion);
    ::freeaddrinfo(direccion);
    if (escucha == SOCKET_NINGUNO) {
        error = TextoError(Socket_UltimoError());
        return nullptr;
    }
    // From here the object owns the listener: if the thread cannot start, the destructor finds
    // nothing to join and just closes the socket.
    std::unique_ptr<ServidorMetricas> s(new ServidorMetricas(escucha, PuertoLocal(escucha), m));
    try {
        s->hilo_ = std::thread(&ServidorMetricas::Servir, s.get());
    } catch (const std::system_error& e) {
        error = std::string("cannot start its thread: ") + e.what();
        return nullptr;
    }
    return s;
}

ServidorMetricas::ServidorMetricas(SocketHandle escucha, int puerto, const Metricas& m)
    : escucha_(escucha), puerto_(puerto), metricas_(m) {}

ServidorMetricas::~ServidorMetricas() {
    // The order matters: the thread polls and accepts on escucha_ until it ends, so the socket is
    // closed after the join.
    parar_ = true;
    if (hilo_.joinable()) hilo_.join();
    Socket_Cerrar(escucha_);
}

void ServidorMetricas::Servir() {
    std::vector<Conexion> conexiones;
    std::vector<SocketPoll> esperas;
    Reloj::time_point aceptarDesde{};
    bool sinSitio = false;  // told once until an accept succeeds again
    while (!parar_) {
        // The listener first (while it does not rest), then one entry per connection.
        const bool escuchando = Reloj::now() >= aceptarDesde;
        esperas.clear();
        if (escuchando) esperas.push_back(SocketPoll{escucha_, POLLIN, 0});
        for (const Conexion& c : conexiones)
            esperas.push_back(SocketPoll{c.s, static_cast<short>(c.respondiendo ? POLLOUT : POLLIN), 0});
        // The time limit lets the loop see parar_ and expired deadlines even when no socket stirs.
        Socket_Esperar(esperas.data(), esperas.size(), ESPERA_MS);

        const Reloj::time_point ahora = Reloj::now();
        // Entry base + i belongs to conexiones[i]. That holds because connections are erased and
        // added only after the loop below.
        const std::size_t base = escuchando ? 1 : 0;
        for (std::size_t i = 0; i < conexiones.size(); ++i) {
            Conexion& c = conexiones[i];
            if (esperas[base + i].revents != 0) {
                if (c.respondiendo) Enviar(c);
                else Leer(c, metricas_);
            }
            // Deadlines are looked at once a round, so a silent connection can outlive its 2000 ms
            // by about one 100 ms wait.
            if (!c.terminada && ahora >= c.plazo) c.terminada = true;
            if (c.terminada) Socket_Cerrar(c.s);
        }
        std::erase_if(conexiones, [](const Conexion& c) { return c.terminada; });

        if (!escuchando || (esperas[0].revents & POLLIN) == 0) continue;
        for (;;) {
            const SocketHandle s = Socket_Aceptar(escucha_);
            if (s == SOCKET_NINGUNO) {
                const int error = Socket_UltimoError();
                if (Socket_Interrumpido(error)) continue;
                if (!Socket_Ocupado(error)) {
                    // No room for another socket (EMFILE, ENFILE, ENOBUFS):
                    // the waiting connections wait until some close.
                    if (!sinSitio)
                        Anotar(Nivel::Aviso, "metrics endpoint: cannot accept a connection: %s", TextoError(error).c_str());
                    sinSitio = true;
                    aceptarDesde = Reloj::now() + DESCANSO_ACEPTAR;
                }
                break;
            }
            if (conexiones.size() >= MAXIMO_CONEXIONES) {
                Socket_Cerrar(s);
                continue;
            }
            sinSitio = false;
            Conexion c;
            c.s = s;
            c.plazo = Reloj::now() + PLAZO_PETICION;
            // A request already here is read at once.
            Leer(c, metricas_);
            // A short answer can go out whole inside Leer; such a connection never enters the
            // list, so it is closed here.
            if (c.terminada) Socket_Cerrar(c.s);
            else conexiones.push_back(std::move(c));
        }
    }
    for (const Conexion& c : conexiones) Socket_Cerrar(c.s);
}

}  // namespace kavro::collect

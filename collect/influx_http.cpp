/*
 * Makes one request over a socket of its own and closes it on every path out. A single deadline,
 * fixed at the start, is handed to the waits for connecting, sending and receiving, so each gets
 * only what the earlier ones left. Reading ends when the answer is complete, the server closes,
 * the size cap is passed or the wait fails, and whatever came is then parsed.
 */
#include "collect/influx_http.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/socket_api.h"

namespace kavro::collect {
namespace {

using Reloj = std::chrono::steady_clock;

// Never below 0, so a wait begun after the deadline is only a quick check; less than one
// millisecond counts as none.
int Resta(Reloj::time_point limite) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now()).count();
    return ms <= 0 ? 0 : static_cast<int>(ms);
}

// Waits for `eventos` on s until `limite`; true when ready.
bool Esperar(SocketHandle s, short eventos, Reloj::time_point limite) {
    // After an interruption the time left is worked out anew, so interruptions do not stretch the
    // deadline.
    for (;;) {
        SocketPoll p{s, eventos, 0};
        const int r = Socket_Esperar(&p, 1, Resta(limite));
        if (r > 0) return true;
        if (r == 0 || !Socket_Interrumpido(Socket_UltimoError())) return false;
    }
}

SocketHandle Conectar(const std::string& host, int puerto, Reloj::time_point limite, std::string& motivo) {
    addrinfo pistas{};
    pistas.ai_family = AF_UNSPEC;
    pistas.ai_socktype = SOCK_STREAM;
    pistas.ai_flags = AI_NUMERICSERV;
    addrinfo* lista = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(puerto).c_str(), &pistas, &lista) != 0 || lista == nullptr) {
        motivo = "cannot resolve " + host;
        return SOCKET_NINGUNO;
    }
    SocketHandle s = SOCKET_NINGUNO;
    motivo = "connection refused";
    // Addresses are tried in the resolver's order, all against the same deadline: a slow first one
    // leaves less time for the next.
    for (const addrinfo* a = lista; a != nullptr && s == SOCKET_NINGUNO; a = a->ai_next) {
        s = Socket_Abrir(a);
        if (s == SOCKET_NINGUNO) continue;
        if (::connect(s, a->ai_addr, static_cast<socklen_t>(a->ai_addrlen)) == 0) break;
        // Writable means only that the attempt has ended; the pending error tells whether it
        // succeeded.
        if (Socket_Ocupado(Socket_UltimoError()) && Esperar(s, POLLOUT, limite) && Socket_ErrorPendiente(s) == 0) break;
        if (Resta(limite) == 0) motivo = "no connection in time";
        Socket_Cerrar(s);
        s = SOCKET_NINGUNO;
    }
    ::freeaddrinfo(lista);
    return s;
}

// Whether the answer is all there by its own account (a server that keeps
// the connection open despite Connection: close is not waited for): the
// head ended, and a 204 or the body of its Content-Length in.
bool Completa(const std::string& r) {
    const auto fin = r.find("\r\n\r\n");
    // The status digits sit at positions 9 to 11 ("HTTP/1.1 204"), so a shorter head cannot be
    // compared.
    if (fin == std::string::npos || fin < 12) return false;
    if (r.compare(9, 3, "204") == 0) return true;
    std::string cabeza = r.substr(0, fin);
    for (char& c : cabeza) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The line end in front ties the match to the start of a header. Without a length the answer
    // never counts as complete, and reading goes on.
    const auto cl = cabeza.find("\r\ncontent-length:");
    if (cl == std::string::npos) return false;
    // 17 is the length of the text searched for; strtoul skips the space after it.
    const unsigned long largo = std::strtoul(cabeza.c_str() + cl + 17, nullptr, 10);
    // With the blank line found at 60 and 94 bytes in, 30 bytes of body are there.
    return r.size() - fin - 4 >= largo;
}

}  // namespace

RespuestaHttpInflux PostInflux(const std::string& host, int puerto, const std::string& ruta, const std::string& token,
                               const std::string& cuerpo, int plazoMs) {
    RespuestaHttpInflux r;
    if (!Socket_Iniciar()) {
        r.motivo = "no sockets";
        return r;
    }
    const auto limite = Reloj::now() + std::chrono::milliseconds(plazoMs);
    const SocketHandle s = Conectar(host, puerto, limite, r.motivo);
    if (s == SOCKET_NINGUNO) return r;
    std::string peticion = "POST " + ruta + " HTTP/1.1\r\nHost: " + host + ":" + std::to_string(puerto) +
                           "\r\nUser-Agent: kavro-collect\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                           std::to_string(cuerpo.size()) + "\r\nConnection: close\r\n";
    if (!token.empty()) peticion += "Authorization: Token " + token + "\r\n";
    peticion += "\r\n";
    peticion += cuerpo;
    std::size_t enviado = 0;
    while (enviado < peticion.size()) {
        // A send may take only part: if 4000 of 10000 bytes go, the next call starts at 4000.
        const long n = Socket_Enviar(s, peticion.data() + enviado, peticion.size() - enviado);
        if (n > 0) {
            enviado += static_cast<std::size_t>(n);
            continue;
        }
        const int e = Socket_UltimoError();
        if (n < 0 && Socket_Interrumpido(e)) continue;
        if (n < 0 && Socket_Ocupado(e) && Esperar(s, POLLOUT, limite)) continue;
        r.motivo = Resta(limite) == 0 ? "the request could not be sent in time" : "the connection broke while sending";
        Socket_Cerrar(s);
        return r;
    }
    // The answer, up to the server's close (or enough of it to know the
    // status and the first line of the body).
    std::string respuesta;
    char b[4096];
    for (;;) {
        const long n = Socket_Recibir(s, b, sizeof b, false);
        if (n > 0) {
            respuesta.append(b, static_cast<std::size_t>(n));
            // The cap bounds how much is held when a server keeps sending.
            if (respuesta.size() > 65536 || Completa(respuesta)) break;
            continue;
        }
        if (n == 0) break;
        const int e = Socket_UltimoError();
        if (Socket_Interrumpido(e)) continue;
        if (Socket_Ocupado(e) && Esperar(s, POLLIN, limite)) continue;
        // A partial answer is still parsed below, as the status may already be in it.
        if (respuesta.empty()) r.motivo = Resta(limite) == 0 ? "no answer in time" : "the connection broke before the answer";
        break;
    }
    Socket_Cerrar(s);
    // "HTTP/1.1 204 No Content"
    if (respuesta.rfind("HTTP/1.", 0) != 0 || respuesta.size() < 12) {
        if (!respuesta.empty()) r.motivo = "not an HTTP answer";
        return r;
    }
    // atoi stops at the space after the digits: "HTTP/1.1 204 No Content" gives 204.
    r.estado = std::atoi(respuesta.c_str() + 9);
    const auto cuerpoEn = respuesta.find("\r\n\r\n");
    if (cuerpoEn != std::string::npos) {
        std::string primera = respuesta.substr(cuerpoEn + 4);
        // Without a line end find_first_of gives the largest size_t, so min leaves 200.
        primera = primera.substr(0, std::min(primera.find_first_of("\r\n"), std::size_t{200}));
        r.motivo = primera;
    }
    // An answer with an empty body is described by its status line from position 9 on, such as
    // "204 No Content".
    if (r.motivo.empty()) r.motivo = respuesta.substr(9, respuesta.find("\r\n") - 9);
    return r;
}

}  // namespace kavro::collect

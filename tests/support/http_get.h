// A plain HTTP/1.1 request from a test to a server on loopback: the status
// and the body (read up to the server's close).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

struct RespuestaPrueba {
    int estado = 0;  // 0: no answer
    std::string cuerpo;
};

// Sends one request and reads until the server closes. A failed connection or an incomplete write
// leaves texto empty, so estado stays 0.
inline RespuestaPrueba PedirHttp(int puerto, const std::string& metodo, const std::string& ruta, const std::string& cuerpo = "") {
    RespuestaPrueba r;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(puerto));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The 10 seconds limit each read, not the whole exchange; on a timeout the loop ends and keeps
    // what has arrived.
    timeval espera{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
    std::string texto;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string peticion = metodo + " " + ruta + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                                     std::to_string(cuerpo.size()) + "\r\n\r\n" + cuerpo;
        if (write(fd, peticion.data(), peticion.size()) == static_cast<ssize_t>(peticion.size())) {
            char b[8192];
            for (ssize_t n; (n = read(fd, b, sizeof b)) > 0;) texto.append(b, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    // "HTTP/1.1 200" is 12 characters long and its status starts at offset 9, hence the two
    // numbers.
    if (texto.rfind("HTTP/1.", 0) != 0 || texto.size() < 12) return r;
    r.estado = std::atoi(texto.c_str() + 9);
    const auto i = texto.find("\r\n\r\n");
    if (i != std::string::npos) r.cuerpo = texto.substr(i + 4);
    // A chunked body (Go servers answer so) has its chunk sizes taken out.
    if (texto.find("Transfer-Encoding: chunked") < i) {
        std::string limpio;
        for (std::size_t p = 0; p < r.cuerpo.size();) {
            const std::size_t fin = r.cuerpo.find("\r\n", p);
            if (fin == std::string::npos) break;
            // Sizes are hexadecimal. For "5\r\nhello\r\n0\r\n\r\n", fin is 1 and n is 5, so
            // "hello" is copied and p moves to 1 + 2 + 5 + 2 = 10, where the size 0 ends the loop.
            const std::size_t n = std::strtoul(r.cuerpo.substr(p, fin - p).c_str(), nullptr, 16);
            if (n == 0) break;
            limpio += r.cuerpo.substr(fin + 2, n);
            p = fin + 2 + n + 2;
        }
        r.cuerpo = limpio;
    }
    return r;
}

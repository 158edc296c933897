#include "collect/metrics.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "meter/quantities.h"

namespace kavro::collect {
namespace {

// A label value: backslash, double quote and line end escaped.
std::string Etiqueta(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '\\') r += "\\\\";
        else if (c == '"') r += "\\\"";
        else if (c == '\n') r += "\\n";
        else r += c;
    }
    return r;
}

std::string Numero(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    char t[40];
    std::snprintf(t, sizeof t, "%.9g", v);
    return t;
}

std::string Segundos(std::int64_t ms) {
    char t[40];
    std::snprintf(t, sizeof t, "%lld.%03lld", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
    return t;
}

void Cabecera(std::string& s, const char* metrica, const char* tipo, const char* ayuda) {
    s += std::string("# HELP ") + metrica + " " + ayuda + "\n# TYPE " + metrica + " " + tipo + "\n";
}

}  // namespace

Metricas::Metricas(const ConfiguracionColector& config) {
    for (std::size_t e = 0; e < config.enlaces.size(); ++e) {
        enlaces_.push_back({config.enlaces[e].nombre});
        for (const MedidorColector& m : config.enlaces[e].medidores) {
            Medidor x;
            x.nombre = m.nombre;
            x.enlace = config.enlaces[e].nombre;
            x.unidad = m.unidad;
            x.indiceEnlace = static_cast<int>(e);
            medidores_.push_back(x);
        }
    }
}

void Metricas::Anotar(const LecturaMedidor& l) {
    if (l.medidor < 0 || l.medidor >= static_cast<int>(medidores_.size())) return;
    Medidor& m = medidores_[static_cast<std::size_t>(l.medidor)];
    Enlace& e = enlaces_[static_cast<std::size_t>(m.indiceEnlace)];
    m.pausa = l.pausaS;
    for (double r : l.respuestasS) m.respuestas.Anotar(r);
    // A meter that is down and was not asked: no read, nothing changes.
    if (!l.preguntado) return;
    ++e.lecturas;
    if (l.resultado < 0) ++e.fallos;
    // No answer (serial) or the TCP reply wait ran out.
    if (l.resultado == -1 || l.resultado == -4) ++e.esperas;
    m.leido = true;
    m.ok = l.resultado == 1;
    m.ultimoMs = l.tiempoMs;
    m.valores.clear();
    for (const MuestraHistorial& s : l.muestras) {
        if (s.resultado == 1 && std::isfinite(s.valor)) m.valores[s.magnitud][s.circuito] = s.valor;
    }
}

std::string Metricas::Texto() const {
    std::string s;
    auto etiquetas = [](const Medidor& m) { return "meter=\"" + Etiqueta(m.nombre) + "\",link=\"" + Etiqueta(m.enlace) + "\""; };
    Cabecera(s, "kavro_meter_up", "gauge", "1 when the meter's last read succeeded, 0 when it failed");
    for (const Medidor& m : medidores_)
        if (m.leido) s += "kavro_meter_up{" + etiquetas(m) + ",unit=\"" + std::to_string(m.unidad) + "\"} " + (m.ok ? "1" : "0") + "\n";
    Cabecera(s, "kavro_last_read_timestamp_seconds", "gauge", "Start of the meter's last read, successful or not");
    for (const Medidor& m : medidores_)
        if (m.leido) s += "kavro_last_read_timestamp_seconds{" + etiquetas(m) + "} " + Segundos(m.ultimoMs) + "\n";
    Cabecera(s, "kavro_meter_backoff_seconds", "gauge", "Seconds before a meter that does not answer is asked again; 0 while it is read every round");
    for (const Medidor& m : medidores_)
        if (m.leido) s += "kavro_meter_backoff_seconds{" + etiquetas(m) + "} " + Numero(m.pausa) + "\n";
    Cabecera(s, "kavro_meter_response_seconds", "histogram", "Time from a request sent to the meter's reply taken in");
    for (const Medidor& m : medidores_)
        if (m.leido) TextoHistograma(s, "kavro_meter_response_seconds", etiquetas(m), m.respuestas);
    for (const Magnitud& f : MAGNITUDES) {
        if ((f.salidas & SALIDA_COLECTOR) == 0) continue;
        const std::string metrica = NombreMetrica(f);
        bool alguno = false;
        for (const Medidor& m : medidores_) {
            const auto v = m.valores.find(f.nombre);
            if (v == m.valores.end()) continue;
            if (!alguno) Cabecera(s, metrica.c_str(), "gauge", f.descripcion);
            alguno = true;
            for (const auto& [circuito, valor] : v->second) {
                s += metrica + "{" + etiquetas(m);
                if (circuito > 0) s += ",circuit=\"" + std::to_string(circuito) + "\"";
                s += "} " + Numero(valor) + "\n";
            }
        }
    }
    struct Contador {
        const char* metrica;
        const char* ayuda;
        long Enlace::*campo;
    };
    const Contador contadores[] = {
        {"kavro_link_reads_total", "Meter reads tried on the link", &Enlace::lecturas},
        {"kavro_link_failures_total", "Meter reads that failed on the link", &Enlace::fallos},
        {"kavro_link_timeouts_total", "Meter reads that failed for want of an answer", &Enlace::esperas},
    };
    for (const Contador& c : contadores) {
        Cabecera(s, c.metrica, "counter", c.ayuda);
        for (const Enlace& e : enlaces_) s += std::string(c.metrica) + "{link=\"" + Etiqueta(e.nombre) + "\"} " + std::to_string(e.*c.campo) + "\n";
    }
    return s;
}

std::string RespuestaHttp(const std::string& peticion, const Metricas& m) {
    auto respuesta = [](const char* estado, const std::string& tipo, const std::string& cuerpo) {
        return std::string("HTTP/1.1 ") + estado + "\r\nContent-Type: " + tipo + "\r\nContent-Length: " +
               std::to_string(cuerpo.size()) + "\r\nConnection: close\r\n\r\n" + cuerpo;
    };
    const auto fin = peticion.find("\r\n");
    const std::string linea = peticion.substr(0, fin);
    const auto a = linea.find(' ');
    const auto b = a == std::string::npos ? a : linea.find(' ', a + 1);
    if (b == std::string::npos) return respuesta("400 Bad Request", "text/plain", "bad request\n");
    const std::string metodo = linea.substr(0, a);
    std::string ruta = linea.substr(a + 1, b - a - 1);
    ruta = ruta.substr(0, ruta.find('?'));
    if (metodo != "GET" && metodo != "HEAD") return respuesta("405 Method Not Allowed", "text/plain", "GET only\n");
    if (ruta != "/metrics" && ruta != "/") return respuesta("404 Not Found", "text/plain", "not found: try /metrics\n");
    std::string r = respuesta("200 OK", "text/plain; version=0.0.4; charset=utf-8", m.Texto());
    if (metodo == "HEAD") r.erase(r.find("\r\n\r\n") + 4);
    return r;
}

int EscucharHttp(const std::string& host, int puerto, std::string& error) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    int uno = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(puerto));
    ::inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

void AtenderHttp(int fd, const Metricas& m) {
    std::string peticion;
    char b[1024];
    // A request line and headers; a client that sends more or takes longer is dropped.
    while (peticion.find("\r\n\r\n") == std::string::npos && peticion.size() < 8192) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 500) <= 0) break;
        const ssize_t n = ::read(fd, b, sizeof b);
        if (n <= 0) break;
        peticion.append(b, static_cast<std::size_t>(n));
    }
    if (peticion.find("\r\n") != std::string::npos) {
        const std::string r = RespuestaHttp(peticion, m);
        std::size_t hecho = 0;
        while (hecho < r.size()) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 500) <= 0) break;
            const ssize_t n = ::send(fd, r.data() + hecho, r.size() - hecho, MSG_NOSIGNAL);
            if (n <= 0) break;
            hecho += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
}

}  // namespace kavro::collect

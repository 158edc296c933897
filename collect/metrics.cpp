/*
 * Turns the collector's reads into the text that Prometheus scrapes. Anotar stores a meter's
 * latest read and adds to its link's counters, Texto writes the stored state out metric by metric,
 * and RespuestaHttp wraps that text in an HTTP reply. Anotar, Reconfigurar and Texto take the same
 * mutex, so a scrape sees a read whole or not at all. Meters are found by position: a read's
 * `medidor` must count the meters in configuration order, link after link.
 */
#include "collect/metrics.h"

#include <cmath>
#include <cstdio>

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

// NaN and the infinities need the spellings of the text format, which printf does not give. Nine
// significant digits are enough to tell apart any two single-precision values.
std::string Numero(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    char t[40];
    std::snprintf(t, sizeof t, "%.9g", v);
    return t;
}

// Splits with integers, so no millisecond is lost to rounding: 1700000000045 becomes
// 1700000000.045, the %03 keeping the zero. Expects a time that is not negative.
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
    // The meters of all links go into one flat list. With two meters on link 0 and three on link
    // 1, index 3 is the second meter of link 1.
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

void Metricas::Reconfigurar(const ConfiguracionColector& config) {
    // Built before the lock is taken, so a scrape waits just for the two moves. Both lists must
    // change under one lock, since a meter's indiceEnlace points into enlaces_.
    Metricas nuevas(config);
    std::lock_guard<std::mutex> bloqueo(guarda_);
    medidores_ = std::move(nuevas.medidores_);
    enlaces_ = std::move(nuevas.enlaces_);
}

void Metricas::Anotar(const LecturaMedidor& l) {
    std::lock_guard<std::mutex> bloqueo(guarda_);
    // Checked under the lock, because a reload can change the number of meters.
    if (l.medidor < 0 || l.medidor >= static_cast<int>(medidores_.size())) return;
    Medidor& m = medidores_[static_cast<std::size_t>(l.medidor)];
    Enlace& e = enlaces_[static_cast<std::size_t>(m.indiceEnlace)];
    // Pause and response times are taken in even when the meter was not asked, so they stay ahead
    // of the early return.
    m.pausa = l.pausaS;
    for (double r : l.respuestasS) m.respuestas.Anotar(r);
    // A meter that is down and was not asked: no read, nothing changes.
    if (!l.preguntado) return;
    ++e.lecturas;
    if (l.resultado < 0) ++e.fallos;
    // No answer (serial) or the TCP reply wait ran out.
    if (l.resultado == -1 || l.resultado == -4) ++e.esperas;
    // A meter stays out of the exposition until its first read sets this, so a fresh start reports
    // no meter as down.
    m.leido = true;
    m.ok = l.resultado == 1;
    m.ultimoMs = l.tiempoMs;
    m.valores.clear();
    for (const MuestraHistorial& s : l.muestras) {
        if (s.resultado == 1 && std::isfinite(s.valor)) m.valores[s.magnitud][s.circuito] = s.valor;
    }
}

std::string Metricas::Texto() const {
    std::lock_guard<std::mutex> bloqueo(guarda_);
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
    // The quantity is the outer loop and the meter the inner one, because the format wants the
    // samples of a metric together under one header.
    for (const Magnitud& f : MAGNITUDES) {
        if ((f.salidas & SALIDA_COLECTOR) == 0) continue;
        const std::string metrica = NombreMetrica(f);
        // The header waits for the first meter that has the quantity, so a metric without samples
        // leaves no header behind.
        bool alguno = false;
        for (const Medidor& m : medidores_) {
            const auto v = m.valores.find(f.nombre);
            if (v == m.valores.end()) continue;
            const bool contador = EsContador(f);
            if (!alguno) Cabecera(s, metrica.c_str(), contador ? "counter" : "gauge", f.descripcion);
            alguno = true;
            // A counter's sample carries the read's start (ms) as its time: it
            // is the meter's count at that moment, so rate() and increase()
            // divide by the meter's time, not the scrapes'. Gauges carry none,
            // so that Prometheus marks them stale as soon as they go.
            const std::string tiempo = contador ? " " + std::to_string(m.ultimoMs) + "\n" : "\n";
            for (const auto& [circuito, valor] : v->second) {
                s += metrica + "{" + etiquetas(m);
                if (circuito > 0) s += ",circuit=\"" + std::to_string(circuito) + "\"";
                s += "} " + Numero(valor) + tiempo;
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
    // For "GET /metrics HTTP/1.1", a is 3 and b is 12, so the path is the 8 characters from
    // position 4. A line without two spaces is no request line.
    const auto b = a == std::string::npos ? a : linea.find(' ', a + 1);
    if (b == std::string::npos) return respuesta("400 Bad Request", "text/plain", "bad request\n");
    const std::string metodo = linea.substr(0, a);
    std::string ruta = linea.substr(a + 1, b - a - 1);
    ruta = ruta.substr(0, ruta.find('?'));
    if (metodo != "GET" && metodo != "HEAD") return respuesta("405 Method Not Allowed", "text/plain", "GET only\n");
    if (ruta != "/metrics" && ruta != "/") return respuesta("404 Not Found", "text/plain", "not found: try /metrics\n");
    std::string r = respuesta("200 OK", "text/plain; version=0.0.4; charset=utf-8", m.Texto());
    // The headers stay as for GET, Content-Length still giving the size of the body that is cut
    // off here, as HTTP allows for HEAD.
    if (metodo == "HEAD") r.erase(r.find("\r\n\r\n") + 4);
    return r;
}

}  // namespace kavro::collect

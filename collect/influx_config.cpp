/*
 * Turns the keys of the [influx] section into an InfluxColector and builds the request path from
 * it. AnalizarClaveInflux checks keys one at a time, in whatever order they come; CompletarInflux
 * then judges them together. It must have accepted the section before RutaEscrituraInflux is used,
 * because that function picks the server's API just by whether baseDatos is empty.
 */
#include "collect/influx_config.h"

#include <charconv>
#include <cstdlib>

#include "platform/whole_file.h"

namespace kavro::collect {
namespace {

// The whole text must be a number, so "5x" is refused. strtod reads "nan" too, but that fails the
// comparisons. valor may change even when the result is false.
bool Decimal(const std::string& texto, double minimo, double maximo, double& valor) {
    if (texto.empty()) return false;
    char* fin = nullptr;
    valor = std::strtod(texto.c_str(), &fin);
    return fin == texto.c_str() + texto.size() && valor >= minimo && valor <= maximo;
}

// from_chars takes no leading space or '+', and a number too large for long comes back as an
// error, not as a clipped value.
bool Entero(const std::string& texto, long minimo, long maximo, long& valor) {
    const char* fin = texto.data() + texto.size();
    auto [p, ec] = std::from_chars(texto.data(), fin, valor);
    return !texto.empty() && ec == std::errc() && p == fin && valor >= minimo && valor <= maximo;
}

// "http://HOST[:PORT][/]": plain HTTP only.
bool LeerUrl(const std::string& url, std::string& host, int& puerto) {
    const std::string esquema = "http://";
    if (url.rfind(esquema, 0) != 0) return false;
    std::string resto = url.substr(esquema.size());
    if (!resto.empty() && resto.back() == '/') resto.pop_back();
    if (resto.empty() || resto.find_first_of("/?#@ ") != std::string::npos) return false;
    // The port when none is given: after the scheme, "influx" keeps 8086, while "influx:9000"
    // gives host influx and port 9000.
    long p = 8086;
    const auto dp = resto.rfind(':');
    if (dp != std::string::npos && resto.find(']') == std::string::npos) {
        if (!Entero(resto.substr(dp + 1), 1, 65535, p)) return false;
        resto.resize(dp);
    }
    if (resto.empty()) return false;
    // Written only after every check, so a refused URL leaves host and puerto as they were.
    host = resto;
    puerto = static_cast<int>(p);
    return true;
}

// Percent-encodes each byte that is not a letter, a digit or one of "-_.~", so that '&' or a space
// in a name cannot break the query: "plant 1" gives "plant%201", the space being 0x20.
std::string Codificar(const std::string& texto) {
    static const char* const hex = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : texto) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~') {
            r += static_cast<char>(c);
        } else {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    return r;
}

}  // namespace

int AnalizarClaveInflux(const std::string& clave, const std::string& valor, InfluxColector& c, std::string& error) {
    // Numbers are parsed into these two, so a field changes only once its value is in range.
    double d = 0;
    long n = 0;
    if (clave == "url") {
        if (!LeerUrl(valor, c.host, c.puerto)) {
            error = "bad url " + valor + " (http://HOST[:PORT])";
            return -1;
        }
        c.url = valor;
    } else if (clave == "db") {
        c.baseDatos = valor;
    } else if (clave == "rp") {
        c.politica = valor;
    } else if (clave == "org") {
        c.organizacion = valor;
    } else if (clave == "bucket") {
        c.cubo = valor;
    } else if (clave == "token_file") {
        std::string motivo;
        if (LeerArchivoEntero(valor, c.token, motivo) != 1) {
            error = "token_file " + valor + ": " + motivo;
            return -1;
        }
        while (!c.token.empty() && (c.token.back() == '\n' || c.token.back() == '\r' || c.token.back() == ' ')) c.token.pop_back();
        // A line end inside the token would break the Authorization header that PostInflux writes.
        if (c.token.empty() || c.token.find_first_of("\r\n") != std::string::npos) {
            c.token.clear();
            error = "token_file " + valor + " holds no token (one line)";
            return -1;
        }
    } else if (clave == "backlog_mb") {
        if (!Decimal(valor, 0.1, 100000, d)) {
            error = "bad backlog_mb " + valor + " (MB, 0.1-100000)";
            return -1;
        }
        c.backlogMb = d;
    } else if (clave == "batch_lines") {
        if (!Entero(valor, 1, 100000, n)) {
            error = "bad batch_lines " + valor + " (1-100000)";
            return -1;
        }
        c.loteLineas = static_cast<int>(n);
    } else if (clave == "batch_seconds") {
        if (!Decimal(valor, 0.05, 3600, d)) {
            error = "bad batch_seconds " + valor + " (seconds, 0.05-3600)";
            return -1;
        }
        c.loteSegundos = d;
    } else {
        return 0;
    }
    return 1;
}

int CompletarInflux(InfluxColector& c, std::string& error) {
    // Either 2.x key alone sets v2, so that org without bucket is reported below and not passed
    // over.
    const bool v1 = !c.baseDatos.empty(), v2 = !c.organizacion.empty() || !c.cubo.empty();
    if (c.url.empty()) {
        if (v1 || v2) {
            error = "[influx] has no url = http://HOST[:PORT]";
            return -1;
        }
        return 1;
    }
    if (v1 == v2 || (v2 && (c.organizacion.empty() || c.cubo.empty()))) {
        error = "[influx] needs db (InfluxDB 1.x) or org and bucket (2.x), not both";
        return -1;
    }
    // A token from token_file wins over the environment. It may stay empty: the request then
    // carries no Authorization line.
    if (c.token.empty()) {
        if (const char* t = std::getenv("KAVRO_INFLUX_TOKEN")) c.token = t;
    }
    return 1;
}

std::string RutaEscrituraInflux(const InfluxColector& c) {
    if (!c.baseDatos.empty()) {
        std::string r = "/write?db=" + Codificar(c.baseDatos);
        if (!c.politica.empty()) r += "&rp=" + Codificar(c.politica);
        // Milliseconds, the unit in which LineasInflux is given its times.
        return r + "&precision=ms";
    }
    return "/api/v2/write?org=" + Codificar(c.organizacion) + "&bucket=" + Codificar(c.cubo) + "&precision=ms";
}

}  // namespace kavro::collect

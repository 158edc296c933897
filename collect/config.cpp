/*
 * Turns the text of an INI-style configuration into a checked ConfiguracionColector, or into one
 * error text that names the file and, where a line can be blamed, the line. A first pass reads the
 * text line by line: collector, mqtt and influx values go straight into the result, while each
 * link gathers in a Seccion with the line numbers of its keys. Rules that need more than one line
 * run after that pass: link settings, MQTT topic clashes, shared serial devices. Links are then
 * moved into the result and their serial lines numbered. The first error ends the work, and 1
 * means success throughout.
 */
#include "collect/config.h"

#include <algorithm>
#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "collect/serial_line.h"
#include "link/link_settings.h"
#include "platform/whole_file.h"

namespace kavro::collect {
namespace {

// A line without its comment: a '#' at the start of the line or after a
// space or a tab begins a comment that runs to the end of the line; a '#'
// with anything else before it is part of the value ("Pump#2").
std::string SinComentario(const std::string& linea) {
    // The blanks before the '#' stay on the result, so "interval = 5 # s" gives "interval = 5 "
    // and the caller trims it. A value cannot hold a '#' after a space: "Pump #2" is read as
    // "Pump".
    for (std::size_t i = 0; i < linea.size(); ++i)
        if (linea[i] == '#' && (i == 0 || linea[i - 1] == ' ' || linea[i - 1] == '\t')) return linea.substr(0, i);
    return linea;
}

// '\r' counts as blank so that files with CRLF line ends parse the same. Text that is all blanks
// gives an empty string, and that case must return before substr, as both positions would be npos.
std::string Recortar(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// The whole text must be the number: from_chars takes no leading space and no '+', and p == fin
// refuses a tail such as "502x". An out-of-range number is still written to valor, so callers use
// valor only after true.
bool Entero(const std::string& texto, long minimo, long maximo, long& valor) {
    const char* fin = texto.data() + texto.size();
    auto [p, ec] = std::from_chars(texto.data(), fin, valor);
    return !texto.empty() && ec == std::errc() && p == fin && valor >= minimo && valor <= maximo;
}

// strtod also takes forms such as "1e3". The range test is written so that a NaN fails both
// comparisons and is refused, and an infinity falls outside the limits.
bool Decimal(const std::string& texto, double minimo, double maximo, double& valor) {
    if (texto.empty()) return false;
    char* fin = nullptr;
    valor = std::strtod(texto.c_str(), &fin);
    return fin == texto.c_str() + texto.size() && valor >= minimo && valor <= maximo;
}

std::vector<std::string> Palabras(const std::string& texto) {
    std::istringstream in(texto);
    std::vector<std::string> p;
    for (std::string w; in >> w;) p.push_back(w);
    return p;
}

// A link section as read, before the link's rules check it, with the line
// of each key given, so that an error points at the key it is about.
struct Seccion {
    EnlaceColector enlace;
    // The line of the [link NAME] header, used for errors about the link as a whole.
    int linea = 0;
    TextosEnlace textos;
    // Indexed by the enumerator's value, so each CampoEnlace used here must stay below 8. A 0
    // means the key was not given, since lines count from 1.
    int lineas[8] = {};               // by CampoEnlace: the line of tcp, serial, baud...
    // Kept in step with enlace.medidores: entry i is the line of meter i.
    std::vector<int> lineasMedidor;   // the line of each meter
    // Tells a link that gave its own read list from one that gets the default blocks in
    // CerrarEnlace.
    bool bloquesDados = false;
    int Linea(CampoEnlace c) const {
        const int n = lineas[static_cast<int>(c)];
        return n > 0 ? n : linea;
    }
    int LineaMedio() const { return Linea(textos.tcp ? CampoEnlace::Tcp : CampoEnlace::Serie); }
};

// `lugar` makes "NAME:LINE: " of a line.
template <typename Lugar>
int CerrarEnlace(Seccion& s, const Lugar& lugar, std::string& error) {
    // Faults of the section as a whole point at its header; a fault found by the link's rules
    // points at the key that AnalizarEnlace reports through campo.
    const std::string donde = lugar(s.linea);
    EnlaceColector& e = s.enlace;
    if (!s.textos.tcp && !s.textos.serie) {
        error = donde + "link " + e.nombre + " has no tcp = HOST[:PORT] or serial = DEVICE|COMn";
        return -1;
    }
    if (e.medidores.empty()) {
        error = donde + "link " + e.nombre + " has no meter = UNIT NAME";
        return -1;
    }
    std::string motivo;
    CampoEnlace campo = CampoEnlace::Ninguno;
    // The texts are parsed only now, when the section is complete, so its keys may come in any
    // order. This call fills e.opciones, which the description below and the serial checks in
    // AnalizarConfiguracion depend on.
    if (AnalizarEnlace(s.textos, CAMPOS_CLAVES, e.opciones, motivo, &campo) != 1) {
        error = lugar(s.Linea(campo)) + "link " + e.nombre + ": " + motivo;
        return -1;
    }
    e.descripcion = TextoEnlace(e.opciones);
    if (!s.bloquesDados) e.bloques = {"measurements", "energy"};
    return 1;
}

}  // namespace

// Works byte by byte and loses information: "Pump 2" and "pump_2" both become "pump_2", which is
// why AnalizarConfiguracion checks for clashes. The bytes are taken as unsigned char because
// isalnum and tolower are undefined for negative values.
std::string TemaMedidor(const std::string& nombre) {
    std::string r;
    for (unsigned char c : nombre) r += std::isalnum(c) || c == '-' || c == '_' ? static_cast<char>(std::tolower(c)) : '_';
    return r;
}

// The words that `read` accepts. The error text for an unknown block spells out the same list by
// hand, so the two must change together.
const std::vector<std::string>& BloquesColector() {
    static const std::vector<std::string> b = {"measurements", "energy", "demand", "temperature", "maxmin", "status"};
    return b;
}

// Returns 1, or -1 with error set. c is reset first and filled as lines are read, so after -1 it
// holds a partial configuration and must not be used. Nothing of its former content survives, even
// on success.
int AnalizarConfiguracion(const std::string& texto, const std::string& nombre, ConfiguracionColector& c,
                          std::string& error) {
    c = ConfiguracionColector{};
    std::istringstream in(texto);
    std::string linea;
    int numero = 0;
    // The section that the current line belongs to. Enlace is set only together with a new entry
    // in secciones, so a link key can rely on secciones.back().
    enum { Ninguna, Colector, Mqtt, Influx, Enlace } seccion = Ninguna;
    std::vector<Seccion> secciones;
    std::set<std::string> nombresMedidor, nombresEnlace;
    int lineaReaperturaMinima = 0, lineaReaperturaMaxima = 0;
    auto lugar = [&](int n) { return nombre + ":" + std::to_string(n) + ": "; };
    // Blames the line being read, so it is only for use inside the loop; the checks after it build
    // their place from remembered line numbers.
    auto fallo = [&](const std::string& m) {
        error = lugar(numero) + m;
        return -1;
    };

    while (std::getline(in, linea)) {
        ++numero;
        const std::string l = Recortar(SinComentario(linea));
        // A ';' starts a comment only as the first character that is not blank; further on it is
        // part of the value.
        if (l.empty() || l[0] == '#' || l[0] == ';') continue;
        if (l.front() == '[') {
            // A lone "[" fails here too, so from here on l has at least two characters and size()
            // - 2 below cannot wrap round.
            if (l.back() != ']') return fallo("a section line ends with ]");
            const std::string cabecera = Recortar(l.substr(1, l.size() - 2));
            if (cabecera == "collector") {
                seccion = Colector;
            } else if (cabecera == "mqtt") {
                seccion = Mqtt;
            } else if (cabecera == "influx") {
                seccion = Influx;
            } else if (cabecera.rfind("link", 0) == 0 && cabecera.size() > 4 && (cabecera[4] == ' ' || cabecera[4] == '\t')) {
                // The name cannot be empty: cabecera is already trimmed and has a blank after
                // "link", so something must follow that blank. "[links]" has no such blank and
                // ends as an unknown section.
                const std::string n = Recortar(cabecera.substr(4));
                if (!nombresEnlace.insert(n).second) return fallo("link " + n + " is named twice");
                seccion = Enlace;
                secciones.emplace_back();
                secciones.back().enlace.nombre = n;
                secciones.back().linea = numero;
            } else {
                return fallo("unknown section [" + cabecera + "] ([collector], [mqtt], [influx] or [link NAME])");
            }
            continue;
        }
        // Splits at the first '=', so a value may hold more of them: "password = a=b" gives "a=b".
        const auto igual = l.find('=');
        if (igual == std::string::npos) return fallo("expected KEY = VALUE");
        const std::string clave = Recortar(l.substr(0, igual));
        const std::string valor = Recortar(l.substr(igual + 1));
        long n = 0;
        double d = 0;
        if (seccion == Ninguna) return fallo(clave + " outside a section ([collector] or [link NAME])");
        if (seccion == Colector) {
            if (clave == "history") {
                if (valor.empty()) return fallo("history needs a file name");
                c.historial = valor;
            } else if (clave == "retention_days") {
                if (!Decimal(valor, 0, 36500, d)) return fallo("bad retention_days " + valor + " (days, 0 keeps everything)");
                c.retencionDias = d;
            } else if (clave == "raw_days") {
                // History roll-ups: reads kept this long, roll-ups for retention_days.
                if (!Decimal(valor, 0, 36500, d))
                    return fallo("bad raw_days " + valor + " (days, 0 keeps reads as long as the roll-ups)");
                c.lecturasDias = d;
            } else if (clave == "prometheus") {
                const auto dp = valor.rfind(':');
                const std::string host = dp == std::string::npos ? "127.0.0.1" : valor.substr(0, dp);
                in_addr a{};
                if (!Entero(dp == std::string::npos ? valor : valor.substr(dp + 1), 1, 65535, n) ||
                    inet_pton(AF_INET, host.c_str(), &a) != 1) {
                    return fallo("bad prometheus " + valor + " ([IPV4-ADDRESS:]PORT)");
                }
                c.prometheus = valor;
                c.prometheusHost = host;
                c.prometheusPuerto = static_cast<int>(n);
            } else if (clave == "log_level") {
                // The position in this table is cast to Nivel, so the order must match the
                // enumerators: "warning" becomes the value 1.
                static const char* const niveles[] = {"error", "warning", "info", "debug"};
                const auto p = std::find(std::begin(niveles), std::end(niveles), valor);
                if (p == std::end(niveles)) return fallo("bad log_level " + valor + " (error, warning, info or debug)");
                c.nivel = static_cast<Nivel>(p - std::begin(niveles));
            } else if (clave == "reconnect_min") {
                if (!Decimal(valor, 0.01, 3600, d)) return fallo("bad reconnect_min " + valor + " (seconds, 0.01-3600)");
                c.reaperturaMinima = d;
                // Remembered because the two reconnect limits can only be compared once the whole
                // file is read.
                lineaReaperturaMinima = numero;
            } else if (clave == "reconnect_max") {
                if (!Decimal(valor, 0.01, 86400, d)) return fallo("bad reconnect_max " + valor + " (seconds, 0.01-86400)");
                c.reaperturaMaxima = d;
                lineaReaperturaMaxima = numero;
            } else if (clave == "config_interval") {
                // Minutes; a fraction for tests and short commissioning runs.
                if (!Decimal(valor, 0, 10080, d) || (d > 0 && d < 0.01))
                    return fallo("bad config_interval " + valor + " (minutes, 0.01-10080; 0 never)");
                // Given in minutes and kept in seconds: 0.5 becomes 30.
                c.intervaloConfiguracion = d * 60;
            } else {
                return fallo("unknown key " + clave + " in [collector]");
            }
            continue;
        }
        if (seccion == Mqtt) {
            MqttColector& q = c.mqtt;
            if (clave == "host") q.host = valor;
            else if (clave == "port") {
                if (!Entero(valor, 1, 65535, n)) return fallo("bad port " + valor + " (1-65535)");
                q.puerto = static_cast<int>(n);
            } else if (clave == "topic_prefix") {
                // '+' and '#' are wildcards in MQTT topic filters and not allowed in a topic that
                // is published to.
                if (valor.empty() || valor.find_first_of("+#") != std::string::npos) return fallo("bad topic_prefix " + valor + " (no + or #)");
                q.prefijo = valor;
            } else if (clave == "client_id") q.cliente = valor;
            else if (clave == "username") q.usuario = valor;
            else if (clave == "password") q.clave = valor;
            else if (clave == "tls_ca_file") q.ca = valor;
            else if (clave == "discovery") {
                if (valor != "on" && valor != "off") return fallo("bad discovery " + valor + " (on or off)");
                q.descubrimiento = valor == "on";
            } else if (clave == "discovery_prefix") q.prefijoDescubrimiento = valor;
            else if (clave == "qos") {
                if (!Entero(valor, 0, 1, n)) return fallo("bad qos " + valor + " (0 or 1)");
                q.qos = static_cast<int>(n);
            } else if (clave == "max_queued") {
                if (!Entero(valor, 1, 10000000, n)) return fallo("bad max_queued " + valor + " (1-10000000)");
                q.limiteCola = static_cast<std::size_t>(n);
            } else return fallo("unknown key " + clave + " in [mqtt]");
            continue;
        }
        if (seccion == Influx) {
            std::string motivo;
            // A negative result is a bad value explained in motivo, 0 a key it does not know.
            const int r = AnalizarClaveInflux(clave, valor, c.influx, motivo);
            if (r < 0) return fallo(motivo);
            if (r == 0) return fallo("unknown key " + clave + " in [influx]");
            continue;
        }
        // These references hold for this line only: the next [link NAME] may make the vector move
        // its elements.
        Seccion& s = secciones.back();
        EnlaceColector& e = s.enlace;
        TextosEnlace& t = s.textos;
        // Keeps the raw text and its line for CerrarEnlace. A key given again replaces the earlier
        // one, except for the medium, which is refused the second time.
        auto campo = [&](std::optional<std::string>& dado, CampoEnlace cual) {
            dado = valor;
            s.lineas[static_cast<int>(cual)] = numero;
        };
        if (clave == "tcp" || clave == "serial") {
            if (t.tcp || t.serie) return fallo("link " + e.nombre + " has two media: give tcp or serial once");
            if (clave == "tcp") campo(t.tcp, CampoEnlace::Tcp);
            else campo(t.serie, CampoEnlace::Serie);
        } else if (clave == "baud") {
            campo(t.baudios, CampoEnlace::Baudios);
        } else if (clave == "framing") {
            campo(t.trama, CampoEnlace::Trama);
        } else if (clave == "timeout") {
            campo(t.espera, CampoEnlace::Espera);
        } else if (clave == "pause_ms") {
            campo(t.pausa, CampoEnlace::Pausa);
        } else if (clave == "interval") {
            if (!Decimal(valor, 0.01, 86400, d)) return fallo("bad interval " + valor + " (seconds, 0.01-86400)");
            e.intervalo = d;
        } else if (clave == "read") {
            // A later read line replaces an earlier one. Repeated words are dropped and the first
            // order kept: "energy demand energy" gives energy, demand.
            e.bloques.clear();
            for (const std::string& b : Palabras(valor)) {
                const auto& todos = BloquesColector();
                if (std::find(todos.begin(), todos.end(), b) == todos.end()) {
                    return fallo("unknown block " + b + " (measurements, energy, demand, temperature, maxmin or status)");
                }
                if (std::find(e.bloques.begin(), e.bloques.end(), b) == e.bloques.end()) e.bloques.push_back(b);
            }
            if (e.bloques.empty()) return fallo("read needs one or more blocks");
            s.bloquesDados = true;
        } else if (clave == "meter") {
            // The unit ends at the first blank and the rest is the name, blanks included: "7 Main
            // Board" is unit 7, "Main Board". Without a blank the name stays empty and the line is
            // refused.
            const auto espacio = valor.find_first_of(" \t");
            const std::string nombreMedidor = espacio == std::string::npos ? "" : Recortar(valor.substr(espacio));
            if (!Entero(valor.substr(0, espacio), 0, 255, n) || nombreMedidor.empty()) {
                return fallo("bad meter " + valor + " (UNIT NAME, unit 0-255)");
            }
            // Units need to differ only within a link, whereas meter names must differ across the
            // whole file.
            for (const MedidorColector& m : e.medidores) {
                if (m.unidad == n) return fallo("unit " + std::to_string(n) + " is given twice on link " + e.nombre);
            }
            if (!nombresMedidor.insert(nombreMedidor).second) return fallo("meter " + nombreMedidor + " is named twice");
            e.medidores.push_back({static_cast<int>(n), nombreMedidor});
            s.lineasMedidor.push_back(numero);
        } else {
            return fallo("unknown key " + clave + " in [link " + e.nombre + "]");
        }
    }

    if (c.historial.empty()) {
        error = nombre + ": no history = FILE in [collector]";
        return -1;
    }
    if (c.reaperturaMaxima < c.reaperturaMinima) {
        error = lugar(std::max(lineaReaperturaMinima, lineaReaperturaMaxima)) + "reconnect_max is below reconnect_min";
        return -1;
    }
    // The environment only fills a gap: a password in the file wins over it.
    if (c.mqtt.clave.empty()) {
        if (const char* clave = std::getenv("KAVRO_MQTT_PASSWORD")) c.mqtt.clave = clave;
    }
    if (CompletarInflux(c.influx, error) != 1) {
        error = nombre + ": " + error;
        return -1;
    }
    if (secciones.empty()) {
        error = nombre + ": no [link NAME] section";
        return -1;
    }
    std::set<std::string> temas;
    for (Seccion& s : secciones) {
        if (CerrarEnlace(s, lugar, error) != 1) return -1;
        for (std::size_t i = 0; i < s.enlace.medidores.size(); ++i) {
            const MedidorColector& m = s.enlace.medidores[i];
            // Topics matter only with an MQTT host set; without one, names that map to the same
            // topic are accepted.
            if (!c.mqtt.host.empty() && !temas.insert(TemaMedidor(m.nombre)).second) {
                error = lugar(s.lineasMedidor[i]) + "meter " + m.nombre + " has the MQTT topic of another (" + TemaMedidor(m.nombre) +
                        "): rename one";
                return -1;
            }
        }
    }
    // A serial line belongs to one link: a second link on it would never open
    // it. Devices are compared as the system opens them (serial_line.h).
    std::map<std::string, const Seccion*> lineas;
    // A loop of its own, after CerrarEnlace has filled opciones for each link. The pointers kept
    // in the map stay good because secciones no longer grows.
    for (const Seccion& s : secciones) {
        const EnlaceColector& e = s.enlace;
        if (e.opciones.medio != MedioEnlace::Serie) continue;
        // emplace leaves an existing entry alone, so when nueva is false, otra is the earlier link
        // on the same device. The two may be spelled differently, and the message then shows both
        // spellings.
        const auto [otra, nueva] = lineas.emplace(DispositivoSerie(e.opciones), &s);
        if (nueva) continue;
        const Seccion& o = *otra->second;
        auto serie = [](const EnlaceColector& x) {
            return x.opciones.dispositivo.empty() ? "COM" + std::to_string(x.opciones.puertoSerie) : x.opciones.dispositivo;
        };
        const std::string a = serie(o.enlace), b = serie(e);
        error = lugar(s.LineaMedio()) + "links " + o.enlace.nombre + " (line " + std::to_string(o.LineaMedio()) + ") and " + e.nombre +
                " (line " + std::to_string(s.LineaMedio()) + ") are both on serial " + a +
                (a == b ? "" : " (as " + b + ")") + ": give its meters to one link";
        return -1;
    }
    // Moving empties the sections' links, so this must follow the checks above, which still use
    // their names and meters. File order is kept.
    for (Seccion& s : secciones) c.enlaces.push_back(std::move(s.enlace));
    std::string motivo;
    if (NumerarLineasSerie(c, {}, motivo) != 1) {
        error = nombre + ": " + motivo;
        return -1;
    }
    return 1;
}

// Gives each serial link a puertoSerie, keeping clear of the numbers in ocupados when it hands out
// a free one. Returns 1, or -1 with error set when they run out; links numbered before that keep
// their numbers.
int NumerarLineasSerie(ConfiguracionColector& c, const std::set<int>& ocupados, std::string& error) {
    // One process opens every link: each serial line under a port number of
    // its own, a COMn link under n.
    std::set<int> numeros = ocupados;
    // Fixed numbers are collected first, so that a device link listed ahead of a COMn link cannot
    // take n. A link that already has a number keeps it.
    for (EnlaceColector& e : c.enlaces) {
        if (e.opciones.medio != MedioEnlace::Serie) continue;
        if (e.opciones.dispositivo.empty()) e.puertoSerie = e.opciones.puertoSerie;
        if (e.puertoSerie > 0) numeros.insert(e.puertoSerie);
    }
    int libre = 1;
    // With COM1, a device and COM3 in the file, the device gets 2.
    for (EnlaceColector& e : c.enlaces) {
        if (e.opciones.medio != MedioEnlace::Serie || e.puertoSerie > 0) continue;
        while (numeros.count(libre)) ++libre;
        // Serial numbers must stay below PUERTO_TCP, so the last usable one is PUERTO_TCP - 1.
        if (libre >= PUERTO_TCP) {
            error = "more serial links than port numbers (1-" + std::to_string(PUERTO_TCP - 1) + ")";
            return -1;
        }
        // libre itself is not advanced here; the insert makes the search above step past it for
        // the next link.
        numeros.insert(e.puertoSerie = libre);
    }
    return 1;
}

// An unreadable file leaves c as it was, while a file that is read but fails its checks has
// already reset it. The path serves as the name that starts each error text.
int LeerConfiguracion(const std::string& ruta, ConfiguracionColector& c, std::string& error) {
    std::string texto, motivo;
    if (LeerArchivoEntero(ruta, texto, motivo) != 1) {
        error = ruta + ": cannot be read";
        return -1;
    }
    return AnalizarConfiguracion(texto, ruta, c, error);
}

}  // namespace kavro::collect

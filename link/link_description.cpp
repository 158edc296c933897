/*
 * Turns texts that describe a link into a DescripcionEnlace, and a description back into one line
 * of text. AnalizarEnlace takes the fields one by one and AnalizarDestino a single combined text;
 * both lean on the same small parsers for hosts, COM names and whole numbers. Nothing is shared
 * between calls. AnalizarEnlace writes each field as soon as it is accepted, so after a refusal
 * the description may be half filled and should be dropped.
 */
#include "link/link_description.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "link/link_settings.h"

namespace {

constexpr std::size_t NOMBRE_MAXIMO = 253;  // the longest DNS host name
constexpr std::size_t IP_LARGO_MAXIMO = 15;  // the window's address field
constexpr long BAUDIOS_MAXIMO = 4000000;
constexpr double ESPERA_MINIMA = 0.05, ESPERA_MAXIMA = 60;  // s
constexpr long PAUSA_MAXIMA_MS = 10000;

// The whole text must be a number within the limits: "12x" fails because parsing stops before the
// end, and a leading space or plus sign is not accepted. valor may be changed even when the result
// is false ("70000" against a limit of 65535), so use it only after true.
bool Entero(const std::string& texto, long minimo, long maximo, long& valor) {
    const char* fin = texto.data() + texto.size();
    auto [p, ec] = std::from_chars(texto.data(), fin, valor);
    return !texto.empty() && ec == std::errc() && p == fin && valor >= minimo && valor <= maximo;
}

bool Decimal(const std::string& texto, double& valor) {
    // On an empty text strtod stops where it began, which is also the end, and the comparison
    // below would pass it as a number.
    if (texto.empty()) return false;
    char* fin = nullptr;
    valor = std::strtod(texto.c_str(), &fin);
    return fin == texto.c_str() + texto.size();
}

// Only texto is lowered, so prefijo must be given in lower case: "COM3" matches "com", but nothing
// matches "COM".
bool EmpiezaSinMayusculas(const std::string& texto, const std::string& prefijo) {
    if (texto.size() < prefijo.size()) return false;
    for (std::size_t i = 0; i < prefijo.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(texto[i])) != prefijo[i]) return false;
    return true;
}

// In the table of these, each entry must sit at the index equal to its modo, because TextoEnlace
// indexes it directly while AnalizarEnlace searches it by name.
struct Trama {
    const char* nombre;
    int modo;
};
// The main window's four framing choices.
constexpr Trama MODOS[] = {{"8N1", 0}, {"8O1", 1}, {"8E1", 2}, {"8N2", 3}};

}  // namespace

// "[::1]:502" gives "::1" and "502", "meter:4001" gives "meter" and "4001", and "meter" leaves the
// port empty. The port is returned as text, unchecked; the callers test its range. A colon with
// nothing after it is refused in the bracketed and the one-colon form.
bool PartirServidor(const std::string& v, std::string& host, std::string& puerto) {
    puerto.clear();
    if (!v.empty() && v.front() == '[') {
        const auto cierre = v.find(']');
        if (cierre == std::string::npos) return false;
        host = v.substr(1, cierre - 1);
        const std::string resto = v.substr(cierre + 1);
        // After the bracket only a port may follow, so "[::1]502" is refused.
        if (!resto.empty() && resto.front() != ':') return false;
        if (!resto.empty()) puerto = resto.substr(1);
        if (!resto.empty() && puerto.empty()) return false;
    } else if (std::count(v.begin(), v.end(), ':') > 1) {
        // With several colons a port cannot be told from the last group of an IPv6 address, so the
        // whole text is the host: "fe80::1:502" has no port.
        host = v;
    } else {
        const auto dosPuntos = v.find(':');
        // Without a colon dosPuntos is npos, and substr then takes the whole text.
        host = v.substr(0, dosPuntos);
        if (dosPuntos != std::string::npos) {
            puerto = v.substr(dosPuntos + 1);
            if (puerto.empty()) return false;
        }
    }
    // Spaces and control characters are refused. all_of is true for an empty host, hence the
    // separate test for it.
    const bool imprimible = std::all_of(host.begin(), host.end(), [](unsigned char c) { return std::isgraph(c) != 0; });
    return !host.empty() && host.size() <= NOMBRE_MAXIMO && imprimible;
}

// 0 can mean "not a COM name" because the numbers start at 1. Leading zeros are accepted, so
// "com007" gives 7.
int NumeroCom(const std::string& texto) {
    long n = 0;
    if (texto.size() < 4 || !EmpiezaSinMayusculas(texto, "com") || !Entero(texto.substr(3), 1, PUERTO_TCP - 1, n)) return 0;
    return static_cast<int>(n);
}

bool AnalizarUnidad(const std::string& texto, int& unidad) {
    long n = 0;
    // unidad is written only after the check, so a refused text leaves it unchanged.
    if (!Entero(texto, 0, 255, n)) return false;
    unidad = static_cast<int>(n);
    return true;
}

int AnalizarEnlace(const TextosEnlace& t, const NombresCampos& n, DescripcionEnlace& d, std::string& error,
                   CampoEnlace* campo) {
    CampoEnlace ninguno;
    // Stands in when the caller passes no campo, so Fallo can write the field without testing the
    // pointer. After a success it holds Ninguno.
    CampoEnlace& c = campo != nullptr ? *campo : ninguno;
    c = CampoEnlace::Ninguno;
    auto Fallo = [&](CampoEnlace de, std::string motivo) {
        c = de;
        error = std::move(motivo);
        return -1;
    };
    const std::string tcp = n.tcp, serie = n.serie;
    if (t.tcp && t.serie) return Fallo(CampoEnlace::Serie, "give one link: " + tcp + " or " + serie);
    if (!t.tcp && !t.serie) return Fallo(CampoEnlace::Ninguno, "no link given (" + tcp + " HOST[:PORT] or " + serie + " DEVICE|COMn)");
    long v = 0;
    if (t.tcp) {
        d.medio = MedioEnlace::Tcp;
        std::string puerto;
        if (!PartirServidor(*t.tcp, d.host, puerto))
            return Fallo(CampoEnlace::Tcp, "bad host in " + tcp + " " + *t.tcp + " (HOST, HOST:PORT, IPV6 or [IPV6]:PORT)");
        if (!puerto.empty() && !Entero(puerto, 1, 65535, v)) return Fallo(CampoEnlace::Tcp, "bad TCP port in " + tcp + " " + *t.tcp + " (1-65535)");
        // When no port is written, puertoTcp keeps the value it came with, 502 by default.
        if (!puerto.empty()) d.puertoTcp = static_cast<int>(v);
    } else {
        if (t.serie->empty()) return Fallo(CampoEnlace::Serie, serie + " needs a device or COMn");
        d.medio = MedioEnlace::Serie;
        d.puertoSerie = NumeroCom(*t.serie);
        // Whatever is not a COM name in range is taken as a device path, to be judged when it is
        // opened.
        if (d.puertoSerie == 0) d.dispositivo = *t.serie;
    }
    if (t.baudios) {
        if (!Entero(*t.baudios, 1, BAUDIOS_MAXIMO, v)) return Fallo(CampoEnlace::Baudios, std::string("bad ") + n.baudios + " " + *t.baudios);
        d.baudios = static_cast<int>(v);
    }
    if (t.unidad && !AnalizarUnidad(*t.unidad, d.unidad)) return Fallo(CampoEnlace::Unidad, std::string("bad ") + n.unidad + " " + *t.unidad + " (0-255)");
    if (t.espera) {
        double s = 0;
        if (!Decimal(*t.espera, s) || s < ESPERA_MINIMA || s > ESPERA_MAXIMA)
            return Fallo(CampoEnlace::Espera, std::string("bad ") + n.espera + " " + *t.espera + " (seconds, 0.05-60)");
        d.espera = s;
    }
    if (t.pausa) {
        if (!Entero(*t.pausa, 0, PAUSA_MAXIMA_MS, v)) return Fallo(CampoEnlace::Pausa, std::string("bad ") + n.pausa + " " + *t.pausa + " (milliseconds, 0-10000)");
        // Given in milliseconds, kept in seconds: "250" becomes 0.25.
        d.pausa = static_cast<double>(v) / 1000.0;
    }
    // A field not given becomes "", matches no framing name and leaves the defaults. One given as
    // an empty text is refused, because the branches below also look at t.trama itself.
    const std::string trama = t.trama.value_or("");
    if (d.medio == MedioEnlace::Tcp) {
        // The value was parsed above, so on TCP a malformed rate is reported as bad and a
        // well-formed one as not applicable.
        if (t.baudios) return Fallo(CampoEnlace::Baudios, std::string(n.baudios) + " applies to " + serie + " only");
        if (trama == "tcp") d.tramaTcp = TramaTcp::ModbusTcp;
        else if (trama == "rtu") d.tramaTcp = TramaTcp::Rtu;
        else if (t.trama) return Fallo(CampoEnlace::Trama, std::string("bad ") + n.trama + " " + trama + " on TCP (tcp or rtu)");
    } else if (t.trama) {
        // The names must match exactly, capitals included: "8n1" is refused.
        const auto m = std::find_if(std::begin(MODOS), std::end(MODOS), [&](const Trama& x) { return trama == x.nombre; });
        if (m == std::end(MODOS)) return Fallo(CampoEnlace::Trama, std::string("bad ") + n.trama + " " + trama + " on serial (8N1, 8O1, 8E1 or 8N2)");
        d.modo = m->modo;
        // Bits, parity and stops are derived here so that they agree with the chosen modo.
        Pruv_TramaDeModo(d.modo, &d.bits, &d.paridad, &d.stops);
    }
    return 1;
}

int AnalizarDestino(const std::string& destino, DescripcionEnlace& d) {
    if (EmpiezaSinMayusculas(destino, "tcp://")) {
        std::string host, puerto;
        long n = 0;
        // The window's address field holds an address or a short name, with a port always.
        if (!PartirServidor(destino.substr(6), host, puerto) || puerto.empty() || host.size() > IP_LARGO_MAXIMO ||
            !Entero(puerto, 1, 65535, n)) {
            // All checks come before the first write, so a refused text leaves d untouched.
            return -1;
        }
        d.medio = MedioEnlace::Tcp;
        d.host = host;
        d.puertoTcp = static_cast<int>(n);
        return 1;
    }
    const int com = NumeroCom(destino);
    if (com == 0) return -1;
    d.medio = MedioEnlace::Serie;
    d.puertoSerie = com;
    // An empty dispositivo is what marks a COMn link; a path left from before would win over the
    // number in TextoEnlace.
    d.dispositivo.clear();
    return 1;
}

int PuertoDeTrama(const DescripcionEnlace& d) {
    switch (d.tramaTcp) {
    case TramaTcp::ModbusTcp: return TCP_PUERTO_MODBUS;
    // RTU forced on port 502 cannot return 502, which would select Modbus TCP, so it returns 0.
    // Port 4001 is returned as it is.
    case TramaTcp::Rtu: return d.puertoTcp == TCP_PUERTO_MODBUS ? 0 : d.puertoTcp;
    case TramaTcp::PorPuerto: break;
    }
    return d.puertoTcp;
}

std::string TextoEnlace(const DescripcionEnlace& d) {
    if (d.medio == MedioEnlace::Tcp)
        return "tcp " + d.host + ":" + std::to_string(d.puertoTcp) + (PuertoDeTrama(d) == TCP_PUERTO_MODBUS ? " modbus-tcp" : " rtu");
    const std::string nombre = d.dispositivo.empty() ? "COM" + std::to_string(d.puertoSerie) : d.dispositivo;
    // The mask keeps the index within the four entries: a modo of 5 reads entry 1, "8O1".
    return "serial " + nombre + " " + std::to_string(d.baudios) + " " + MODOS[d.modo & 3].nombre;
}

#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "link/link_settings.h"

namespace kavro::cli {
namespace {

constexpr std::size_t IP_MAXIMO = sizeof(IP) - 1;  // the link keeps at most 15 characters

bool Entero(const std::string& texto, long minimo, long maximo, long& valor) {
    const char* fin = texto.data() + texto.size();
    auto [p, ec] = std::from_chars(texto.data(), fin, valor);
    return ec == std::errc() && p == fin && valor >= minimo && valor <= maximo;
}

bool Decimal(const std::string& texto, double& valor) {
    if (texto.empty()) return false;
    char* fin = nullptr;
    valor = std::strtod(texto.c_str(), &fin);
    return fin == texto.c_str() + texto.size();
}

// "COM3" / "com3" -> 3; 0 when the text is not a COM port name.
int NumeroCom(const std::string& texto) {
    if (texto.size() < 4) return 0;
    std::string prefijo = texto.substr(0, 3);
    std::transform(prefijo.begin(), prefijo.end(), prefijo.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    long n = 0;
    if (prefijo != "COM" || !Entero(texto.substr(3), 1, PUERTO_TCP - 1, n)) return 0;
    return static_cast<int>(n);
}

Analisis& Fallo(Analisis& a, std::string mensaje) {
    a.error = std::move(mensaje);
    return a;
}

struct Modo {
    const char* nombre;
    int modo;
};
// The main window's four framing choices.
constexpr Modo MODOS[] = {{"8N1", 0}, {"8O1", 1}, {"8E1", 2}, {"8N2", 3}};

}  // namespace

const std::vector<std::string>& Bloques() {
    static const std::vector<std::string> b = {"energy", "demand", "measurements", "maxmin", "temperature", "status", "config"};
    return b;
}

int PuertoDeTrama(const Opciones& o) {
    switch (o.tramaTcp) {
    case TramaTcp::ModbusTcp: return TCP_PUERTO_MODBUS;
    case TramaTcp::Rtu: return o.puertoTcp == TCP_PUERTO_MODBUS ? 0 : o.puertoTcp;
    case TramaTcp::PorPuerto: break;
    }
    return o.puertoTcp;
}

Analisis AnalizarArgumentos(const std::vector<std::string>& args) {
    Analisis a;
    Opciones& o = a.opciones;
    std::vector<std::string> posicionales;
    std::string framing;
    bool baudDado = false, formatoDado = false, intervaloDado = false;

    // Help wins over everything else on the line: for the command named, or the tool.
    const bool ayuda = std::any_of(args.begin(), args.end(), [](const std::string& x) { return x == "--help" || x == "-h"; });
    if (ayuda || (!args.empty() && args[0] == "help")) {
        o.ayuda = true;
        for (const std::string& x : args) {
            if (x == "read") o.comando = Comando::Leer;
            if (x == "log") o.comando = Comando::Registrar;
            if (o.comando != Comando::Ninguno) break;
        }
        return a;
    }

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto valor = [&](std::string& destino) {
            if (i + 1 >= args.size()) {
                a.error = arg + " needs a value";
                return false;
            }
            destino = args[++i];
            return true;
        };
        std::string v;
        long n = 0;
        if (arg == "--tcp") {
            if (!valor(v)) return a;
            if (o.enlace != Enlace::Ninguno) return Fallo(a, "give one link: --tcp or --serial");
            o.enlace = Enlace::Tcp;
            const auto dosPuntos = v.rfind(':');
            o.host = v.substr(0, dosPuntos);
            if (dosPuntos != std::string::npos && !Entero(v.substr(dosPuntos + 1), 1, 65535, n)) {
                return Fallo(a, "bad TCP port in --tcp " + v + " (1-65535)");
            }
            if (dosPuntos != std::string::npos) o.puertoTcp = static_cast<int>(n);
            if (o.host.empty() || o.host.size() > IP_MAXIMO) {
                return Fallo(a, "bad host in --tcp " + v + " (1-15 characters)");
            }
        } else if (arg == "--serial") {
            if (!valor(v)) return a;
            if (o.enlace != Enlace::Ninguno) return Fallo(a, "give one link: --tcp or --serial");
            if (v.empty()) return Fallo(a, "--serial needs a device or COMn");
            o.enlace = Enlace::Serie;
            o.puertoSerie = NumeroCom(v);
            if (o.puertoSerie == 0) o.dispositivo = v;
        } else if (arg == "--baud") {
            if (!valor(v)) return a;
            if (!Entero(v, 1, 4000000, n)) return Fallo(a, "bad --baud " + v);
            o.baudios = static_cast<int>(n);
            baudDado = true;
        } else if (arg == "--framing") {
            if (!valor(framing)) return a;
        } else if (arg == "--unit") {
            if (!valor(v)) return a;
            if (!Entero(v, 0, 255, n)) return Fallo(a, "bad --unit " + v + " (0-255)");
            o.unidad = static_cast<int>(n);
        } else if (arg == "--format") {
            if (!valor(v)) return a;
            if (v == "table") o.formato = Formato::Tabla;
            else if (v == "csv") o.formato = Formato::Csv;
            else if (v == "json") o.formato = Formato::Json;
            else return Fallo(a, "bad --format " + v + " (table, csv or json)");
            formatoDado = true;
        } else if (arg == "--interval") {
            if (!valor(v)) return a;
            double s = 0;
            if (!Decimal(v, s) || !(s > 0) || s > 86400) return Fallo(a, "bad --interval " + v + " (seconds, above 0)");
            o.intervalo = s;
            intervaloDado = true;
        } else if (arg == "--count") {
            if (!valor(v)) return a;
            if (!Entero(v, 1, 1000000000, n)) return Fallo(a, "bad --count " + v + " (1 or more)");
            o.cuenta = n;
        } else if (arg == "--out") {
            if (!valor(v)) return a;
            if (v.empty()) return Fallo(a, "--out needs a file name");
            o.salida = v;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Fallo(a, "unknown option " + arg);
        } else {
            posicionales.push_back(arg);
        }
    }

    if (!posicionales.empty()) {
        if (posicionales[0] == "read") o.comando = Comando::Leer;
        else if (posicionales[0] == "log") o.comando = Comando::Registrar;
        else return Fallo(a, "unknown command " + posicionales[0] + " (read or log)");
    }

    if (o.comando == Comando::Ninguno) return Fallo(a, "no command given (read or log; see --help)");
    if (o.comando == Comando::Leer) {
        if (posicionales.size() < 2) return Fallo(a, "read needs a block: energy, demand, measurements, maxmin, temperature, status or config");
        if (posicionales.size() > 2) return Fallo(a, "read takes one block, got " + posicionales[2] + " too");
        o.bloque = posicionales[1];
        if (std::find(Bloques().begin(), Bloques().end(), o.bloque) == Bloques().end()) {
            return Fallo(a, "unknown block " + o.bloque + " (energy, demand, measurements, maxmin, temperature, status or config)");
        }
        if (intervaloDado || o.cuenta || !o.salida.empty()) return Fallo(a, "--interval, --count and --out belong to log");
    } else {
        if (posicionales.size() > 1) return Fallo(a, "log takes no argument, got " + posicionales[1]);
        if (!intervaloDado) return Fallo(a, "log needs --interval SECONDS");
        if (o.salida.empty()) return Fallo(a, "log needs --out FILE.csv");
        if (formatoDado) return Fallo(a, "--format belongs to read");
    }

    if (o.enlace == Enlace::Ninguno) return Fallo(a, "no link given (--tcp HOST[:PORT] or --serial DEVICE|COMn)");
    if (o.enlace == Enlace::Tcp) {
        if (baudDado) return Fallo(a, "--baud applies to --serial only");
        if (framing == "tcp") o.tramaTcp = TramaTcp::ModbusTcp;
        else if (framing == "rtu") o.tramaTcp = TramaTcp::Rtu;
        else if (!framing.empty()) return Fallo(a, "bad --framing " + framing + " on TCP (tcp or rtu)");
    } else if (!framing.empty()) {
        const auto m = std::find_if(std::begin(MODOS), std::end(MODOS), [&](const Modo& x) { return framing == x.nombre; });
        if (m == std::end(MODOS)) return Fallo(a, "bad --framing " + framing + " on serial (8N1, 8O1, 8E1 or 8N2)");
        o.modo = m->modo;
        Pruv_TramaDeModo(o.modo, &o.bits, &o.paridad, &o.stops);
    }
    return a;
}

std::string Ayuda(Comando comando) {
    const std::string enlace =
        "Link (one of):\n"
        "  --tcp HOST[:PORT]      the meter or its gateway over TCP; PORT 502 (the default)\n"
        "                         speaks Modbus TCP, any other port RTU frames over TCP\n"
        "  --serial DEVICE|COMn   a serial device path, or port n as the settings map it\n"
        "Link options:\n"
        "  --baud B               serial baud rate (default 9600)\n"
        "  --framing F            serial: 8N1 (default), 8O1, 8E1 or 8N2;\n"
        "                         TCP: tcp or rtu, overriding the port rule\n"
        "  --unit N               Modbus unit address of the meter, 0-255 (default 1)\n";
    switch (comando) {
    case Comando::Leer:
        return "Usage: kavro-cli LINK read BLOCK [--format table|csv|json]\n"
               "\n"
               "Reads one block from the meter once and prints it decoded.\n"
               "Blocks:\n"
               "  energy        both energy counters of circuits 1-33 (first in kWh), with totals\n"
               "  demand        both demand values of circuits 1-33\n"
               "  measurements  voltage (V), current (A) and power (kW) of circuits 1-33\n"
               "  maxmin        maximum and minimum voltage, current and power\n"
               "  temperature   the meter's temperature in degC and K\n"
               "  status        digital output and input states and output settings\n"
               "  config        output, demand, basic and alarm settings and the rated\n"
               "                current of every circuit (A)\n"
               "Formats:\n"
               "  table   aligned text for people (default)\n"
               "  csv     name,circuit,value,unit rows with a header\n"
               "  json    one object: values by name, circuits as an array\n"
               "\n" +
               enlace +
               "\nExit status: 0 read, 1 link or read failure (explained on standard error),\n"
               "2 bad arguments.\n";
    case Comando::Registrar:
        return "Usage: kavro-cli LINK log --interval SECONDS [--count N] --out FILE.csv\n"
               "\n"
               "Reads voltage, current, power and both energy counters of circuits 1-33\n"
               "every SECONDS and appends one CSV row per successful read, starting with\n"
               "an ISO 8601 timestamp. A new or empty file gets a header row first. A\n"
               "failed read writes no row, is reported on standard error, and logging\n"
               "goes on. Stops after N reads, or at Ctrl-C with every row complete.\n"
               "\n" +
               enlace +
               "\nExit status: 0 every read succeeded, 1 some read failed or the link or the\n"
               "file could not be opened, 2 bad arguments.\n";
    case Comando::Ninguno: break;
    }
    return "Usage: kavro-cli LINK COMMAND [options]\n"
           "\n"
           "Reads the KAVRO energy meter over Modbus without the window.\n"
           "Commands:\n"
           "  read BLOCK   one read of a block, decoded (kavro-cli read --help)\n"
           "  log          CSV logging at an interval (kavro-cli log --help)\n"
           "\n" +
           enlace +
           "\nExamples:\n"
           "  kavro-cli --tcp 192.0.2.10 read energy\n"
           "  kavro-cli --serial COM3 --baud 19200 --unit 5 read status --format json\n"
           "  kavro-cli --tcp 192.0.2.10:4001 log --interval 60 --out meter.csv\n";
}

}  // namespace kavro::cli

#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "link/link_settings.h"
#include "meter/quantities.h"
#include "platform/arguments.h"

namespace kavro::cli {
namespace {

constexpr std::size_t NOMBRE_MAXIMO = 253;  // the longest DNS host name

// HOST, HOST:PORT, an IPv6 literal (more than one colon, no port) or
// [IPV6]:PORT. The host is checked for form only: the connection resolves it.
bool PartirServidor(const std::string& v, std::string& host, std::string& puerto) {
    puerto.clear();
    if (!v.empty() && v.front() == '[') {
        const auto cierre = v.find(']');
        if (cierre == std::string::npos) return false;
        host = v.substr(1, cierre - 1);
        const std::string resto = v.substr(cierre + 1);
        if (!resto.empty() && resto.front() != ':') return false;
        if (!resto.empty()) puerto = resto.substr(1);
        if (!resto.empty() && puerto.empty()) return false;
    } else if (std::count(v.begin(), v.end(), ':') > 1) {
        host = v;
    } else {
        const auto dosPuntos = v.find(':');
        host = v.substr(0, dosPuntos);
        if (dosPuntos != std::string::npos) {
            puerto = v.substr(dosPuntos + 1);
            if (puerto.empty()) return false;
        }
    }
    const bool imprimible = std::all_of(host.begin(), host.end(), [](unsigned char c) { return std::isgraph(c) != 0; });
    return !host.empty() && host.size() <= NOMBRE_MAXIMO && imprimible;
}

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

const std::vector<DefinicionOpcion> OPCIONES = {
    {"--tcp", true},     {"--serial", true},  {"--baud", true},     {"--framing", true}, {"--unit", true},
    {"--timeout", true}, {"--pause", true}, {"--trace", false},  {"--format", true},   {"--interval", true}, {"--duration", true},
    {"--count", true},   {"--out", true},     {"--dry-run", false}, {"--units", true},
};

struct Modo {
    const char* nombre;
    int modo;
};
// The main window's four framing choices.
constexpr Modo MODOS[] = {{"8N1", 0}, {"8O1", 1}, {"8E1", 2}, {"8N2", 3}};

}  // namespace

// The meter's blocks of the catalogue, and the configuration.
const std::vector<std::string>& Bloques() {
    static const std::vector<std::string> b = [] {
        std::vector<std::string> v;
        for (const BloqueMedidor& m : BLOQUES_MEDIDOR) v.push_back(m.nombre);
        v.push_back("config");
        return v;
    }();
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
    std::string framing;
    bool baudDado = false, formatoDado = false, intervaloDado = false, duracionDada = false, unidadesDadas = false;

    // Help and version win over everything else on the line: help for the
    // command named, or the tool.
    const bool ayuda = std::any_of(args.begin(), args.end(), [](const std::string& x) { return x == "--help" || x == "-h"; });
    if (ayuda || (!args.empty() && args[0] == "help")) {
        o.ayuda = true;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& x = args[i];
            if (x == "read") o.comando = Comando::Leer;
            if (x == "log") o.comando = Comando::Registrar;
            if (x == "scan") o.comando = Comando::Explorar;
            if (x == "ports") o.comando = Comando::Puertos;
            if (x == "config") o.comando = i + 1 < args.size() && args[i + 1] == "import" ? Comando::ConfigImportar : Comando::ConfigExportar;
            if (o.comando != Comando::Ninguno) break;
        }
        return a;
    }
    if (std::find(args.begin(), args.end(), "--version") != args.end()) {
        o.version = true;
        return a;
    }

    const LineaDeOrdenes linea = Pruv_PartirArgumentos(args, OPCIONES);
    if (!linea.error.empty()) return Fallo(a, linea.error);
    std::vector<std::string> posicionales = linea.palabras;
    for (const OpcionDada& opcion : linea.opciones) {
        const std::string& arg = opcion.nombre;
        std::string v;
        long n = 0;
        if (arg == "--tcp") {
            v = opcion.valor;
            if (o.enlace != Enlace::Ninguno) return Fallo(a, "give one link: --tcp or --serial");
            o.enlace = Enlace::Tcp;
            std::string puerto;
            if (!PartirServidor(v, o.host, puerto)) {
                return Fallo(a, "bad host in --tcp " + v + " (HOST, HOST:PORT, IPV6 or [IPV6]:PORT)");
            }
            if (!puerto.empty() && !Entero(puerto, 1, 65535, n)) {
                return Fallo(a, "bad TCP port in --tcp " + v + " (1-65535)");
            }
            if (!puerto.empty()) o.puertoTcp = static_cast<int>(n);
        } else if (arg == "--serial") {
            v = opcion.valor;
            if (o.enlace != Enlace::Ninguno) return Fallo(a, "give one link: --tcp or --serial");
            if (v.empty()) return Fallo(a, "--serial needs a device or COMn");
            o.enlace = Enlace::Serie;
            o.puertoSerie = NumeroCom(v);
            if (o.puertoSerie == 0) o.dispositivo = v;
        } else if (arg == "--baud") {
            v = opcion.valor;
            if (!Entero(v, 1, 4000000, n)) return Fallo(a, "bad --baud " + v);
            o.baudios = static_cast<int>(n);
            baudDado = true;
        } else if (arg == "--framing") {
            framing = opcion.valor;
        } else if (arg == "--unit") {
            v = opcion.valor;
            if (!Entero(v, 0, 255, n)) return Fallo(a, "bad --unit " + v + " (0-255)");
            o.unidad = static_cast<int>(n);
        } else if (arg == "--timeout") {
            v = opcion.valor;
            double s = 0;
            if (!Decimal(v, s) || s < 0.05 || s > 60) return Fallo(a, "bad --timeout " + v + " (seconds, 0.05-60)");
            o.espera = s;
        } else if (arg == "--pause") {
            v = opcion.valor;
            if (!Entero(v, 0, 10000, n)) return Fallo(a, "bad --pause " + v + " (milliseconds, 0-10000)");
            o.pausa = static_cast<double>(n) / 1000.0;
        } else if (arg == "--trace") {
            o.traza = true;
        } else if (arg == "--format") {
            v = opcion.valor;
            if (v == "table") o.formato = Formato::Tabla;
            else if (v == "csv") o.formato = Formato::Csv;
            else if (v == "json") o.formato = Formato::Json;
            else return Fallo(a, "bad --format " + v + " (table, csv or json)");
            formatoDado = true;
        } else if (arg == "--interval") {
            v = opcion.valor;
            double s = 0;
            if (!Decimal(v, s) || !(s > 0) || s > 86400) return Fallo(a, "bad --interval " + v + " (seconds, above 0)");
            o.intervalo = s;
            intervaloDado = true;
        } else if (arg == "--duration") {
            v = opcion.valor;
            if (!Decimal(v, o.duracion) || !(o.duracion > 0) || o.duracion > 1e9) return Fallo(a, "bad --duration " + v + " (seconds, above 0)");
            duracionDada = true;
        } else if (arg == "--count") {
            v = opcion.valor;
            if (!Entero(v, 1, 1000000000, n)) return Fallo(a, "bad --count " + v + " (1 or more)");
            o.cuenta = n;
        } else if (arg == "--out") {
            v = opcion.valor;
            if (v.empty()) return Fallo(a, "--out needs a file name, or - for standard output");
            o.salida = v;
        } else if (arg == "--dry-run") {
            o.simulacro = true;
        } else if (arg == "--units") {
            v = opcion.valor;
            const auto guion = v.find('-');
            long primera = 0, ultima = 0;
            if (!Entero(v.substr(0, guion), 0, 255, primera) ||
                !Entero(guion == std::string::npos ? v : v.substr(guion + 1), primera, 255, ultima)) {
                return Fallo(a, "bad --units " + v + " (FIRST-LAST within 0-255)");
            }
            o.primeraUnidad = static_cast<int>(primera);
            o.ultimaUnidad = static_cast<int>(ultima);
            unidadesDadas = true;
        }
    }

    const std::string comandos = "read, log, config, scan or ports";
    if (!posicionales.empty()) {
        const std::string& c = posicionales[0];
        if (c == "read") o.comando = Comando::Leer;
        else if (c == "log") o.comando = Comando::Registrar;
        else if (c == "scan") o.comando = Comando::Explorar;
        else if (c == "ports") o.comando = Comando::Puertos;
        else if (c == "config") {
            if (posicionales.size() < 2 || (posicionales[1] != "export" && posicionales[1] != "import")) {
                return Fallo(a, "config needs export FILE or import FILE");
            }
            o.comando = posicionales[1] == "export" ? Comando::ConfigExportar : Comando::ConfigImportar;
            if (posicionales.size() < 3 || posicionales[2].empty()) return Fallo(a, "config " + posicionales[1] + " needs a FILE (- for standard " + (o.comando == Comando::ConfigExportar ? "output)" : "input)"));
            if (posicionales.size() > 3) return Fallo(a, "config " + posicionales[1] + " takes one file, got " + posicionales[3] + " too");
            o.archivoConfig = posicionales[2];
        } else return Fallo(a, "unknown command " + c + " (" + comandos + ")");
    }

    if (o.comando == Comando::Ninguno) return Fallo(a, "no command given (" + comandos + "; see --help)");
    const bool esLeer = o.comando == Comando::Leer;
    const bool esLog = o.comando == Comando::Registrar;
    if (!esLeer && formatoDado) return Fallo(a, "--format belongs to read");
    if (!esLog && (intervaloDado || o.cuenta || duracionDada || !o.salida.empty())) {
        return Fallo(a, "--interval, --count, --duration and --out belong to log");
    }
    if (o.comando != Comando::ConfigImportar && o.simulacro) return Fallo(a, "--dry-run belongs to config import");
    if (o.comando != Comando::Explorar && unidadesDadas) return Fallo(a, "--units belongs to scan");
    if (esLeer) {
        if (posicionales.size() < 2) return Fallo(a, "read needs a block: energy, demand, measurements, maxmin, temperature, status or config");
        if (posicionales.size() > 2) return Fallo(a, "read takes one block, got " + posicionales[2] + " too");
        o.bloque = posicionales[1];
        if (std::find(Bloques().begin(), Bloques().end(), o.bloque) == Bloques().end()) {
            return Fallo(a, "unknown block " + o.bloque + " (energy, demand, measurements, maxmin, temperature, status or config)");
        }
    } else if (esLog) {
        if (posicionales.size() > 1) return Fallo(a, "log takes no argument, got " + posicionales[1]);
        if (!intervaloDado) return Fallo(a, "log needs --interval SECONDS");
        if (o.salida.empty()) return Fallo(a, "log needs --out FILE.csv (or --out - for standard output)");
    } else if (o.comando == Comando::Explorar || o.comando == Comando::Puertos) {
        if (posicionales.size() > 1) return Fallo(a, posicionales[0] + " takes no argument, got " + posicionales[1]);
    }

    if (o.comando == Comando::Puertos) {
        if (o.enlace != Enlace::Ninguno) return Fallo(a, "ports takes no link");
        return a;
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
        "                         speaks Modbus TCP, any other port RTU frames over TCP;\n"
        "                         HOST a name or an address, IPv6 as [::1]:PORT\n"
        "  --serial DEVICE|COMn   a serial device path, or port n as the settings map it\n"
        "                         (kavro-cli ports lists both)\n"
        "Link options:\n"
        "  --baud B               serial baud rate (default 9600)\n"
        "  --framing F            serial: 8N1 (default), 8O1, 8E1 or 8N2;\n"
        "                         TCP: tcp or rtu, overriding the port rule\n"
        "  --unit N               Modbus unit address of the meter, 0-255 (default 1)\n"
        "  --timeout SECONDS      wait for each reply (default: 2 s per serial attempt,\n"
        "                         10 s Modbus TCP, 15 s RTU over TCP)\n"
        "  --pause MS             quiet time the meter is given between transactions\n"
        "                         (default 150 ms, and 150 ms more after each Modbus TCP\n"
        "                         request): shorten it only for a gateway or meter known\n"
        "                         to need less; shortened, the pause after a command's\n"
        "                         last transaction is skipped\n"
        "  --trace                every frame sent and received on standard error:\n"
        "                         time, direction, bytes in hex and what they mean\n"
        "Options take their value as --name VALUE or --name=VALUE.\n";
    const std::string estado = "\nExit status: 0 success, 1 link, meter or file failure (explained on standard\nerror), 2 bad arguments.\n";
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
               "Value names follow the screens' labels (docs/cli-names.md lists them).\n"
               "\n" +
               enlace + estado;
    case Comando::Registrar:
        return "Usage: kavro-cli LINK log --interval SECONDS --out FILE.csv|- [--count N]\n"
               "                          [--duration SECONDS]\n"
               "\n"
               "Reads voltage, current, power and both energy counters of circuits 1-33\n"
               "every SECONDS and appends one CSV row per successful read, starting with\n"
               "an ISO 8601 timestamp. A new or empty file gets a header row first; --out -\n"
               "writes to standard output.\n"
               "\n"
               "A failed read writes no data row. The first failure of a run of failures\n"
               "writes a gap row: its timestamp and every value empty. The link is then\n"
               "closed and reopened before the next read, 1 s after the failure at the\n"
               "soonest; the pause doubles while attempts keep failing, up to 60 s. Link\n"
               "lost and back are noted on standard error. A link not there at the start is\n"
               "such a failure too. A read cut off by the gateway closing the connection\n"
               "before any byte of the reply is sent once more on a new connection.\n"
               "\n"
               "Stops after N reads (failed ones included), once SECONDS of --duration have\n"
               "passed (no read starts after that), or at Ctrl-C (at once, even in a reply\n"
               "wait), with every row complete, and ends with a summary line on standard\n"
               "error: rows written, reads failed, gaps.\n"
               "\n" +
               enlace +
               "\nExit status: 0 every read succeeded, 1 some read failed or the link or the\n"
               "file could not be opened, 2 bad arguments.\n";
    case Comando::ConfigExportar:
    case Comando::ConfigImportar:
        return "Usage: kavro-cli LINK config export FILE|-\n"
               "       kavro-cli LINK config import FILE|- [--dry-run]\n"
               "\n"
               "export  saves everything the Configuration screen reads (output, demand,\n"
               "        basic and alarm settings, the rated current of every circuit) to a\n"
               "        text file, in engineering units with the register values beside them\n"
               "        (docs/config-file.md describes it).\n"
               "import  checks every field of the file first and sends nothing if one is\n"
               "        wrong; prints the differences from the meter's present configuration;\n"
               "        writes only the settings that differ, in the Configuration screen's\n"
               "        order (outputs, demand, alarms, basic settings, then rated currents);\n"
               "        reads everything back and verifies it. On a failure it says what\n"
               "        the meter now holds.\n"
               "  --dry-run   check and show the differences; write nothing\n"
               "\n" +
               enlace + estado;
    case Comando::Explorar:
        return "Usage: kavro-cli LINK scan [--units FIRST-LAST] [--timeout SECONDS]\n"
               "\n"
               "Asks every unit address in the range (default 1-247) for its temperature\n"
               "register and lists those that answer, one per line, with what could be\n"
               "read of them. --timeout is the wait per unit (default 0.3 s, one attempt).\n"
               "On a serial line a silent unit costs about 1.45 s: the wait, then 1 s of\n"
               "quiet line so that a late reply cannot spoil the next unit's.\n"
               "A progress line is shown on standard error when it is a terminal.\n"
               "\n" +
               enlace + estado;
    case Comando::Puertos:
        return "Usage: kavro-cli ports\n"
               "\n"
               "Lists the serial devices present, with their USB description and the\n"
               "stable /dev/serial/by-id path where the system has one, then the port\n"
               "numbers COMn in force: those the settings store maps to a device\n"
               "(key SOFTWARE\\KAVRO\\Ports), and the default /dev/ttyS<n-1> otherwise.\n" +
               estado;
    case Comando::Ninguno: break;
    }
    return "Usage: kavro-cli LINK COMMAND [options]\n"
           "       kavro-cli ports | --help | --version\n"
           "\n"
           "Reads and sets up the KAVRO energy meter over Modbus without the window.\n"
           "Commands:\n"
           "  read BLOCK          one read of a block, decoded (kavro-cli read --help)\n"
           "  log                 CSV logging at an interval, riding out link failures\n"
           "  config export FILE  save the meter's configuration to a file\n"
           "  config import FILE  check a file and write it into the meter\n"
           "  scan                which unit addresses answer on the link\n"
           "  ports               serial devices and the COMn map (no link needed)\n"
           "\n" +
           enlace +
           "\nExamples:\n"
           "  kavro-cli --tcp 192.0.2.10 read energy\n"
           "  kavro-cli --serial COM3 --baud 19200 --unit 5 read status --format json\n"
           "  kavro-cli --tcp 192.0.2.10:4001 log --interval 60 --out meter.csv\n"
           "  kavro-cli --serial /dev/ttyUSB0 scan --units 1-32\n"
           "  kavro-cli --tcp 192.0.2.10 config export meter-a.conf\n";
}

}  // namespace kavro::cli

/*
 * Turns the command line into checked options, and holds the help text of the tool and its
 * commands. AnalizarArgumentos answers help and version first, then splits the line, stores the
 * options, finds the command word, and only then checks that the options fit that command, because
 * they may stand before it. Link options stay raw text until the end, where AnalizarEnlace turns
 * them into settings. The first mistake found ends the parse with a message in `error`, so a
 * caller must look at `error` before it uses the options, which may be half filled.
 */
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

// Accepts a text only when all of it is one decimal number within minimo and maximo. from_chars
// takes no leading space or plus sign and reports empty text and overflow as errors, and p == fin
// turns away leftovers, so "12x" and "" both fail. When only the range check fails, `valor` has
// already been written, so callers may use it only after true.
bool Entero(const std::string& texto, long minimo, long maximo, long& valor) {
    const char* fin = texto.data() + texto.size();
    auto [p, ec] = std::from_chars(texto.data(), fin, valor);
    return ec == std::errc() && p == fin && valor >= minimo && valor <= maximo;
}

bool Decimal(const std::string& texto, double& valor) {
    // On empty text strtod converts nothing and leaves fin at the start, which is also the end, so
    // without this line the test below would accept it as 0.
    if (texto.empty()) return false;
    char* fin = nullptr;
    // strtod also reads exponents, "inf" and "nan", so the callers have to bound the result
    // themselves.
    valor = std::strtod(texto.c_str(), &fin);
    return fin == texto.c_str() + texto.size();
}

// "5,7,12": circuit numbers 1-33, each once.
bool ListaCircuitos(const std::string& texto, std::vector<int>& circuitos) {
    std::size_t inicio = 0;
    for (;;) {
        // For the last piece coma is npos, and coma - inicio is then a huge count that substr cuts
        // down to the rest of the text. With "5,7" the first turn takes "5" and moves inicio to 2;
        // the second takes "7" and returns true.
        const std::size_t coma = texto.find(',', inicio);
        long n = 0;
        // A doubled or trailing comma, as in "5,,7" or "5,", yields an empty piece, which Entero
        // refuses, so the whole list fails.
        if (!Entero(texto.substr(inicio, coma - inicio), 1, 33, n)) return false;
        // A repeated circuit fails the list instead of being dropped. The vector is not cleared on
        // entry, so circuits it already held count as repeats too.
        if (std::find(circuitos.begin(), circuitos.end(), n) != circuitos.end()) return false;
        circuitos.push_back(static_cast<int>(n));
        if (coma == std::string::npos) return true;
        inicio = coma + 1;
    }
}

// "1,7,9-12": unit addresses 0-255 and ranges of them, in the order given,
// each once.
bool ListaUnidades(const std::string& texto, std::vector<int>& unidades) {
    std::size_t inicio = 0;
    for (;;) {
        const std::size_t coma = texto.find(',', inicio);
        const std::string parte = texto.substr(inicio, coma - inicio);
        const std::size_t guion = parte.find('-');
        long primera = 0, ultima = 0;
        // Without a dash guion is npos and both calls read the whole piece, so "7" becomes 7 to 7.
        // With one, the first number becomes the lowest value allowed for the second: "9-12"
        // passes and "12-9" fails. This relies on || running the first call before the second. A
        // piece such as "-5" has nothing before its dash and fails, and "1-5-9" fails because
        // "5-9" is not one number.
        if (!Entero(parte.substr(0, guion), 0, 255, primera) ||
            !Entero(guion == std::string::npos ? parte : parte.substr(guion + 1), primera, 255, ultima)) {
            return false;
        }
        for (long u = primera; u <= ultima; ++u) {
            // Unlike a circuit list, a unit list passes over repeats and keeps the first place:
            // "5,3-6" gives 5, 3, 4, 6. The order matters to doctor, which asks the units in this
            // order and tries other settings on the first one.
            if (std::find(unidades.begin(), unidades.end(), u) == unidades.end()) unidades.push_back(static_cast<int>(u));
        }
        if (coma == std::string::npos) return true;
        inicio = coma + 1;
    }
}

// Gives back the object it was handed, so that a caller can set the message and leave in one
// statement. AnalizarArgumentos returns by value, so the reference is copied before its local `a`
// goes away.
Analisis& Fallo(Analisis& a, std::string mensaje) {
    a.error = std::move(mensaje);
    return a;
}

// The options the splitter knows; the flag is true for those whose value is read below. A new
// option needs a row here and a branch in AnalizarArgumentos, whose chain ends without an else: a
// row without a branch would be accepted and do nothing. --help and --version have no row because
// they are answered before the line is split.
const std::vector<DefinicionOpcion> OPCIONES = {
    {"--tcp", true},     {"--serial", true},  {"--baud", true},     {"--framing", true}, {"--unit", true},
    {"--timeout", true}, {"--pause", true}, {"--trace", false},  {"--format", true},   {"--interval", true}, {"--duration", true},
    {"--count", true},   {"--out", true},     {"--dry-run", false}, {"--units", true},
    {"--report", true},  {"--readings", true}, {"--production", true}, {"--unused", true}, {"--site", true},
    {"--notes", true},
};

}  // namespace

// The meter's blocks of the catalogue, and the configuration.
const std::vector<std::string>& Bloques() {
    // Built once, at the first call, and kept for the whole run, so the reference stays valid and
    // calls made one after another give iterators into the same vector.
    static const std::vector<std::string> b = [] {
        std::vector<std::string> v;
        for (const BloqueMedidor& m : BLOQUES_MEDIDOR) v.push_back(m.nombre);
        // "config" is not in the catalogue, yet read accepts it as a block, so it is added by hand
        // after the catalogue's names.
        v.push_back("config");
        return v;
    }();
    return b;
}

// `args` comes without the program name, so args[0] is the first word typed. For "--tcp HOST read
// energy --format csv" the splitter gives two options, --tcp and --format, and two words, "read"
// and "energy"; the result has comando Leer, bloque "energy" and formato Csv, with the link
// settings filled from HOST.
Analisis AnalizarArgumentos(const std::vector<std::string>& args) {
    Analisis a;
    Opciones& o = a.opciones;
    // Holds the link options as typed. They are read at the very end, so a wrong command or a
    // misplaced option is reported before a bad link value, and ports can refuse a link without
    // having it parsed.
    TextosEnlace enlace;
    // These record that an option was typed at all. The stored value cannot tell that, since a
    // typed value may equal the default, and the checks on which command an option belongs to need
    // to know.
    bool formatoDado = false, intervaloDado = false, duracionDada = false, unidadesDadas = false;
    bool comprobacionDada = false;  // an option of commission alone
    bool listaDeUnidades = false;   // --units with commas: doctor alone

    // Help and version win over everything else on the line: help for the
    // command named, or the tool.
    const bool ayuda = std::any_of(args.begin(), args.end(), [](const std::string& x) { return x == "--help" || x == "-h"; });
    // The bare word "help" counts only in first place, whereas --help and -h count anywhere on the
    // line.
    if (ayuda || (!args.empty() && args[0] == "help")) {
        o.ayuda = true;
        // Goes through the raw arguments, not the split ones, so that help still comes when the
        // rest of the line has a mistake in it. The first command word found decides; with none,
        // comando stays Ninguno and Ayuda gives the general text.
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& x = args[i];
            if (x == "read") o.comando = Comando::Leer;
            if (x == "log") o.comando = Comando::Registrar;
            if (x == "scan") o.comando = Comando::Explorar;
            if (x == "ports") o.comando = Comando::Puertos;
            if (x == "commission") o.comando = Comando::Comprobar;
            if (x == "doctor") o.comando = Comando::Doctor;
            // The size test comes first so that a closing "config" does not read past the end. A
            // word other than "import" selects export, which does no harm here because both share
            // one help text.
            if (x == "config") o.comando = i + 1 < args.size() && args[i + 1] == "import" ? Comando::ConfigImportar : Comando::ConfigExportar;
            if (o.comando != Comando::Ninguno) break;
        }
        // Leaves with no error and no link parsed, so the caller must act on ayuda before it opens
        // anything; the same goes for version below.
        return a;
    }
    // Tested after help, so a line with both --help and --version shows the help.
    if (std::find(args.begin(), args.end(), "--version") != args.end()) {
        o.version = true;
        return a;
    }

    const LineaDeOrdenes linea = Pruv_PartirArgumentos(args, OPCIONES);
    // An error from the splitter is passed on as it is, before any option is stored.
    if (!linea.error.empty()) return Fallo(a, linea.error);
    std::vector<std::string> posicionales = linea.palabras;
    // The options come without knowledge of the command, so this loop checks only what holds for
    // the value alone. Where a value is simply stored, a later option replaces an earlier one.
    for (const OpcionDada& opcion : linea.opciones) {
        const std::string& arg = opcion.nombre;
        std::string v;
        long n = 0;
        if (arg == "--tcp" || arg == "--serial") {
            // Refuses a second link of the same kind as well: two --tcp options fail just like
            // --tcp with --serial.
            if (enlace.tcp || enlace.serie) return Fallo(a, "give one link: --tcp or --serial");
            (arg == "--tcp" ? enlace.tcp : enlace.serie) = opcion.valor;
        } else if (arg == "--baud") {
            // This text and those of --framing, --unit, --timeout and --pause are stored
            // unchecked; a bad one is reported by AnalizarEnlace at the end.
            enlace.baudios = opcion.valor;
        } else if (arg == "--framing") {
            enlace.trama = opcion.valor;
        } else if (arg == "--unit") {
            enlace.unidad = opcion.valor;
        } else if (arg == "--timeout") {
            enlace.espera = opcion.valor;
        } else if (arg == "--pause") {
            enlace.pausa = opcion.valor;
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
            // Written as !(s > 0) because "nan" passes Decimal and compares false with everything,
            // so s <= 0 would let it through. The upper limit, one day in seconds, also stops
            // "inf". "0.5" is accepted; "5s" fails in Decimal, as the s is left over.
            if (!Decimal(v, s) || !(s > 0) || s > 86400) return Fallo(a, "bad --interval " + v + " (seconds, above 0)");
            o.intervalo = s;
            intervaloDado = true;
        } else if (arg == "--duration") {
            v = opcion.valor;
            // Decimal writes straight into the options, which is harmless since a refused value
            // ends the parse. The bounds stop "nan" and "inf" in the same way as for --interval.
            if (!Decimal(v, o.duracion) || !(o.duracion > 0) || o.duracion > 1e9) return Fallo(a, "bad --duration " + v + " (seconds, above 0)");
            duracionDada = true;
        } else if (arg == "--count") {
            v = opcion.valor;
            // This is the wide limit that suits log. doctor allows far fewer, but the command is
            // not known yet, so its own limit is checked after the loop.
            if (!Entero(v, 1, 1000000000, n)) return Fallo(a, "bad --count " + v + " (1 or more)");
            o.cuenta = n;
        } else if (arg == "--out") {
            v = opcion.valor;
            // An empty o.salida means further down that --out was not given, so an empty name has
            // to be refused here.
            if (v.empty()) return Fallo(a, "--out needs a file name, or - for standard output");
            o.salida = v;
        } else if (arg == "--dry-run") {
            o.simulacro = true;
        } else if (arg == "--units") {
            v = opcion.valor;
            // Starts the list afresh, so that a second --units replaces the first instead of
            // adding to it.
            o.unidades.clear();
            // The comma decides the form. "1,7" fills only the list, while "7" or "9-12" sets the
            // first and last unit as well as the list.
            if (v.find(',') != std::string::npos) {
                // A list (doctor alone).
                if (!ListaUnidades(v, o.unidades)) {
                    return Fallo(a, "bad --units " + v + " (units 0-255 and FIRST-LAST ranges, separated by commas)");
                }
                listaDeUnidades = true;
            } else {
                const auto guion = v.find('-');
                long primera = 0, ultima = 0;
                // Follows the same rule as a piece in ListaUnidades: a lone number is both ends,
                // and the first number is the lower bound of the second, so a backward range is
                // refused.
                if (!Entero(v.substr(0, guion), 0, 255, primera) ||
                    !Entero(guion == std::string::npos ? v : v.substr(guion + 1), primera, 255, ultima)) {
                    return Fallo(a, "bad --units " + v + " (FIRST-LAST within 0-255)");
                }
                o.primeraUnidad = static_cast<int>(primera);
                o.ultimaUnidad = static_cast<int>(ultima);
                // The result can be ignored, because the text has just passed the same checks. For
                // "9-12" the list becomes 9, 10, 11, 12, which is the form doctor walks through.
                ListaUnidades(v, o.unidades);
            }
            unidadesDadas = true;
        } else if (arg == "--report" || arg == "--readings") {
            v = opcion.valor;
            // The file name doubles as the setting, so an empty one is refused instead of passing
            // for an option that was not given.
            if (v.empty()) return Fallo(a, arg + " needs a file name");
            (arg == "--report" ? o.informe : o.lecturas) = v;
            comprobacionDada = true;
        } else if (arg == "--production" || arg == "--unused") {
            v = opcion.valor;
            // Both options share one parser and differ only in the list they fill. A circuit named
            // in both lists is caught after the loop, when both are complete.
            if (!ListaCircuitos(v, arg == "--production" ? o.produccion : o.noUsados)) {
                return Fallo(a, "bad " + arg + " " + v + " (circuits 1-33, separated by commas)");
            }
            comprobacionDada = true;
        } else if (arg == "--site" || arg == "--notes") {
            (arg == "--site" ? o.sitio : o.notas) = opcion.valor;
            // An empty text is accepted for these two, and still counts as an option of
            // commission.
            comprobacionDada = true;
        }
    }

    const std::string comandos = "read, log, config, scan, commission, doctor or ports";
    if (!posicionales.empty()) {
        // Only the first plain word is taken as the command; the words after it are its arguments.
        // Options were already set apart, so they may stand before, between or after the words.
        const std::string& c = posicionales[0];
        if (c == "read") o.comando = Comando::Leer;
        else if (c == "log") o.comando = Comando::Registrar;
        else if (c == "scan") o.comando = Comando::Explorar;
        else if (c == "ports") o.comando = Comando::Puertos;
        else if (c == "commission") o.comando = Comando::Comprobar;
        else if (c == "doctor") o.comando = Comando::Doctor;
        else if (c == "config") {
            // The count is tested before posicionales[1] is read, so "config" alone gets the
            // message and not an access past the end.
            if (posicionales.size() < 2 || (posicionales[1] != "export" && posicionales[1] != "import")) {
                return Fallo(a, "config needs export FILE or import FILE");
            }
            // Set before the file checks because the message for a missing FILE depends on it: "-"
            // means standard output for export and standard input for import.
            o.comando = posicionales[1] == "export" ? Comando::ConfigExportar : Comando::ConfigImportar;
            if (posicionales.size() < 3 || posicionales[2].empty()) return Fallo(a, "config " + posicionales[1] + " needs a FILE (- for standard " + (o.comando == Comando::ConfigExportar ? "output)" : "input)"));
            if (posicionales.size() > 3) return Fallo(a, "config " + posicionales[1] + " takes one file, got " + posicionales[3] + " too");
            o.archivoConfig = posicionales[2];
        } else return Fallo(a, "unknown command " + c + " (" + comandos + ")");
    }

    // Stands before the checks on misplaced options, which would otherwise complain about an
    // option when the real trouble is that no command was typed.
    if (o.comando == Comando::Ninguno) return Fallo(a, "no command given (" + comandos + "; see --help)");
    const bool esLeer = o.comando == Comando::Leer;
    const bool esLog = o.comando == Comando::Registrar;
    const bool esComprobar = o.comando == Comando::Comprobar;
    // Goes by formatoDado and not by o.formato, because a typed "--format table" must be refused
    // for scan even if the stored value is no different.
    if (!esLeer && !esComprobar && formatoDado) return Fallo(a, "--format belongs to read and commission");
    const bool esDoctor = o.comando == Comando::Doctor;
    // --count is let through for doctor too, so "doctor --count 5" passes and "scan --count 5"
    // fails. --interval and --out are refused for doctor like for the rest.
    if (!esLog && (intervaloDado || (o.cuenta && !esDoctor) || !o.salida.empty())) {
        return Fallo(a, "--interval, --count and --out belong to log");
    }
    // Entero has already ensured at least 1, so only the upper end is left to check: 100 passes
    // and 101 fails.
    if (esDoctor && o.cuenta && *o.cuenta > 100) return Fallo(a, "bad --count " + std::to_string(*o.cuenta) + " (doctor: 1-100)");
    if (!esLog && !esComprobar && duracionDada) return Fallo(a, "--duration belongs to log and commission");
    // One flag stands for all six options, so the message names them all and not the one typed.
    if (!esComprobar && comprobacionDada) {
        return Fallo(a, "--report, --readings, --production, --unused, --site and --notes belong to commission");
    }
    // Waits until both lists are complete, as the two options may come in either order. With
    // "--production 5,7 --unused 7" the loop passes 5 and stops at 7. The check above has already
    // turned away both options for other commands, whose lists are empty here.
    for (const int c : o.produccion) {
        if (std::find(o.noUsados.begin(), o.noUsados.end(), c) != o.noUsados.end()) {
            return Fallo(a, "circuit " + std::to_string(c) + " cannot be both --production and --unused");
        }
    }
    if (o.comando != Comando::ConfigImportar && o.simulacro) return Fallo(a, "--dry-run belongs to config import");
    if (o.comando != Comando::Explorar && !esDoctor && unidadesDadas) return Fallo(a, "--units belongs to scan and doctor");
    // A list with commas leaves primeraUnidad and ultimaUnidad untouched, so for scan it is
    // refused and not silently replaced by the default range.
    if (o.comando == Comando::Explorar && listaDeUnidades) return Fallo(a, "bad --units for scan (FIRST-LAST within 0-255)");
    if (esLeer) {
        // Both counts are checked before posicionales[1] is used: too few words would read past
        // the end, and a third word is named in the message.
        if (posicionales.size() < 2) return Fallo(a, "read needs a block: energy, demand, measurements, maxmin, temperature, status or config");
        if (posicionales.size() > 2) return Fallo(a, "read takes one block, got " + posicionales[2] + " too");
        o.bloque = posicionales[1];
        // The name must match exactly, capitals included. What is accepted comes from Bloques(),
        // but the names in the messages here and in Ayuda are typed by hand, so a new block needs
        // all of them changed.
        if (std::find(Bloques().begin(), Bloques().end(), o.bloque) == Bloques().end()) {
            return Fallo(a, "unknown block " + o.bloque + " (energy, demand, measurements, maxmin, temperature, status or config)");
        }
    } else if (esLog) {
        if (posicionales.size() > 1) return Fallo(a, "log takes no argument, got " + posicionales[1]);
        // There is no default interval for log: it has to be typed, as does --out below.
        if (!intervaloDado) return Fallo(a, "log needs --interval SECONDS");
        if (o.salida.empty()) return Fallo(a, "log needs --out FILE.csv (or --out - for standard output)");
    } else if (o.comando == Comando::Explorar || o.comando == Comando::Puertos || esComprobar || esDoctor) {
        // posicionales[0] exists here, because comando is set in this part of the parse only from
        // that word.
        if (posicionales.size() > 1) return Fallo(a, posicionales[0] + " takes no argument, got " + posicionales[1]);
    }

    if (o.comando == Comando::Puertos) {
        if (enlace.tcp || enlace.serie) return Fallo(a, "ports takes no link");
        // ports needs no link, so it leaves before AnalizarEnlace, which works on the link texts.
        return a;
    }
    std::string error;
    // The link part of `o` is filled in place, and 1 means success as in the other link functions.
    // This comes last, so success here means that every check has passed.
    if (AnalizarEnlace(enlace, CAMPOS_OPCIONES, o, error) != 1) return Fallo(a, error);
    return a;
}

// Builds the text for one command, or the general text for Ninguno. It only returns the text; main
// prints it to standard output and exits with 0.
std::string Ayuda(Comando comando) {
    // Shared by every text except that of ports, which takes no link. It is a std::string so that
    // + can join the literals to it. The defaults in it are plain text: a change of a default in
    // the link settings has to be repeated here by hand.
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
        "                         time, direction, bytes in hex and what they mean;\n"
        "                         at the end (Ctrl-C too) a summary per unit address\n"
        "                         (kavro-cli doctor --help explains it)\n"
        "Options take their value as --name VALUE or --name=VALUE.\n";
    // The usual exit codes. log, commission and doctor give their codes other meanings and end
    // with a paragraph of their own in place of this one.
    const std::string estado = "\nExit status: 0 success, 1 link, meter or file failure (explained on standard\nerror), 2 bad arguments.\n";
    // Has no default label, so a compiler that warns about unhandled enum values can point out a
    // new command without a help text.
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
        // One text serves both commands, which is why the help search above need not tell "config"
        // alone from "config export".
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
    case Comando::Comprobar:
        return "Usage: kavro-cli LINK commission [--duration SECONDS] [--format table|csv|json]\n"
               "                 [--production LIST] [--unused LIST] [--report FILE.html]\n"
               "                 [--readings FILE.csv] [--site TEXT] [--notes TEXT]\n"
               "\n"
               "Commissioning check: reads the configuration (the rated input currents),\n"
               "then voltage, current and power of circuits 1-33 about once a second for\n"
               "SECONDS (default 30), and gives every circuit a verdict with its reason:\n"
               "  good         wired and rated as it should be\n"
               "  suspect      negative power on a consumption circuit (transformer on\n"
               "               backwards, leads swapped), power factor |P|/(V x I) under\n"
               "               0.55 (transformer on another phase), current above the\n"
               "               rated input current or power above V x I (wrong rating),\n"
               "               positive power on a production circuit, current on a\n"
               "               circuit marked unused\n"
               "  no load      no current, or too little to judge (open transformer, unused\n"
               "               circuit, transformer round live and neutral together)\n"
               "  not checked  marked not used, or no read of it succeeded\n"
               "A failed read is never counted; the result says how many reads it rests on\n"
               "and each failed read is noted on standard error. docs/commissioning.md\n"
               "lists the thresholds.\n"
               "  --production LIST   circuits where negative power is expected (5,7)\n"
               "  --unused LIST       circuits with nothing connected (33)\n"
               "  --format F          table (default), csv (one row per circuit) or json\n"
               "  --report FILE.html  a self-contained report to print or keep: site, link,\n"
               "                      date and time, the configuration as read, every\n"
               "                      circuit's verdict and numbers, charts, notes\n"
               "  --readings FILE.csv every read taken, failed ones with their reason\n"
               "  --site TEXT, --notes TEXT   put into the report\n"
               "Files are written whole or not at all. A progress line is shown on standard\n"
               "error when it is a terminal; Ctrl-C ends the reads early and judges those\n"
               "taken.\n"
               "\n" +
               enlace +
               "\nExit status: 0 every circuit not marked unused is good, 1 some circuit is\n"
               "not (suspect, no load, not checked; or marked unused but carrying current),\n"
               "or the link, meter or a file failed (explained on standard error), 2 bad\n"
               "arguments.\n";
    case Comando::Doctor:
        // The figures repeat constants of cli/doctor.cpp: 5 requests per unit, 1 s of wait, two
        // silent waits before giving up, and four times the wait for the last try. The baud rates
        // and framings repeat its loops as well. A change there must be made here too.
        return "Usage: kavro-cli LINK doctor [--units LIST] [--count N] [--timeout SECONDS]\n"
               "\n"
               "Asks each unit address of LIST (1,7,9-12; default the link's --unit) N times\n"
               "(default 5) for its temperature register and prints a summary per unit:\n"
               "requests asked (serial attempts and probe reads included), replies, the\n"
               "median, 95th percentile and maximum response time in ms (from the request\n"
               "sent to the reply taken; on Modbus TCP the pause after each request is\n"
               "part of it), time-outs, CRC errors, exception replies and replies that\n"
               "matched no request. Then plain advice where the figures show a cause:\n"
               "a unit that never answered, CRC errors on every reply (baud rate, parity,\n"
               "bus termination), a unit that answers only after its wait.\n"
               "--timeout is the wait per request (default 1 s, one attempt); a unit that\n"
               "let its first two waits run out is asked no more, except once with four\n"
               "times the wait, to tell a slow unit from a silent one.\n"
               "When no unit gave a good reply, the other settings are tried, each on the\n"
               "first unit of LIST: on TCP the other framing (Modbus TCP or RTU frames\n"
               "over TCP), on a serial port 9600, 19200, 38400, 57600 and 115200 baud with\n"
               "8N1, 8E1, 8O1 and 8N2; the settings that answered are named.\n"
               "\n" +
               enlace +
               "\nExit status: 0 every unit answered well, 1 something was found (the advice\n"
               "says what) or the link could not be opened, 2 not a byte came back from any\n"
               "unit with the settings given (whatever other settings answered), or bad\n"
               "arguments.\n";
    case Comando::Puertos:
        return "Usage: kavro-cli ports\n"
               "\n"
               "Lists the serial devices present, with their USB description and the\n"
               "stable /dev/serial/by-id path where the system has one, then the port\n"
               "numbers COMn in force: those the settings store maps to a device\n"
               "(key SOFTWARE\\KAVRO\\Ports), and the default /dev/ttyS<n-1> otherwise.\n" +
               estado;
    // Leaves the switch for the general text below, which is what a plain --help shows.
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
           "  commission          check the wiring and rating of every circuit\n"
           "  doctor              per-unit bus figures and advice for a link in trouble\n"
           "  ports               serial devices and the COMn map (no link needed)\n"
           "\n" +
           enlace +
           "\nExamples:\n"
           "  kavro-cli --tcp 192.0.2.10 read energy\n"
           "  kavro-cli --serial COM3 --baud 19200 --unit 5 read status --format json\n"
           "  kavro-cli --tcp 192.0.2.10:4001 log --interval 60 --out meter.csv\n"
           "  kavro-cli --serial /dev/ttyUSB0 scan --units 1-32\n"
           "  kavro-cli --tcp 192.0.2.10 config export meter-a.conf\n"
           "  kavro-cli --tcp 192.0.2.10 commission --unused 33 --report site.html\n";
}

}  // namespace kavro::cli

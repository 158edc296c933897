// kavro-cli's command line: what each form sets, and the one-line refusals.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"

namespace {

using namespace kavro::cli;

// Splits on runs of whitespace, so an empty line gives an empty vector. There is no quoting: an
// argument in these tests can't contain a space or be empty, and a value such as the one for
// --site has to be a single word. No program name is put in front, so the parser gets the
// arguments alone.
std::vector<std::string> Partir(const std::string& linea) {
    std::istringstream in(linea);
    std::vector<std::string> v;
    for (std::string p; in >> p;) v.push_back(p);
    return v;
}

// Runs each form of the link options through the parser and compares all link fields, including
// those the form doesn't set. That way a TCP line that also touched the serial fields would fail,
// and the other way round.
TEST(Opciones, LinkFormsAndTheirFraming) {
    // One command line with the link settings expected from it. Fields that a line leaves alone
    // are listed with the value the parser starts from, such as 502 for the TCP port in the serial
    // rows.
    struct Caso {
        const char* linea;
        MedioEnlace enlace;
        std::string host;
        int puertoTcp;
        int puertoDeTrama;  // what the engine sees: 502 Modbus TCP, other RTU over TCP
        int puertoSerie;
        std::string dispositivo;
        int modo;
    };
    // The rows pair the port dialled with the port that picks the framing. With 4001 and --framing
    // tcp the connection still goes to 4001, but the framing port becomes 502. With 502 and
    // --framing rtu it becomes 0, since 502 itself would select Modbus TCP; 4001 with rtu is
    // already right and stays. For serial lines, COM3 in either letter case becomes a number with
    // an empty device name, and other names are kept as text with number 0.
    const Caso casos[] = {
        {"--tcp 127.0.0.1 read energy", MedioEnlace::Tcp, "127.0.0.1", 502, 502, 0, "", 0},
        {"--tcp 127.0.0.1:4001 read energy", MedioEnlace::Tcp, "127.0.0.1", 4001, 4001, 0, "", 0},
        {"--tcp 127.0.0.1:4001 --framing tcp read energy", MedioEnlace::Tcp, "127.0.0.1", 4001, 502, 0, "", 0},
        {"--tcp 127.0.0.1:502 --framing rtu read energy", MedioEnlace::Tcp, "127.0.0.1", 502, 0, 0, "", 0},
        {"--tcp 127.0.0.1:4001 --framing rtu read energy", MedioEnlace::Tcp, "127.0.0.1", 4001, 4001, 0, "", 0},
        // Host names of any length, IPv6 literals bare (no port) or in brackets.
        {"--tcp meter-a.plant.example.com:4001 read energy", MedioEnlace::Tcp, "meter-a.plant.example.com", 4001, 4001, 0, "", 0},
        {"--tcp [::1]:4001 read energy", MedioEnlace::Tcp, "::1", 4001, 4001, 0, "", 0},
        {"--tcp [fe80::1%eth0] read energy", MedioEnlace::Tcp, "fe80::1%eth0", 502, 502, 0, "", 0},
        {"--tcp 2001:db8::10 read energy", MedioEnlace::Tcp, "2001:db8::10", 502, 502, 0, "", 0},
        {"--serial COM3 read status", MedioEnlace::Serie, "", 502, 502, 3, "", 0},
        {"--serial com98 --framing 8N2 read status", MedioEnlace::Serie, "", 502, 502, 98, "", 3},
        {"--serial /dev/pts/7 --framing 8E1 --baud 19200 read status", MedioEnlace::Serie, "", 502, 502, 0, "/dev/pts/7", 2},
        {"--serial COM99 read status", MedioEnlace::Serie, "", 502, 502, 0, "COM99", 0},  // not a COM port number: a device name
    };
    for (const Caso& c : casos) {
        // Adds the command line to the failure messages of this pass, as the checks below don't
        // print it themselves.
        SCOPED_TRACE(c.linea);
        const Analisis a = AnalizarArgumentos(Partir(c.linea));
        // An ASSERT returns from the whole test, so the first row that is refused also ends the
        // checks of the rows after it.
        ASSERT_EQ(a.error, "");
        EXPECT_EQ(a.opciones.medio, c.enlace);
        EXPECT_EQ(a.opciones.host, c.host);
        EXPECT_EQ(a.opciones.puertoTcp, c.puertoTcp);
        // The framing port matters on TCP only; the 502 in the serial rows just fills the field
        // and isn't compared.
        if (c.enlace == MedioEnlace::Tcp) {
            EXPECT_EQ(PuertoDeTrama(a.opciones), c.puertoDeTrama);
        }
        EXPECT_EQ(a.opciones.puertoSerie, c.puertoSerie);
        EXPECT_EQ(a.opciones.dispositivo, c.dispositivo);
        EXPECT_EQ(a.opciones.modo, c.modo);
    }
    // Odd parity is checked through the separate fields: 8O1 splits into 8 data bits, parity 1 and
    // 1 stop bit.
    const Analisis a = AnalizarArgumentos(Partir("--serial COM1 --framing 8O1 read temperature"));
    EXPECT_EQ(a.opciones.bits, 8);
    EXPECT_EQ(a.opciones.paridad, 1);
    EXPECT_EQ(a.opciones.stops, 1);
}

// Each parse replaces the whole result in the one variable, so an option from an earlier line
// can't carry over into the checks of a later one.
TEST(Opciones, CommandsAndTheirOptions) {
    // The link and the other options may follow the command and its block name; nothing here
    // depends on their order.
    Analisis a = AnalizarArgumentos(Partir("read maxmin --tcp 127.0.0.1 --unit 247 --format json"));
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.opciones.comando, Comando::Leer);
    EXPECT_EQ(a.opciones.bloque, "maxmin");
    EXPECT_EQ(a.opciones.unidad, 247);
    EXPECT_EQ(a.opciones.formato, Formato::Json);

    a = AnalizarArgumentos(Partir("--tcp 127.0.0.1 log --interval 0.5 --count 3 --out m.csv"));
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.opciones.comando, Comando::Registrar);
    // Exact comparison is fine here because 0.5 has an exact binary form; a value such as 0.1
    // would depend on how the text is converted.
    EXPECT_EQ(a.opciones.intervalo, 0.5);
    EXPECT_EQ(a.opciones.cuenta, 3);
    EXPECT_EQ(a.opciones.salida, "m.csv");

    // Mixes the --name=value and --name value forms in one line. --trace takes no value, so the
    // word after it must still be read as the command, and a lone dash must be taken as the value
    // of --out and not as an option.
    a = AnalizarArgumentos(Partir("--tcp=127.0.0.1:4001 --timeout=0.5 --trace log --interval=2 --duration 3600 --out -"));
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.opciones.puertoTcp, 4001);
    EXPECT_EQ(a.opciones.espera, 0.5);
    EXPECT_TRUE(a.opciones.traza);
    EXPECT_EQ(a.opciones.intervalo, 2);
    EXPECT_EQ(a.opciones.duracion, 3600);
    EXPECT_EQ(a.opciones.salida, "-");

    a = AnalizarArgumentos(Partir("--serial COM2 config import meter.conf --dry-run"));
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.opciones.comando, Comando::ConfigImportar);
    EXPECT_EQ(a.opciones.archivoConfig, "meter.conf");
    EXPECT_TRUE(a.opciones.simulacro);
    a = AnalizarArgumentos(Partir("--serial COM2 config export -"));
    EXPECT_EQ(a.opciones.comando, Comando::ConfigExportar);
    EXPECT_EQ(a.opciones.archivoConfig, "-");
    // Both ends of the range are included in the result as given: 3-17 sets first 3 and last 17.
    // Without --units the scan covers 1 to 247.
    a = AnalizarArgumentos(Partir("--tcp 127.0.0.1 scan --units 3-17"));
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.opciones.comando, Comando::Explorar);
    EXPECT_EQ(a.opciones.primeraUnidad, 3);
    EXPECT_EQ(a.opciones.ultimaUnidad, 17);
    a = AnalizarArgumentos(Partir("--tcp 127.0.0.1 scan"));
    EXPECT_EQ(a.opciones.primeraUnidad, 1);
    EXPECT_EQ(a.opciones.ultimaUnidad, 247);
    // Listing the ports is accepted without a link, whereas a bare scan is in the list of refusals
    // below.
    a = AnalizarArgumentos(Partir("ports"));
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.opciones.comando, Comando::Puertos);
    // The version request is recognised even though this read has neither a block nor a link.
    EXPECT_TRUE(AnalizarArgumentos(Partir("read --version")).opciones.version);

    // The two literals are joined by the compiler; the space after 33 is what keeps --report a
    // separate argument.
    a = AnalizarArgumentos(Partir("--tcp 127.0.0.1 commission --duration 10 --format csv --production 5,7 --unused 33 "
                                  "--report r.html --readings r.csv --site Hall --notes ok"));
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.opciones.comando, Comando::Comprobar);
    EXPECT_EQ(a.opciones.duracion, 10);
    EXPECT_EQ(a.opciones.formato, Formato::Csv);
    EXPECT_EQ(a.opciones.produccion, (std::vector<int>{5, 7}));
    EXPECT_EQ(a.opciones.noUsados, (std::vector<int>{33}));
    EXPECT_EQ(a.opciones.informe, "r.html");
    EXPECT_EQ(a.opciones.lecturas, "r.csv");
    EXPECT_EQ(a.opciones.sitio, "Hall");
    EXPECT_EQ(a.opciones.notas, "ok");
    a = AnalizarArgumentos(Partir("--tcp 127.0.0.1 commission"));
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.opciones.duracion, 0);  // the check's own default
    EXPECT_EQ(AnalizarArgumentos(Partir("commission --help")).opciones.comando, Comando::Comprobar);

    // A help request is honoured on lines that are incomplete or hold an unknown option, as in the
    // last one. Only the flag is checked, not the error text.
    for (const char* linea : {"--help", "read --help", "help log", "--tcp x log --help", "--bogus --help"}) {
        EXPECT_TRUE(AnalizarArgumentos(Partir(linea)).opciones.ayuda) << linea;
    }
    // The command is kept along with the help flag, whether it comes before --help or after the
    // word help, so that the help text can be chosen by command.
    EXPECT_EQ(AnalizarArgumentos(Partir("read --help")).opciones.comando, Comando::Leer);
    EXPECT_EQ(AnalizarArgumentos(Partir("help log")).opciones.comando, Comando::Registrar);
    EXPECT_NE(Ayuda(Comando::Ninguno), Ayuda(Comando::Leer));
    EXPECT_NE(Ayuda(Comando::Leer), Ayuda(Comando::Registrar));
}

// doctor's units: a list of addresses and ranges in the order given, each
// once; none given, the link's unit alone (an empty list).
TEST(Opciones, DoctorTakesAListOfUnitsAndACount) {
    // The row with 9,1-3,2 shows both list rules: 9 stays in front because the order isn't sorted,
    // and the final 2 is dropped because 1-3 has already added it, giving 9, 1, 2, 3.
    struct Caso {
        const char* linea;
        std::vector<int> unidades;
        long veces;
    } casos[] = {
        {"--tcp 127.0.0.1 doctor", {}, 0},
        {"--tcp 127.0.0.1 doctor --units 12", {12}, 0},
        {"--tcp 127.0.0.1 doctor --units 1,7,9-12 --count 3", {1, 7, 9, 10, 11, 12}, 3},
        {"--tcp 127.0.0.1 doctor --units 9,1-3,2", {9, 1, 2, 3}, 0},
        {"--tcp 127.0.0.1 doctor --units=3-5 --count=100", {3, 4, 5}, 100},
    };
    for (const Caso& c : casos) {
        const Analisis a = AnalizarArgumentos(Partir(c.linea));
        ASSERT_TRUE(a.error.empty()) << c.linea << ": " << a.error;
        EXPECT_EQ(a.opciones.comando, Comando::Doctor) << c.linea;
        EXPECT_EQ(a.opciones.unidades, c.unidades) << c.linea;
        // The count is optional, and 0 in the table stands for a count not given. The two can't be
        // confused, since --count 0 is refused.
        EXPECT_EQ(a.opciones.cuenta.value_or(0), c.veces) << c.linea;
    }
    EXPECT_EQ(AnalizarArgumentos(Partir("doctor --help")).opciones.comando, Comando::Doctor);
    EXPECT_NE(Ayuda(Comando::Doctor), Ayuda(Comando::Explorar));
    // scan keeps its range.
    const Analisis scan = AnalizarArgumentos(Partir("--tcp 127.0.0.1 scan --units 3-5"));
    // The same option is stored differently by command: scan fills a first and a last unit, while
    // doctor fills a list.
    EXPECT_EQ(scan.opciones.primeraUnidad, 3);
    EXPECT_EQ(scan.opciones.ultimaUnidad, 5);
}

// Every line must be refused with a message of exactly one line. The accepted lines in the tests
// above mark the other side of several limits, for instance a doctor count of 100 against 101
// here.
TEST(Opciones, BadArgumentsGetOneLineErrors) {
    // The loop checks that there is an error, not which one, so a new row should be correct in all
    // but the point it tests. Several rows sit just outside a range: ports 0 and 65536, unit 256,
    // circuits 0 and 34. Others give an option to a command that doesn't take it, such as
    // --dry-run on an export. The empty string stands for a call with no arguments.
    const char* const lineas[] = {
        "",
        "read energy",                                          // no link
        "--tcp 127.0.0.1",                                      // no command
        "--tcp 127.0.0.1 fetch energy",
        "--tcp 127.0.0.1 read",
        "--tcp 127.0.0.1 read power",
        "--tcp 127.0.0.1 read energy demand",
        "--tcp 127.0.0.1 --serial COM1 read energy",
        "--tcp 127.0.0.1:0 read energy",
        "--tcp 127.0.0.1:65536 read energy",
        "--tcp 127.0.0.1:x read energy",
        "--tcp :502 read energy",
        "--tcp [::1 read energy",                               // IPv6 without its closing bracket
        "--tcp [::1]4001 read energy",
        "--tcp [::1]: read energy",
        "--tcp []:4001 read energy",
        "--tcp 127.0.0.1: read energy",
        "--tcp 127.0.0.1 --framing 8N1 read energy",
        "--serial COM1 --framing rtu read energy",
        "--serial COM1 --framing 7E1 read energy",
        "--tcp 127.0.0.1 --baud 9600 read energy",
        "--serial COM1 --baud fast read energy",
        "--tcp 127.0.0.1 --unit 256 read energy",
        "--tcp 127.0.0.1 --unit -1 read energy",
        "--tcp 127.0.0.1 read energy --format xml",
        "--tcp 127.0.0.1 read energy --out x.csv",
        "--tcp 127.0.0.1 log --out x.csv",
        "--tcp 127.0.0.1 log --interval 1",
        "--tcp 127.0.0.1 log --interval 0 --out x.csv",
        "--tcp 127.0.0.1 log --interval -1 --out x.csv",
        "--tcp 127.0.0.1 log --interval 1s --out x.csv",
        "--tcp 127.0.0.1 log --interval 1 --count 0 --out x.csv",
        "--tcp 127.0.0.1 log --interval 1 --out x.csv --format csv",
        "--tcp 127.0.0.1 log extra --interval 1 --out x.csv",
        "--tcp 127.0.0.1 read energy --unit",
        "--tcp 127.0.0.1 read energy --verbose",
        "--tcp=127.0.0.1 --trace=yes read energy",
        "--tcp 127.0.0.1 log --interval 1 --out x.csv --duration 0",
        "--tcp 127.0.0.1 read energy --duration 5",
        "--tcp 127.0.0.1 read energy --timeout 0",
        "--tcp 127.0.0.1 config",
        "--tcp 127.0.0.1 config export",
        "--tcp 127.0.0.1 config save x.conf",
        "--tcp 127.0.0.1 config export a.conf b.conf",
        "--tcp 127.0.0.1 config export a.conf --dry-run",
        "--tcp 127.0.0.1 scan --units 9-3",
        "--tcp 127.0.0.1 scan --units 1-256",
        "--tcp 127.0.0.1 read energy --units 1-3",
        "--tcp 127.0.0.1 ports",
        "scan",
        "--tcp 127.0.0.1 commission --production 0",
        "--tcp 127.0.0.1 commission --production 34",
        "--tcp 127.0.0.1 commission --production 5,5",
        "--tcp 127.0.0.1 commission --production 5, --unused 3",
        "--tcp 127.0.0.1 commission --production 5 --unused 5",
        "--tcp 127.0.0.1 commission --report",
        "--tcp 127.0.0.1 commission --interval 1",
        "--tcp 127.0.0.1 commission extra",
        "--tcp 127.0.0.1 read energy --report r.html",
        "--tcp 127.0.0.1 log --interval 1 --out x.csv --unused 3",
        "--tcp 127.0.0.1 scan --units 1,7",
        "--tcp 127.0.0.1 doctor --units 1,9-3",
        "--tcp 127.0.0.1 doctor --units 1,,7",
        "--tcp 127.0.0.1 doctor --units 7,256",
        "--tcp 127.0.0.1 doctor --count 0",
        "--tcp 127.0.0.1 doctor --count 101",
        "--tcp 127.0.0.1 doctor --interval 1",
        "--tcp 127.0.0.1 doctor extra",
        "--tcp 127.0.0.1 read energy --units 1,7",
    };
    for (const char* linea : lineas) {
        const Analisis a = AnalizarArgumentos(Partir(linea));
        // EXPECT lets the loop go on, so one run names all the lines that were wrongly accepted.
        EXPECT_FALSE(a.error.empty()) << "accepted: " << linea;
        EXPECT_EQ(a.error.find('\n'), std::string::npos) << linea;
        // A refused line, even the empty one, must not come back as a help request.
        EXPECT_FALSE(a.opciones.ayuda) << linea;
    }
}

}  // namespace

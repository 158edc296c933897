// kavro-cli run as a program against kavro-sim: every block on each of the
// three link paths, failures explained on standard error with their exit
// status, and the CSV log.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/full_disk.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"

namespace {

namespace fs = std::filesystem;

std::string Leer(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lineas(const std::string& texto) {
    std::vector<std::string> v;
    std::istringstream in(texto);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

std::size_t Campos(const std::string& linea) { return static_cast<std::size_t>(std::count(linea.begin(), linea.end(), ',')) + 1; }

// One run of kavro-cli in its own temporary working and settings folders,
// standard output and error caught in files there.
class Cli : public ProgramRun {
public:
    Cli() : ProgramRun("kavro-cli-test") {}
    bool Lanzar(const std::vector<std::string>& args) { return ProgramRun::Lanzar(KAVRO_CLI_PATH, args); }
    int Correr(const std::vector<std::string>& args) { return ProgramRun::Correr(KAVRO_CLI_PATH, args); }
};

// The pinned values every block test looks for.
const std::vector<std::string> VALORES = {"--frozen",        "--set-float", "0=50",         "--set-float", "6=230.5",
                                          "--set-float",     "142=12.5",    "--set",        "2058=1500",   "--set",
                                          "2092=1",          "--set",       "288=0x0200",   "--set",       "2052=0x0A03"};

enum class Via { ModbusTcp, RtuTcp, Serie };

class CadaEnlace : public ::testing::TestWithParam<Via> {};

TEST_P(CadaEnlace, ReadsEveryBlock) {
    SimProcess sim;
    const Via via = GetParam();
    ASSERT_TRUE(sim.start(VALORES, via == Via::ModbusTcp, via == Via::RtuTcp, via == Via::Serie)) << sim.error();
    std::vector<std::string> enlace;
    std::string nombre;
    switch (via) {
    case Via::ModbusTcp:  // the simulator's port is not 502: the framing is forced
        enlace = {"--tcp", "127.0.0.1:" + std::to_string(sim.tcpPort()), "--framing", "tcp"};
        nombre = "tcp";
        break;
    case Via::RtuTcp:
        enlace = {"--tcp", "127.0.0.1:" + std::to_string(sim.rtuTcpPort())};
        nombre = "rtu-tcp";
        break;
    case Via::Serie:
        enlace = {"--serial", sim.ptyPath(), "--baud", "9600", "--framing", "8N1"};
        nombre = "serial";
        break;
    }
    struct Caso {
        const char* bloque;
        const char* formato;
        std::vector<std::string> contiene;
    };
    const Caso casos[] = {
        {"temperature", "json", {"\"temperature\":{\"value\":50,\"unit\":\"\u00b0C\"}", "\"value\":323.15"}},
        {"measurements", "json", {"\"voltage\":{\"value\":230.5,\"unit\":\"V\"}", "{\"circuit\":33,"}},
        {"energy", "csv", {"energy,1,12.5,kWh\n", "energy2,33,"}},
        {"demand", "table", {"demand2", "\n     33  "}},
        {"maxmin", "json", {"\"voltage_max\"", "\"power_min\""}},
        {"status", "csv", {"output_1,,0,\n", "output_2,,1,\n", "input_4,,0,\n"}},
        {"config", "csv", {"basic_1,,10,\n", "basic_2,,3,\n", "alarm_1,,253.0,V\n", "output_1.setpoint,,250.0,\n", "rated_current,1,150.0,A\n"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.bloque);
        Cli cli;
        std::vector<std::string> args = enlace;
        args.insert(args.end(), {"read", c.bloque, "--format", c.formato});
        ASSERT_EQ(cli.Correr(args), 0) << cli.Errores();
        EXPECT_EQ(cli.Errores(), "");
        for (const std::string& s : c.contiene) EXPECT_NE(cli.Salida().find(s), std::string::npos) << s << "\n" << cli.Salida();
    }
    const auto pedidos = sim.requests();
    EXPECT_EQ(pedidos.size(), 1u + 4 + 2 + 2 + 6 + 3 + 6);
    for (const SimRequest& r : pedidos) {
        EXPECT_EQ(r.link, nombre);
        EXPECT_EQ(r.outcome, "answered");
    }
}

INSTANTIATE_TEST_SUITE_P(Vias, CadaEnlace, ::testing::Values(Via::ModbusTcp, Via::RtuTcp, Via::Serie),
                         [](const auto& p) {
                             return p.param == Via::ModbusTcp ? "ModbusTcp" : p.param == Via::RtuTcp ? "RtuOverTcp" : "Serial";
                         });

TEST(Herramienta, FailuresGoToStandardErrorWithTheirStatus) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen", "--exception-at", "74"}, false, true)) << sim.error();
    const std::string enlace = "127.0.0.1:" + std::to_string(sim.rtuTcpPort());
    {
        Cli cli;
        EXPECT_EQ(cli.Correr({"--tcp", enlace, "read", "measurements"}), 1);
        EXPECT_EQ(cli.Salida(), "");
        const std::string e = cli.Errores();
        EXPECT_NE(e.find("registers 74-139"), std::string::npos) << e;
        EXPECT_NE(e.find("(-3)"), std::string::npos) << e;
        EXPECT_EQ(Lineas(e).size(), 1u) << e;
    }
    const int libre = sim.rtuTcpPort();
    sim.stop();
    {
        Cli cli;
        EXPECT_EQ(cli.Correr({"--tcp", "127.0.0.1:" + std::to_string(libre), "read", "temperature"}), 1);
        EXPECT_NE(cli.Errores().find("cannot connect"), std::string::npos) << cli.Errores();
    }
    {
        Cli cli;
        EXPECT_EQ(cli.Correr({"--serial", "/nonexistent/tty", "read", "temperature"}), 1);
        EXPECT_NE(cli.Errores().find("cannot open /nonexistent/tty"), std::string::npos) << cli.Errores();
    }
    for (const std::vector<std::string>& malos : {std::vector<std::string>{"read", "energy"},
                                                 std::vector<std::string>{"--tcp", enlace, "read", "volts"}}) {
        Cli cli;
        EXPECT_EQ(cli.Correr(malos), 2);
        EXPECT_EQ(Lineas(cli.Errores()).size(), 1u) << cli.Errores();
        EXPECT_EQ(cli.Salida(), "");
    }
    for (const char* ayuda : {"--help", "read", "log"}) {
        Cli cli;
        std::vector<std::string> args = {ayuda};
        if (std::string(ayuda) != "--help") args.push_back("--help");
        EXPECT_EQ(cli.Correr(args), 0);
        EXPECT_NE(cli.Salida().find("Usage: kavro-cli"), std::string::npos);
    }
}

// A reply that came but did not answer the request is told apart from none.
TEST(Herramienta, AMismatchedReplyIsNamedAsSuch) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen", "--wrong-byte-count"}, false, true)) << sim.error();
    Cli cli;
    EXPECT_EQ(cli.Correr({"--tcp", "127.0.0.1:" + std::to_string(sim.rtuTcpPort()), "read", "temperature"}), 1);
    const std::string e = cli.Errores();
    EXPECT_NE(e.find("(-2): reply did not match the request (byte count)"), std::string::npos) << e;
    EXPECT_EQ(Lineas(e).size(), 1u) << e;
}

// Requests are numbered over the run: each log read is 6 requests, so the
// energy request (142) of the second read is request 11 and gets an exception.
// The failed read leaves a gap row and the link is reopened for the third.
TEST(Herramienta, LogWritesOneCompleteRowPerSuccessfulRead) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen", "--set-float", "6=231", "--exception-at", "142", "--faults-from", "7",
                           "--faults-until", "12"},
                          false, true))
        << sim.error();
    Cli cli;
    EXPECT_EQ(cli.Correr({"--tcp", "127.0.0.1:" + std::to_string(sim.rtuTcpPort()), "log", "--interval", "0.2", "--count",
                          "3", "--out", "meter.csv"}),
              1);
    const auto lineas = Lineas(Leer(cli.Dir() / "meter.csv"));
    ASSERT_EQ(lineas.size(), 4u) << Leer(cli.Dir() / "meter.csv");
    EXPECT_EQ(lineas[0].rfind("timestamp,voltage_V,current_1_A", 0), 0u);
    for (const std::string& l : lineas) EXPECT_EQ(Campos(l), 134u) << l;
    EXPECT_NE(lineas[1].find(",231,"), std::string::npos);
    EXPECT_NE(lineas[2].find(",,,,"), std::string::npos) << "gap row: " << lineas[2];
    EXPECT_NE(lineas[3].find(",231,"), std::string::npos);
    const auto errores = Lineas(cli.Errores());
    ASSERT_EQ(errores.size(), 3u) << cli.Errores();
    EXPECT_NE(errores[0].find("registers 142-207"), std::string::npos) << errores[0];
    EXPECT_NE(errores[0].find("SERVER DEVICE FAILURE"), std::string::npos) << errores[0];
    EXPECT_NE(errores[1].find("link back"), std::string::npos) << errores[1];
    EXPECT_NE(errores[2].find("2 rows written, 1 reads failed, 1 gaps"), std::string::npos) << errores[2];
    EXPECT_EQ(sim.requests().size(), 17u);
}

// The whole data row, or the gap row: the timestamp and 133 empty fields.
bool FilaDeHueco(const std::string& l) { return Campos(l) == 134u && l.find_first_not_of(',', l.find(',')) == std::string::npos; }

// One run through a withheld reply, closed connections, and the simulator
// stopped and started again on the same port: logging goes on after each,
// every row complete, every gap marked once. A connection the gateway closes
// before answering costs no row: the read goes again on a new connection.
TEST(Herramienta, LogRidesOutLinkFailures) {
    // Request 10 (in the second read) gets its reply 3 s late, past the 1 s
    // wait; every connection is closed at its 21st request (in its fourth read).
    const std::vector<std::string> fallos = {"--frozen", "--set-float", "6=231", "--delay", "3000", "--faults-from", "10",
                                             "--faults-until", "10", "--close-after", "20"};
    SimProcess sim;
    ASSERT_TRUE(sim.start(fallos, false, true)) << sim.error();
    const int puerto = sim.rtuTcpPort();
    Cli cli;
    ASSERT_TRUE(cli.Lanzar({"--tcp=127.0.0.1:" + std::to_string(puerto), "--timeout=1", "log", "--interval=0.2", "--out",
                            "meter.csv"}));
    auto esperar = [&](auto condicion) {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condicion() && std::chrono::steady_clock::now() < fin) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return condicion();
    };
    auto cuenta = [&](const char* texto) {
        const std::string e = cli.Errores();
        std::size_t n = 0;
        for (auto p = e.find(texto); p != std::string::npos; p = e.find(texto, p + 1)) ++n;
        return n;
    };
    auto cerradas = [&] {
        std::size_t n = 0;
        for (const SimRequest& r : sim.requests()) n += r.outcome == "closed";
        return n;
    };
    // The time-out followed by the link back, and two closed connections.
    ASSERT_TRUE(esperar([&] { return cuenta("link back") >= 1 && cerradas() >= 2; })) << cli.Errores();
    sim.stop();
    ASSERT_TRUE(esperar([&] { return cuenta("still no link") >= 1; })) << cli.Errores();
    SimProcess otro;
    ASSERT_TRUE(otro.start({"--frozen", "--set-float", "6=231", "--rtu-over-tcp", "127.0.0.1:" + std::to_string(puerto)}, false,
                           false))
        << otro.error();
    ASSERT_TRUE(esperar([&] { return cuenta("link back") >= 2 && otro.requests().size() >= 12; })) << cli.Errores();
    cli.Senal(SIGINT);
    EXPECT_EQ(cli.Esperar(), 1) << cli.Errores();

    const std::string e = cli.Errores();
    EXPECT_NE(e.find("no reply within the TCP wait"), std::string::npos) << e;
    EXPECT_NE(e.find("the meter closed the connection"), std::string::npos) << e;  // the simulator stopped
    EXPECT_NE(e.find("cannot connect"), std::string::npos) << e;
    const std::string texto = Leer(cli.Dir() / "meter.csv");
    ASSERT_FALSE(texto.empty());
    EXPECT_EQ(texto.back(), '\n');
    const auto lineas = Lineas(texto);
    std::size_t huecos = 0, filas = 0;
    for (std::size_t i = 1; i < lineas.size(); ++i) {
        ASSERT_EQ(Campos(lineas[i]), 134u) << lineas[i];
        if (FilaDeHueco(lineas[i])) {
            ++huecos;
            EXPECT_FALSE(i + 1 < lineas.size() && FilaDeHueco(lineas[i + 1])) << "one gap row per gap";
        } else {
            ++filas;
            EXPECT_NE(lineas[i].find(",231,"), std::string::npos) << lineas[i];
        }
    }
    // The time-out and the stopped simulator, each a gap of its own.
    EXPECT_GE(huecos, 2u) << texto;
    EXPECT_EQ(huecos, cuenta("link lost")) << e;
    EXPECT_GE(filas, 4u);
    EXPECT_FALSE(FilaDeHueco(lineas.back())) << "logging went on after the last gap";
    const auto errores = Lineas(e);
    EXPECT_NE(errores.back().find(std::to_string(filas) + " rows written"), std::string::npos) << errores.back();
    EXPECT_NE(errores.back().find(", " + std::to_string(huecos) + " gaps"), std::string::npos) << errores.back();
}

TEST(Herramienta, InterruptedLogLeavesOnlyCompleteRows) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen"}, false, true)) << sim.error();
    Cli cli;
    ASSERT_TRUE(cli.Lanzar({"--tcp", "127.0.0.1:" + std::to_string(sim.rtuTcpPort()), "log", "--interval", "0.1", "--out",
                            "meter.csv"}));
    // Interrupt once the second row is on its way.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Lineas(Leer(cli.Dir() / "meter.csv")).size() < 2 && std::chrono::steady_clock::now() < fin) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    while (sim.requests().size() < 8 && std::chrono::steady_clock::now() < fin) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    cli.Senal(SIGINT);
    EXPECT_EQ(cli.Esperar(), 0) << cli.Errores();
    const std::string texto = Leer(cli.Dir() / "meter.csv");
    ASSERT_FALSE(texto.empty());
    EXPECT_EQ(texto.back(), '\n');
    const auto lineas = Lineas(texto);
    EXPECT_GE(lineas.size(), 2u);
    for (const std::string& l : lineas) EXPECT_EQ(Campos(l), 134u) << l;
}

}  // namespace

namespace {

// The configuration file without its comment lines (they name the source).
std::string SinComentarios(const std::string& texto) {
    std::string s;
    for (const std::string& l : Lineas(texto))
        if (l.rfind("#", 0) != 0) s += l + "\n";
    return s;
}

std::size_t Escrituras(const SimProcess& sim) {
    std::size_t n = 0;
    for (const SimRequest& r : sim.requests()) n += r.function == 16;
    return n;
}

// Export from one meter, import into another: the second reads back the same,
// and only what differed was written, in the save order.
TEST(Configuracion, ExportFromOneMeterImportIntoAnother) {
    SimProcess origen, destino;
    ASSERT_TRUE(origen.start({"--frozen", "--set", "2131=125", "--set", "2051=1950", "--set", "2070=1234", "--set", "2104=2"},
                             false, true))
        << origen.error();
    ASSERT_TRUE(destino.start({"--frozen", "--set", "2126=7"}, false, false, true)) << destino.error();
    const std::vector<std::string> haciaDestino = {"--serial", destino.ptyPath()};
    Cli exportar;
    ASSERT_EQ(exportar.Correr({"--tcp", "127.0.0.1:" + std::to_string(origen.rtuTcpPort()), "config", "export", "a.conf"}), 0)
        << exportar.Errores();
    const std::string archivo = (exportar.Dir() / "a.conf").string();
    EXPECT_NE(Leer(archivo).find("setpoint = 12.5"), std::string::npos);

    Cli simulacro;
    std::vector<std::string> args = haciaDestino;
    args.insert(args.end(), {"config", "import", archivo, "--dry-run"});
    ASSERT_EQ(simulacro.Correr(args), 0) << simulacro.Errores();
    const std::string diferencias = simulacro.Salida();
    EXPECT_NE(diferencias.find("output_1.setpoint: 250.0 -> 12.5  (register 2131: 2500 -> 125)"), std::string::npos) << diferencias;
    EXPECT_NE(diferencias.find("rated_current.circuit_13: 400.0 A -> 12.34 A"), std::string::npos) << diferencias;
    EXPECT_NE(diferencias.find("demand.register_2126: 7 -> 0"), std::string::npos) << diferencias;
    EXPECT_EQ(Escrituras(destino), 0u);

    destino.clearLog();
    Cli importar;
    args = haciaDestino;
    args.insert(args.end(), {"config", "import", archivo});
    ASSERT_EQ(importar.Correr(args), 0) << importar.Errores();
    EXPECT_NE(importar.Salida().find("the meter holds the file's configuration"), std::string::npos) << importar.Salida();
    // Outputs, demand, alarms (2049 then 2051), one circuit: the basic settings were equal.
    std::vector<int> escritas;
    for (const SimRequest& r : destino.requests())
        if (r.function == 16) escritas.push_back(r.address);
    EXPECT_EQ(escritas, (std::vector<int>{2130, 2125, 2049, 2051, 2070, 2104}));

    Cli verificar;
    args = haciaDestino;
    args.insert(args.end(), {"config", "export", "-"});
    ASSERT_EQ(verificar.Correr(args), 0) << verificar.Errores();
    EXPECT_EQ(SinComentarios(verificar.Salida()), SinComentarios(Leer(archivo)));
}

// An export that cannot be written whole (here a file size limit, as on a
// full disk) leaves the file it would replace as it was, and no temporary file.
TEST(Configuracion, AFailedExportLeavesTheOldFile) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen"}, false, true)) << sim.error();
    Cli cli;
    const fs::path archivo = cli.Dir() / "a.conf";
    std::ofstream(archivo, std::ios::binary) << "# the configuration exported before\n";
    {
        DiscoLleno disco(512);  // inherited by kavro-cli: its export stops part-way
        ASSERT_TRUE(disco.Lleno());
        ASSERT_TRUE(cli.Lanzar({"--tcp", "127.0.0.1:" + std::to_string(sim.rtuTcpPort()), "config", "export", "a.conf"}));
    }
    EXPECT_NE(cli.Esperar(), 0);
    EXPECT_NE(cli.Errores().find("cannot write a.conf: File too large"), std::string::npos) << cli.Errores();
    EXPECT_EQ(Leer(archivo), "# the configuration exported before\n");
    for (const auto& e : fs::directory_iterator(cli.Dir()))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path().filename();
}

TEST(Configuracion, ImportWithAWrongFieldSendsNothing) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen"}, false, true)) << sim.error();
    const std::string enlace = "--tcp=127.0.0.1:" + std::to_string(sim.rtuTcpPort());
    Cli exportar;
    ASSERT_EQ(exportar.Correr({enlace, "config", "export", "a.conf"}), 0) << exportar.Errores();
    std::string texto = Leer(exportar.Dir() / "a.conf");
    texto.replace(texto.find("alarm_1 = 253.0 V"), 17, "alarm_1 = 7000.0 V");
    texto.replace(texto.find("circuit_4 = 25.00 A"), 19, "circuit_4 = 25.005 A");
    std::ofstream(exportar.Dir() / "b.conf") << texto;
    sim.clearLog();

    Cli importar;
    EXPECT_EQ(importar.Correr({enlace, "config", "import", (exportar.Dir() / "b.conf").string()}), 1);
    const std::string e = importar.Errores();
    EXPECT_NE(e.find("nothing was sent to the meter"), std::string::npos) << e;
    EXPECT_NE(e.find("alarms.alarm_1 = 7000.0 V: out of range (0.0 to 6553.5)"), std::string::npos) << e;
    EXPECT_NE(e.find("rated_current.circuit_4 = 25.005 A: more than four digits"), std::string::npos) << e;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(sim.requests().empty());
}

// The demand write (request 8, after six reads and the outputs' write) is
// refused: the outputs are written, the rest is not, and the read back says
// which settings still differ.
TEST(Configuracion, FailedImportSaysWhatTheMeterNowHolds) {
    SimProcess origen, destino;
    ASSERT_TRUE(origen.start({"--frozen", "--set", "2131=125", "--set", "2127=30", "--set", "2053=9"}, false, true)) << origen.error();
    ASSERT_TRUE(destino.start({"--frozen", "--exception-at", "2125:3", "--faults-from", "8", "--faults-until", "8"}, false, true)) << destino.error();
    Cli exportar;
    ASSERT_EQ(exportar.Correr({"--tcp", "127.0.0.1:" + std::to_string(origen.rtuTcpPort()), "config", "export", "a.conf"}), 0);
    Cli importar;
    EXPECT_EQ(importar.Correr({"--tcp", "127.0.0.1:" + std::to_string(destino.rtuTcpPort()), "config", "import",
                               (exportar.Dir() / "a.conf").string()}),
              1);
    EXPECT_NE(importar.Salida().find("Wrote the digital outputs."), std::string::npos) << importar.Salida();
    const std::string e = importar.Errores();
    EXPECT_NE(e.find("writing the demand settings failed: register"), std::string::npos) << e;
    EXPECT_NE(e.find("exception 03 ILLEGAL DATA VALUE"), std::string::npos) << e;
    EXPECT_NE(e.find("except for 2 settings"), std::string::npos) << e;
    EXPECT_NE(e.find("demand.demand_3: 60 -> 30"), std::string::npos) << e;
    EXPECT_NE(e.find("basic.basic_3: 100 -> 9"), std::string::npos) << e;
    EXPECT_EQ(e.find("output_1"), std::string::npos) << e;
}

}  // namespace

namespace {

std::vector<int> UnidadesHalladas(const std::string& salida) {
    std::vector<int> v;
    for (const std::string& l : Lineas(salida)) {
        int u = 0;
        if (std::sscanf(l.c_str(), "unit %d: KAVRO meter", &u) == 1 && l.find("KAVRO meter, temperature") != std::string::npos) v.push_back(u);
    }
    return v;
}

// One simulator serving units 2, 5 and 9 of a range of 1-10: exactly those
// are found, on TCP and on a serial line (a pseudo-terminal named COM3
// through the settings store, which ports shows).
TEST(Exploracion, ScanFindsExactlyTheUnitsThatAnswer) {
    SimProcess tcp;
    ASSERT_TRUE(tcp.start({"--frozen", "--set-float", "0=31.5", "--unit", "9,2,5"}, true, false)) << tcp.error();
    Cli enTcp;
    ASSERT_EQ(enTcp.Correr({"--tcp", "127.0.0.1:" + std::to_string(tcp.tcpPort()), "--framing", "tcp", "scan", "--units", "1-10",
                            "--timeout", "0.2"}),
              0)
        << enTcp.Errores();
    EXPECT_EQ(UnidadesHalladas(enTcp.Salida()), (std::vector<int>{2, 5, 9})) << enTcp.Salida();
    EXPECT_NE(enTcp.Salida().find("unit 2: KAVRO meter, temperature 31.5 degC, voltage "), std::string::npos) << enTcp.Salida();
    EXPECT_NE(enTcp.Errores().find("3 of 10 unit addresses answered"), std::string::npos) << enTcp.Errores();
    EXPECT_EQ(enTcp.Errores().find('\r'), std::string::npos) << "no progress line off a terminal";

    SimProcess serie;
    ASSERT_TRUE(serie.start({"--frozen", "--unit", "2,5,9"}, false, false, true)) << serie.error();
    Cli enSerie;
    fs::create_directories(enSerie.Dir() / "config" / "KAVRO");
    std::ofstream(enSerie.Dir() / "config" / "KAVRO" / "registry.ini")
        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KAVRO\\Ports]\nCOM3=" << serie.ptyPath() << "\n";
    ASSERT_EQ(enSerie.Correr({"ports"}), 0) << enSerie.Errores();
    EXPECT_NE(enSerie.Salida().find("COM3   " + serie.ptyPath() + "  (settings store)"), std::string::npos) << enSerie.Salida();
    EXPECT_NE(enSerie.Salida().find("COM1   /dev/ttyS0  (default"), std::string::npos) << enSerie.Salida();
    ASSERT_EQ(enSerie.Correr({"--serial", "COM3", "scan", "--units=1-10", "--timeout=0.2"}), 0) << enSerie.Errores();
    EXPECT_EQ(UnidadesHalladas(enSerie.Salida()), (std::vector<int>{2, 5, 9})) << enSerie.Salida();
    std::vector<int> preguntadas;
    // After a unit that did not answer, the next is asked with probe reads
    // (register 7) until one is answered, then at register 0.
    for (const SimRequest& r : serie.requests())
        if ((r.address == 0 || r.address == 7) && (preguntadas.empty() || preguntadas.back() != r.unit))
            preguntadas.push_back(r.unit);
    EXPECT_EQ(preguntadas, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

}  // namespace

namespace {

// The frame lines of a --trace run: what comes before the bus summary that
// ends it (tests/cli/doctor_test.cpp checks the summary).
std::vector<std::string> LineasDeTraza(const std::string& errores) {
    return Lineas(errores.substr(0, errores.find("bus summary:\n")));
}

// --trace: each frame with its time, direction, bytes and meaning; exception
// names in errors; a hint at the other framing when nothing came back.
TEST(Traza, FramesOnStandardErrorAndFramingHints) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen", "--set-float", "0=50", "--exception-at", "6:2"}, true, true)) << sim.error();
    const std::string rtu = "127.0.0.1:" + std::to_string(sim.rtuTcpPort());
    Cli leer;
    ASSERT_EQ(leer.Correr({"--tcp", rtu, "--trace", "read", "temperature"}), 0) << leer.Errores();
    const auto lineas = LineasDeTraza(leer.Errores());
    ASSERT_EQ(lineas.size(), 2u) << leer.Errores();
    const std::regex hora(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} )");
    EXPECT_TRUE(std::regex_search(lineas[0], hora)) << lineas[0];
    EXPECT_NE(lineas[0].find(" -> 01 03 00 00 00 02 C4 0B  unit 1, read registers 0-1 (2), CRC ok"), std::string::npos) << lineas[0];
    EXPECT_NE(lineas[1].find(" <- 01 03 04 42 48 00 00 "), std::string::npos) << lineas[1];
    EXPECT_NE(lineas[1].find("unit 1, reply with 4 data bytes (2 registers), CRC ok"), std::string::npos) << lineas[1];

    // The serial line and Modbus TCP are traced alike.
    SimProcess serie;
    ASSERT_TRUE(serie.start({"--frozen", "--set-float", "0=50"}, false, false, true)) << serie.error();
    for (const std::vector<std::string>& enlace : {std::vector<std::string>{"--serial", serie.ptyPath()},
                                                  std::vector<std::string>{"--tcp", "127.0.0.1:" + std::to_string(sim.tcpPort()), "--framing", "tcp"}}) {
        Cli cli;
        std::vector<std::string> args = enlace;
        args.insert(args.end(), {"--trace", "read", "temperature"});
        ASSERT_EQ(cli.Correr(args), 0) << cli.Errores();
        const auto traza = LineasDeTraza(cli.Errores());
        ASSERT_EQ(traza.size(), 2u) << cli.Errores();
        EXPECT_NE(traza[0].find(" -> "), std::string::npos) << traza[0];
        EXPECT_NE(traza[0].find("unit 1, read registers 0-1 (2)"), std::string::npos) << traza[0];
        EXPECT_NE(traza[1].find(" <- "), std::string::npos) << traza[1];
        EXPECT_NE(traza[1].find("unit 1, reply with 4 data bytes (2 registers)"), std::string::npos) << traza[1];
    }

    Cli excepcion;
    EXPECT_EQ(excepcion.Correr({"--tcp", rtu, "--trace", "read", "measurements"}), 1);
    EXPECT_NE(excepcion.Errores().find("<- 01 83 02 C0 F1  unit 1, exception 02 ILLEGAL DATA ADDRESS to function 3, CRC ok"),
              std::string::npos)
        << excepcion.Errores();
    EXPECT_NE(excepcion.Errores().find("registers 6-7: exception 02 ILLEGAL DATA ADDRESS from the meter (-3)"), std::string::npos)
        << excepcion.Errores();

    struct Caso {
        std::vector<std::string> args;
        const char* pista;
    };
    const Caso casos[] = {
        // Modbus TCP framing towards the RTU-over-TCP link, and the other way round.
        {{"--tcp", rtu, "--framing", "tcp"}, "nothing came back; if the gateway expects RTU frames over TCP, try --framing rtu"},
        {{"--tcp", "127.0.0.1:" + std::to_string(sim.tcpPort())}, "if the gateway speaks Modbus TCP, try --framing tcp"},
    };
    for (const Caso& c : casos) {
        Cli cli;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--timeout", "0.3", "read", "temperature"});
        EXPECT_EQ(cli.Correr(args), 1);
        EXPECT_NE(cli.Errores().find(c.pista), std::string::npos) << cli.Errores();
    }
}

}  // namespace

namespace {

std::string Correr(const std::string& orden) {
    std::string salida;
    if (FILE* p = popen((orden + " 2>&1").c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) salida += buf;
        pclose(p);
    }
    return salida;
}

// The conventions the three programs share: --version, and -h for help.
TEST(Convenciones, EveryProgramAnswersVersionAndHelp) {
    const std::string bin = fs::path(KAVRO_CLI_PATH).parent_path().string();
    for (const char* programa : {"kavro", "kavro-cli", "kavro-sim"}) {
        const std::string ruta = bin + "/" + programa;
        EXPECT_EQ(Correr(ruta + " --version").rfind(std::string(programa) + " ", 0), 0u) << programa;
        EXPECT_NE(Correr(ruta + " -h").find("Usage: " + std::string(programa)), std::string::npos) << programa;
    }
}

TEST(Convenciones, LogToStandardOutput) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen"}, false, true)) << sim.error();
    Cli cli;
    ASSERT_EQ(cli.Correr({"--tcp=127.0.0.1:" + std::to_string(sim.rtuTcpPort()), "log", "--interval=0.1", "--count=2", "--out=-"}), 0)
        << cli.Errores();
    const auto lineas = Lineas(cli.Salida());
    ASSERT_EQ(lineas.size(), 3u) << cli.Salida();
    EXPECT_EQ(lineas[0].rfind("timestamp,", 0), 0u);
    EXPECT_FALSE(fs::exists(cli.Dir() / "-"));
    EXPECT_NE(cli.Errores().find("log ended: 2 rows written, 0 reads failed, 0 gaps"), std::string::npos) << cli.Errores();
}

}  // namespace

namespace {

// Seconds between the first two requests the simulator logged.
double Separacion(const SimProcess& sim) {
    const auto pedidos = sim.requests();
    return pedidos.size() >= 2 ? pedidos[1].seconds - pedidos[0].seconds : -1;
}

}  // namespace

TEST(Pausas, TheQuietTimeBetweenRequestsIsTheMetersUnlessTheUserShortensIt) {
    // Modbus TCP: a pause after writing the request and one at the end of the
    // transaction, 0.15 s each by default.
    struct Caso {
        std::vector<std::string> pausa;
        double minimo;
    } casos[] = {{{}, 0.29}, {{"--pause", "40"}, 0.07}, {{"--pause=0"}, 0.0}};  // the log counts milliseconds
    for (const Caso& c : casos) {
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--frozen"})) << sim.error();
        std::vector<std::string> args = {"--tcp", "127.0.0.1:" + std::to_string(sim.tcpPort()), "--framing", "tcp"};
        args.insert(args.end(), c.pausa.begin(), c.pausa.end());
        args.insert(args.end(), {"read", "energy"});
        Cli cli;
        ASSERT_EQ(cli.Correr(args), 0) << cli.Errores();
        ASSERT_TRUE(sim.waitForRequests(2));
        EXPECT_GE(Separacion(sim), c.minimo) << (c.pausa.empty() ? "default" : c.pausa.back());
    }
    for (const char* malo : {"-1", "10001", "0.5", "x"}) {
        Cli cli;
        EXPECT_EQ(cli.Correr({"--tcp", "127.0.0.1:1", "--pause", malo, "read", "energy"}), 2) << malo;
        EXPECT_NE(cli.Errores().find("bad --pause"), std::string::npos) << cli.Errores();
    }
}

namespace {

using Reloj = std::chrono::steady_clock;

double SegundosDesde(Reloj::time_point t) { return std::chrono::duration<double>(Reloj::now() - t).count(); }

bool EsperarA(const std::function<bool()>& condicion, std::chrono::seconds limite = std::chrono::seconds(30)) {
    const auto fin = Reloj::now() + limite;
    while (!condicion() && Reloj::now() < fin) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return condicion();
}

// A loopback port nobody listens on (bound once, then given back).
int PuertoLibre() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof a;
    int puerto = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &largo) == 0)
        puerto = ntohs(a.sin_port);
    ::close(s);
    return puerto;
}

// Data rows and gap rows of a log file, header left out.
struct Filas {
    std::size_t datos = 0, huecos = 0;
    bool primeraEsHueco = false;
};
Filas ContarFilas(const std::string& texto) {
    Filas f;
    const auto lineas = Lineas(texto);
    for (std::size_t i = 1; i < lineas.size(); ++i) {
        const bool hueco = FilaDeHueco(lineas[i]);
        (hueco ? f.huecos : f.datos)++;
        if (i == 1) f.primeraEsHueco = hueco;
    }
    return f;
}

// An unattended logger started before its gateway listens: gap row, tries
// again with its pause, and logs once the gateway is there.
TEST(Desatendido, LogStartedBeforeTheGatewayLogsOnceItListens) {
    const int puerto = PuertoLibre();
    ASSERT_NE(puerto, 0);
    Cli cli;
    ASSERT_TRUE(cli.Lanzar({"--tcp=127.0.0.1:" + std::to_string(puerto), "log", "--interval=0.2", "--out", "meter.csv"}));
    ASSERT_TRUE(EsperarA([&] { return cli.Errores().find("link lost") != std::string::npos; })) << cli.Errores();
    ASSERT_NE(cli.Pid(), -1) << "still running: " << cli.Errores();
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen", "--set-float", "6=231", "--rtu-over-tcp", "127.0.0.1:" + std::to_string(puerto)}, false, false))
        << sim.error();
    ASSERT_TRUE(EsperarA([&] { return ContarFilas(Leer(cli.Dir() / "meter.csv")).datos >= 2; })) << cli.Errores();
    cli.Senal(SIGINT);
    EXPECT_EQ(cli.Esperar(), 1) << cli.Errores();
    const Filas f = ContarFilas(Leer(cli.Dir() / "meter.csv"));
    EXPECT_TRUE(f.primeraEsHueco);
    EXPECT_EQ(f.huecos, 1u);
    EXPECT_NE(cli.Errores().find("cannot connect"), std::string::npos) << cli.Errores();
    EXPECT_NE(cli.Errores().find("link back"), std::string::npos) << cli.Errores();
    EXPECT_NE(cli.Errores().find(", 1 gaps"), std::string::npos) << cli.Errores();
}

// A gateway that closes every connection after 7 requests, with 6 requests
// per row: the read the close cut off goes once more on a new connection,
// and no row is lost.
TEST(Desatendido, AGatewayThatClosesUsedConnectionsCostsNoRow) {
    for (const bool mbap : {true, false}) {
        SCOPED_TRACE(mbap ? "Modbus TCP" : "RTU over TCP");
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--frozen", "--close-after", "7"}, mbap, !mbap)) << sim.error();
        Cli cli;
        std::vector<std::string> args = {"--tcp", "127.0.0.1:" + std::to_string(mbap ? sim.tcpPort() : sim.rtuTcpPort())};
        if (mbap) args.insert(args.end(), {"--framing", "tcp", "--pause", "0"});
        args.insert(args.end(), {"log", "--interval", "0.05", "--count", "8", "--out", "meter.csv"});
        EXPECT_EQ(cli.Correr(args), 0) << cli.Errores();
        const Filas f = ContarFilas(Leer(cli.Dir() / "meter.csv"));
        EXPECT_EQ(f.datos, 8u) << cli.Errores();
        EXPECT_EQ(f.huecos, 0u) << cli.Errores();
        std::size_t cerradas = 0;
        for (const SimRequest& r : sim.requests()) cerradas += r.outcome == "closed";
        EXPECT_GE(cerradas, 7u) << "the gateway did close the connections";
    }
}

// Units 2 and 3 on a gateway that closes each connection at its fourth
// request: unit 3's temperature request. Unit 3 is asked again on a new
// connection and found.
TEST(Desatendido, ScanFindsAUnitAskedJustAsTheGatewayDrops) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen", "--unit", "2,3", "--close-after", "3"})) << sim.error();
    Cli cli;
    ASSERT_EQ(cli.Correr({"--tcp", "127.0.0.1:" + std::to_string(sim.tcpPort()), "--framing", "tcp", "--pause", "0", "scan", "--units",
                          "1-4", "--timeout", "0.2"}),
              0)
        << cli.Errores();
    EXPECT_EQ(UnidadesHalladas(cli.Salida()), (std::vector<int>{2, 3})) << cli.Salida() << cli.Errores();
}

// --duration is time: with slow reads (Modbus TCP's 0.3 s of pauses per
// request, six requests per row) far fewer reads fit than ticks.
TEST(Desatendido, LogDurationIsTimeNotTicks) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen"})) << sim.error();
    Cli cli;
    const auto inicio = Reloj::now();
    EXPECT_EQ(cli.Correr({"--tcp", "127.0.0.1:" + std::to_string(sim.tcpPort()), "--framing", "tcp", "log", "--interval", "0.2",
                          "--duration", "3", "--out", "meter.csv"}),
              0)
        << cli.Errores();
    const double segundos = SegundosDesde(inicio);
    EXPECT_LT(segundos, 9.0) << "a 3 s log";
    EXPECT_GE(ContarFilas(Leer(cli.Dir() / "meter.csv")).datos, 1u);
}

// Ctrl-C in the middle of a long reply wait (the simulator never answers)
// ends the command at once, with its summary.
TEST(Desatendido, CtrlCEndsALongWaitAtOnce) {
    struct Caso {
        const char* nombre;
        bool tcp, serie;
        std::vector<std::string> orden;
        const char* resumen;
    };
    const Caso casos[] = {
        {"log, Modbus TCP wait of 10 s", true, false, {"--framing", "tcp", "log", "--interval", "1", "--out", "meter.csv"}, "log ended: 0 rows"},
        {"log, serial 3 x 2 s", false, true, {"log", "--interval", "1", "--out", "meter.csv"}, "log ended: 0 rows"},
        {"scan with a 20 s wait", true, false, {"--framing", "tcp", "scan", "--units", "1-3", "--timeout", "20"}, "scan interrupted"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--frozen", "--no-reply-first", "1000000"}, c.tcp, false, c.serie)) << sim.error();
        std::vector<std::string> args = c.serie ? std::vector<std::string>{"--serial", sim.ptyPath()}
                                                : std::vector<std::string>{"--tcp", "127.0.0.1:" + std::to_string(sim.tcpPort())};
        args.insert(args.end(), c.orden.begin(), c.orden.end());
        Cli cli;
        ASSERT_TRUE(cli.Lanzar(args));
        ASSERT_TRUE(sim.waitForRequests(1, 10000));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well inside the wait
        const auto senal = Reloj::now();
        cli.Senal(SIGINT);
        cli.Esperar();
        EXPECT_LT(SegundosDesde(senal), 2.0);
        EXPECT_NE(cli.Errores().find(c.resumen), std::string::npos) << cli.Errores();
        EXPECT_EQ(cli.Errores().find("link lost"), std::string::npos) << "an interrupted read is no gap: " << cli.Errores();
    }
}

// A Modbus TCP reply with another transaction id came: the explanation says
// so, and does not send the user to the other framing.
TEST(Desatendido, AReplyWithAnotherTransactionIdIsNamed) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen", "--wrong-tid"})) << sim.error();
    Cli cli;
    EXPECT_EQ(cli.Correr({"--tcp", "127.0.0.1:" + std::to_string(sim.tcpPort()), "--framing", "tcp", "--timeout", "0.3", "read",
                          "temperature"}),
              1);
    const std::string e = cli.Errores();
    EXPECT_NE(e.find("registers 0-1: no matching reply within the TCP wait (-4): a reply with another transaction id came and was dropped"),
              std::string::npos)
        << e;
    EXPECT_EQ(e.find("no reply within"), std::string::npos) << e;
    EXPECT_EQ(e.find("--framing"), std::string::npos) << e;
    EXPECT_EQ(Lineas(e).size(), 1u) << e;
}

// Host names and addresses beyond 15 characters, IPv6 in brackets.
TEST(Desatendido, TcpTakesIpv6AndLongHostNames) {
    SimProcess v4, v6;
    ASSERT_TRUE(v4.start({"--frozen", "--set-float", "0=50"}, false, true)) << v4.error();
    ASSERT_TRUE(v6.start({"--frozen", "--set-float", "0=50", "--rtu-over-tcp", "[::1]:0"}, false, false)) << v6.error();
    const std::vector<std::string> servidores = {
        "[::1]:" + std::to_string(v6.rtuTcpPort()),
        "localhost:" + std::to_string(v4.rtuTcpPort()),
        "[::ffff:127.0.0.1]:" + std::to_string(v4.rtuTcpPort()),    // 16 characters
        "0177.0000.0000.0001:" + std::to_string(v4.rtuTcpPort()),   // 19 characters
    };
    for (const std::string& s : servidores) {
        Cli cli;
        EXPECT_EQ(cli.Correr({"--tcp", s, "read", "temperature", "--format", "csv"}), 0) << s << ": " << cli.Errores();
        EXPECT_NE(cli.Salida().find("temperature,,50,\u00b0C"), std::string::npos) << s << ": " << cli.Salida();
    }
}

}  // namespace

// kavro-cli run as a program against kavro-sim: every block on each of the
// three link paths, failures explained on standard error with their exit
// status, and the CSV log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/sim_process.h"

extern char** environ;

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
class Cli {
public:
    Cli() {
        char plantilla[] = "/tmp/kavro-cli-test-XXXXXX";
        if (mkdtemp(plantilla) != nullptr) dir_ = plantilla;
    }
    ~Cli() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    Cli(const Cli&) = delete;
    Cli& operator=(const Cli&) = delete;

    bool Lanzar(const std::vector<std::string>& args) {
        std::vector<std::string> todos = {KAVRO_CLI_PATH};
        todos.insert(todos.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : todos) argv.push_back(a.data());
        argv.push_back(nullptr);

        std::vector<std::string> entorno;
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) entorno.emplace_back(*e);
        }
        entorno.push_back("XDG_CONFIG_HOME=" + (dir_ / "config").string());
        std::vector<char*> envp;
        for (std::string& e : entorno) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        posix_spawn_file_actions_addopen(&acciones, 1, (dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&acciones, 2, (dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&acciones, dir_.c_str());
        const int r = posix_spawn(&pid_, KAVRO_CLI_PATH, &acciones, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&acciones);
        if (r != 0) pid_ = -1;
        return r == 0;
    }

    // Exit status, or -1 when it did not end within the limit (then killed).
    int Esperar(std::chrono::seconds limite = std::chrono::seconds(60)) {
        const auto fin = std::chrono::steady_clock::now() + limite;
        int estado = 0;
        while (pid_ > 0) {
            const pid_t r = waitpid(pid_, &estado, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
            }
            if (std::chrono::steady_clock::now() > fin) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                pid_ = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    int Correr(const std::vector<std::string>& args) { return Lanzar(args) ? Esperar() : -1; }
    void Senal(int s) const { kill(pid_, s); }

    std::string Salida() const { return Leer(dir_ / "stdout"); }
    std::string Errores() const { return Leer(dir_ / "stderr"); }
    const fs::path& Dir() const { return dir_; }

private:
    fs::path dir_;
    pid_t pid_ = -1;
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
        {"temperature", "json", {"\"temperature\":{\"value\":50,\"unit\":\"degC\"}", "\"value\":323.15"}},
        {"measurements", "json", {"\"voltage\":{\"value\":230.5,\"unit\":\"V\"}", "{\"circuit\":33,"}},
        {"energy", "csv", {"energy_1,1,12.5,kWh\n", "energy_2,33,"}},
        {"demand", "table", {"demand_1", "\n     33  "}},
        {"maxmin", "json", {"\"voltage_max\"", "\"power_min\""}},
        {"status", "csv", {"output_1,,open,\n", "output_2,,closed,\n", "input_4,,0,\n"}},
        {"config", "csv", {"basic_0,,10,\n", "basic_1,,3,\n", "rated_current,1,150.0,A\n"}},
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
    ASSERT_EQ(lineas.size(), 3u) << Leer(cli.Dir() / "meter.csv");
    EXPECT_EQ(lineas[0].rfind("timestamp,voltage_V,current_1_A", 0), 0u);
    for (const std::string& l : lineas) EXPECT_EQ(Campos(l), 134u) << l;
    EXPECT_NE(lineas[1].find(",231,"), std::string::npos);
    const auto errores = Lineas(cli.Errores());
    ASSERT_EQ(errores.size(), 1u) << cli.Errores();
    EXPECT_NE(errores[0].find("registers 142-207"), std::string::npos) << errores[0];
    EXPECT_EQ(sim.requests().size(), 17u);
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

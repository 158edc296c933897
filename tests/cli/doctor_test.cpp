// kavro-cli's bus summary run as the program against kavro-sim: doctor names
// a late, a damaged and a silent unit, finds the framing a gateway speaks,
// and --trace ends with the summary, Ctrl-C included.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"

namespace {

class Cli : public ProgramRun {
public:
    Cli() : ProgramRun("kavro-cli-doctor") {}
    bool Lanzar(const std::vector<std::string>& args) { return ProgramRun::Lanzar(KAVRO_CLI_PATH, args); }
    int Correr(const std::vector<std::string>& args) { return ProgramRun::Correr(KAVRO_CLI_PATH, args); }
};

bool Tiene(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

// A bus of three meters behind an RTU-over-TCP gateway: unit 1 well, unit 7
// answering after 500 ms, unit 9 with a bad CRC on every reply; nothing at 12.
TEST(Doctor, NamesTheLateTheDamagedAndTheSilentUnit) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen", "--unit", "1,7,9", "--delay", "7:500", "--bad-crc-share", "9:100"}, false, true))
        << sim.error();
    Cli cli;
    const int salida = cli.Correr({"--tcp", "127.0.0.1:" + std::to_string(sim.rtuTcpPort()), "--timeout", "0.2", "doctor",
                                   "--units", "1,7,9,12", "--count", "3"});
    const std::string s = cli.Salida();
    EXPECT_EQ(salida, 1) << s << cli.Errores();
    EXPECT_TRUE(std::regex_search(s, std::regex("\n1 +3 +3 +[0-9.]+ +[0-9.]+ +[0-9.]+ +0 +0 +0 +0\n"))) << s;
    EXPECT_TRUE(Tiene(s, "unit 12 never answered: check its unit id, its address switch or its wiring")) << s;
    EXPECT_TRUE(Tiene(s, "unit 9: CRC errors on every reply: check baud rate and parity, or the bus termination")) << s;
    EXPECT_TRUE(std::regex_search(s, std::regex("unit 7 answers after (49[0-9]|5[0-9][0-9]) ms on average; its wait is 200 ms")))
        << s;
    EXPECT_FALSE(Tiene(s, "unit 1 ")) << "unit 1 answered well:\n" << s;
    EXPECT_FALSE(Tiene(s, "No unit answered well")) << s;
}

TEST(Doctor, AllWellIsExitStatusZeroWithoutAdvice) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen"}, false, true)) << sim.error();
    Cli cli;
    EXPECT_EQ(cli.Correr({"--tcp", "127.0.0.1:" + std::to_string(sim.rtuTcpPort()), "doctor", "--count", "2"}), 0)
        << cli.Salida() << cli.Errores();
    const std::string s = cli.Salida();
    EXPECT_EQ(s.rfind("unit  asked  answered  median ms  95% ms  max ms  time-outs  CRC  exceptions  foreign\n1 ", 0), 0u) << s;
    EXPECT_TRUE(std::regex_search(s, std::regex("\n1 +2 +2 +[0-9.]+ +[0-9.]+ +[0-9.]+ +0 +0 +0 +0\n$"))) << s;
}

// A serial adapter behind a pseudo-terminal takes any baud rate, so the
// settings search cannot be shown on one: on TCP the other framing is tried.
TEST(Doctor, ASilentLineTriesTheOtherFramingAndNamesTheOneThatAnswered) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen"})) << sim.error();
    Cli cli;
    const int salida = cli.Correr({"--tcp", "127.0.0.1:" + std::to_string(sim.tcpPort()), "--framing", "rtu", "--timeout",
                                   "0.2", "doctor", "--count", "2"});
    const std::string s = cli.Salida();
    EXPECT_EQ(salida, 2) << s << cli.Errores();
    EXPECT_TRUE(Tiene(s, "unit 1 never answered")) << s;
    EXPECT_TRUE(Tiene(s, "\nNo unit answered well; trying other settings on unit 1:\n"
                         "unit 1 answers with --framing tcp (Modbus TCP)\n")) << s;
}

// On a serial line (a pseudo-terminal): a unit that is there and one that
// is not, with the wait the tool was given.
TEST(Doctor, OnASerialLineTheMissingUnitIsNamed) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen"}, false, false, true)) << sim.error();
    Cli cli;
    const int salida = cli.Correr({"--serial", sim.ptyPath(), "--timeout", "0.2", "doctor", "--units", "1-2", "--count", "2"});
    const std::string s = cli.Salida();
    EXPECT_EQ(salida, 1) << s << cli.Errores();
    EXPECT_TRUE(std::regex_search(s, std::regex("\n1 +2 +2 +[0-9.]+ +[0-9.]+ +[0-9.]+ +0 +0 +0 +0\n"))) << s;
    EXPECT_TRUE(std::regex_search(s, std::regex("\n2 +[0-9]+ +0 +- +- +- +[0-9]+ +0 +0 +0\n"))) << s;
    EXPECT_TRUE(Tiene(s, "\nunit 2 never answered: check its unit id, its address switch or its wiring\n")) << s;
    EXPECT_FALSE(Tiene(s, "No unit answered well")) << s;
}

TEST(Doctor, BadUnitsAreBadUsage) {
    Cli cli;
    EXPECT_EQ(cli.Correr({"--tcp", "127.0.0.1:1", "doctor", "--units", "1,300"}), 2);
    EXPECT_TRUE(Tiene(cli.Errores(), "bad --units 1,300")) << cli.Errores();
}

// --trace: the summary follows the frames on standard error, also when
// Ctrl-C ends a read in the middle of its reply wait.
TEST(TraceSummary, FollowsTheFramesAlsoAfterCtrlC) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen", "--no-reply-first", "1000"}, false, true)) << sim.error();
    Cli cli;
    ASSERT_TRUE(cli.Lanzar({"--tcp", "127.0.0.1:" + std::to_string(sim.rtuTcpPort()), "--timeout", "10", "--trace", "read",
                            "temperature"}));
    ASSERT_TRUE(sim.waitForRequests(1, 5000));
    cli.Senal(SIGINT);
    EXPECT_EQ(cli.Esperar(std::chrono::seconds(5)), 1);
    const std::string e = cli.Errores();
    const auto trama = e.find(" -> ");
    const auto resumen = e.find("bus summary:\nunit  asked");
    ASSERT_NE(trama, std::string::npos) << e;
    ASSERT_NE(resumen, std::string::npos) << e;
    EXPECT_LT(trama, resumen) << e;
    EXPECT_TRUE(std::regex_search(e.substr(resumen), std::regex("\n1 +1 +0 +- +- +- +1 +0 +0 +0\n"))) << e;
}

TEST(TraceSummary, AReadEndsWithItsUnitsFigures) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen"}, false, true)) << sim.error();
    Cli cli;
    ASSERT_EQ(cli.Correr({"--tcp", "127.0.0.1:" + std::to_string(sim.rtuTcpPort()), "--trace", "read", "temperature"}), 0)
        << cli.Errores();
    const std::string e = cli.Errores();
    EXPECT_TRUE(std::regex_search(e, std::regex("bus summary:\nunit .*\n1 +([0-9]+) +\\1 +[0-9.]+ +[0-9.]+ +[0-9.]+ +0 +0 +0 +0\n$"))) << e;
}

}  // namespace

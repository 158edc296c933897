// kavro-sim as a program: options, start-up, the state file, the stop.
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/sim_process.h"
#include "wire_client.h"

namespace {

// `status` is the exit status, or -1 when the program could not be run or did not exit normally.
struct RunResult {
    int status;
    std::string output;
};

// Runs kavro-sim to completion, standard output and error together.
RunResult RunSim(const std::string& args) {
    // popen() hands the command to the shell, which splits `args` at blanks: "--unit 0" arrives as
    // two arguments and an empty string as none.
    const std::string command = std::string(KAVRO_SIM_PATH) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    // A failed popen() leaves -1 in `status`, which WIFEXITED does not take for a normal exit, so
    // the caller gets -1 and no expected status matches.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(SimProgram, HelpListsTheOptions) {
    const RunResult r = RunSim("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--tcp", "--rtu-over-tcp", "--serial", "--pty", "--unit", "--log", "--state", "--set-float",
                               "--exception-at", "--no-reply-every", "--split", "--close-after", "--wrong-tid"})
        EXPECT_NE(r.output.find(option), std::string::npos) << option;
}

TEST(SimProgram, BadOptionsGiveOneLineAndStatus2) {
    // The empty string runs the program with no arguments at all, which counts as wrong usage too,
    // and "--delay" stands without its value. Where --pty is given, a link is present and only the
    // other option can be at fault.
    const char* cases[] = {"--tcp 127.0.0.1", "--unit 0", "--unit 300", "--framing 7N1 --pty", "--set 3=1 --pty",
                           "--set-float 6=abc --pty", "--frobnicate", "", "--delay"};
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        const RunResult r = RunSim(args);
        EXPECT_EQ(r.status, 2);
        // One newline means the message is a single line, with no usage text after it.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        // rfind() from position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(r.output.rfind("kavro-sim: ", 0), 0u) << r.output;
    }
}

TEST(SimProgram, PortInUseIsAClearErrorWithStatus1) {
    SimProcess first;
    ASSERT_TRUE(first.start()) << first.error();
    // `first` lives until the end of the test and keeps its port, so the second program cannot
    // bind it.
    const RunResult r = RunSim("--tcp 127.0.0.1:" + std::to_string(first.tcpPort()));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("cannot listen"), std::string::npos) << r.output;
}

TEST(SimProgram, ListensOnEveryLinkAndStopsOnSigterm) {
    SimProcess sim;
    // The flags switch on TCP, RTU over TCP and the pseudo-terminal, in that order, and the first
    // two listening lines below come in the same order.
    ASSERT_TRUE(sim.start({}, true, true, true)) << sim.error();
    ASSERT_EQ(sim.listeningLines().size(), 3u);
    EXPECT_EQ(sim.listeningLines()[0], "listening on tcp 127.0.0.1:" + std::to_string(sim.tcpPort()));
    EXPECT_EQ(sim.listeningLines()[1], "listening on rtu-tcp 127.0.0.1:" + std::to_string(sim.rtuTcpPort()));
    EXPECT_EQ(sim.ptyPath().rfind("/dev/pts/", 0), 0u);
    EXPECT_GT(sim.tcpPort(), 0);
    EXPECT_NE(sim.tcpPort(), sim.rtuTcpPort());
    // A connected client does not hold the stop up.
    const int fd = ConnectLoopback(sim.tcpPort());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(sim.running());
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_FALSE(sim.running());
    bool closed = false;
    // The byte asked for is not expected. ReceiveFor() sets `closed` when read() reports the end
    // of the connection, so this shows that the stop reached the client and did not just time out.
    ReceiveFor(fd, 1, 1000, &closed);
    EXPECT_TRUE(closed);
    close(fd);
}

TEST(SimProgram, StopsOnCtrlC) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.error();
    kill(sim.pid(), SIGINT);
    // Polls for at most 200 times 5 ms, about one second; stop() afterwards only has to report the
    // exit status.
    for (int i = 0; i < 200 && sim.running(); ++i) usleep(5000);
    EXPECT_FALSE(sim.running());
    EXPECT_EQ(sim.stop(), 0);
}

// A serial device: here the client end of a pseudo-terminal pair made by the
// test, which stands in for the line.
TEST(SimProgram, ServesASerialDeviceWithTheGivenFraming) {
    const int line = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(line, 0);
    // grantpt() and unlockpt() have to come before anyone opens the client end by its name.
    ASSERT_EQ(grantpt(line), 0);
    ASSERT_EQ(unlockpt(line), 0);
    termios tio{};
    tcgetattr(line, &tio);
    // Without raw mode the line would echo bytes and treat some of them as control characters, so
    // frames would not arrive byte for byte.
    cfmakeraw(&tio);
    tcsetattr(line, TCSANOW, &tio);
    const std::string device = ptsname(line);
    SimProcess sim;
    // `false` switches TCP off, which leaves the serial device as the first listening line.
    ASSERT_TRUE(sim.start({"--serial", device, "--baud", "19200", "--framing", "8E1", "--frozen", "--set-float", "6=50"}, false))
        << sim.error();
    EXPECT_EQ(sim.listeningLines().at(0), "listening on serial " + device);
    ASSERT_TRUE(SendAll(line, WithCrc(ReadRequest(1, 6, 2))));
    // 50.0 is 0x42480000. The reply is unit, function, byte count 4 and four data bytes, and the
    // CRC makes it 9 bytes.
    EXPECT_EQ(Hex(ReceiveFor(line, 9, 1000)), Hex(WithCrc({1, 3, 4, 0x42, 0x48, 0, 0})));
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.requests()[0].link, "serial");
    sim.stop();
    close(line);
}

TEST(SimProgram, UnusableSerialDeviceIsAClearError) {
    // Never started; it only lends its temporary directory, in which the named device does not
    // exist.
    SimProcess sim;
    const RunResult r = RunSim("--serial " + sim.tempDir() + "/no-such-device");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("no-such-device"), std::string::npos) << r.output;
    // /dev/null can be opened but is no terminal, and 12345 is no standard rate. Only the status
    // is checked, not which of the two is reported.
    EXPECT_EQ(RunSim("--serial /dev/null --baud 12345").status, 1);
}

// Opens a connection of its own for one register. When the connection fails the result stays
// 0xFFFF, which none of the callers expects, so their comparison fails.
std::uint16_t ReadRegister(int port, int reg) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    std::uint16_t value = 0xFFFF;
    modbus_set_slave(ctx, 1);
    if (modbus_connect(ctx) == 0) {
        EXPECT_EQ(modbus_read_registers(ctx, reg, 1, &value), 1);
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return value;
}

// Writes demand settings 2125-2129 (0x1E02, 9, 45, 2, 1) with libmodbus.
void WriteDemandSettings(int port) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    modbus_set_slave(ctx, 1);
    // An ASSERT leaves only this helper, not the test that called it; the test notices through the
    // values it reads back later.
    ASSERT_EQ(modbus_connect(ctx), 0);
    const std::uint16_t demand[] = {0x1E02, 9, 45, 2, 1};
    ASSERT_EQ(modbus_write_registers(ctx, 2125, 5, demand), 5);
    modbus_close(ctx);
    modbus_free(ctx);
}

TEST(SimProgram, StateFileKeepsWrittenConfigurationAcrossRestarts) {
    SimProcess sim;
    const std::string state = sim.tempDir() + "/meter.state";
    ASSERT_TRUE(sim.start({"--state", state})) << sim.error();
    EXPECT_EQ(ReadRegister(sim.tcpPort(), 2127), 60);  // factory value
    WriteDemandSettings(sim.tcpPort());
    ASSERT_EQ(sim.stop(), 0);

    // No temporary file is left beside it.
    int files = 0;
    // Adds 1 for each entry other than the request log, so the total of 1 below is the state file
    // alone.
    for (const auto& entry : std::filesystem::directory_iterator(sim.tempDir())) files += entry.path().filename() != "requests.log";
    EXPECT_EQ(files, 1);

    // The same SimProcess is started again, so its temporary directory and the state file in it
    // are still there.
    ASSERT_TRUE(sim.start({"--state", state})) << sim.error();
    EXPECT_EQ(ReadRegister(sim.tcpPort(), 2125), 0x1E02);
    EXPECT_EQ(ReadRegister(sim.tcpPort(), 2127), 45);
    EXPECT_EQ(ReadRegister(sim.tcpPort(), 2052), 0x0A03);  // untouched factory value
    ASSERT_EQ(sim.stop(), 0);

    // Without the file the meter starts from the factory configuration.
    ASSERT_TRUE(sim.start()) << sim.error();
    EXPECT_EQ(ReadRegister(sim.tcpPort(), 2127), 60);
}

// The temporary file of a state write is created afresh under a name no one
// can foresee: a link planted under the name of the temporary file of old
// (<state>.tmp<pid>) is left alone, and the file it points to untouched.
TEST(SimProgram, StateWriteGoesThroughNoPlantedLink) {
    SimProcess sim;
    const std::string state = sim.tempDir() + "/meter.state";
    const std::string victim = sim.tempDir() + "/victim";
    std::ofstream(victim) << "precious\n";
    ASSERT_TRUE(sim.start({"--state", state})) << sim.error();
    // The name contains the process id, so the link can only be planted after start(), and it has
    // to be there before the write that changes the state.
    const std::string planted = state + ".tmp" + std::to_string(sim.pid());
    std::filesystem::create_symlink(victim, planted);
    WriteDemandSettings(sim.tcpPort());
    ASSERT_EQ(sim.stop(), 0);

    std::ifstream victimIn(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victimIn), {}), "precious\n");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    // symlink_status() does not follow links, so a state path that had itself become a link would
    // fail here.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(state)));
    std::ifstream stateIn(state);
    const std::string text(std::istreambuf_iterator<char>(stateIn), {});
    // The state file holds an address and a value per line in decimal; 0x1E02 is 7682.
    EXPECT_NE(text.find("2125 7682\n"), std::string::npos) << text;
    // Only the state file, the link, its target and the log are there.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sim.tempDir())) files += entry.path().filename() != "requests.log";
    EXPECT_EQ(files, 3);
}

TEST(SimProgram, DamagedStateFileIsRefused) {
    SimProcess sim;
    const std::string state = sim.tempDir() + "/meter.state";
    // In turn: a wrong first line, a value above the 65535 a register can hold, and register 6,
    // which is a measurement and not configuration.
    const char* contents[] = {"not a state file\n", "kavro-sim state 1\n2049 70000\n", "kavro-sim state 1\n6 1\n"};
    for (const char* text : contents) {
        SCOPED_TRACE(text);
        std::ofstream(state) << text;
        EXPECT_FALSE(sim.start({"--state", state}));
        // start() only tells that the program did not come up, so it is run again to see the
        // status and the message. --pty gives it a link, which leaves the state file as the reason
        // to refuse.
        const RunResult r = RunSim("--pty --state " + state);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(state), std::string::npos) << r.output;
    }
}

TEST(SimProgram, ClearLogStartsTheRequestListAgain) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--frozen"})) << sim.error();
    ReadRegister(sim.tcpPort(), 6);
    // The first request must be logged before the log is cleared; if it arrived later it would
    // count towards the second list.
    ASSERT_TRUE(sim.waitForRequests(1));
    sim.clearLog();
    EXPECT_TRUE(sim.requests().empty());
    ReadRegister(sim.tcpPort(), 2049);
    ASSERT_TRUE(sim.waitForRequests(1));
    ASSERT_EQ(sim.requests().size(), 1u);
    EXPECT_EQ(sim.requests()[0].address, 2049);
}

}  // namespace

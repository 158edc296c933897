// Starting and stopping kavro-sim from a test, and reading its request log.
//
//   SimProcess sim;
//   ASSERT_TRUE(sim.start({"--frozen", "--set-float", "0=25.0"})) << sim.error();
//   ... connect to 127.0.0.1:sim.tcpPort() ...
//   ASSERT_TRUE(sim.waitForRequests(1));
//   EXPECT_EQ(sim.requests()[0].address, 0);
//
// start() runs kavro-sim with a --log file in a fresh temporary folder and
// waits (at most 5 s) until every link has printed its "listening on" line.
// TCP links listen on 127.0.0.1 with a free port. stop() sends SIGTERM and
// waits; the destructor stops the simulator too, and removes the folder. The
// simulator also gets SIGTERM if the test process dies first.
//
// Request log, one line per request that reached the simulator (tab-separated):
//   seconds  link  unit  function  address  count  written  outcome
//   link:    "tcp", "rtu-tcp" or "serial" (also for a pseudo-terminal)
//   address, count: -1 here when the request carried none ("-" in the file)
//   written: the registers of a function-16 request ("-" in the file: none)
//   outcome: "answered", "exception NN" (two hex digits, e.g. "exception 02"),
//            "no-reply" (another unit, a fault, a broadcast) or "closed"
//
// Useful options (kavro-sim --help lists all): --frozen (measurements stay
// put), --set REG[-LAST]=VALUE, --set-float REG[-LAST]=VALUE (floats at REG,
// REG+2, ...), --unit N, --delay MS, --no-reply-first N, --no-reply-after N,
// --no-reply-every N, --silent UNIT[:N], --exception-at ADDR[:CODE], --bad-crc, --split MS,
// --wrong-tid, --wrong-byte-count, --close-after N, --faults-from N,
// --faults-until N, --state FILE, --converter (RTU-over-TCP clients share one
// serial side; a late reply goes to the client connected last).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct SimRequest {
    double seconds = 0;
    std::string link;
    int unit = 0;
    int function = 0;
    int address = -1;
    int count = -1;
    std::vector<std::uint16_t> written;
    std::string outcome;
};

class SimProcess {
public:
    SimProcess();
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the simulator with the links asked for, then extraArgs (more
    // links may be given there too: --serial DEVICE, another --tcp ...).
    // False, with a reason in error(), when it did not come up.
    bool start(std::vector<std::string> extraArgs = {}, bool tcp = true, bool rtuOverTcp = false, bool pty = false);

    // SIGTERM, then waits (SIGKILL after 5 s). Returns the exit status, or
    // -1 when it was not running or did not exit on its own.
    int stop();
    bool running() const;
    pid_t pid() const { return pid_; }

    int tcpPort() const { return tcpPort_; }          // 0 when not started with tcp
    int rtuTcpPort() const { return rtuTcpPort_; }    // 0 when not started with rtuOverTcp
    const std::string& ptyPath() const { return ptyPath_; }  // empty when no pty
    // Every "listening on ..." line printed, in order.
    const std::vector<std::string>& listeningLines() const { return lines_; }

    std::vector<SimRequest> requests() const;
    // Waits (polling the log) until it holds at least `count` requests.
    bool waitForRequests(std::size_t count, int timeoutMs = 3000) const;
    void clearLog();

    const std::string& logPath() const { return logPath_; }
    // A temporary folder of this instance, removed by the destructor: a place
    // for a --state file or other files of the test.
    const std::string& tempDir() const { return tempDir_; }
    const std::string& error() const { return error_; }

    // Before start(): the simulator's standard error goes to a file in the
    // temporary folder (read with stderrText()) instead of the test's; and
    // its soft limit of open descriptors (RLIMIT_NOFILE) becomes `files`.
    void captureStderr() { captureStderr_ = true; }
    void limitOpenFiles(int files) { fileLimit_ = files; }
    std::string stderrText() const;

private:
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    int tcpPort_ = 0;
    int rtuTcpPort_ = 0;
    std::string ptyPath_;
    std::vector<std::string> lines_;
    std::string tempDir_;
    std::string logPath_;
    std::string error_;
    bool captureStderr_ = false;
    int fileLimit_ = 0;
};

// kavro-sim under clients that misbehave: one that sends requests and never
// reads the replies, and more connections than the simulator has descriptors
// for. Its memory (VmRSS) and CPU time, read from /proc, stay within bounds
// far above what it needs and far below what an unbounded simulator takes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/sim_process.h"
#include "wire_client.h"

namespace {

// Memory the simulator may gain over its idle size while a client misbehaves.
constexpr long RSS_GROWTH_BOUND_KB = 48 * 1024;
// Share of one core the simulator may use over a second in which it has
// nothing to do but wait.
constexpr double IDLE_CPU_BOUND = 0.2;

long RssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// User and system CPU time of the process so far, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name in brackets: state is field 3, utime 14, stime 15.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14) utime = std::stoull(field);
        if (n == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU time the process takes over one second of waiting.
double CpuOverOneSecond(pid_t pid) {
    const double before = CpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return CpuSeconds(pid) - before;
}

// Waits (at most `seconds`) for a second in which the process stays within
// the idle bound: it has worked off what it was given. False if it never did.
bool WaitUntilIdle(pid_t pid, int seconds) {
    for (int i = 0; i < seconds; ++i)
        if (CpuOverOneSecond(pid) <= IDLE_CPU_BOUND) return true;
    return false;
}

// Reads and drops whatever comes until the peer has closed the connection
// (true) or `timeoutMs` passed (false).
bool DrainUntilClosed(int fd, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
    }
    return false;
}

// Reads 125 registers (from 6, voltage on) on an RTU-over-TCP connection: the whole reply, or
// fewer bytes when none came in time.
Bytes ReadBlock(int fd) {
    if (!SendAll(fd, WithCrc(ReadRequest(1, 6, 125)))) return {};
    return ReceiveFor(fd, 255, 3000);
}

// Sends requests for 255-byte replies, 512 to a burst, through `put` on the
// non-blocking `fd` until `requests` have gone, `limit` is up, or the peer
// takes no more (a closed connection). The bytes sent.
template <class Put>
std::size_t Flood(int fd, std::size_t requests, std::chrono::seconds limit, Put put) {
    Bytes burst;
    const Bytes one = WithCrc(ReadRequest(1, 6, 125));
    for (int i = 0; i < 512; ++i) burst.insert(burst.end(), one.begin(), one.end());
    std::size_t sent = 0;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (sent < requests * one.size() && std::chrono::steady_clock::now() < until) {
        const ssize_t n = put(burst);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            break;  // EPIPE or ECONNRESET: the simulator closed it
        }
    }
    return sent;
}

TEST(SimLoad, AClientThatNeverReadsIsDisconnected) {
    SimProcess sim;
    sim.captureStderr();
    ASSERT_TRUE(sim.start({"--frozen"}, false, true)) << sim.error();
    const long idleRss = RssKb(sim.pid());
    const double cpuBefore = CpuSeconds(sim.pid());

    const int fd = ConnectLoopback(sim.rtuTcpPort());
    ASSERT_GE(fd, 0);
    const int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // At most 400000 requests (100 MB of replies), which an unbounded
    // simulator would keep.
    const std::size_t sent = Flood(fd, 400000, std::chrono::seconds(30),
                                   [fd](const Bytes& b) { return send(fd, b.data(), b.size(), MSG_NOSIGNAL); });
    // Whatever the system had buffered has been worked off by now.
    EXPECT_TRUE(WaitUntilIdle(sim.pid(), 20));
    EXPECT_LE(RssKb(sim.pid()) - idleRss, RSS_GROWTH_BOUND_KB) << "idle " << idleRss << " kB";
    EXPECT_LE(CpuSeconds(sim.pid()) - cpuBefore, 10.0);
    EXPECT_TRUE(DrainUntilClosed(fd, 5000)) << sent << " bytes of requests sent and still connected";
    close(fd);
    EXPECT_NE(sim.stderrText().find("does not read its replies"), std::string::npos) << sim.stderrText();

    // Everyone else is still served.
    const int other = ConnectLoopback(sim.rtuTcpPort());
    ASSERT_GE(other, 0);
    EXPECT_EQ(ReadBlock(other).size(), 255u);
    close(other);
}

// The same on the pseudo-terminal: replies a client leaves unread are dropped
// once the line is full, neither kept without bound nor handed to the client
// that opens the line next, which gets its own reply and nothing before it.
TEST(SimLoad, APtyClientThatNeverReadsLeavesNoRepliesForTheNext) {
    SimProcess sim;
    sim.captureStderr();
    ASSERT_TRUE(sim.start({"--frozen", "--set-float", "0=25.0"}, false, false, true)) << sim.error();
    const long idleRss = RssKb(sim.pid());

    const int fd = OpenSerialClient(sim.ptyPath());
    ASSERT_GE(fd, 0);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // At most 5 s or 200000 requests (50 MB of replies).
    Flood(fd, 200000, std::chrono::seconds(5), [fd](const Bytes& b) { return write(fd, b.data(), b.size()); });
    EXPECT_TRUE(WaitUntilIdle(sim.pid(), 20));
    EXPECT_LE(RssKb(sim.pid()) - idleRss, RSS_GROWTH_BOUND_KB) << "idle " << idleRss << " kB";
    close(fd);
    EXPECT_NE(sim.stderrText().find("does not read its replies"), std::string::npos) << sim.stderrText();

    const int next = OpenSerialClient(sim.ptyPath());
    ASSERT_GE(next, 0);
    ASSERT_TRUE(SendAll(next, WithCrc(ReadRequest(1, 0, 2))));
    EXPECT_EQ(Hex(ReceiveFor(next, 9, 1000)), Hex(WithCrc({1, 3, 4, 0x41, 0xC8, 0, 0})));
    EXPECT_TRUE(ReceiveFor(next, 1, 200).empty()) << "nothing after its own reply";
    close(next);
}

TEST(SimLoad, AtTheDescriptorLimitNewConnectionsWaitWithoutSpinning) {
    SimProcess sim;
    sim.captureStderr();
    sim.limitOpenFiles(32);
    ASSERT_TRUE(sim.start({"--frozen"}, false, true)) << sim.error();
    const long idleRss = RssKb(sim.pid());

    // About 24 descriptors are left for clients; the rest of these wait in
    // the listening socket's backlog (16).
    std::vector<int> clients;
    for (int i = 0; i < 36; ++i) {
        const int fd = ConnectLoopback(sim.rtuTcpPort());
        ASSERT_GE(fd, 0) << i;
        clients.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(CpuOverOneSecond(sim.pid()), IDLE_CPU_BOUND);
    EXPECT_LE(RssKb(sim.pid()) - idleRss, RSS_GROWTH_BOUND_KB);
    EXPECT_NE(sim.stderrText().find("cannot accept a connection"), std::string::npos) << sim.stderrText();

    // The first clients go; the last one, which waited, is served.
    for (int i = 0; i < 20; ++i) close(clients[static_cast<std::size_t>(i)]);
    EXPECT_EQ(ReadBlock(clients.back()).size(), 255u);
    for (std::size_t i = 20; i < clients.size(); ++i) close(clients[i]);
}

}  // namespace

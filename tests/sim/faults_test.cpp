// Every fault option of kavro-sim, seen on the wire.
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "tests/support/sim_process.h"
#include "wire_client.h"

namespace {

// Every simulator in these tests starts with these options through With(), so a read of registers
// 6 and 7 has one known answer: 50.0 is the float 0x42480000, sent as 42 48 00 00.
const std::vector<std::string> PINNED = {"--frozen", "--set-float", "6=50.0"};
// The reply to a read of two registers at 6, as function, byte count and data. It carries neither
// unit nor CRC; Rtu() or the test adds them.
const Bytes VOLTAGE_PDU = {3, 4, 0x42, 0x48, 0, 0};

// Puts unit 1 before the PDU and the CRC after it. VOLTAGE_PDU becomes 1 + 6 + 2 = 9 bytes, the
// length the RTU tests ask ReceiveFor for. Replies of another unit cannot be built with it.
Bytes Rtu(const Bytes& pdu) {
    Bytes frame{1};
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    return WithCrc(frame);
}

std::vector<std::string> With(std::vector<std::string> args) {
    args.insert(args.begin(), PINNED.begin(), PINNED.end());
    return args;
}

// A raw Modbus TCP client on a started simulator.
struct TcpClient {
    // Owned by the client and closed in the destructor when it is not negative. Tests also read
    // from it directly when a reply comes later than Ask waited.
    int fd;
    explicit TcpClient(int port) : fd(ConnectLoopback(port)) {}
    ~TcpClient() {
        if (fd >= 0) close(fd);
    }
    // Sends one request in an MBAP header and returns what arrives, up to `want` bytes, within the
    // time given. A read of two registers takes 13 bytes (6 of header, the unit, 6 of PDU), an
    // exception 9. An empty or short result is no failure here, since several tests expect one.
    Bytes Ask(std::uint16_t transaction, const Bytes& request, std::size_t want, int timeoutMs, bool* closed = nullptr) {
        EXPECT_TRUE(SendAll(fd, Mbap(transaction, request)));
        return ReceiveFor(fd, want, timeoutMs, closed);
    }
};

TEST(SimFaults, ExceptionAtAddressWithDefaultAndGivenCode) {
    SimProcess sim;
    // Address 6 is given no code and must answer with 04; address 2049 asks for 06. The window
    // ends at request 2, so that request 3 can read 2049 normally.
    ASSERT_TRUE(sim.start(With({"--exception-at", "6", "--exception-at", "2049:6", "--faults-until", "2"}))) << sim.error();
    TcpClient c(sim.tcpPort());
    EXPECT_EQ(Hex(c.Ask(1, ReadRequest(1, 6, 2), 9, 1000)), Hex(Mbap(1, {1, 0x83, 0x04})));
    // An exception reply carries the function with its top bit set: the write, 0x10, comes back as
    // 0x90, as the read's 3 came back as 0x83 above.
    EXPECT_EQ(Hex(c.Ask(2, WriteRequest(1, 2049, {5}), 9, 1000)), Hex(Mbap(2, {1, 0x90, 0x06})));
    // Past the fault window the address is served; the refused write wrote nothing.
    const Bytes alarm = c.Ask(3, ReadRequest(1, 2049, 1), 11, 1000);
    // The write tried to store 5, so a register that had taken it would end in 00 05 here.
    EXPECT_EQ(Hex(alarm), Hex(Mbap(3, {1, 3, 2, 0x09, 0xE2})));  // 2530
    ASSERT_TRUE(sim.waitForRequests(3));
    EXPECT_EQ(sim.requests()[0].outcome, "exception 04");
    EXPECT_EQ(sim.requests()[1].outcome, "exception 06");
}

// Which of requests 1..6 get a reply under each silence option.
struct SilenceCase {
    std::vector<std::string> args;
    std::vector<bool> answered;
};

TEST(SimFaults, NoReplyOptionsSilenceTheRightRequests) {
    const SilenceCase cases[] = {
        {{"--no-reply-first", "2"}, {false, false, true, true, true, true}},
        {{"--no-reply-after", "3"}, {true, true, true, false, false, false}},
        {{"--no-reply-every", "3"}, {true, true, false, true, true, false}},
    };
    for (const SilenceCase& sc : cases) {
        SCOPED_TRACE(sc.args[0]);
        SimProcess sim;
        // The three flags choose the ways in, in this order: Modbus TCP, RTU over TCP, the serial
        // pseudo-terminal. Only the second is needed here.
        ASSERT_TRUE(sim.start(With(sc.args), false, true, false)) << sim.error();
        const int fd = ConnectLoopback(sim.rtuTcpPort());
        for (std::size_t i = 0; i < sc.answered.size(); ++i) {
            ASSERT_TRUE(SendAll(fd, WithCrc(ReadRequest(1, 6, 2))));
            // Silence can only be shown by waiting it out, so a silent request costs the full 100
            // ms, while an expected reply gets up to a second to arrive.
            const Bytes reply = ReceiveFor(fd, 9, sc.answered[i] ? 1000 : 100);
            EXPECT_EQ(reply.size(), sc.answered[i] ? 9u : 0u) << "request " << i + 1;
        }
        // The log is read by index below, so all six entries must be in it first.
        ASSERT_TRUE(sim.waitForRequests(6));
        const auto log = sim.requests();
        for (std::size_t i = 0; i < sc.answered.size(); ++i)
            EXPECT_EQ(log[i].outcome, sc.answered[i] ? "answered" : "no-reply") << "request " << i + 1;
        close(fd);
    }
}

TEST(SimFaults, DelayHoldsTheReplyBack) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(With({"--delay", "300"}))) << sim.error();
    TcpClient c(sim.tcpPort());
    // Nothing before the delay, the whole reply after it.
    EXPECT_TRUE(c.Ask(1, ReadRequest(1, 6, 2), 13, 200).empty());
    // No second request is sent: the first wait gave up at 200 ms, and the reply held until 300 ms
    // is picked up from the same socket.
    EXPECT_EQ(Hex(ReceiveFor(c.fd, 13, 1000)), Hex(Mbap(1, {1, 3, 4, 0x42, 0x48, 0, 0})));
}

TEST(SimFaults, BadCrcOnRtuPaths) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(With({"--bad-crc"}), true, true, true)) << sim.error();
    Bytes expected = Rtu(VOLTAGE_PDU);
    // The fault inverts both CRC bytes and leaves the rest of the frame alone, so the expected
    // frame is the good one with its last two bytes XORed with FF.
    expected[expected.size() - 2] ^= 0xFF;
    expected[expected.size() - 1] ^= 0xFF;
    const int rtu = ConnectLoopback(sim.rtuTcpPort());
    ASSERT_TRUE(SendAll(rtu, WithCrc(ReadRequest(1, 6, 2))));
    EXPECT_EQ(Hex(ReceiveFor(rtu, 9, 1000)), Hex(expected));
    close(rtu);
    // libmodbus over the serial line rejects the reply.
    modbus_t* ctx = modbus_new_rtu(sim.ptyPath().c_str(), 9600, 'N', 8, 1);
    ASSERT_NE(ctx, nullptr);
    modbus_set_slave(ctx, 1);
    ASSERT_EQ(modbus_connect(ctx), 0);
    std::uint16_t regs[2];
    EXPECT_EQ(modbus_read_registers(ctx, 6, 2, regs), -1);
    // errno tells a rejected CRC from a time-out, which would also return -1. It has to be checked
    // before another call can change it.
    EXPECT_EQ(errno, EMBBADCRC);
    modbus_close(ctx);
    modbus_free(ctx);
    // Modbus TCP has no CRC: its reply is intact.
    TcpClient c(sim.tcpPort());
    EXPECT_EQ(Hex(c.Ask(1, ReadRequest(1, 6, 2), 13, 1000)), Hex(Mbap(1, {1, 3, 4, 0x42, 0x48, 0, 0})));
}

TEST(SimFaults, SplitSendsTwoPartsWithAPause) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(With({"--split", "400"}), false, true, false)) << sim.error();
    const int fd = ConnectLoopback(sim.rtuTcpPort());
    ASSERT_TRUE(SendAll(fd, WithCrc(ReadRequest(1, 6, 2))));
    const Bytes whole = Rtu(VOLTAGE_PDU);
    // The first part arrives at once, the rest only after the pause.
    const Bytes first = ReceiveFor(fd, whole.size(), 250);
    // Half of 9 bytes, rounded down, is 4. The 250 ms wait ends well inside the 400 ms pause, so
    // the other 5 bytes cannot be in this part.
    EXPECT_EQ(first.size(), whole.size() / 2);
    Bytes all = first;
    const Bytes rest = ReceiveFor(fd, whole.size() - first.size(), 1000);
    all.insert(all.end(), rest.begin(), rest.end());
    EXPECT_EQ(Hex(all), Hex(whole));
    close(fd);
}

TEST(SimFaults, CloseAfterClosesEachConnectionAtItsNextRequest) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(With({"--close-after", "2"}))) << sim.error();
    TcpClient a(sim.tcpPort());
    EXPECT_EQ(a.Ask(1, ReadRequest(1, 6, 2), 13, 1000).size(), 13u);
    EXPECT_EQ(a.Ask(2, ReadRequest(1, 6, 2), 13, 1000).size(), 13u);
    bool closed = false;
    EXPECT_TRUE(a.Ask(3, ReadRequest(1, 6, 2), 13, 1000, &closed).empty());
    // An empty reply alone could be mere silence; the flag shows that the connection itself ended.
    EXPECT_TRUE(closed);
    // The count is per connection: a new one is served again.
    TcpClient b(sim.tcpPort());
    EXPECT_EQ(b.Ask(1, ReadRequest(1, 6, 2), 13, 1000).size(), 13u);
    // Three requests on the first connection and one on the second. The third is logged although
    // it got no reply, at index 2.
    ASSERT_TRUE(sim.waitForRequests(4));
    EXPECT_EQ(sim.requests()[2].outcome, "closed");
}

TEST(SimFaults, WrongTransactionIdentifier) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(With({"--wrong-tid"}))) << sim.error();
    TcpClient c(sim.tcpPort());
    // The identifier comes back one higher, 0x1235 for 0x1234, and the rest of the reply is
    // intact.
    EXPECT_EQ(Hex(c.Ask(0x1234, ReadRequest(1, 6, 2), 13, 1000)), Hex(Mbap(0x1235, {1, 3, 4, 0x42, 0x48, 0, 0})));
    // libmodbus refuses a reply to another transaction.
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", sim.tcpPort());
    modbus_set_slave(ctx, 1);
    // Seconds, then microseconds: 0.3 s.
    modbus_set_response_timeout(ctx, 0, 300000);
    ASSERT_EQ(modbus_connect(ctx), 0);
    std::uint16_t regs[2];
    EXPECT_EQ(modbus_read_registers(ctx, 6, 2, regs), -1);
    modbus_close(ctx);
    modbus_free(ctx);
}

TEST(SimFaults, WrongByteCountInReadReplies) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(With({"--wrong-byte-count"}), false, true, false)) << sim.error();
    const int fd = ConnectLoopback(sim.rtuTcpPort());
    ASSERT_TRUE(SendAll(fd, WithCrc(ReadRequest(1, 6, 2))));
    // Four data bytes announced as two; the CRC covers the frame as sent.
    EXPECT_EQ(Hex(ReceiveFor(fd, 9, 1000)), Hex(Rtu({3, 2, 0x42, 0x48, 0, 0})));
    close(fd);
}

TEST(SimFaults, FaultWindowLimitsReplyFaultsToSomeRequests) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(With({"--bad-crc", "--faults-from", "2", "--faults-until", "3"}), false, true, false)) << sim.error();
    const int fd = ConnectLoopback(sim.rtuTcpPort());
    const Bytes good = Rtu(VOLTAGE_PDU);
    for (int request = 1; request <= 4; ++request) {
        ASSERT_TRUE(SendAll(fd, WithCrc(ReadRequest(1, 6, 2))));
        const Bytes reply = ReceiveFor(fd, 9, 1000);
        // Both ends of the window count, and requests are numbered from 1: 2 and 3 are spoiled, 1
        // and 4 are not.
        EXPECT_EQ(reply == good, request == 1 || request == 4) << "request " << request;
    }
    close(fd);
}

}  // namespace

namespace {

// A bus of two meters where only unit 2 answers late.
TEST(SimFaults, DelayForOneUnitOnly) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(With({"--unit", "1,2", "--delay", "2:300"}))) << sim.error();
    TcpClient c(sim.tcpPort());
    // Unit 1 must answer within 200 ms, less than the 300 ms delay; were the delay applied to both
    // units, this would come back empty.
    EXPECT_EQ(Hex(c.Ask(1, ReadRequest(1, 6, 2), 13, 200)), Hex(Mbap(1, {1, 3, 4, 0x42, 0x48, 0, 0})));
    EXPECT_TRUE(c.Ask(2, ReadRequest(2, 6, 2), 13, 200).empty());
    EXPECT_EQ(Hex(ReceiveFor(c.fd, 13, 1000)), Hex(Mbap(2, {2, 3, 4, 0x42, 0x48, 0, 0})));
}

// A bus of two meters where unit 2 is silent, for good or for its first two
// requests only (a meter switched off that comes back); unit 1 answers
// throughout.
TEST(SimFaults, SilentUnitForGoodOrForItsFirstRequests) {
    // `silentRequests` is how many of unit 2's four requests go unanswered; 4 stands for silence
    // throughout the loop.
    struct Case {
        const char* silent;
        std::size_t silentRequests;
    };
    for (const Case& k : {Case{"2", 4}, Case{"2:2", 2}}) {
        SCOPED_TRACE(k.silent);
        SimProcess sim;
        ASSERT_TRUE(sim.start(With({"--unit", "1,2", "--silent", k.silent}))) << sim.error();
        TcpClient c(sim.tcpPort());
        for (std::uint16_t t = 1; t <= 4; ++t) {
            // The count is of unit 2's own requests. With "2:2" its second request is the fourth
            // on the connection and must still be silent, which a count shared with unit 1 would
            // get wrong.
            const bool silent = t <= k.silentRequests;
            EXPECT_EQ(c.Ask(t, ReadRequest(1, 6, 2), 13, 1000).size(), 13u) << "unit 1, request " << t;
            EXPECT_EQ(c.Ask(t, ReadRequest(2, 6, 2), 13, silent ? 100 : 1000).size(), silent ? 0u : 13u) << "unit 2, request " << t;
        }
    }
}

// A share of the RTU replies, spread evenly: 25 % is every fourth.
TEST(SimFaults, BadCrcShareSpoilsEveryNthRtuReply) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(With({"--bad-crc-share", "25"}), false, true)) << sim.error();
    const Bytes good = Rtu(VOLTAGE_PDU);
    const int rtu = ConnectLoopback(sim.rtuTcpPort());
    for (int request = 1; request <= 8; ++request) {
        ASSERT_TRUE(SendAll(rtu, WithCrc(ReadRequest(1, 6, 2))));
        const Bytes reply = ReceiveFor(rtu, 9, 1000);
        // The length is checked first because a missing reply also differs from the good frame and
        // would pass for a spoiled one on requests 4 and 8.
        ASSERT_EQ(reply.size(), 9u) << request;
        EXPECT_EQ(reply == good, request % 4 != 0) << "request " << request;
    }
    close(rtu);
}

// With a unit, only that unit's replies carry the bad CRC.
TEST(SimFaults, BadCrcShareForOneUnitOnly) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(With({"--unit", "1,2", "--bad-crc-share", "2:100"}), false, true)) << sim.error();
    const int rtu = ConnectLoopback(sim.rtuTcpPort());
    for (const int unit : {1, 2, 1, 2}) {
        // Rtu() always writes unit 1, so the good frame is built here with the unit that was
        // asked.
        Bytes pdu = VOLTAGE_PDU;
        pdu.insert(pdu.begin(), static_cast<unsigned char>(unit));
        const Bytes good = WithCrc(pdu);
        ASSERT_TRUE(SendAll(rtu, WithCrc(ReadRequest(unit, 6, 2))));
        const Bytes reply = ReceiveFor(rtu, 9, 1000);
        ASSERT_EQ(reply.size(), 9u) << unit;
        // A share of 100 spoils each reply of unit 2. Alternating the units shows that unit 1
        // stays good between them.
        EXPECT_EQ(reply == good, unit == 1) << "unit " << unit;
    }
    close(rtu);
}

}  // namespace

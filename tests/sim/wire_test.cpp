// kavro-sim against an independent Modbus master (libmodbus) over Modbus TCP
// and over a pseudo-terminal, and against raw RTU frames over TCP.
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <memory>

#include "tests/support/sim_process.h"
#include "wire_client.h"

namespace {

using Modbus = std::unique_ptr<modbus_t, void (*)(modbus_t*)>;

// The deleter of Modbus. modbus_free() does not close the connection, so modbus_close() has to
// come first; unique_ptr does not call it for a null context.
void CloseModbus(modbus_t* ctx) {
    modbus_close(ctx);
    modbus_free(ctx);
}

Modbus Connect(modbus_t* ctx) {
    // Ownership is taken before anything can fail, so the context is released on each way out.
    Modbus m(ctx, CloseModbus);
    if (ctx == nullptr) return m;
    modbus_set_slave(ctx, 1);
    // One second, so that a missing reply fails the test and does not hang it.
    modbus_set_response_timeout(ctx, 1, 0);
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. After a
    // failure the caller still gets the context, and its first request fails.
    EXPECT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
    return m;
}

Modbus ConnectTcp(int port) { return Connect(modbus_new_tcp("127.0.0.1", port)); }
// A pseudo-terminal passes bytes on whatever its line settings, so 9600 8N1 is only there because
// libmodbus asks for settings.
Modbus ConnectRtu(const std::string& path) { return Connect(modbus_new_rtu(path.c_str(), 9600, 'N', 8, 1)); }

// Known values pinned so they can be compared byte for byte.
const std::vector<std::string> PINNED = {"--frozen", "--set-float", "6=50.0", "--set-float", "0=25.0", "--set", "288=0x0200"};

// The temporary vector lives until the call has returned, so the pointer holds. With the high
// register first, 0x4248 and 0x0000 give 50.0.
float FloatOf(std::uint16_t high, std::uint16_t low) { return modbus_get_float_abcd(std::vector<std::uint16_t>{high, low}.data()); }

TEST(SimWire, TcpReplyCarriesTheEncodingByteForByte) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(PINNED)) << sim.error();
    Modbus mb = ConnectTcp(sim.tcpPort());
    // Voltage 50.0 V: 0x42480000, the high-order register first, high byte first.
    const std::uint8_t raw[] = {1, 3, 0, 6, 0, 2};
    // `raw` starts at the unit byte; libmodbus puts the MBAP header in front.
    ASSERT_GT(modbus_send_raw_request(mb.get(), raw, sizeof raw), 0);
    std::uint8_t reply[MODBUS_TCP_MAX_ADU_LENGTH];
    const int length = modbus_receive_confirmation(mb.get(), reply);
    // Six header bytes, then unit, function, byte count and four data bytes: 6 + 7 = 13. The
    // comparison below skips the header and starts at the unit.
    ASSERT_EQ(length, 13);
    EXPECT_EQ(Hex(Bytes(reply + 6, reply + length)), "01 03 04 42 48 00 00");

    std::uint16_t regs[2] = {};
    ASSERT_EQ(modbus_read_registers(mb.get(), 0, 2, regs), 2);
    EXPECT_EQ(regs[0], 0x41C8);  // 25.0
    EXPECT_EQ(regs[1], 0x0000);
    ASSERT_EQ(modbus_read_registers(mb.get(), 288, 1, regs), 1);
    EXPECT_EQ(regs[0], 0x0200);  // output 2 closed, in the high byte

    // The log entries are indexed below, so all three have to be there first.
    ASSERT_TRUE(sim.waitForRequests(3));
    const auto log = sim.requests();
    EXPECT_EQ(log[0].link, "tcp");
    EXPECT_EQ(log[0].function, 3);
    EXPECT_EQ(log[0].address, 6);
    EXPECT_EQ(log[0].count, 2);
    EXPECT_EQ(log[0].outcome, "answered");
}

TEST(SimWire, WriteThenReadBackOverTcpAndPty) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({}, true, false, true)) << sim.error();
    Modbus tcp = ConnectTcp(sim.tcpPort());
    Modbus rtu = ConnectRtu(sim.ptyPath());
    // Basic fields 10 and 3 in 2052 (high byte, low byte), then 100 in 2053.
    const std::uint16_t basic[] = {0x0A03, 100};
    ASSERT_EQ(modbus_write_registers(tcp.get(), 2052, 2, basic), 2);
    std::uint16_t back[2] = {};
    // Written over TCP and read over the serial line: both links must work on the same registers.
    ASSERT_EQ(modbus_read_registers(rtu.get(), 2052, 2, back), 2) << modbus_strerror(errno);
    EXPECT_EQ(back[0], 0x0A03);
    EXPECT_EQ(back[1], 100);

    // All 33 rated-current digit registers at once, over the serial line.
    std::vector<std::uint16_t> digits(33);
    // Each register gets a value of its own, 1000 to 1032, so a shifted or swapped register would
    // show.
    for (int i = 0; i < 33; ++i) digits[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(1000 + i);
    ASSERT_EQ(modbus_write_registers(rtu.get(), 2058, 33, digits.data()), 33) << modbus_strerror(errno);
    std::vector<std::uint16_t> block(68);
    // Reads on past the 33 registers just written, up to 2125; only the first 33 are compared.
    ASSERT_EQ(modbus_read_registers(tcp.get(), 2058, 68, block.data()), 68);
    EXPECT_TRUE(std::equal(digits.begin(), digits.end(), block.begin()));

    // The log follows the order of the calls: TCP write, serial read, serial write, TCP read.
    ASSERT_TRUE(sim.waitForRequests(4));
    const auto log = sim.requests();
    EXPECT_EQ(log[0].written, std::vector<std::uint16_t>({0x0A03, 100}));
    EXPECT_EQ(log[1].link, "serial");
    EXPECT_EQ(log[2].link, "serial");
    EXPECT_EQ(log[2].function, 16);
    EXPECT_EQ(log[2].written.size(), 33u);
}

TEST(SimWire, PtyReadIsByteExactWithCrc) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(PINNED, false, false, true)) << sim.error();
    const int fd = OpenSerialClient(sim.ptyPath());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, WithCrc(ReadRequest(1, 6, 2))));
    EXPECT_EQ(Hex(ReceiveFor(fd, 9, 1000)), Hex(WithCrc({1, 3, 4, 0x42, 0x48, 0, 0})));
    close(fd);
}

// Each refusal the meter makes, with the standard exception code.
struct ExceptionCase {
    const char* what;
    // Unit, function and data only. modbus_send_raw_request() adds the MBAP header or the CRC, so
    // one case serves both links.
    Bytes request;
    int code;
};

// Each case breaks one rule, often by the smallest step: 126 registers where a read may ask for
// 125, 124 where a write may carry 123, and 2048 just below the first writable register. Cases
// whose byte count disagrees with the register count are spelled out as bytes, because
// WriteRequest() always makes the two agree.
const ExceptionCase EXCEPTIONS[] = {
    {"unsupported function", {1, 4, 0, 6, 0, 2}, 0x01},
    {"read of registers outside the map", {1, 3, 0, 2, 0, 2}, 0x02},
    {"read running past the map", ReadRequest(1, 600, 10), 0x02},
    {"write to a measurement", WriteRequest(1, 6, {1, 2}), 0x02},
    {"write past the configuration", WriteRequest(1, 2140, {1, 2, 3}), 0x02},
    {"write below the configuration", WriteRequest(1, 2048, {1, 2}), 0x02},
    {"read of 0 registers", ReadRequest(1, 6, 0), 0x03},
    {"read of 126 registers", ReadRequest(1, 142, 126), 0x03},
    {"write of 0 registers", WriteRequest(1, 2049, {}), 0x03},
    {"write of 124 registers", {1, 16, 0x08, 0x01, 0, 124, 2, 0, 1}, 0x03},
    {"write byte count not twice the count", {1, 16, 0x08, 0x01, 0, 2, 2, 0, 1}, 0x03},
};

TEST(SimWire, EachRefusalGetsItsExceptionCode) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({}, true, false, true)) << sim.error();
    Modbus tcp = ConnectTcp(sim.tcpPort());
    Modbus rtu = ConnectRtu(sim.ptyPath());
    for (const ExceptionCase& c : EXCEPTIONS) {
        // Both connections are kept for all cases, so a refusal must not end the connection or
        // upset the request after it.
        for (modbus_t* ctx : {tcp.get(), rtu.get()}) {
            SCOPED_TRACE(std::string(c.what) + (ctx == tcp.get() ? " (tcp)" : " (pty)"));
            ASSERT_GT(modbus_send_raw_request(ctx, c.request.data(), static_cast<int>(c.request.size())), 0);
            std::uint8_t reply[MODBUS_TCP_MAX_ADU_LENGTH];
            const int length = modbus_receive_confirmation(ctx, reply);
            // unit, function with bit 7 set, exception code (behind the MBAP header on TCP)
            const int header = modbus_get_header_length(ctx) - 1;
            // libmodbus counts the unit byte as part of the header, hence the 1 taken off:
            // `header` is 6 on TCP and 0 on the serial line. The whole reply is then 9 bytes on
            // TCP and, with the CRC, 5 on the serial line.
            ASSERT_EQ(length, header + 3 + (ctx == rtu.get() ? 2 : 0));
            EXPECT_EQ(reply[header + 1], c.request[1] | 0x80);
            EXPECT_EQ(reply[header + 2], c.code);
        }
    }
    ASSERT_TRUE(sim.waitForRequests(2 * std::size(EXCEPTIONS)));
    char expected[16];
    std::snprintf(expected, sizeof expected, "exception %02X", EXCEPTIONS[1].code);
    // Each case is sent over TCP and then over the serial line, so entry 2 is the second case over
    // TCP, and EXCEPTIONS[1] supplies its code.
    EXPECT_EQ(sim.requests()[2].outcome, expected);
    // A refused write changes nothing.
    std::uint16_t reg = 0;
    ASSERT_EQ(modbus_read_registers(tcp.get(), 2049, 1, &reg), 1);
    // Several refused writes name or reach 2049. Had the one of {1, 2} from 2048 been carried out
    // in part, this register would now hold 2.
    EXPECT_EQ(reg, 2530);
}

TEST(SimWire, RtuOverTcpExchangeWithRawSocket) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(PINNED, false, true, false)) << sim.error();
    const int fd = ConnectLoopback(sim.rtuTcpPort());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, WithCrc(ReadRequest(1, 6, 2))));
    EXPECT_EQ(Hex(ReceiveFor(fd, 9, 1000)), Hex(WithCrc({1, 3, 4, 0x42, 0x48, 0, 0})));
    // The write reply echoes address and count.
    ASSERT_TRUE(SendAll(fd, WithCrc(WriteRequest(1, 2049, {1234}))));
    // Unit, function 16, address 0x0801 (2049), count 1 and the CRC: 8 bytes, without the value
    // written.
    EXPECT_EQ(Hex(ReceiveFor(fd, 8, 1000)), Hex(WithCrc({1, 16, 0x08, 0x01, 0, 1})));
    ASSERT_TRUE(sim.waitForRequests(2));
    EXPECT_EQ(sim.requests()[1].link, "rtu-tcp");
    EXPECT_EQ(sim.requests()[1].written, std::vector<std::uint16_t>{1234});
    close(fd);
}

TEST(SimWire, OtherUnitsGetNoReplyOnEveryLink) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--unit", "7"}, true, true, false)) << sim.error();
    const int rtu = ConnectLoopback(sim.rtuTcpPort());
    const int tcp = ConnectLoopback(sim.tcpPort());
    ASSERT_TRUE(SendAll(rtu, WithCrc(ReadRequest(1, 6, 2))));
    // Silence can only be shown by waiting. The 150 ms also keep the requests in order for the log
    // checks below.
    EXPECT_TRUE(ReceiveFor(rtu, 1, 150).empty());
    ASSERT_TRUE(SendAll(tcp, Mbap(1, ReadRequest(1, 6, 2))));
    EXPECT_TRUE(ReceiveFor(tcp, 1, 150).empty());
    // Sent on the connection that has just been ignored: a request for another unit must not close
    // it or leave anything behind in it.
    ASSERT_TRUE(SendAll(rtu, WithCrc(ReadRequest(7, 6, 2))));
    EXPECT_EQ(ReceiveFor(rtu, 9, 1000).size(), 9u);
    ASSERT_TRUE(SendAll(tcp, Mbap(2, ReadRequest(7, 6, 2))));
    const Bytes reply = ReceiveFor(tcp, 13, 1000);
    ASSERT_EQ(reply.size(), 13u);
    // The unit follows the six MBAP header bytes.
    EXPECT_EQ(reply[6], 7);
    ASSERT_TRUE(sim.waitForRequests(4));
    const auto log = sim.requests();
    EXPECT_EQ(log[0].unit, 1);
    // Requests for other units are logged as well, so there are four entries, alternating between
    // the two links.
    EXPECT_EQ(log[0].outcome, "no-reply");
    EXPECT_EQ(log[1].outcome, "no-reply");
    EXPECT_EQ(log[2].outcome, "answered");
    close(rtu);
    close(tcp);
}

TEST(SimWire, BroadcastWriteIsDoneWithoutReply) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({}, false, true, false)) << sim.error();
    const int fd = ConnectLoopback(sim.rtuTcpPort());
    // Unit 0 addresses every unit on the line. As no reply comes, the read that follows is the
    // only proof that the write was done.
    ASSERT_TRUE(SendAll(fd, WithCrc(WriteRequest(0, 2053, {77}))));
    EXPECT_TRUE(ReceiveFor(fd, 1, 150).empty());
    ASSERT_TRUE(SendAll(fd, WithCrc(ReadRequest(1, 2053, 1))));
    EXPECT_EQ(Hex(ReceiveFor(fd, 7, 1000)), Hex(WithCrc({1, 3, 2, 0, 77})));
    close(fd);
}

// Garbage, torn and oversized input never stops the meter from answering
// the next good request.
TEST(SimWire, RtuStreamResynchronisesAfterGarbage) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(PINNED, false, true, true)) << sim.error();
    const Bytes good = WithCrc(ReadRequest(1, 6, 2));
    const std::string expected = Hex(WithCrc({1, 3, 4, 0x42, 0x48, 0, 0}));
    Bytes badCrc = good;
    // Flips one bit of the last CRC byte and leaves the rest of the frame as it was.
    badCrc.back() ^= 0x01;
    Bytes longGarbage(1000);
    // Noise that is the same on each run: it starts 11, 48, 85 and, as 37 is odd, goes through all
    // 256 byte values before it repeats.
    for (std::size_t i = 0; i < longGarbage.size(); ++i) longGarbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
    struct Case {
        const char* what;
        Bytes before;
    };
    // The third case looks like the start of a proper write. A receiver that relied on its byte
    // count would wait for 259 bytes in all and swallow the good request behind it.
    const Case cases[] = {
        {"garbage in front", {0xFF, 0x00, 0x13, 0x37}},
        {"a frame with a bad CRC in front", badCrc},
        {"a write announcing 250 data bytes", {1, 16, 0x08, 0x01, 0, 125, 250, 1, 2}},
        {"1000 bytes of noise", longGarbage},
    };
    const int tcp = ConnectLoopback(sim.rtuTcpPort());
    const int serial = OpenSerialClient(sim.ptyPath());
    ASSERT_GE(serial, 0);
    for (int fd : {tcp, serial}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fd == tcp ? " (rtu-tcp)" : " (pty)"));
            Bytes stream = c.before;
            // The good request follows without a pause, so the simulator cannot rely on silence to
            // tell it from the garbage.
            stream.insert(stream.end(), good.begin(), good.end());
            ASSERT_TRUE(SendAll(fd, stream));
            EXPECT_EQ(Hex(ReceiveFor(fd, 9, 1000)), expected);
            // Exactly one reply may come; garbage must not draw an answer of its own, not even an
            // exception.
            EXPECT_TRUE(ReceiveFor(fd, 1, 20).empty());
        }
        // A bad-CRC frame alone: no reply. A torn frame is dropped after the
        // line falls silent.
        ASSERT_TRUE(SendAll(fd, badCrc));
        EXPECT_TRUE(ReceiveFor(fd, 1, 150).empty());
        // The first 4 of the request's 8 bytes. The 150 ms wait that follows is the silence after
        // which they must be dropped.
        ASSERT_TRUE(SendAll(fd, Bytes(good.begin(), good.begin() + 4)));
        EXPECT_TRUE(ReceiveFor(fd, 1, 150).empty());
        ASSERT_TRUE(SendAll(fd, good));
        EXPECT_EQ(Hex(ReceiveFor(fd, 9, 1000)), expected);
    }
    close(tcp);
    close(serial);
}

TEST(SimWire, TcpStreamWithImpossibleLengthIsDroppedAndOthersServed) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(PINNED)) << sim.error();
    const int bad = ConnectLoopback(sim.tcpPort());
    const int other = ConnectLoopback(sim.tcpPort());
    // Length field 0xFFFF: no Modbus frame is that long.
    ASSERT_TRUE(SendAll(bad, {0, 1, 0, 0, 0xFF, 0xFF, 1, 3, 0, 6}));
    bool closed = false;
    // An empty result alone could also be a timeout; `closed` tells that the simulator ended the
    // connection.
    EXPECT_TRUE(ReceiveFor(bad, 1, 1000, &closed).empty());
    EXPECT_TRUE(closed);
    // A truncated request just waits for its rest; the other client is served.
    ASSERT_TRUE(SendAll(other, {0, 9, 0, 0, 0, 6, 1}));
    // Connects and is answered while `other` still has 7 of its 12 bytes in the simulator, so a
    // half-received request must not block the rest.
    const int third = ConnectLoopback(sim.tcpPort());
    ASSERT_TRUE(SendAll(third, Mbap(3, ReadRequest(1, 6, 2))));
    EXPECT_EQ(Hex(ReceiveFor(third, 13, 1000)), Hex(Mbap(3, {1, 3, 4, 0x42, 0x48, 0, 0})));
    ASSERT_TRUE(SendAll(other, {3, 0, 6, 0, 2}));
    // The reply carries transaction 9, which came in the first part, so both parts were joined
    // into one request.
    EXPECT_EQ(Hex(ReceiveFor(other, 13, 1000)), Hex(Mbap(9, {1, 3, 4, 0x42, 0x48, 0, 0})));
    close(bad);
    close(other);
    close(third);
}

TEST(SimWire, SeveralTcpClientsAtOnce) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(PINNED)) << sim.error();
    std::vector<Modbus> clients;
    for (int i = 0; i < 4; ++i) clients.push_back(ConnectTcp(sim.tcpPort()));
    // The connections are all open at once and take turns; the second round shows that each still
    // works after the others have been served.
    for (int round = 0; round < 2; ++round) {
        for (auto& c : clients) {
            std::uint16_t regs[2] = {};
            ASSERT_EQ(modbus_read_registers(c.get(), 6, 2, regs), 2);
            EXPECT_EQ(FloatOf(regs[0], regs[1]), 50.0f);
        }
    }
}

// Reads `count` registers as floats, in requests of at most 66 registers.
std::vector<float> ReadFloats(modbus_t* ctx, int first, int count) {
    std::vector<std::uint16_t> regs(static_cast<std::size_t>(count));
    // 66 is even, so no float is split between two requests. A count of 134 goes out as 66, 66 and
    // 2 registers and gives 67 floats. Registers whose read failed stay 0.
    for (int done = 0; done < count; done += 66) {
        const int n = std::min(66, count - done);
        EXPECT_EQ(modbus_read_registers(ctx, first + done, n, regs.data() + done), n);
    }
    std::vector<float> values;
    for (std::size_t i = 0; i + 1 < regs.size(); i += 2) values.push_back(FloatOf(regs[i], regs[i + 1]));
    return values;
}

TEST(SimWire, LiveValuesArePlausibleAndMove) {
    SimProcess sim;
    // 600 simulated seconds per second: the energy counters visibly grow.
    ASSERT_TRUE(sim.start({"--speed", "600", "--seed", "5"})) << sim.error();
    Modbus mb = ConnectTcp(sim.tcpPort());
    const float volts = ReadFloats(mb.get(), 6, 2)[0];
    EXPECT_NEAR(volts, 230.0f, 5.0f);
    const std::vector<float> amps = ReadFloats(mb.get(), 8, 66);
    const std::vector<float> kw = ReadFloats(mb.get(), 74, 66);
    // Sorting a copy puts equal values side by side, where unique() finds them; `amps` has to keep
    // its order, as its index is the circuit.
    std::vector<float> sorted = amps;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "circuits should differ";
    for (std::size_t c = 0; c < 33; ++c) {
        EXPECT_GT(amps[c], 0.0f);
        // Power in kW at a power factor between 0.8 and 1.
        const float apparent = 230.0f * amps[c] / 1000.0f;
        // The limits are wider than 0.8 and 1 because the voltage is not exactly 230 V and current
        // and power come from separate requests while the values move. For 10 A, 2.3 kVA, the
        // power must lie between 1.725 and 2.415 kW.
        EXPECT_GT(kw[c], 0.75f * apparent) << "circuit " << c + 1;
        EXPECT_LT(kw[c], 1.05f * apparent) << "circuit " << c + 1;
    }
    const std::vector<float> temperature = ReadFloats(mb.get(), 0, 2);
    EXPECT_GT(temperature[0], 10.0f);
    EXPECT_LT(temperature[0], 60.0f);
    const std::vector<float> energyBefore = ReadFloats(mb.get(), 142, 66);
    // 200 ms at 600 simulated seconds per second is two minutes of metering, enough for each
    // counter to rise.
    usleep(200000);
    const std::vector<float> energyAfter = ReadFloats(mb.get(), 142, 66);
    // The live values must be read before the maxima and minima. The meter keeps running, so a
    // live value read afterwards could lie beyond an extreme fetched earlier.
    const std::vector<float> live = ReadFloats(mb.get(), 6, 134);     // 6..139
    const std::vector<float> maxima = ReadFloats(mb.get(), 336, 134); // 336..469
    const std::vector<float> minima = ReadFloats(mb.get(), 470, 134); // 470..603
    // 66 floats: the present demand of the 33 circuits, then their peak demand, hence the index 33
    // + c below.
    const std::vector<float> demand = ReadFloats(mb.get(), 1152, 132);
    for (std::size_t c = 0; c < 33; ++c) {
        EXPECT_GT(energyAfter[c], energyBefore[c]) << "circuit " << c + 1;
        EXPECT_GT(demand[c], 0.0f);
        EXPECT_GE(demand[33 + c], demand[c]) << "peak demand below the present demand";
    }
    // The three blocks have the same layout, so index i is the same quantity in each: register 6
    // belongs to 336 and 470.
    for (std::size_t i = 0; i < live.size(); ++i) {
        EXPECT_GE(maxima[i], live[i]) << i;
        EXPECT_LE(minima[i], live[i]) << i;
    }
}

TEST(SimWire, SameSeedSameMeterOtherSeedOtherMeter) {
    // Each call runs a simulator of its own that ends with the lambda, so equal results can come
    // only from the arguments. --frozen keeps the time of reading from changing the currents.
    auto currents = [](const std::vector<std::string>& args) {
        SimProcess sim;
        EXPECT_TRUE(sim.start(args)) << sim.error();
        Modbus mb = ConnectTcp(sim.tcpPort());
        return ReadFloats(mb.get(), 8, 66);
    };
    const auto a = currents({"--frozen", "--seed", "11"});
    EXPECT_EQ(a, currents({"--frozen", "--seed", "11"}));
    EXPECT_NE(a, currents({"--frozen", "--seed", "12"}));
}

TEST(SimWire, PinnedRangesAndFrozenValuesStayPut) {
    SimProcess sim;
    // The range covers 66 registers, that is 33 floats of 1.5, while 2053 is set as a plain 16-bit
    // value.
    ASSERT_TRUE(sim.start({"--frozen", "--set-float", "142-207=1.5", "--set", "2053=0x1234"})) << sim.error();
    Modbus mb = ConnectTcp(sim.tcpPort());
    const auto energy = ReadFloats(mb.get(), 142, 66);
    for (float e : energy) EXPECT_EQ(e, 1.5f);
    const auto first = ReadFloats(mb.get(), 6, 134);
    usleep(100000);
    // Registers 6 to 139 are not pinned, so it is --frozen alone that must keep them equal, bit
    // for bit, over the 100 ms.
    EXPECT_EQ(first, ReadFloats(mb.get(), 6, 134));
    std::uint16_t reg = 0;
    ASSERT_EQ(modbus_read_registers(mb.get(), 2053, 1, &reg), 1);
    EXPECT_EQ(reg, 0x1234);
}

}  // namespace

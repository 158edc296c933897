// The simulator's pure pieces: finding RTU request frames in a stream, the
// MBAP header, request decoding and the float encoding.
#include <gtest/gtest.h>

#include "sim/mbap_frame.h"
#include "sim/modbus_pdu.h"
#include "sim/register_model.h"
#include "sim/rtu_frame.h"
#include "wire_client.h"

namespace {

using sim::RtuScan;

// 01 03 00 00 00 02 C4 0B: a read of registers 0-1 of unit 1.
const Bytes READ = {0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B};

struct ScanCase {
    const char* what;
    Bytes stream;
    RtuScan::Kind kind;
    // For a frame, its whole length; for a drop, how many bytes to discard. It is not compared
    // when more bytes are needed.
    std::size_t length;
};

TEST(SimRtuScan, FindsFramesAndDropsGarbage) {
    Bytes badCrc = READ;
    // One flipped bit turns the last CRC byte from 0B to 0A. Just one byte is then dropped, not
    // all eight, so a frame starting further on can still be found.
    badCrc[7] ^= 1;
    Bytes garbageThenRead{0x55, 0xAA};
    garbageThenRead.insert(garbageThenRead.end(), READ.begin(), READ.end());
    // A write head announcing 0x7D registers in 0xFA = 250 bytes. The frame would take 7 + 250 + 2
    // = 259 bytes, more than the 256 an RTU frame may have, so the scan drops the 7 bytes up to
    // the read instead of waiting.
    Bytes longWriteHeadThenRead{0x01, 0x10, 0x08, 0x01, 0x00, 0x7D, 0xFA};
    longWriteHeadThenRead.insert(longWriteHeadThenRead.end(), READ.begin(), READ.end());
    const Bytes write = WithCrc({1, 16, 0x08, 0x01, 0, 1, 2, 0x12, 0x34});
    // A write still arriving whose data happen to hold a read for unit 2.
    Bytes writeHoldingAFrame{1, 16, 0x08, 0x52, 0, 12, 24};
    const Bytes otherUnitRead = WithCrc(ReadRequest(2, 0, 2));
    // The head announces 24 bytes, a frame of 7 + 24 + 2 = 33, and only 15 are here. This length
    // is possible, so the scan must wait and not take the read inside the data for a request.
    writeHoldingAFrame.insert(writeHoldingAFrame.end(), otherUnitRead.begin(), otherUnitRead.end());
    const Bytes unknownFunction = WithCrc({1, 0x2B, 0x0E, 0x01, 0x00});
    const ScanCase cases[] = {
        {"empty", {}, RtuScan::NEED_MORE, 0},
        {"known read frame", READ, RtuScan::FRAME, 8},
        {"read frame with a bad CRC", badCrc, RtuScan::DROP, 1},
        {"half a read frame", Bytes(READ.begin(), READ.begin() + 5), RtuScan::NEED_MORE, 0},
        {"write frame", write, RtuScan::FRAME, write.size()},
        {"write head without its byte count", Bytes(write.begin(), write.begin() + 6), RtuScan::NEED_MORE, 0},
        {"part of a write whose data look like a frame", writeHoldingAFrame, RtuScan::NEED_MORE, 0},
        {"garbage before a frame", garbageThenRead, RtuScan::DROP, 2},
        {"a head announcing 250 bytes before a frame", longWriteHeadThenRead, RtuScan::DROP, 7},
        {"unknown function checked by its CRC", unknownFunction, RtuScan::FRAME, unknownFunction.size()},
        {"more than one frame's worth of noise", Bytes(300, 0x00), RtuScan::DROP, 1},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RtuScan scan = sim::ScanRtuRequest(c.stream.data(), c.stream.size(), {1});
        EXPECT_EQ(scan.kind, c.kind);
        if (c.kind != RtuScan::NEED_MORE) {
            EXPECT_EQ(scan.length, c.length);
        }
    }
}

TEST(SimRtuScan, BuildsRepliesWithCrcLowByteFirst) {
    EXPECT_EQ(Hex(sim::BuildRtuFrame(1, {3, 0, 0, 0, 2}, false)), Hex(READ));
    // The last argument asks for the spoiled CRC, both bytes inverted: C4 0B becomes 3B F4.
    EXPECT_EQ(Hex(sim::BuildRtuFrame(1, {3, 0, 0, 0, 2}, true)), "01 03 00 00 00 02 3B F4");
}

TEST(SimMbap, HeaderLengthsAreChecked) {
    const Bytes frame = Mbap(7, {1, 3, 0, 6, 0, 2});
    sim::MbapScan scan = sim::ScanMbap(frame.data(), frame.size());
    EXPECT_EQ(scan.kind, sim::MbapScan::FRAME);
    // The length field counts the unit and the PDU, 6 bytes here, and the 6 bytes before the unit
    // come on top.
    EXPECT_EQ(scan.length, 12u);
    EXPECT_EQ(scan.transaction, 7);
    EXPECT_EQ(scan.unit, 1);
    EXPECT_EQ(sim::ScanMbap(frame.data(), 11).kind, sim::MbapScan::NEED_MORE);
    // Announced lengths of 1 (a unit with no function), 255 (one over the unit plus the largest
    // PDU, 253) and 65535. Each is refused from its 7 bytes alone, without waiting for the rest.
    for (const Bytes& bad : {Bytes{0, 1, 0, 0, 0, 1, 1}, Bytes{0, 1, 0, 0, 0, 255, 1}, Bytes{0, 1, 0, 0, 0xFF, 0xFF, 1}})
        EXPECT_EQ(sim::ScanMbap(bad.data(), bad.size()).kind, sim::MbapScan::BAD) << Hex(bad);
    EXPECT_EQ(Hex(sim::BuildMbapFrame(0x0102, 1, {3, 2, 0x12, 0x34})), "01 02 00 00 00 05 01 03 02 12 34");
}

TEST(SimPdu, DecodesWrites) {
    // Address 0x0804 is 2052; two registers follow in 4 data bytes, high byte first. Leaving off
    // the last byte below makes 3 where 4 are announced.
    const Bytes pdu = {16, 0x08, 0x04, 0, 2, 4, 0x0A, 0x03, 0x00, 0x64};
    const sim::Request r = sim::DecodeRequest(pdu.data(), pdu.size());
    EXPECT_EQ(r.malformed, 0);
    EXPECT_EQ(r.address, 2052);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.written, std::vector<std::uint16_t>({0x0A03, 0x0064}));
    // A byte count that the data does not fill.
    EXPECT_EQ(sim::DecodeRequest(pdu.data(), pdu.size() - 1).malformed, sim::EXC_ILLEGAL_DATA_VALUE);
    // A read with a trailing byte is not a read.
    const Bytes longRead = {3, 0, 6, 0, 2, 0};
    EXPECT_EQ(sim::DecodeRequest(longRead.data(), longRead.size()).malformed, sim::EXC_ILLEGAL_DATA_VALUE);
}

TEST(SimEncoding, FloatsHighWordFirst) {
    std::uint16_t high = 0;
    std::uint16_t low = 0;
    // 50.0 is 0x42480000, split into 0x4248 and 0x0000. Both values here are exact in binary, so
    // 25.0 can be compared for equality.
    sim::EncodeFloat(50.0f, high, low);
    EXPECT_EQ(high, 0x4248);
    EXPECT_EQ(low, 0x0000);
    EXPECT_EQ(sim::DecodeFloat(0x41C8, 0x0000), 25.0f);
}

}  // namespace

// Request frames and CRC-16/MODBUS against worked examples of the protocol.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "link/frames.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Requests are built into plain buffers and compared byte for byte with known frames, without any
// link. withCrc makes room for two more bytes and lets Pruv_CalculoCRC_2 write the CRC there,
// after the n bytes it covers. The CRC tests rest on it, while the frame tests call the builders
// directly, because these leave the CRC to a separate step.
Bytes withCrc(Bytes frame) {
    const int n = static_cast<int>(frame.size());
    frame.resize(frame.size() + 2);
    Pruv_CalculoCRC_2(frame.data(), n);
    return frame;
}

struct CrcCase {
    const char* name;
    Bytes body;
    // In the order they are sent, low byte first.
    unsigned char low, high;
};

TEST(Crc, MatchesWorkedExamples) {
    const CrcCase cases[] = {
        {"read 2 registers of unit 1", {0x01, 0x03, 0x00, 0x00, 0x00, 0x02}, 0xC4, 0x0B},
        {"read 10 registers of unit 1", {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, 0xC5, 0xCD},
        {"read 3 registers at 107 of unit 17", {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}, 0x76, 0x87},
        // The catalogue check value of CRC-16/MODBUS is 0x4B37 over "123456789".
        {"check string", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x37, 0x4B},
        {"nothing", {}, 0xFF, 0xFF},
    };
    for (const auto& c : cases) {
        const Bytes f = withCrc(c.body);
        EXPECT_EQ(f[f.size() - 2], c.low) << c.name;
        EXPECT_EQ(f[f.size() - 1], c.high) << c.name;
        // The same value as a number, so both CRC functions are held to one result: 0x37 and 0x4B
        // give 0x4B37. With no input the CRC keeps its starting value 0xFFFF.
        EXPECT_EQ(Pruv_CRC16(c.body.data(), c.body.size()), c.low | (c.high << 8)) << c.name;
    }
}

TEST(Crc, IntactFrameChecksToZeroAndEveryBitFlipIsCaught) {
    Bytes frame = withCrc({0x01, 0x10, 0x08, 0x52, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02});
    const std::size_t n = frame.size();
    // Room for a second CRC, taken over the frame including its first one. For an intact frame it
    // is zero, which is how a receiver can check a frame without splitting it.
    frame.resize(n + 2);
    Pruv_CalculoCRC_2(frame.data(), static_cast<int>(n));
    EXPECT_EQ(frame[n], 0);
    EXPECT_EQ(frame[n + 1], 0);
    for (std::size_t byte = 0; byte < n; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            // A fresh copy for each flip, so exactly one bit differs; the 13 bytes give 104 cases,
            // the CRC bytes among them.
            Bytes bad(frame.begin(), frame.begin() + static_cast<long>(n));
            bad[byte] ^= static_cast<unsigned char>(1 << bit);
            EXPECT_NE(Pruv_CRC16(bad.data(), n), 0) << "byte " << byte << " bit " << bit;
        }
    }
}

TEST(Frames, ReadRequest) {
    struct Case {
        std::uint8_t unit;
        int first, count;
        // Address and count go high byte first: 2130 is 0x0852 and 68 is 0x0044. The count 255
        // shows that the builder encodes what it is given.
        Bytes expected;
    } cases[] = {
        {1, 0, 2, {0x01, 0x03, 0x00, 0x00, 0x00, 0x02}},
        {247, 2130, 68, {0xF7, 0x03, 0x08, 0x52, 0x00, 0x44}},
        {1, 1152, 255, {0x01, 0x03, 0x04, 0x80, 0x00, 0xFF}},
    };
    for (const auto& c : cases) {
        unsigned char buffer[8] = {};
        Pruv_Comando_Lectura(c.unit, 3, c.first, c.count, buffer);
        EXPECT_EQ(Bytes(buffer, buffer + 6), c.expected) << c.first;
    }
    unsigned char buffer[8] = {};
    Pruv_Comando_Lectura(1, 3, 0, 2, buffer);
    // The 6 is both the length covered and the place where the CRC goes, so the buffer needs 8
    // bytes.
    Pruv_CalculoCRC_2(buffer, 6);
    EXPECT_EQ(Bytes(buffer, buffer + 8), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B}));
}

TEST(Frames, WriteRequestCopiesDataAndReturnsLength) {
    const unsigned char data[8] = {0x00, 0x0A, 0x01, 0x02, 0xAB, 0xCD, 0xFF, 0x00};
    unsigned char buffer[32];
    // Filled so that a write beyond the request would show at index 15.
    std::memset(buffer, 0xEE, sizeof buffer);
    // Goes in as the number of data bytes and comes back as the request length: 7 bytes before the
    // data plus 8 make 15.
    int length = 8;
    Pruv_Comando_16(5, 2130, 4, data, buffer, &length);
    EXPECT_EQ(length, 15);
    EXPECT_EQ(Bytes(buffer, buffer + 15),
              (Bytes{0x05, 0x10, 0x08, 0x52, 0x00, 0x04, 0x08, 0x00, 0x0A, 0x01, 0x02, 0xAB, 0xCD, 0xFF, 0x00}));
    EXPECT_EQ(buffer[15], 0xEE) << "nothing written past the request";
}

}  // namespace

#include "sim/rtu_frame.h"

#include <algorithm>

#include "link/frames.h"

namespace sim {

namespace {

constexpr std::size_t RTU_MIN_ADU = 4;  // unit, function, CRC

// Whole request length from its head: > 0 known, 0 not known yet, -1 for a
// function code whose request length the head does not tell.
long ExpectedLength(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    switch (data[1]) {
    case 1: case 2: case 3: case 4: case 5: case 6:
        return 8;  // unit, function, address (2), count or value (2), CRC (2)
    case 15: case 16:
        if (size < 7) return 0;
        return 9 + static_cast<long>(data[6]);  // unit, function, address, count, byte count, data, CRC
    default:
        return -1;
    }
}

std::uint16_t CrcStep(std::uint16_t crc, std::uint8_t byte) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    return crc;
}

// Length of a complete frame with a good CRC starting at data[0], or 0.
// A frame run through the CRC together with its own CRC leaves 0.
std::size_t CompleteFrame(const std::uint8_t* data, std::size_t size) {
    const long expected = ExpectedLength(data, size);
    if (expected > 0) {
        const auto length = static_cast<std::size_t>(expected);
        return size >= length && Pruv_CRC16(data, length) == 0 ? length : 0;
    }
    if (expected < 0) {
        // Unknown function: the shortest prefix that checks out is the frame.
        std::uint16_t crc = 0xFFFF;
        const std::size_t limit = std::min(size, RTU_MAX_ADU);
        for (std::size_t i = 0; i < limit; ++i) {
            crc = CrcStep(crc, data[i]);
            if (i + 1 >= RTU_MIN_ADU && crc == 0) return i + 1;
        }
    }
    return 0;
}

}  // namespace

RtuScan ScanRtuRequest(const std::uint8_t* data, std::size_t size, const std::vector<int>& units) {
    RtuScan scan;
    if (size == 0) return scan;
    if (const std::size_t length = CompleteFrame(data, size); length > 0) {
        scan.kind = RtuScan::FRAME;
        scan.length = length;
        return scan;
    }
    const long expected = ExpectedLength(data, size);
    const bool completeButBad = expected > 0 && size >= static_cast<std::size_t>(expected);
    if (completeButBad || size > RTU_MAX_ADU) {
        scan.kind = RtuScan::DROP;
        scan.length = 1;
        return scan;
    }
    // The head may be garbage that announces a long frame: a good request to
    // this meter further on wins over waiting. Only reads and writes to the
    // served unit count here; a looser match would now and then find a
    // "frame" inside the data of a write still arriving.
    for (std::size_t offset = 1; offset + RTU_MIN_ADU <= size; ++offset) {
        const std::uint8_t u = data[offset];
        const std::uint8_t f = data[offset + 1];
        if ((u == 0 || std::binary_search(units.begin(), units.end(), static_cast<int>(u))) && (f == 3 || f == 16) && CompleteFrame(data + offset, size - offset) > 0) {
            scan.kind = RtuScan::DROP;
            scan.length = offset;
            return scan;
        }
    }
    return scan;
}

std::vector<std::uint8_t> BuildRtuFrame(std::uint8_t unit, const std::vector<std::uint8_t>& pdu, bool badCrc) {
    std::vector<std::uint8_t> frame;
    frame.reserve(pdu.size() + 3);
    frame.push_back(unit);
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    std::uint16_t crc = Pruv_CRC16(frame.data(), frame.size());
    if (badCrc) crc = static_cast<std::uint16_t>(~crc);
    // The low order byte of the CRC goes first.
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

}  // namespace sim

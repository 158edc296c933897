// Modbus TCP framing: the 7-byte MBAP header (transaction identifier, protocol
// identifier 0, length of what follows, unit identifier) in front of a PDU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

constexpr std::size_t MBAP_HEADER = 7;
// The length field counts the unit identifier and the PDU: 2 (unit and
// function) to 254 (a 253-byte PDU).
constexpr int MBAP_MIN_LENGTH = 2;
constexpr int MBAP_MAX_LENGTH = 254;

struct MbapScan {
    enum Kind { NEED_MORE, FRAME, BAD } kind = NEED_MORE;
    std::size_t length = 0;  // FRAME: header and PDU
    std::uint16_t transaction = 0;
    std::uint16_t protocol = 0;
    std::uint8_t unit = 0;
};

// Looks at the start of the receive buffer. BAD: a length field outside
// 2..254; the stream cannot be resynchronised and the connection is dropped.
MbapScan ScanMbap(const std::uint8_t* data, std::size_t size);

std::vector<std::uint8_t> BuildMbapFrame(std::uint16_t transaction, std::uint8_t unit, const std::vector<std::uint8_t>& pdu);

}  // namespace sim

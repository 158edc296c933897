// RTU framing of the simulated meter: finding request frames in a byte stream
// (serial line or a TCP stream carrying RTU frames) and building replies.
//
// A request's length follows from its function code and, for writes, its byte
// count; the CRC decides whether it is a frame. Bytes that form no frame are
// dropped one at a time until a frame checks out, so the stream resynchronises
// after garbage; the transport also discards whatever is left after a silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

constexpr std::size_t RTU_MAX_ADU = 256;  // unit, PDU of up to 253 bytes, CRC

struct RtuScan {
    enum Kind { NEED_MORE, FRAME, DROP } kind = NEED_MORE;
    std::size_t length = 0;  // FRAME: bytes of the frame, CRC included; DROP: bytes to discard
};

// Looks at the start of the receive buffer; `units`: the unit addresses served, ascending.
RtuScan ScanRtuRequest(const std::uint8_t* data, std::size_t size, const std::vector<int>& units);

// Unit address, PDU, CRC low byte first. With `badCrc` the CRC is inverted.
std::vector<std::uint8_t> BuildRtuFrame(std::uint8_t unit, const std::vector<std::uint8_t>& pdu, bool badCrc);

}  // namespace sim

/*
 * Splits Modbus TCP frames off the front of a byte stream and builds them for sending. The scan
 * copies nothing and consumes nothing: it reports a frame's total length, and the caller drops
 * those bytes.
 */
#include "sim/mbap_frame.h"

#include <algorithm>

namespace sim {

MbapScan ScanMbap(const std::uint8_t* data, std::size_t size) {
    MbapScan scan;
    if (size < 6) return scan;
    const int length = (data[4] << 8) | data[5];
    // Checked before waiting for the rest, so an impossible length is reported at once.
    if (length < MBAP_MIN_LENGTH || length > MBAP_MAX_LENGTH) {
        scan.kind = MbapScan::BAD;
        return scan;
    }
    // The length field counts from the unit byte on: a value of 6 needs 12 bytes in all.
    if (size < 6 + static_cast<std::size_t>(length)) return scan;
    scan.kind = MbapScan::FRAME;
    scan.length = 6 + static_cast<std::size_t>(length);
    scan.transaction = static_cast<std::uint16_t>((data[0] << 8) | data[1]);
    scan.protocol = static_cast<std::uint16_t>((data[2] << 8) | data[3]);
    scan.unit = data[6];
    return scan;
}

std::vector<std::uint8_t> BuildMbapFrame(std::uint16_t transaction, std::uint8_t unit, const std::vector<std::uint8_t>& pdu) {
    // The unit byte counts too: a 5-byte PDU gives 6.
    const std::size_t length = pdu.size() + 1;
    std::vector<std::uint8_t> frame(MBAP_HEADER + pdu.size());
    frame[0] = static_cast<std::uint8_t>(transaction >> 8);
    frame[1] = static_cast<std::uint8_t>(transaction & 0xFF);
    frame[2] = 0;  // protocol identifier 0: Modbus
    frame[3] = 0;
    frame[4] = static_cast<std::uint8_t>(length >> 8);
    frame[5] = static_cast<std::uint8_t>(length & 0xFF);
    frame[6] = unit;
    std::copy(pdu.begin(), pdu.end(), frame.begin() + MBAP_HEADER);
    return frame;
}

}  // namespace sim

// The simulator's request path, as its server runs it on received bytes:
// framing (RTU frames on a serial line or TCP stream, or MBAP on Modbus TCP),
// decoding, and executing against the register model, with the reply framed
// again. Whatever arrives, every step stays inside its buffers, consumes at
// least one byte when it gives a verdict, and builds only well-formed replies.
//
// Input: byte 0 picks MBAP (odd) or RTU framing; the rest is the stream.
#include <cstdint>
#include <vector>

#include "sim/mbap_frame.h"
#include "sim/modbus_pdu.h"
#include "sim/register_model.h"
#include "sim/rtu_frame.h"

namespace {

constexpr int UNIT = 1;
const std::vector<int> UNITS{UNIT};  // the units the simulator serves

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void handle(int unit, const std::uint8_t* pdu, std::size_t length, std::uint16_t transaction, bool mbap) {
    const sim::Request request = sim::DecodeRequest(pdu, length);
    int exception = 0;
    const std::vector<std::uint8_t> reply = sim::ExecuteRequest(request, exception);
    check(!reply.empty() && reply.size() <= 253);
    check(exception == 0 || reply.size() == 2);
    const std::vector<std::uint8_t> frame =
        mbap ? sim::BuildMbapFrame(transaction, static_cast<std::uint8_t>(unit), reply)
             : sim::BuildRtuFrame(static_cast<std::uint8_t>(unit), reply, false);
    check(frame.size() == reply.size() + (mbap ? sim::MBAP_HEADER : 3));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool mbap = (data[0] & 1) != 0;
    sim::ModelReset(1);
    const std::uint8_t* p = data + 1;
    std::size_t left = size - 1;
    while (left > 0) {
        std::size_t used = 0;
        if (mbap) {
            const sim::MbapScan scan = sim::ScanMbap(p, left);
            if (scan.kind != sim::MbapScan::FRAME) break;  // more needed, or the stream is dropped
            check(scan.length >= sim::MBAP_HEADER + 1 && scan.length <= left);
            if (scan.protocol == 0) handle(scan.unit, p + sim::MBAP_HEADER, scan.length - sim::MBAP_HEADER, scan.transaction, true);
            used = scan.length;
        } else {
            const sim::RtuScan scan = sim::ScanRtuRequest(p, left, UNITS);
            if (scan.kind == sim::RtuScan::NEED_MORE) break;
            check(scan.length >= 1 && scan.length <= left);
            if (scan.kind == sim::RtuScan::FRAME) {
                check(scan.length >= 4);
                handle(p[0], p + 1, scan.length - 3, 0, false);
            }
            used = scan.length;
        }
        p += used;
        left -= used;
    }
    return 0;
}

/*
 * Turns a received PDU into a reply PDU in two steps: DecodeRequest checks the form of the request
 * and records a refusal code in `malformed`, then ExecuteRequest checks the register range and
 * reads or writes the register model. ExecuteRequest relies on the counts it is given, so it must
 * get a Request that DecodeRequest filled. Refusals from either step leave as exception PDUs.
 */
#include "sim/modbus_pdu.h"

#include "link/frames.h"
#include "meter/register_map.h"
#include "sim/register_model.h"

namespace sim {

namespace {
int Word(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }
}  // namespace

Request DecodeRequest(const std::uint8_t* pdu, std::size_t length) {
    Request r;
    if (length < 1) {
        r.malformed = EXC_ILLEGAL_FUNCTION;
        return r;
    }
    r.function = pdu[0];
    // Filled before the function is examined, so a refused request still carries its address and
    // count; a shorter PDU leaves both at -1.
    if (length >= 5) {
        r.address = Word(pdu + 1);
        r.count = Word(pdu + 3);
    }
    switch (r.function) {
    case FC_LEER_REGISTROS:
        // Function, address (2), count (2): exactly 5 bytes.
        if (length != 5 || r.count < 1 || r.count > MAX_READ_REGISTERS) r.malformed = EXC_ILLEGAL_DATA_VALUE;
        break;
    case FC_ESCRIBIR_REGISTROS: {
        // Function, address (2), count (2), byte count, 2 x count data bytes.
        if (length < 6) {
            r.malformed = EXC_ILLEGAL_DATA_VALUE;
            break;
        }
        const std::size_t byteCount = pdu[5];
        const std::size_t data = length - 6;
        for (std::size_t i = 0; i + 1 < data; i += 2) r.written.push_back(static_cast<std::uint16_t>(Word(pdu + 6 + i)));
        // Accepting only data == byteCount == 2 x count leaves exactly `count` words in `written`,
        // which ModelWrite reads through a bare pointer; count 2 needs byte count 4 and a PDU of
        // 10 bytes.
        if (r.count < 1 || r.count > MAX_WRITE_REGISTERS || byteCount != static_cast<std::size_t>(2 * r.count) || data != byteCount)
            r.malformed = EXC_ILLEGAL_DATA_VALUE;
        break;
    }
    default:
        r.malformed = EXC_ILLEGAL_FUNCTION;
        break;
    }
    return r;
}

// Setting the top bit marks the function code as an exception: 16 (0x10) goes out as 0x90.
std::vector<std::uint8_t> ExceptionPdu(int function, int code) {
    return {static_cast<std::uint8_t>((function & 0x7F) | 0x80), static_cast<std::uint8_t>(code)};
}

std::vector<std::uint8_t> ExecuteRequest(const Request& request, int& exception) {
    exception = request.malformed;
    if (exception != 0) return ExceptionPdu(request.function, exception);
    if (request.function == FC_LEER_REGISTROS) {
        if (!kavro::RegistrosLegibles(request.address, request.count)) {
            exception = EXC_ILLEGAL_DATA_ADDRESS;
            return ExceptionPdu(request.function, exception);
        }
        // The byte count fits in one byte because DecodeRequest caps reads at 125 registers, 250
        // bytes.
        std::vector<std::uint8_t> reply{static_cast<std::uint8_t>(request.function), static_cast<std::uint8_t>(2 * request.count)};
        for (int i = 0; i < request.count; ++i) {
            const std::uint16_t v = ModelRegister(request.address + i);
            reply.push_back(static_cast<std::uint8_t>(v >> 8));
            reply.push_back(static_cast<std::uint8_t>(v & 0xFF));
        }
        return reply;
    }
    // Function 16: only the configuration area takes writes.
    if (!kavro::RegistrosEscribibles(request.address, request.count)) {
        exception = EXC_ILLEGAL_DATA_ADDRESS;
        return ExceptionPdu(request.function, exception);
    }
    ModelWrite(request.address, request.count, request.written.data());
    return {static_cast<std::uint8_t>(request.function), static_cast<std::uint8_t>(request.address >> 8),
            static_cast<std::uint8_t>(request.address & 0xFF), static_cast<std::uint8_t>(request.count >> 8),
            static_cast<std::uint8_t>(request.count & 0xFF)};
}

}  // namespace sim

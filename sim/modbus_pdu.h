// The Modbus application layer of the simulated meter: requests decoded from
// a PDU (function code and data, no unit address, no framing) and replies
// built as PDUs. The framing modules wrap them for RTU or Modbus TCP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// Standard exception codes.
constexpr int EXC_ILLEGAL_FUNCTION = 0x01;
constexpr int EXC_ILLEGAL_DATA_ADDRESS = 0x02;
constexpr int EXC_ILLEGAL_DATA_VALUE = 0x03;
constexpr int EXC_SERVER_DEVICE_FAILURE = 0x04;

// Register counts a single request may carry (Modbus application protocol).
constexpr int MAX_READ_REGISTERS = 125;
constexpr int MAX_WRITE_REGISTERS = 123;

struct Request {
    int function = 0;
    int address = -1;                  // -1 when the PDU does not carry one
    int count = -1;
    std::vector<std::uint16_t> written;  // function 16 only
    int malformed = 0;                 // exception code for a request refused on its form, else 0
};

Request DecodeRequest(const std::uint8_t* pdu, std::size_t length);

// Runs a well-formed request against the register model. Returns the reply
// PDU; sets `exception` (and returns the exception PDU) when refused.
std::vector<std::uint8_t> ExecuteRequest(const Request& request, int& exception);

std::vector<std::uint8_t> ExceptionPdu(int function, int code);

}  // namespace sim

// The request log: one line per request that reached the meter, flushed at
// once, so that a test can see what arrived and in which order.
//
//   <seconds since start>\t<link>\t<unit>\t<function>\t<address>\t<count>\t<written>\t<outcome>
//
// seconds with millisecond decimals; link "tcp", "rtu-tcp" or "serial" (a
// pseudo-terminal is a serial line); address and count "-" when the request
// carries none; written: the registers of a function-16 request in decimal,
// comma separated, or "-"; outcome "answered", "exception NN" (two hex
// digits), "no-reply" or "closed" (connection closed instead of a reply).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Opens the log for appending; false when it cannot be opened.
bool LogOpen(const std::string& path);
void LogClose();

void LogRequest(double seconds, const char* link, int unit, int function, int address, int count,
                const std::vector<std::uint16_t>& written, const std::string& outcome);

}  // namespace sim

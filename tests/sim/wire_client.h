// Raw byte-level clients for the simulator tests: a TCP socket on loopback
// and a serial-line end, with bounded waits, and frame helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Connects to 127.0.0.1:port; -1 on failure.
int ConnectLoopback(int port);
bool SendAll(int fd, const Bytes& bytes);
// Reads until `want` bytes arrived, the peer closed, or `timeoutMs` passed.
// `closed` (when given) tells whether the peer closed the connection.
Bytes ReceiveFor(int fd, std::size_t want, int timeoutMs, bool* closed = nullptr);
// Opens a pseudo-terminal client end raw; -1 on failure.
int OpenSerialClient(const std::string& path);

// Request bytes with the CRC appended, low byte first.
Bytes WithCrc(Bytes frame);
Bytes ReadRequest(int unit, int address, int count);                       // without CRC
Bytes WriteRequest(int unit, int address, const std::vector<std::uint16_t>& values);  // without CRC
Bytes Mbap(std::uint16_t transaction, const Bytes& request);
std::string Hex(const Bytes& bytes);

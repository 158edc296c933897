// Serial lines for RTU: a real serial device set to the given speed and
// framing, or a pseudo-terminal pair whose other end a client opens (not on
// Windows, which has none). On Windows a serial line is a COM port
// (serial_line_windows.cpp): a thread of its own passes its bytes to and from
// one end of a loopback connection, and the line's descriptor is the other
// end, so that the server waits on it as on its sockets.
#pragma once

#include <cstddef>
#include <string>

namespace sim {

// Opens DEVICE raw, non-blocking, with `baud` and framing "8N1", "8O1",
// "8E1" or "8N2" (on Windows "COMn" or a device path). Returns the
// descriptor, or -1 with a reason in `error`.
int SerialOpen(const std::string& device, long baud, const std::string& framing, std::string& error);

// A serial descriptor's reads and writes without waiting: the bytes moved,
// or -1 with errno (EWOULDBLOCK: nothing to read, no room to write; EIO or
// another: the line is gone). A read of 0 bytes: nothing waiting, or, with a
// hang-up, the line gone. SerialClose ends the line.
long SerialRead(int fd, void* buffer, std::size_t size);
long SerialWrite(int fd, const void* bytes, std::size_t count);
void SerialClose(int fd);

// Creates a pseudo-terminal pair. Returns the served (master) end, raw and
// non-blocking, and the client's path in `clientPath`; the client end is held
// open in `heldClient` so that the served end never sees a hang-up while no
// client is connected. -1 with a reason in `error` on failure.
int PtyOpen(std::string& clientPath, int& heldClient, std::string& error);

// Seconds of line silence that end a frame: 3.5 characters of 11 bits, but
// no less than a scheduler's tick.
double SerialFrameGap(long baud);

}  // namespace sim

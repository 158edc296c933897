// Serial lines for RTU: a real serial device set to the given speed and
// framing, or a pseudo-terminal pair whose other end a client opens. Not on
// Windows: there both open calls fail with a reason, and the simulator serves
// TCP links only.
#pragma once

#include <string>

namespace sim {

// Opens DEVICE raw, non-blocking, with `baud` and framing "8N1", "8O1",
// "8E1" or "8N2". Returns the descriptor, or -1 with a reason in `error`.
int SerialOpen(const std::string& device, long baud, const std::string& framing, std::string& error);

// Creates a pseudo-terminal pair. Returns the served (master) end, raw and
// non-blocking, and the client's path in `clientPath`; the client end is held
// open in `heldClient` so that the served end never sees a hang-up while no
// client is connected. -1 with a reason in `error` on failure.
int PtyOpen(std::string& clientPath, int& heldClient, std::string& error);

// Seconds of line silence that end a frame: 3.5 characters of 11 bits, but
// no less than a scheduler's tick.
double SerialFrameGap(long baud);

}  // namespace sim

// The request to stop, as something the server's wait can watch: SIGINT or
// SIGTERM on POSIX; Ctrl-C, Ctrl-Break, closing the console window, logging
// off or shutting down on Windows.
#pragma once

#include <string>

namespace sim {

// Starts catching the stop requests. The descriptor that becomes readable
// (POLLIN in SocketsWait) once one has come; -1 with a reason in `error`.
int StopSignalOpen(std::string& error);
// Closes what StopSignalOpen opened.
void StopSignalClose();

}  // namespace sim

// The simulator's links and its event loop: listening sockets, client
// connections, serial lines, replies held back by faults, and the clean stop
// on SIGINT or SIGTERM. One thread, one poll(); nothing runs while idle.
#pragma once

#include "sim/options.h"

namespace sim {

// Opens every link, prints the "listening on" lines and serves until a stop
// signal. Returns the process exit status: 0 after a stop signal, 1 when a
// link cannot be opened.
int ServerRun(const Options& options);

}  // namespace sim

// The state file: the configuration registers (2049-2141) kept across
// restarts. Text, one "REGISTER VALUE" pair a line under a heading line;
// rewritten whole through a temporary file and a rename, so a crash leaves
// either the old or the new file, never half of one. The temporary file is
// created exclusively under an unpredictable name beside the state file.
#pragma once

#include <string>

namespace sim {

// Loads the file into the register model. 1 loaded, 0 no file yet, -1 with a
// reason in `error` when it exists but cannot be read or is not a state file.
int StateLoad(const std::string& path, std::string& error);

// Writes the configuration registers. 1, or -1 with a reason in `error`.
int StateSave(const std::string& path, std::string& error);

}  // namespace sim

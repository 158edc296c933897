// A temporary folder for one fuzz target's process, removed at its exit.
#pragma once

#include <string>

namespace fuzz {

// Created on first use under $TMPDIR (or /tmp).
const std::string& TempFolder();

}  // namespace fuzz

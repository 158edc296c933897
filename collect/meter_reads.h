// One meter's read in the collector: the blocks the link asks for, through
// the register-map operations, as history samples.
#pragma once

#include <string>
#include <vector>

#include "history/history_store.h"

struct Enlace;

namespace kavro::collect {

// Reads the blocks in order on `enlace` (open, its unit address set) and
// appends their samples. A block that fails
// ends the read: it and the blocks after it are appended as gaps carrying the
// failed transaction's result. 1 when every block was read, else that result
// (negative).
int LeerMedidor(const std::vector<std::string>& bloques, Enlace& enlace, std::vector<MuestraHistorial>& muestras);

// The samples of blocks that were not read at all (the link could not be
// opened): every quantity a gap with `resultado`.
void MuestrasHueco(const std::vector<std::string>& bloques, int resultado, std::vector<MuestraHistorial>& muestras);

}  // namespace kavro::collect

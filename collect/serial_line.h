// Which device a serial link opens, as the system resolves it, so that two
// links naming one device in different words are known to be one line.
#pragma once

#include <string>

#include "link/link_description.h"

namespace kavro::collect {

// The device `d` (a serial link) opens, in one form for every way of naming
// it: COMn by the device the port settings map n to (any case of "com"); a
// path by the file it leads to, with symbolic links followed and ".", ".."
// and doubled separators resolved. Two links with the same text here open
// the same device.
std::string DispositivoSerie(const DescripcionEnlace& d);

}  // namespace kavro::collect

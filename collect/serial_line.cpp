#include "collect/serial_line.h"

#include <filesystem>
#include <system_error>

#include "platform/serial.h"

namespace kavro::collect {

std::string DispositivoSerie(const DescripcionEnlace& d) {
#ifdef _WIN32
    // The system's own name of a COM port; a path to one (\\.\COM3) is
    // compared as written.
    if (d.dispositivo.empty()) return SerialDeviceName(d.puertoSerie);
#endif
    const std::string nombre = d.dispositivo.empty() ? SerialDeviceName(d.puertoSerie) : d.dispositivo;
    // A device missing just now still has a path to compare: the part of it
    // that exists is resolved, the rest is kept as written (made normal).
    std::error_code e;
    const std::filesystem::path ruta = std::filesystem::weakly_canonical(nombre, e);
    return e ? std::filesystem::path(nombre).lexically_normal().string() : ruta.string();
}

}  // namespace kavro::collect

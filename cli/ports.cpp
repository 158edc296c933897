// ports: the serial devices present and the COMn map in force.
#include <string>

#include "cli/commands.h"
#include "platform/serial_ports.h"

namespace kavro::cli {
namespace {
// The main window offers COM1 to COM8; the map shows those at least.
constexpr int PUERTOS_DE_LA_VENTANA = 8;
}  // namespace

// Prints two lists: the serial devices found, then the COMn map, which is printed even when no
// device was found. The result is 1 either way, so an empty list does not change it.
int ListarPuertos(std::FILE* salida, std::FILE*) {
    const auto puertos = Pruv_PuertosSerie();
    std::fprintf(salida, "Serial devices:\n");
    if (puertos.empty()) std::fprintf(salida, "  none found\n");
    for (const PuertoSerieInfo& p : puertos) {
        std::string linea = "  " + p.dispositivo;
        std::string detalles = p.descripcion;
        // The comma goes in only when something precedes it, so a device with just a maker shows
        // no leading comma.
        if (!p.fabricante.empty()) detalles += (detalles.empty() ? "" : ", ") + p.fabricante;
        // Both ids must be zero or more to be shown; four hex digits keep leading zeros, so 1027
        // prints as 0403.
        if (p.vid >= 0 && p.pid >= 0) {
            char ids[32];
            std::snprintf(ids, sizeof ids, "USB %04x:%04x", static_cast<unsigned>(p.vid), static_cast<unsigned>(p.pid));
            detalles += (detalles.empty() ? "" : ", ") + std::string(ids);
        }
        if (!p.numeroSerie.empty()) detalles += ", serial number " + p.numeroSerie;
        if (!detalles.empty()) linea += "  (" + detalles + ")";
        std::fprintf(salida, "%s\n", linea.c_str());
        if (!p.porId.empty()) std::fprintf(salida, "      %s\n", p.porId.c_str());
    }
    std::fprintf(salida, "Port numbers (--serial COMn):\n");
    for (const PuertoCom& c : Pruv_MapaPuertosCom(PUERTOS_DE_LA_VENTANA)) {
        std::fprintf(salida, "  COM%-2d  %s  (%s%s)\n", c.numero, c.dispositivo.c_str(),
                     c.delAlmacen ? "settings store" : "default", c.presente ? "" : ", not present");
    }
    return 1;
}

}  // namespace kavro::cli

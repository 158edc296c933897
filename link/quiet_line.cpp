#include "link/quiet_line.h"

#include <algorithm>
#include <map>

#include "platform/clock.h"
#include "platform/serial.h"

namespace {

// Marked ports and the time of their mark.
std::map<int, double> marcas;

}  // namespace

void Pruv_Serie_MarcarLinea(int port) { marcas[port] = Timer(); }

void Pruv_Serie_EsperarSilencio(int port, double silencio, double maximo) {
    const auto it = marcas.find(port);
    if (it == marcas.end()) return;
    double ultimo = it->second;
    marcas.erase(it);
    const double inicio = Timer();
    FlushInQ(port);
    unsigned char byte;
    for (;;) {
        const double ahora = Timer();
        const double falta = std::min(ultimo + silencio - ahora, inicio + maximo - ahora);
        if (falta <= 0.0) return;
        SetComTime(port, falta);
        const int n = ComRd(port, &byte, 1);
        // Nothing within the time left (or the port is not open, or failed):
        // the line is quiet.
        if (n <= 0) return;
        ultimo = Timer();
        FlushInQ(port);
    }
}

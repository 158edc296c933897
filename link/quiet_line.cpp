/*
 * Remembers when each port of a link was last put in doubt, and later drains that port until it
 * has been silent long enough.
 */
#include "link/quiet_line.h"

#include <algorithm>

#include "link/link.h"
#include "platform/clock.h"
#include "platform/serial.h"

void Pruv_Serie_MarcarLinea(Enlace& e, int port) { e.lineasEnDuda[port] = Timer(); }

void Pruv_Serie_EsperarSilencio(Enlace& e, int port, double silencio, double maximo) {
    const auto it = e.lineasEnDuda.find(port);
    if (it == e.lineasEnDuda.end()) return;
    double ultimo = it->second;
    e.lineasEnDuda.erase(it);
    const double inicio = Timer();
    FlushInQ(port);
    unsigned char byte;
    for (;;) {
        const double ahora = Timer();
        // With silencio 1 and maximo 4, a mark 0.4 s old leaves 0.6 s to wait; each byte restarts
        // the full second, but never past 4 s from the start.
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

/*
 * Turns a serial framing choice into data bits, parity and stop bits through a table, and words a
 * link's destination for reports.
 */
#include "link/link_settings.h"

void Pruv_TramaDeModo(int modo, int* bits, int* paridad, int* stops) {
    struct Trama {
        int bits, paridad, stops;
    };
    static constexpr Trama TRAMAS[] = {{8, 0, 1}, {8, 1, 1}, {8, 2, 1}, {8, 0, 2}};
    // Keeps the index inside the four-row table.
    if (modo < 0 || modo > 3) return;
    *bits = TRAMAS[modo].bits;
    *paridad = TRAMAS[modo].paridad;
    *stops = TRAMAS[modo].stops;
}

std::string Pruv_TextoAjustes(const AjustesEnlace& a) {
    if (a.puerto == PUERTO_TCP) return "tcp " + std::string(a.ip) + ":" + std::to_string(a.tcpPuerto);
    return "serial COM" + std::to_string(a.puerto);
}

/*
 * Works out the series to export from the quantities' catalogue, and walks the requested meters so
 * that a writer's callback sees only the stretch of time a meter really holds.
 */
#include "collect/export_formats.h"

#include <algorithm>

namespace kavro::collect {

std::vector<SerieExportar> SeriesDelColector(bool soloContadores) {
    std::vector<SerieExportar> series;
    for (const Magnitud& m : MAGNITUDES) {
        if ((m.salidas & SALIDA_COLECTOR) == 0 || (soloContadores && !EsContador(m))) continue;
        if (!m.porCircuito) series.push_back({&m, 0});
        else
            for (int c = 1; c <= CIRCUITOS; ++c) series.push_back({&m, c});
    }
    return series;
}

int RecorrerMedidores(const PeticionExportar& p, std::string& motivo, const ExportarMedidor& cadaMedidor) {
    for (const MedidorHistorial& medidor : p.medidores) {
        std::int64_t primero = 0, ultimo = 0;
        if (Historial_Periodo(p.historial, medidor.id, &primero, &ultimo) != HISTORIAL_OK) {
            motivo = Historial_UltimoError(p.historial);
            return -1;
        }
        if (primero == 0 && ultimo == 0) continue;  // nothing stored
        const std::int64_t desde = std::max(p.desdeMs, primero);
        // Reads at 1000 to 5000 and a request of [2000, INT64_MAX) give [2000, 5001). A request
        // beyond the reads gives desde >= hasta, which the callback must accept as nothing to do.
        const std::int64_t hasta = std::min(p.hastaMs, ultimo + 1);  // not included
        if (cadaMedidor(medidor, desde, hasta) != 1) return -1;
    }
    return 1;
}

}  // namespace kavro::collect

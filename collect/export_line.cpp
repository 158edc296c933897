// kavro-collect export --format line.
#include <algorithm>
#include <map>

#include "collect/export_formats.h"
#include "collect/influx_line.h"
#include "meter/quantities.h"

namespace kavro::collect {
namespace {

// The history is read in spans of this long, every series of a meter at
// once: with a read every 10 s and every block, about 2200 reads of 340
// values, a few tens of MB.
constexpr std::int64_t TRAMO_MS = 6LL * 3600 * 1000;

}  // namespace

int ExportarLineas(const PeticionExportar& p, SalidaExportar& salida, std::string& motivo) {
    // Every series the collector stores, in catalogue order: the fields of
    // a line come in the order the collector's reads give them.
    const std::vector<SerieExportar> series = SeriesDelColector(false);
    return RecorrerMedidores(p, motivo, [&](const MedidorHistorial& medidor, std::int64_t desde, std::int64_t hasta) {
        for (std::int64_t t = desde; t < hasta; t += TRAMO_MS) {
            const std::int64_t fin = std::min(hasta, t + TRAMO_MS);
            std::map<std::int64_t, std::vector<MuestraHistorial>> lecturas;
            std::vector<PuntoHistorial> puntos;
            for (const auto& [m, circuito] : series) {
                puntos.clear();
                if (Historial_Leer(p.historial, medidor.id, m->nombre, circuito, t, fin - 1, &puntos) != HISTORIAL_OK) {
                    motivo = Historial_UltimoError(p.historial);
                    return -1;
                }
                for (const PuntoHistorial& x : puntos)
                    if (!x.hueco) lecturas[x.tiempoMs].push_back({m->nombre, circuito, x.valor, 1});
            }
            std::string texto;
            for (const auto& [tiempo, muestras] : lecturas)
                texto += LineasInflux(medidor.nombre, tiempo, muestras.data(), static_cast<int>(muestras.size()));
            if (!salida.Escribir(texto)) {
                motivo = salida.Motivo();
                return -1;
            }
        }
        return 1;
    });
}

}  // namespace kavro::collect

/*
 * Counts reply times into buckets and writes them as Prometheus text. Anotar keeps the counters
 * cumulative, so TextoHistograma prints them as they stand.
 */
#include "collect/response_histogram.h"

#include <cstdio>

namespace kavro::collect {

void HistogramaRespuestas::Anotar(double segundos) {
    // A 0.12 s reply raises the six counters from 0.15 to 2; a 3 s one raises none of them, only
    // total, printed as +Inf and _count.
    for (std::size_t i = 0; i < LIMITES_RESPUESTA.size(); ++i)
        if (segundos <= LIMITES_RESPUESTA[i]) ++hasta[i];
    ++total;
    suma += segundos;
}

void TextoHistograma(std::string& s, const std::string& metrica, const std::string& etiquetas, const HistogramaRespuestas& h) {
    char t[48];
    for (std::size_t i = 0; i < LIMITES_RESPUESTA.size(); ++i) {
        std::snprintf(t, sizeof t, "%g", LIMITES_RESPUESTA[i]);
        s += metrica + "_bucket{" + etiquetas + ",le=\"" + t + "\"} " + std::to_string(h.hasta[i]) + "\n";
    }
    s += metrica + "_bucket{" + etiquetas + ",le=\"+Inf\"} " + std::to_string(h.total) + "\n";
    std::snprintf(t, sizeof t, "%.9g", h.suma);
    s += metrica + "_sum{" + etiquetas + "} " + t + "\n";
    s += metrica + "_count{" + etiquetas + "} " + std::to_string(h.total) + "\n";
}

}  // namespace kavro::collect

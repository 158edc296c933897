// The reply times of one meter's transactions, as a Prometheus histogram on
// the metrics endpoint: kavro_meter_response_seconds_bucket{...,le="..."},
// _sum and _count.
#pragma once

#include <array>
#include <string>

namespace kavro::collect {

// Upper bounds of the buckets, s. A register block's reply takes from a few
// ms (a meter on Ethernet) to about 0.15 s (66 registers at 9600 baud), plus
// a gateway's own time, plus 0.15 s on Modbus TCP where the engine pauses
// after each write; 2 s is past every wait worth having.
constexpr std::array<double, 10> LIMITES_RESPUESTA = {0.01, 0.025, 0.05, 0.1, 0.15, 0.2, 0.3, 0.5, 1, 2};

struct HistogramaRespuestas {
    std::array<long, LIMITES_RESPUESTA.size()> hasta{};  // replies within each bound (cumulative)
    long total = 0;
    double suma = 0;  // s
    void Anotar(double segundos);
};

// Appends the histogram's series with `etiquetas` (label pairs without braces,
// e.g. meter="A",link="l"): a _bucket line per bound and +Inf, _sum, _count.
void TextoHistograma(std::string& s, const std::string& metrica, const std::string& etiquetas, const HistogramaRespuestas& h);

}  // namespace kavro::collect

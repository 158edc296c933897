// kavro-collect export --format ha-statistics.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "collect/config.h"
#include "collect/export_formats.h"
#include "meter/quantities.h"
#include "platform/civil_time.h"

namespace kavro::collect {
namespace {

constexpr std::int64_t HORA_MS = 3600 * 1000;
// A counter's series is read in spans of this long: 30 days of a read every
// 10 s is 260 000 points, a few MB.
constexpr std::int64_t TRAMO_MS = 30LL * 24 * HORA_MS;
// Values in millionths: a counter of ten million kWh still fits many times over.
constexpr std::int64_t MILLONESIMAS = 1000000;

// The value as the other outputs show it, a single-precision float in its
// shortest decimal form ("1234.6", not 1234.59997558...), in millionths.
std::int64_t Millonesimas(double valor, std::string& texto) {
    char b[64];
    const auto [fin, ec] = std::to_chars(b, b + sizeof b, static_cast<float>(valor), std::chars_format::fixed);
    texto.assign(b, ec == std::errc() ? fin : b);
    // Whole and fraction parts of the decimal text; past six places rounded.
    const std::string_view t = texto;
    // The sign is kept apart because the whole part of -0.5 parses as 0 and would lose it.
    const bool negativo = !t.empty() && t[0] == '-';
    const auto punto = t.find('.');
    std::int64_t entero = 0, fraccion = 0;
    const std::string_view e = t.substr(negativo ? 1 : 0, punto == std::string_view::npos ? std::string_view::npos : punto - (negativo ? 1 : 0));
    std::from_chars(e.data(), e.data() + e.size(), entero);
    if (punto != std::string_view::npos) {
        std::string f(t.substr(punto + 1));
        const bool arriba = f.size() > 6 && f[6] >= '5';
        // Padding makes the digits count as millionths: "6" becomes 600000, so 1234.6 is
        // 1234600000. Rounding .9999996 up gives 1000000, which carries into the whole part in the
        // sum below.
        f.resize(6, '0');
        std::from_chars(f.data(), f.data() + f.size(), fraccion);
        if (arriba) ++fraccion;
    }
    const std::int64_t r = entero * MILLONESIMAS + fraccion;
    return negativo ? -r : r;
}

std::string Decimal(std::int64_t millonesimas) {
    const bool negativo = millonesimas < 0;
    // Negated as unsigned, which stays defined even for the lowest int64 value.
    const std::uint64_t v = negativo ? 0 - static_cast<std::uint64_t>(millonesimas) : static_cast<std::uint64_t>(millonesimas);
    std::string r = (negativo ? "-" : "") + std::to_string(v / MILLONESIMAS);
    std::uint64_t f = v % MILLONESIMAS;
    if (f != 0) {
        char b[8];
        // The leading zeros matter: 50000 millionths are "050000", shown as .05 once the trailing
        // zeros go.
        std::snprintf(b, sizeof b, "%06llu", static_cast<unsigned long long>(f));
        std::string s = b;
        while (!s.empty() && s.back() == '0') s.pop_back();
        r += "." + s;
    }
    return r;
}

// "18.12.2026 04:00" for the hour starting at `ms`, in UTC.
std::string Hora(std::int64_t ms) {
    // Division rounds toward zero, so times before 1970 are moved down first: -1 ms belongs to day
    // -1, hour 23.
    const std::int64_t dias = (ms >= 0 ? ms : ms - 86399999) / 86400000;
    const int horas = static_cast<int>((ms - dias * 86400000) / HORA_MS);
    const FechaCivil f = FechaDeDias(dias);
    char b[40];
    std::snprintf(b, sizeof b, "%02d.%02d.%04d %02d:00", f.dia, f.mes, f.ano, horas);
    return b;
}

// Rounds down to the hour on both sides of 1970: 7500000 gives 7200000 and -1 gives -3600000.
std::int64_t InicioHora(std::int64_t ms) { return (ms >= 0 ? ms : ms - HORA_MS + 1) / HORA_MS * HORA_MS; }

}  // namespace

std::string IdEstadisticaHa(const std::string& medidor, const std::string& magnitud, int circuito) {
    std::string id = "kavro:" + TemaMedidor(medidor) + "_" + magnitud;
    if (circuito > 0) id += "_" + std::to_string(circuito);
    for (char& c : id)
        if (c == '-') c = '_';
    return id;
}

int ExportarEstadisticasHa(const PeticionExportar& p, SalidaExportar& salida, std::string& motivo) {
    if (!salida.Escribir("statistic_id,unit,start,state,sum\n")) {
        motivo = salida.Motivo();
        return -1;
    }
    const std::vector<SerieExportar> contadores = SeriesDelColector(true);
    return RecorrerMedidores(p, motivo, [&](const MedidorHistorial& medidor, std::int64_t desde, std::int64_t hasta) {
        for (const auto& [m, circuito] : contadores) {
            const std::string id = IdEstadisticaHa(medidor.nombre, m->nombre, circuito);
            const std::string unidad = m->unidad;
            bool hay = false;
            // These outlive the spans read below, so an hour cut by the end of a span still gives
            // one row and the sum runs on. They start anew for the next counter.
            std::int64_t anterior = 0, suma = 0, hora = 0;
            std::string estado, texto, filas;
            auto cerrar = [&] {
                if (hay) filas += id + "," + unidad + "," + Hora(hora) + "," + estado + "," + Decimal(suma) + "\n";
            };
            std::vector<PuntoHistorial> puntos;
            for (std::int64_t t = desde; t < hasta; t += TRAMO_MS) {
                puntos.clear();
                // The - 1 turns the left-out end into the last millisecond asked for, so
                // neighbouring spans do not share one.
                if (Historial_Leer(p.historial, medidor.id, m->nombre, circuito, t, std::min(hasta, t + TRAMO_MS) - 1, &puntos) !=
                    HISTORIAL_OK) {
                    motivo = Historial_UltimoError(p.historial);
                    return -1;
                }
                for (const PuntoHistorial& x : puntos) {
                    // Gaps and non-finite values are passed over without touching the sum, so the
                    // next read counts from the last usable one.
                    if (x.hueco || !std::isfinite(x.valor)) continue;
                    const std::int64_t v = Millonesimas(x.valor, texto);
                    // The finished hour is closed before the sum takes in this read, so its row
                    // holds the state and sum of its own last read.
                    if (hay && InicioHora(x.tiempoMs) != hora) cerrar();
                    // The first read only sets the starting point. Reads of 10, 10.5 and 0.2 kWh
                    // give sums of 0, 0.5 and 0.7, as the fall counts as a reset to 0.
                    if (hay) suma += v >= anterior ? v - anterior : v;
                    hay = true;
                    anterior = v;
                    hora = InicioHora(x.tiempoMs);
                    estado = Decimal(v);
                }
                if (!salida.Escribir(filas)) {
                    motivo = salida.Motivo();
                    return -1;
                }
                filas.clear();
            }
            // No later read closes the last hour, so it is closed here; with no reads at all it
            // adds nothing.
            cerrar();
            if (!salida.Escribir(filas)) {
                motivo = salida.Motivo();
                return -1;
            }
        }
        return 1;
    });
}

}  // namespace kavro::collect

/*
 * Turns plotted series into table contents in two independent ways. For statistics, a time span of
 * one series is reduced to minimum, maximum and mean, which are then formatted as a row of text.
 * For consumption, energy series and meter events are cut into periods, giving rows of numbers
 * that are turned into text one at a time. No state is kept between calls, and the decimal
 * separator and text table come from the caller.
 */
#include "screens/trends_tables.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "lang/text_table.h"
#include "lang/text_table_trends.h"
#include "meter/quantities.h"
#include "platform/local_time.h"
#include "platform/typed_number.h"

namespace {

std::string texto(char** textos, int entrada) {
    return textos != nullptr && textos[entrada] != nullptr ? textos[entrada] : std::string();
}

}  // namespace

// Both ends are found by binary search, so tiempos must be ascending. The span includes both
// limits: with times 10, 20, 30 and a span of 10 to 20, i0 is 0 and i1 is 2, which takes the first
// two values.
EstadisticaSerie EstadisticaDeVentana(const SerieTendencia& s, double desde, double hasta) {
    EstadisticaSerie e;
    const auto i0 = std::lower_bound(s.tiempos.begin(), s.tiempos.end(), desde) - s.tiempos.begin();
    const auto i1 = std::upper_bound(s.tiempos.begin(), s.tiempos.end(), hasta) - s.tiempos.begin();
    double suma = 0.0;
    e.minimo = std::numeric_limits<double>::infinity();
    e.maximo = -e.minimo;
    // The second condition keeps the index inside valores if it is shorter than tiempos.
    for (auto i = i0; i < i1 && static_cast<std::size_t>(i) < s.valores.size(); ++i) {
        const double v = s.valores[static_cast<std::size_t>(i)];
        if (std::isnan(v)) continue;
        ++e.cuenta;
        suma += v;
        e.minimo = std::min(e.minimo, v), e.maximo = std::max(e.maximo, v);
    }
    // A fresh result replaces the infinities that minimo and maximo started from, and avoids
    // dividing by zero below.
    if (e.cuenta == 0) return EstadisticaSerie{};
    e.media = suma / e.cuenta;
    return e;
}

int DecimalesDeUnidad(const std::string& unidad) {
    if (unidad == "V") return 1;
    if (unidad == "kW" || unidad == "kWh") return 3;
    return 2;
}

std::vector<std::string> FilaEstadistica(const SerieTendencia& s, const EstadisticaSerie& e, char separador) {
    std::vector<std::string> celdas = {s.unidad.empty() ? s.nombre : s.nombre + " (" + s.unidad + ")"};
    const int d = DecimalesDeUnidad(s.unidad);
    // The count decides, not the values: without readings the zeros in e would look like
    // measurements.
    for (double v : {e.minimo, e.maximo, e.media}) celdas.push_back(e.cuenta > 0 ? FieldNumberText(v, d, separador) : "-");
    return celdas;
}

std::vector<FilaConsumo> ConsumoDeSeries(const std::vector<SerieTendencia>& series,
                                         const std::vector<EventoHistorial>& eventos, std::int64_t desdeMs,
                                         std::int64_t hastaMs, PasoConsumo paso) {
    const std::vector<PeriodoConsumo> periodos = PeriodosDeConsumo(desdeMs, hastaMs, paso, false);
    std::vector<std::int64_t> reinicios;
    std::vector<int> notasDelMedidor(periodos.size(), 0);
    for (const EventoHistorial& ev : eventos) {
        const int nota = ev.tipo == EVENTO_CONTADOR ? CONSUMO_NOTA_CONTADOR
                         : ev.tipo == EVENTO_CONFIGURACION ? CONSUMO_NOTA_CONFIGURACION
                                                           : 0;
        // Resets are collected whether or not they fall inside a period; the notes below are set
        // only for the period that contains the event.
        if (ev.tipo == EVENTO_CONTADOR) reinicios.push_back(ev.tiempoMs);
        // Periods are half open, so an event exactly on a boundary marks the later period only.
        for (std::size_t i = 0; i < periodos.size(); ++i)
            if (ev.tiempoMs >= periodos[i].desdeMs && ev.tiempoMs < periodos[i].hastaMs) notasDelMedidor[i] |= nota;
    }
    // Series are worked through one by one but the rows are wanted period by period, so they are
    // gathered here first.
    std::vector<std::vector<FilaConsumo>> porPeriodo(periodos.size());
    std::vector<PuntoHistorial> puntos;
    for (const SerieTendencia& s : series) {
        if (s.magnitud != MAGNITUD_ENERGIA) continue;
        puntos.clear();
        // Seconds become whole milliseconds, the unit of the periods and events; a NaN value is
        // passed on flagged as a failed read.
        for (std::size_t i = 0; i < s.tiempos.size() && i < s.valores.size(); ++i)
            puntos.push_back({std::llround(s.tiempos[i] * 1000.0), s.valores[i], std::isnan(s.valores[i]), 1});
        const std::vector<ConsumoDePeriodo> c = ConsumoDeContador(puntos, reinicios, periodos, 0);
        for (std::size_t i = 0; i < periodos.size(); ++i) {
            FilaConsumo f;
            f.periodo = periodos[i];
            f.circuito = s.circuito;
            f.kwh = c[i].kwh;
            // Share of the period covered by readings: 6 hours out of a 24-hour day give 25.0. The
            // clamp keeps the result within 0 to 100.
            f.cobertura = std::clamp(100.0 * static_cast<double>(c[i].cubiertoMs) /
                                         static_cast<double>(periodos[i].hastaMs - periodos[i].desdeMs),
                                     0.0, 100.0);
            // Meter events concern the whole meter, so their notes go on the row of every energy
            // series in that period.
            f.notas = c[i].notas | notasDelMedidor[i];
            porPeriodo[i].push_back(f);
        }
    }
    std::vector<FilaConsumo> filas;
    for (std::size_t i = 0; i < periodos.size(); ++i) {
        FilaConsumo suma;
        suma.periodo = periodos[i];
        // Starts at the top so that the minimum below ends as the worst coverage among the series:
        // 100 and 80 give 80 for the sum.
        suma.cobertura = 100.0;
        for (const FilaConsumo& f : porPeriodo[i]) {
            filas.push_back(f);
            suma.kwh += f.kwh;
            suma.cobertura = std::min(suma.cobertura, f.cobertura);
            suma.notas |= f.notas;
        }
        if (porPeriodo[i].size() > 1) filas.push_back(suma);
    }
    return filas;
}

std::vector<std::string> CeldasConsumo(const FilaConsumo& f, PasoConsumo paso, char separador, char** textos) {
    const std::tm local = HoraLocal(static_cast<std::time_t>(f.periodo.desdeMs / 1000));
    char periodo[24] = "";
    std::strftime(periodo, sizeof periodo, paso == CONSUMO_MES ? "%Y-%m" : "%Y-%m-%d", &local);
    std::string notas;
    // Bit n picks the nth text from TXT_TENDENCIAS_NOTA_HUECO on, so the four texts must stay
    // consecutive and in the order of the bits. Notes of 5 (bits 0 and 2) give the first and third
    // text.
    for (int bit = 0; bit < 4; ++bit)
        if ((f.notas & (1 << bit)) != 0)
            notas += (notas.empty() ? "" : ", ") + texto(textos, TXT_TENDENCIAS_NOTA_HUECO + bit);
    return {periodo,
            f.circuito == 0 ? texto(textos, TXT_TENDENCIAS_TOTAL) : std::to_string(f.circuito),
            FieldNumberText(f.kwh, 3, separador),
            FieldNumberText(f.cobertura, 1, separador) + " %",
            notas};
}

// Energy used per period, from the energy counters stored in the history:
// the figure a site bills or allocates by. No toolkit; the trends window and
// the collector's export both use it.
//
// A counter only goes up. Its increase between two reads is the energy used
// between them; an increase that spans a period boundary (or a gap) is shared
// between the periods in proportion to time, so the periods of a span add up
// to the counter's whole increase over it. A counter that went down:
// - at a recorded counter event (EVENTO_CONTADOR, a meter reset) counted from
//   zero again: the increase up to the last read before it and from zero to
//   the first read after it both count, never a negative;
// - with no event recorded (a glitch, or a reset nobody recorded): the low
//   value is left out until the counter is back above the last good value,
//   and the period says so (CONSUMO_NOTA_BAJADA).
// A period's coverage is the share of its time between two consecutive reads
// no further apart than the longest spacing (OpcionesConsumo), with no
// failed read between them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/history_store.h"

struct Historial;

enum PasoConsumo {
    CONSUMO_DIA = 0,     // calendar days
    CONSUMO_SEMANA = 1,  // weeks from Monday 00:00
    CONSUMO_MES = 2,     // calendar months
    CONSUMO_TODO = 3,    // the chosen span as one period
};

// A period of consumption: desdeMs <= time < hastaMs, ms since 1970 UTC.
struct PeriodoConsumo {
    std::int64_t desdeMs = 0;
    std::int64_t hastaMs = 0;
};

// What a period's row says besides its figures (bits).
enum NotaConsumo {
    CONSUMO_NOTA_HUECO = 1,          // reads missing: coverage below 100 %
    CONSUMO_NOTA_CONTADOR = 2,       // a counter event in the period (a reset)
    CONSUMO_NOTA_CONFIGURACION = 4,  // a configuration change in the period
    CONSUMO_NOTA_BAJADA = 8,         // a counter went down with no event recorded
};

struct OpcionesConsumo {
    PasoConsumo paso = CONSUMO_DIA;
    // Periods on the UTC calendar instead of the local one (days of 23 or 25
    // hours where daylight saving time starts or ends).
    bool utc = false;
    // Circuits 1-33 to work out; empty: every circuit with stored reads.
    std::vector<int> circuitos;
    // Longest spacing of two reads that still covers the time between them;
    // 0: three times the usual spacing of the series' reads.
    std::int64_t separacionMaximaMs = 0;
    // How far before the span reads are looked for, so that the increase
    // reaching into its first period is shared too.
    std::int64_t anteriorMs = 3600 * 1000;
};

// One period of one circuit (circuito 0: the meter's circuits summed, its
// coverage the lowest of theirs and its notes all of theirs).
struct FilaConsumo {
    PeriodoConsumo periodo;
    int medidor = 0;
    int circuito = 0;
    double kwh = 0.0;
    double cobertura = 0.0;  // percent of the period, 0-100
    int notas = 0;           // NotaConsumo bits
};

// The periods of paso that meet [desdeMs, hastaMs), cut to it, in time order.
// Local periods start at local midnight as the system's time zone has it.
std::vector<PeriodoConsumo> PeriodosDeConsumo(std::int64_t desdeMs, std::int64_t hastaMs, PasoConsumo paso, bool utc);

// Per period of one counter (time-ordered points, gaps included): the kWh,
// the milliseconds covered and the notes of the counter itself (HUECO,
// BAJADA). reinicios: times of the meter's counter events, ascending.
struct ConsumoDePeriodo {
    double kwh = 0.0;
    std::int64_t cubiertoMs = 0;
    int notas = 0;
};
std::vector<ConsumoDePeriodo> ConsumoDeContador(const std::vector<PuntoHistorial>& puntos,
                                                const std::vector<std::int64_t>& reinicios,
                                                const std::vector<PeriodoConsumo>& periodos,
                                                std::int64_t separacionMaximaMs);

// The consumption of a meter (medidor 0: of every meter) over [desdeMs,
// hastaMs): per meter, per period, its circuits in ascending order and then
// their sum (circuit 0). Results as in history_store.h.
int CalcularConsumo(Historial* historial, int medidor, std::int64_t desdeMs, std::int64_t hastaMs,
                    const OpcionesConsumo& opciones, std::vector<FilaConsumo>* filas);

// The trends window's tables, worked out without the toolkit: each series'
// minimum, maximum and mean over the span shown, and the rows of the
// consumption table, with numbers written as the operator's language writes
// them (a decimal comma in German, Spanish, Portuguese and Italian).
#pragma once

#include <string>
#include <vector>

#include "history/consumption.h"
#include "history/history_events.h"
#include "screens/trends_series.h"

// Of the values (gaps left out) at times desde <= t <= hasta; cuenta 0 when
// there are none. The mean is that of the values read, each read weighing
// the same.
struct EstadisticaSerie {
    int cuenta = 0;
    double minimo = 0.0, maximo = 0.0, media = 0.0;
};
EstadisticaSerie EstadisticaDeVentana(const SerieTendencia& serie, double desde, double hasta);

// Decimals the tables show for a unit: "V" 1, "A" 2, "kW" and "kWh" 3, others 2.
int DecimalesDeUnidad(const std::string& unidad);

// The cells of a series' row: name (unit), minimum, maximum, mean; "-" for
// a span without values. Windows-1252.
std::vector<std::string> FilaEstadistica(const SerieTendencia& serie, const EstadisticaSerie& e, char separador);

// The consumption of the energy series shown, per period of paso over
// [desdeMs, hastaMs), from their points and the meter's events: a row per
// period and series, then the period's sum (circuito 0) when there is more
// than one series.
std::vector<FilaConsumo> ConsumoDeSeries(const std::vector<SerieTendencia>& series,
                                         const std::vector<EventoHistorial>& eventos, std::int64_t desdeMs,
                                         std::int64_t hastaMs, PasoConsumo paso);

// A consumption row's cells: period (its local start, "2026-03-02" or
// "2026-03" for a month), circuit (or textos[TXT_TENDENCIAS_TOTAL]), kWh,
// coverage "%", notes (texts 807-810 joined by ", "). Windows-1252.
std::vector<std::string> CeldasConsumo(const FilaConsumo& fila, PasoConsumo paso, char separador, char** textos);

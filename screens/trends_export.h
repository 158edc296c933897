// The trends window's CSV export: what is plotted, one row per read time.
#pragma once

#include <string>
#include <vector>

#include "history/history_events.h"
#include "screens/trends_series.h"

// Writes the series as CSV (UTF-8): a header row "time" and "name (unit)" per
// series, then one row per time any series holds, in time order. Times are
// ISO 8601 in UTC with milliseconds ("2026-03-01T08:00:00.000Z"); values
// use "." as the decimal sign whatever the locale, in their shortest exact
// single-precision form; a gap or a time a series does not hold is an empty
// cell. 1 on success; -1 when the file cannot be written, with the reason in
// *motivo (when given): the file then holds what it held before.
// With events (those of the period shown), a last column "event" holds each
// event at its time as "kind: detail" (the history's kind, such as
// "configuration" or "counter"), on a row of its own when no read shares it.
int EscribirCSVTendencias(const char* ruta, const std::vector<SerieTendencia>& series, std::string* motivo = nullptr,
                          const std::vector<EventoHistorial>* eventos = nullptr);

// One time as written in the file.
std::string TiempoISO8601(double segundos);

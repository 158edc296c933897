// The consumption export: energy used per circuit and period, from a history
// file, as CSV (kavro-collect export --consumption).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/consumption.h"
#include "history/history_store.h"

struct OpcionesExportarConsumo {
    std::string medidor;          // the meter's name; "": every meter
    std::int64_t desdeMs = 0;     // the span, desdeMs <= time < hastaMs; both 0:
    std::int64_t hastaMs = 0;     // from the first read stored to just after the last
    PasoConsumo paso = CONSUMO_DIA;
    bool utc = false;             // UTC periods and times; else local, with their offset
};

// The file's text (UTF-8, CRLF line ends): a header row
//   period_start,period_end,meter,circuit,kwh,coverage_percent,notes
// then one row per period and circuit as CalcularConsumo gives them; circuit
// 0 is the meter's circuits summed. Times ISO 8601 ("2026-03-29T00:00:00+01:00",
// or "...Z" in UTC), kWh with three decimals and coverage with one, "." as the
// decimal sign; notes: "gap", "counter event", "configuration change",
// "counter went down", joined by "; ".
std::string TextoCsvConsumo(const std::vector<FilaConsumo>& filas, const std::vector<MedidorHistorial>& medidores,
                            bool utc);

// The rows of an open history file: meter by name ("" every meter), span as
// in OpcionesExportarConsumo (both 0: everything stored). 0, 1 with the
// reason in *motivo, 2 when the meter is not in the file.
int FilasDeConsumo(Historial* historial, const std::string& medidor, std::int64_t desdeMs, std::int64_t hastaMs,
                   PasoConsumo paso, bool utc, std::vector<MedidorHistorial>* medidores, std::vector<FilaConsumo>* filas,
                   std::string* motivo);

// Reads the history file (read only) and writes the CSV file whole. 0 on
// success; 1 when something fails, with the reason in *motivo (the CSV file
// then holds what it held before); 2 when the meter is not in the file.
int ExportarConsumo(const char* rutaHistorial, const char* rutaCsv, const OpcionesExportarConsumo& opciones,
                    std::string* motivo);

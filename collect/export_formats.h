// The formats of kavro-collect export (collect/export_command.h), each
// written from an open history file over a span of time to an export's
// output: 1, or -1 with the reason in `motivo`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "collect/export_sink.h"
#include "history/history_store.h"
#include "meter/quantities.h"

namespace kavro::collect {

struct PeticionExportar {
    Historial* historial = nullptr;
    std::vector<MedidorHistorial> medidores;  // the meters asked for
    std::int64_t desdeMs = 0;                 // included
    std::int64_t hastaMs = INT64_MAX;         // not included
    // consumption only: the periods (history/consumption.h PasoConsumo) and
    // whether they follow the UTC calendar instead of the local one
    int pasoConsumo = 0;
    bool utc = false;
};

// One series the collector stores: a quantity and its circuit (0: the meter's own).
struct SerieExportar {
    const Magnitud* magnitud;
    int circuito;
};

// Every series the collector stores, in catalogue order and each quantity's
// circuits from 1 up; with `soloContadores` the energy counters only.
std::vector<SerieExportar> SeriesDelColector(bool soloContadores);

// Calls `cadaMedidor` for every meter asked for that holds reads, in the
// order asked, with the request's span cut to what the meter holds:
// [desde, hasta). 1, or -1 with the reason in `motivo` when the history
// cannot be read or `cadaMedidor` gives -1 (which then sets `motivo`).
using ExportarMedidor = std::function<int(const MedidorHistorial& medidor, std::int64_t desde, std::int64_t hasta)>;
int RecorrerMedidores(const PeticionExportar& p, std::string& motivo, const ExportarMedidor& cadaMedidor);

// Line protocol as the collector's InfluxDB output sends it
// (collect/influx_line.h): every read, meter after meter, in time order.
int ExportarLineas(const PeticionExportar& p, SalidaExportar& salida, std::string& motivo);

// Home Assistant's long-term statistics of the energy counters, for its
// statistics import tools: "statistic_id,unit,start,state,sum", one row per
// counter and hour that holds a read:
//   statistic_id  kavro:METER_QUANTITY_CIRCUIT (METER as on MQTT, '-' as '_'),
//                 an external statistic
//   unit          the catalogue's unit (kWh; none for the second counter)
//   start         the hour, in UTC: dd.mm.yyyy HH:MM
//   state         the counter's last value in that hour
//   sum           what the counter went up from its first read in the span
//                 to that value, worked out in decimal from the values as
//                 shown (exact to 1e-6); a counter that went down was reset
//                 and counts up again from 0
int ExportarEstadisticasHa(const PeticionExportar& p, SalidaExportar& salida, std::string& motivo);

// Energy used per circuit and period (collect/export_consumption.h's CSV);
// without --from or --to the span starts or ends with what is stored.
int ExportarConsumoCsv(const PeticionExportar& p, SalidaExportar& salida, std::string& motivo);

// The statistic's id of one counter of one meter.
std::string IdEstadisticaHa(const std::string& medidor, const std::string& magnitud, int circuito);

}  // namespace kavro::collect

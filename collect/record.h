// A read as a link's thread hands it to the collector, and its form as one
// text line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/history_store.h"

namespace kavro::collect {

struct LecturaMedidor {
    int medidor = 0;            // index over the configuration's meters, in file order
    std::int64_t tiempoMs = 0;  // start of the read, ms since 1970-01-01 UTC
    int resultado = 1;          // 1, or the failed transaction's result
    std::vector<MuestraHistorial> muestras;
    // False for a meter that is down and was not asked in this round
    // (collect/meter_backoff.h): its samples are gaps with its last failed
    // read's result.
    bool preguntado = true;
    double pausaS = 0;          // s before a meter that is down is asked again; 0 while it is up
    std::vector<double> respuestasS{};  // the reply time of each transaction answered, s
    // The meter's configuration read with this read (collect/config_watch.h),
    // "key=value;..."; empty when it was not read this time.
    std::string configuracion{};
};

// The wall clock in ms since 1970-01-01 UTC, as records carry it.
std::int64_t AhoraMs();

// "R METER TIME RESULT COUNT" then QUANTITY CIRCUIT VALUE RESULT per sample,
// space-separated, and a line end. Values keep their exact float value.
std::string CodificarLectura(const LecturaMedidor& l);
// 1, or -1 when the line is not such a record.
int DecodificarLectura(const std::string& linea, LecturaMedidor& l);

}  // namespace kavro::collect

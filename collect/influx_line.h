// One meter read as InfluxDB line protocol, the same for the collector's
// output and for `kavro-collect export --format line`:
//
//   kavro,meter=Board\ A voltage=230.5,total_power=12.25 1766030400000
//   kavro,meter=Board\ A,circuit=7 current=11.25,power=2.5,energy=1234.5 1766030400000
//
// Measurement `kavro`; tags `meter` (the meter's name) and, for the values
// of a circuit, `circuit` (1-33); one field per quantity, named as in the
// catalogue (meter/quantities.h), always a float. The timestamp is the read's
// time in milliseconds (written with precision=ms). A gap has no field (never
// a 0), and a line whose fields are all gaps is left out. The same read gives
// the same lines, so a resend overwrites what InfluxDB holds (same series,
// same time) instead of adding to it.
#pragma once

#include <cstdint>
#include <string>

#include "history/history_store.h"

namespace kavro::collect {

inline constexpr const char* INFLUX_MEDICION = "kavro";

// The lines of one read (each ending in '\n'), the circuit-0 line first,
// then the circuits in the order they first appear; `lineas` gets their
// number. "" when every sample is a gap.
std::string LineasInflux(const std::string& medidor, std::int64_t tiempoMs, const MuestraHistorial* muestras, int cantidad,
                         int* lineas = nullptr);

// A tag key or value, or a field key: ',', '=' and ' ' escaped with '\'.
std::string EscaparInflux(const std::string& texto);

}  // namespace kavro::collect

// The texts the collector puts on MQTT: a quantity's state as JSON, with the
// time of the read it comes from and whether it is current.
//
//   {"value":230.5,"unit":"V","time":"2026-12-18T04:12:31.250Z","quality":"good"}
//   {"value":230.5,"unit":"V","time":"2026-12-18T04:12:31.250Z","quality":"stale","failed_at":"2026-12-18T04:12:41.250Z"}
//
// "time" is the start of the read the value comes from (UTC, ms); a stale
// state is the last good value, republished once when a read of it fails, and
// "failed_at" the start of that failed read. A failed read never gives a value.
#pragma once

#include <cstdint>
#include <string>

namespace kavro::collect {

// The shortest text that reads back as the same single-precision float
// ("230.1", not "230.100006"); "null" for a value that is not finite.
std::string NumeroExacto(float v);

// ms since 1970-01-01 UTC as ISO 8601 in UTC with milliseconds: "2026-12-18T04:12:31.250Z".
std::string TiempoUtc(std::int64_t ms);

// The state payloads above. `unidad` "" leaves the unit out.
std::string CargaBuena(float valor, const std::string& unidad, std::int64_t tiempoMs);
std::string CargaVieja(float valor, const std::string& unidad, std::int64_t tiempoMs, std::int64_t falloMs);

}  // namespace kavro::collect

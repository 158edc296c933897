/*
 * Builds the JSON texts by joining strings. CargaBuena and CargaVieja both start from Comun and
 * differ only in the ending they add.
 */
#include "collect/mqtt_payload.h"

#include <charconv>
#include <cmath>

#include "platform/civil_time.h"
#include "platform/text.h"

namespace kavro::collect {
namespace {

// Leaves the object open: the caller must append its quality and the closing brace.
std::string Comun(float valor, const std::string& unidad, std::int64_t tiempoMs) {
    std::string s = "{\"value\":" + NumeroExacto(valor);
    if (!unidad.empty()) s += ",\"unit\":" + CadenaJson(unidad);
    return s + ",\"time\":\"" + TiempoUtc(tiempoMs) + "\"";
}

}  // namespace

std::string NumeroExacto(float v) {
    if (!std::isfinite(v)) return "null";
    // A finite float's shortest text takes at most 15 characters, so to_chars has room. It writes
    // no terminator, hence the end pointer below.
    char b[32];
    // to_chars, not printf: the shortest round trip, and no locale's comma.
    const auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

std::string TiempoUtc(std::int64_t ms) { return TextoUtc(ms, true); }

std::string CargaBuena(float valor, const std::string& unidad, std::int64_t tiempoMs) {
    return Comun(valor, unidad, tiempoMs) + ",\"quality\":\"good\"}";
}

std::string CargaVieja(float valor, const std::string& unidad, std::int64_t tiempoMs, std::int64_t falloMs) {
    return Comun(valor, unidad, tiempoMs) + ",\"quality\":\"stale\",\"failed_at\":\"" + TiempoUtc(falloMs) + "\"}";
}

}  // namespace kavro::collect

#include "collect/mqtt_payload.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace kavro::collect {
namespace {

std::string Comun(float valor, const std::string& unidad, std::int64_t tiempoMs) {
    std::string s = "{\"value\":" + NumeroExacto(valor);
    if (!unidad.empty()) s += ",\"unit\":" + TextoJson(unidad);
    return s + ",\"time\":\"" + TiempoUtc(tiempoMs) + "\"";
}

}  // namespace

std::string TextoJson(const std::string& s) {
    std::string r = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            r += '\\';
            r += static_cast<char>(c);
        } else if (c < 0x20) {
            char t[8];
            std::snprintf(t, sizeof t, "\\u%04x", c);
            r += t;
        } else {
            r += static_cast<char>(c);
        }
    }
    return r + "\"";
}

std::string NumeroExacto(float v) {
    if (!std::isfinite(v)) return "null";
    char b[32];
    // to_chars, not printf: the shortest round trip, and no locale's comma.
    const auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

std::string TiempoUtc(std::int64_t ms) {
    using namespace std::chrono;
    const sys_time<milliseconds> t{milliseconds{ms}};
    const sys_days dia = floor<days>(t);
    const year_month_day f{dia};
    const hh_mm_ss<milliseconds> h{t - dia};
    char texto[40];
    std::snprintf(texto, sizeof texto, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(f.year()),
                  static_cast<unsigned>(f.month()), static_cast<unsigned>(f.day()), static_cast<int>(h.hours().count()),
                  static_cast<int>(h.minutes().count()), static_cast<int>(h.seconds().count()),
                  static_cast<int>(h.subseconds().count()));
    return texto;
}

std::string CargaBuena(float valor, const std::string& unidad, std::int64_t tiempoMs) {
    return Comun(valor, unidad, tiempoMs) + ",\"quality\":\"good\"}";
}

std::string CargaVieja(float valor, const std::string& unidad, std::int64_t tiempoMs, std::int64_t falloMs) {
    return Comun(valor, unidad, tiempoMs) + ",\"quality\":\"stale\",\"failed_at\":\"" + TiempoUtc(falloMs) + "\"}";
}

}  // namespace kavro::collect

// One HTTP/1.1 POST to an InfluxDB server (plain HTTP over
// platform/socket_api.h, so that it builds for Windows too), waiting at most
// a given time for the whole exchange. One connection per request, closed by
// the server after its answer (Connection: close).
#pragma once

#include <string>

namespace kavro::collect {

struct RespuestaHttpInflux {
    int estado = 0;          // the HTTP status (204 for a write taken); 0 when no answer came
    std::string motivo;      // no answer: why (connection refused, time-out...); else the body's first line
};

// Posts `cuerpo` (text/plain) to http://host:puerto`ruta`; `token`, when not
// empty, goes in "Authorization: Token ..." and nowhere else.
RespuestaHttpInflux PostInflux(const std::string& host, int puerto, const std::string& ruta, const std::string& token,
                               const std::string& cuerpo, int plazoMs);

}  // namespace kavro::collect

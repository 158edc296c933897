// The collector's [influx] section: where the InfluxDB output sends the
// reads, and how much it keeps on disk while the server is away. Keys in
// docs/collect.md.
#pragma once

#include <string>

namespace kavro::collect {

struct InfluxColector {
    std::string url;              // "http://HOST[:PORT]"; empty: no InfluxDB output
    std::string host;             // from url
    int puerto = 8086;            // from url
    std::string baseDatos;        // 1.x: db (with the optional retention policy `rp`)
    std::string politica;         // 1.x: rp
    std::string organizacion;     // 2.x: org
    std::string cubo;             // 2.x: bucket
    std::string token;            // from token_file or KAVRO_INFLUX_TOKEN; never logged
    double backlogMb = 64;        // most the disk backlog holds, MB
    int loteLineas = 5000;        // most lines in one request
    double loteSegundos = 5;      // longest a read waits to be sent with others
    bool operator==(const InfluxColector&) const = default;
};

// One key of [influx]: 1, 0 when the key is not one of the section's, or
// -1 with the reason (naming the key, never the token) in `error`.
int AnalizarClaveInflux(const std::string& clave, const std::string& valor, InfluxColector& c, std::string& error);
// Checks the section as a whole once the file is read and takes the token
// from KAVRO_INFLUX_TOKEN when no token_file gave one. 1, or -1 with the reason.
int CompletarInflux(InfluxColector& c, std::string& error);

// The request path of a write, with its query: /write?db=...&precision=ms
// (1.x) or /api/v2/write?org=...&bucket=...&precision=ms (2.x).
std::string RutaEscrituraInflux(const InfluxColector& c);

}  // namespace kavro::collect

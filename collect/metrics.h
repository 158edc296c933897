// The collector's Prometheus endpoint: the last read of every meter and the
// links' counters in the text exposition format, served over plain HTTP.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "collect/config.h"
#include "collect/record.h"
#include "collect/response_histogram.h"

namespace kavro::collect {

// What the endpoint shows; updated with every record.
class Metricas {
public:
    explicit Metricas(const ConfiguracionColector& config);
    void Anotar(const LecturaMedidor& l);
    // The exposition text (version 0.0.4).
    std::string Texto() const;

private:
    struct Medidor {
        std::string nombre, enlace;
        int unidad = 0;
        int indiceEnlace = 0;
        bool leido = false, ok = false;
        std::int64_t ultimoMs = 0;
        double pausa = 0;  // s before it is asked again while it is down
        HistogramaRespuestas respuestas;
        // quantity -> circuit -> value, only from the last read; a quantity whose
        // read failed has no value here (never a stale one).
        std::map<std::string, std::map<int, double>> valores;
    };
    struct Enlace {
        std::string nombre;
        long lecturas = 0, fallos = 0, esperas = 0;
    };
    std::vector<Medidor> medidores_;
    std::vector<Enlace> enlaces_;
};

// The reply to one HTTP request: 200 with the text for GET /metrics (or /),
// 404 for other paths, 405 for other methods, 400 for what is not a request.
std::string RespuestaHttp(const std::string& peticion, const Metricas& m);

// A listening TCP socket on host:port (IPv4), or -1.
int EscucharHttp(const std::string& host, int puerto, std::string& error);
// Serves one connection on `fd`: reads the request (at most a few kilobytes,
// at most half a second), answers, closes.
void AtenderHttp(int fd, const Metricas& m);

}  // namespace kavro::collect

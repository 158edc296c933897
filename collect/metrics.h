// The collector's Prometheus endpoint: the last read of every meter and the
// links' counters in the text exposition format, and the answer to an HTTP
// request for it (served by collect/metrics_server.h).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "collect/config.h"
#include "collect/record.h"
#include "collect/response_histogram.h"

namespace kavro::collect {

// What the endpoint shows; updated with every record. Anotar and Texto may
// be called from different threads (the collector's, the endpoint's).
class Metricas {
public:
    explicit Metricas(const ConfiguracionColector& config);
    void Anotar(const LecturaMedidor& l);
    // The meters and links of a reloaded configuration; their values and
    // counters start afresh, as after a restart.
    void Reconfigurar(const ConfiguracionColector& config);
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
    mutable std::mutex guarda_;  // over the values of medidores_ and enlaces_
    std::vector<Medidor> medidores_;
    std::vector<Enlace> enlaces_;
};

// The reply to one HTTP request: 200 with the text for GET /metrics (or /),
// 404 for other paths, 405 for other methods, 400 for what is not a request.
std::string RespuestaHttp(const std::string& peticion, const Metricas& m);

}  // namespace kavro::collect

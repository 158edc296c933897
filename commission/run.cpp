#include "commission/run.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "meter/block_io.h"
#include "meter/measurements.h"
#include "meter/rated_current.h"
#include "platform/clock.h"
#include "platform/local_time.h"

namespace kavro {
namespace {

// Waits are cut into slices so that a stop request is seen within this time.
constexpr double TRAMO_ESPERA = 0.05;  // s

std::string DescribirFallo(const UltimaTransaccion& t) {
    const std::string registros = t.cantidad == 1 ? "register " + std::to_string(t.inicio)
                                                  : "registers " + std::to_string(t.inicio) + "-" + std::to_string(t.inicio + t.cantidad - 1);
    if (t.respuestaAjena) return registros + ": the reply does not carry the requested registers";
    return registros + ": the read failed (" + std::to_string(t.resultado) + ")";
}

bool Parado(const volatile std::sig_atomic_t* parar) { return parar != nullptr && *parar != 0; }

}  // namespace

LectorCircuitos LectorDelEnlace(Enlace& enlace) {
    return [&enlace](float* datos, std::string& fallo) {
        const int r = Pruv_KAVRO_Datos_Total(enlace, datos);
        if (r != 1) fallo = DescribirFallo(UltimaTransaccionMedidor(enlace));
        return r;
    };
}

std::vector<LecturaCircuitos> TomarLecturas(const AjustesLecturas& ajustes, const LectorCircuitos& leer,
                                            const std::function<void(const ProgresoComprobacion&)>& progreso,
                                            const volatile std::sig_atomic_t* parar) {
    std::vector<LecturaCircuitos> lecturas;
    ProgresoComprobacion p;
    p.duracion = ajustes.duracion;
    const double inicio = Timer();
    double proxima = inicio;
    for (;;) {
        while (!Parado(parar) && Timer() < proxima) Delay(std::min(TRAMO_ESPERA, proxima - Timer()));
        if (Parado(parar)) break;
        const double ahora = Timer() - inicio;
        if (!lecturas.empty() && ahora >= ajustes.duracion) break;
        LecturaCircuitos l;
        l.segundos = ahora;
        l.hora = MarcaTiempo(std::chrono::system_clock::now());
        float datos[LEN_DATOS_TOTAL] = {};
        l.resultado = leer(datos, l.fallo);
        // A read cut short by the stop request says nothing about the meter.
        if (l.resultado != 1 && Parado(parar)) break;
        if (l.resultado == 1) {
            l.fallo.clear();
            l.tension = datos[IDX_TENSION];
            for (int c = 1; c <= CIRCUITOS; ++c) {
                l.corriente[static_cast<std::size_t>(c - 1)] = datos[IdxCorriente(c)];
                l.potencia[static_cast<std::size_t>(c - 1)] = datos[IdxPotencia(c)];
            }
            ++p.lecturas;
        } else {
            if (l.fallo.empty()) l.fallo = "the read failed (" + std::to_string(l.resultado) + ")";
            ++p.fallidas;
        }
        lecturas.push_back(std::move(l));
        p.transcurrido = std::min(Timer() - inicio, ajustes.duracion);
        if (progreso) progreso(p);
        // A read that overran its interval is followed at once, never by
        // several back to back to make up for lost time.
        proxima = std::max(proxima + ajustes.intervalo, Timer());
    }
    return lecturas;
}

std::array<double, CIRCUITOS> CorrientesNominales(const ConfigMedidor& config) {
    std::array<double, CIRCUITOS> a{};
    for (int c = 1; c <= CIRCUITOS; ++c) {
        const std::uint32_t v = config.valores[IndiceCorrienteConfig(c)];
        a[static_cast<std::size_t>(c - 1)] = ValorCorrienteCT(v & 0xFFFFu, v >> 16);
    }
    return a;
}

}  // namespace kavro

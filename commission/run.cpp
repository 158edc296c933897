/*
 * Takes timed reads and keeps them in order, failures included. EmpezarLecturas sets the clock,
 * and each TomarUnaLectura calls the reader, stores the outcome and moves the next due time.
 * TomarLecturas is the blocking loop around them; a caller with its own loop waits for
 * EsperaHastaLectura and tests LecturasTerminadas before each read. CorrientesNominales stands
 * apart and only decodes ratings.
 */
#include "commission/run.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "meter/block_io.h"
#include "meter/failure_text.h"
#include "meter/measurements.h"
#include "meter/rated_current.h"
#include "platform/clock.h"
#include "platform/local_time.h"

namespace kavro {
namespace {

// Waits are cut into slices so that a stop request is seen within this time.
constexpr double TRAMO_ESPERA = 0.05;  // s

// A null pointer means that the caller offers no way to stop.
bool Parado(const volatile std::sig_atomic_t* parar) { return parar != nullptr && *parar != 0; }

}  // namespace

LectorCircuitos LectorDelEnlace(Enlace& enlace) {
    return [&enlace](float* datos, std::string& fallo) {
        const int r = Pruv_KAVRO_Datos_Total(enlace, datos);
        if (r != 1) fallo = TextoUltimoFallo(enlace);
        return r;
    };
}

TomaDeLecturas EmpezarLecturas(const AjustesLecturas& ajustes) {
    TomaDeLecturas t;
    t.ajustes = ajustes;
    t.progreso.duracion = ajustes.duracion;
    // The first read is due at once.
    t.inicio = t.proxima = Timer();
    return t;
}

bool LecturasTerminadas(const TomaDeLecturas& t) {
    // Failed reads count as taken too, so a dead link cannot keep the check running past its
    // duration.
    return !t.lecturas.empty() && Timer() - t.inicio >= t.ajustes.duracion;
}

double EsperaHastaLectura(const TomaDeLecturas& t) { return std::max(0.0, t.proxima - Timer()); }

bool TomarUnaLectura(TomaDeLecturas& t, const LectorCircuitos& leer, const volatile std::sig_atomic_t* parar) {
    LecturaCircuitos l;
    // Both times are taken before the read, so they mark its start however long it lasts.
    l.segundos = Timer() - t.inicio;
    l.hora = MarcaTiempo(std::chrono::system_clock::now());
    float datos[LEN_DATOS_TOTAL] = {};
    l.resultado = leer(datos, l.fallo);
    // A read cut short by the stop request says nothing about the meter.
    if (l.resultado != 1 && Parado(parar)) return false;
    ProgresoComprobacion& p = t.progreso;
    if (l.resultado == 1) {
        l.fallo.clear();
        l.tension = datos[IDX_TENSION];
        for (int c = 1; c <= CIRCUITOS; ++c) {
            l.corriente[static_cast<std::size_t>(c - 1)] = datos[IdxCorriente(c)];
            l.potencia[static_cast<std::size_t>(c - 1)] = datos[IdxPotencia(c)];
        }
        ++p.lecturas;
    } else {
        // Covers a reader that fails without giving a reason, so that the report has no blank
        // entry.
        if (l.fallo.empty()) l.fallo = "the read failed (" + std::to_string(l.resultado) + ")";
        ++p.fallidas;
    }
    t.lecturas.push_back(std::move(l));
    p.transcurrido = std::min(Timer() - t.inicio, t.ajustes.duracion);
    // A read that overran its interval is followed at once, never by
    // several back to back to make up for lost time.
    t.proxima = std::max(t.proxima + t.ajustes.intervalo, Timer());
    return true;
}

std::vector<LecturaCircuitos> TomarLecturas(const AjustesLecturas& ajustes, const LectorCircuitos& leer,
                                            const std::function<void(const ProgresoComprobacion&)>& progreso,
                                            const volatile std::sig_atomic_t* parar) {
    TomaDeLecturas t = EmpezarLecturas(ajustes);
    for (;;) {
        while (!Parado(parar) && Timer() < t.proxima) Delay(std::min(TRAMO_ESPERA, EsperaHastaLectura(t)));
        // Tested after the wait: with 30 s and a 1 s interval, a read due at 30 s is not started.
        if (Parado(parar) || LecturasTerminadas(t)) break;
        if (!TomarUnaLectura(t, leer, parar)) break;
        if (progreso) progreso(t.progreso);
    }
    // A member is not moved implicitly on return; without std::move the whole list would be
    // copied.
    return std::move(t.lecturas);
}

std::array<double, CIRCUITOS> CorrientesNominales(const ConfigMedidor& config) {
    std::array<double, CIRCUITOS> a{};
    for (int c = 1; c <= CIRCUITOS; ++c) {
        // One configuration value holds two 16-bit halves, passed low half first: 0x00020064 gives
        // 100 and 2.
        const std::uint32_t v = config.valores[IndiceCorrienteConfig(c)];
        a[static_cast<std::size_t>(c - 1)] = ValorCorrienteCT(v & 0xFFFFu, v >> 16);
    }
    return a;
}

}  // namespace kavro

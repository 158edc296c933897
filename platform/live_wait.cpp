/*
 * Counts nested busy stretches per thread and passes their start, their slices and their end to
 * the installed callbacks. Each of those calls goes through atencion(), which gives nullptr off
 * the installing thread, so elsewhere only the depth is kept. A pause is cut into slices when
 * there is something to attend or a cancelling flag to watch; otherwise it is one wait up to its
 * limit.
 */
#include "platform/live_wait.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/clock.h"

namespace {

// The interface and its thread: installed once at start-up.
std::atomic<const AtencionDeInterfaz*> instalada{nullptr};
std::thread::id hiloDeInterfaz;
// Each thread's own busy stretch and cancelling flag.
thread_local int profundidad = 0;
thread_local const volatile std::sig_atomic_t* cancelacion = nullptr;

// The interface, on its own thread only.
const AtencionDeInterfaz* atencion() {
    const AtencionDeInterfaz* a = instalada.load(std::memory_order_acquire);
    return a && std::this_thread::get_id() == hiloDeInterfaz ? a : nullptr;
}

}  // namespace

void EsperaViva_Instalar(const AtencionDeInterfaz* a) {
    // Written before the release store, so a thread whose acquire load sees the new pointer also
    // sees this id.
    hiloDeInterfaz = std::this_thread::get_id();
    instalada.store(a, std::memory_order_release);
}

void EsperaViva_Inicio() {
    const AtencionDeInterfaz* a = atencion();
    if (profundidad++ == 0 && a && a->inicio) a->inicio();
}

void EsperaViva_Fin() {
    // An end without a beginning is ignored, so the depth never goes negative.
    if (profundidad == 0) return;
    const AtencionDeInterfaz* a = atencion();
    if (--profundidad == 0 && a && a->fin) a->fin();
}

bool EsperaViva_Ocupado() { return profundidad > 0; }

void EsperaViva_Atender() {
    const AtencionDeInterfaz* a = atencion();
    if (profundidad > 0 && a && a->atender) a->atender();
}

void EsperaViva_Pausa(double seconds) {
    if (seconds <= 0.0) return;
    const double limite = Timer() + seconds;
    const AtencionDeInterfaz* atencion = ::atencion();
    const bool atendida = profundidad > 0 && atencion && atencion->atender;
    if (atendida || cancelacion) {
        // With 0.050 s and instant callbacks, three slices leave 0.005 s, which PausaHasta waits
        // out; the time spent attending counts towards the limit.
        for (double resta = seconds; resta > ESPERA_VIVA_PASO; resta = limite - Timer()) {
            if (EsperaViva_Cancelada()) return;
            if (atendida) atencion->atender();
            Delay(std::min(ESPERA_VIVA_PASO, limite - Timer()));
        }
    }
    PausaHasta(limite);
}

void EsperaViva_Cancelar(const volatile std::sig_atomic_t* bandera) { cancelacion = bandera; }

bool EsperaViva_Cancelada() { return cancelacion && *cancelacion != 0; }

EsperaViva_CancelacionDelEnlace::EsperaViva_CancelacionDelEnlace(const volatile std::sig_atomic_t* bandera)
    : anterior_(cancelacion), puesta_(bandera != nullptr) {
    // A null flag leaves the one already in force, and the destructor then restores nothing.
    if (puesta_) cancelacion = bandera;
}

EsperaViva_CancelacionDelEnlace::~EsperaViva_CancelacionDelEnlace() {
    if (puesta_) cancelacion = anterior_;
}

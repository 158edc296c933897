#include "platform/live_wait.h"

#include <algorithm>

#include "platform/clock.h"

namespace {

const AtencionDeInterfaz* atencion = nullptr;
int profundidad = 0;
const volatile std::sig_atomic_t* cancelacion = nullptr;

}  // namespace

void EsperaViva_Instalar(const AtencionDeInterfaz* a) { atencion = a; }

void EsperaViva_Inicio() {
    if (profundidad++ == 0 && atencion && atencion->inicio) atencion->inicio();
}

void EsperaViva_Fin() {
    if (profundidad == 0) return;
    if (--profundidad == 0 && atencion && atencion->fin) atencion->fin();
}

bool EsperaViva_Ocupado() { return profundidad > 0; }

void EsperaViva_Atender() {
    if (profundidad > 0 && atencion && atencion->atender) atencion->atender();
}

void EsperaViva_Pausa(double seconds) {
    if (seconds <= 0.0) return;
    const double limite = Timer() + seconds;
    const bool atendida = profundidad > 0 && atencion && atencion->atender;
    if (atendida || cancelacion) {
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

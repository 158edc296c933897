#include "collect/meter_reads.h"

#include <cmath>

#include "link/link.h"
#include "meter/block_io.h"
#include "meter/quantities.h"

namespace kavro::collect {
namespace {

// The block's samples, as the catalogue lists the collector's quantities, from
// `v`, or gaps with `resultado` when v is null.
void Anadir(const BloqueMedidor& b, const float* v, int resultado, std::vector<MuestraHistorial>& m) {
    for (const Magnitud* q : MagnitudesDeBloque(b.nombre, SALIDA_COLECTOR)) {
        auto valor = [&](int circuito) { return v ? static_cast<double>(ValorMagnitud(*q, v, circuito)) : 0.0; };
        if (!q->porCircuito) {
            m.push_back({q->nombre, 0, valor(0), resultado});
            continue;
        }
        for (int k = 1; k <= CIRCUITOS; ++k) m.push_back({q->nombre, k, valor(k), resultado});
    }
}

}  // namespace

int LeerMedidor(const std::vector<std::string>& bloques, Enlace& enlace, std::vector<MuestraHistorial>& muestras) {
    int fallo = 1;
    for (const std::string& nombre : bloques) {
        const BloqueMedidor* b = BuscarBloque(nombre);
        if (!b) continue;
        if (fallo < 0) {
            Anadir(*b, nullptr, fallo, muestras);
            continue;
        }
        std::vector<float> v(static_cast<std::size_t>(b->largo), NAN);
        if (LeerBloque(*b, enlace, v.data()) == 1) {
            Anadir(*b, v.data(), 1, muestras);
            continue;
        }
        // A reply that did not carry the block counts as no answer.
        const int r = UltimaTransaccionMedidor(enlace).resultado;
        fallo = r < 0 ? r : -1;
        Anadir(*b, nullptr, fallo, muestras);
    }
    return fallo;
}

void MuestrasHueco(const std::vector<std::string>& bloques, int resultado, std::vector<MuestraHistorial>& muestras) {
    for (const std::string& nombre : bloques)
        if (const BloqueMedidor* b = BuscarBloque(nombre)) Anadir(*b, nullptr, resultado, muestras);
}

}  // namespace kavro::collect

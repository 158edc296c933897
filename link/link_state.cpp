/*
 * Each report changes the link's state first and tells its observers afterwards, so they are
 * handed the updated values. Opening and closing both start from a fresh state, which forgets the
 * last result. Steps that change nothing are not told again.
 */
#include "link/link_state.h"

#include "link/link.h"

namespace {

void avisar(const Enlace& e) { Pruv_AvisarEstado(e.observadores, e.estado); }

}  // namespace

const EstadoDelEnlace& Pruv_Estado_Enlace(const Enlace& e) { return e.estado; }

void Pruv_Enlace_Abierto(Enlace& e, bool abierto) {
    e.estado = EstadoDelEnlace{};
    e.estado.abierto = abierto;
    avisar(e);
}

void Pruv_Enlace_CerradoPorElServidor(Enlace& e) {
    e.estado.cerradoPorElServidor = true;
    avisar(e);
}

void Pruv_Enlace_Paso(Enlace& e, EstadoIndicador paso) {
    // Receiving implies the request is out; any other step clears the flag.
    const bool enviada = paso == INDICADOR_RECIBIENDO;
    if (e.estado.paso == paso && e.estado.peticionEnviada == enviada) return;
    e.estado.paso = paso;
    e.estado.peticionEnviada = enviada;
    avisar(e);
}

void Pruv_Enlace_PeticionEnviada(Enlace& e) {
    if (e.estado.peticionEnviada) return;
    e.estado.peticionEnviada = true;
    avisar(e);
}

void Pruv_Enlace_Resultado(Enlace& e, int resultado) {
    e.estado.ultimoResultado = resultado;
    // The detail must already be set on the link.
    e.estado.ultimoDetalle = e.ultimo.detalle;
    avisar(e);
}

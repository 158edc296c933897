#include "link/link_state.h"

#include "link/transaction_detail.h"

namespace {

EstadoDelEnlace estado;
ObservadorEnlace observador = nullptr;

void avisar() {
    if (observador) observador();
}

}  // namespace

const EstadoDelEnlace& Pruv_Estado_Enlace() { return estado; }

void Pruv_Enlace_Abierto(bool abierto) {
    estado = EstadoDelEnlace{};
    estado.abierto = abierto;
    avisar();
}

void Pruv_Enlace_CerradoPorElServidor() {
    estado.cerradoPorElServidor = true;
    avisar();
}

void Pruv_Enlace_Paso(EstadoIndicador paso) {
    const bool enviada = paso == INDICADOR_RECIBIENDO;
    if (estado.paso == paso && estado.peticionEnviada == enviada) return;
    estado.paso = paso;
    estado.peticionEnviada = enviada;
    avisar();
}

void Pruv_Enlace_PeticionEnviada() {
    if (estado.peticionEnviada) return;
    estado.peticionEnviada = true;
    avisar();
}

void Pruv_Enlace_Resultado(int resultado) {
    estado.ultimoResultado = resultado;
    estado.ultimoDetalle = Pruv_DetalleTransaccion();
    avisar();
}

void Pruv_Enlace_Observar(ObservadorEnlace o) { observador = o; }

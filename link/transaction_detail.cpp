/*
 * Keeps the last transaction's detail on the link itself, so two links never mix theirs, and turns
 * a detail into text for the operator. Setting a detail overwrites the previous one, and reading
 * it does not clear it.
 */
#include "link/transaction_detail.h"

#include "link/link.h"

int Pruv_DetalleTransaccion(const Enlace& e) { return e.ultimo.detalle; }

void Pruv_FijarDetalleTransaccion(Enlace& e, int detalle) { e.ultimo.detalle = detalle; }

// The texts are string literals: they last as long as the program, and the caller must not free
// them. The parameter is a plain int, so the compiler won't point out a new DetalleTransaccion
// value without a case here; it would read "unknown".
const char* Pruv_TextoDetalle(int detalle) {
    switch (detalle) {
    case DETALLE_NINGUNO: return "no error";
    case DETALLE_SIN_RESPUESTA: return "no reply";
    case DETALLE_RESPUESTA_CORTADA: return "reply cut short";
    case DETALLE_ERROR_CRC: return "CRC error in the reply";
    case DETALLE_AJENA_TRANSACCION: return "reply did not match the request (transaction id)";
    case DETALLE_AJENA_PROTOCOLO: return "reply did not match the request (protocol id)";
    case DETALLE_AJENA_UNIDAD: return "reply did not match the request (unit address)";
    case DETALLE_AJENA_FUNCION: return "reply did not match the request (function code)";
    case DETALLE_AJENA_CUENTA: return "reply did not match the request (byte count)";
    case DETALLE_EXCEPCION: return "exception reply";
    case DETALLE_ESCRITURA: return "request not written";
    case DETALLE_RECONEXION: return "connection could not be reopened";
    case DETALLE_CERRADA: return "server closed the connection";
    case DETALLE_ERROR_LECTURA: return "TCP read error";
    case DETALLE_SIN_DIRECCION: return "no server address";
    case DETALLE_OCUPADO: return "another transaction in progress";
    case DETALLE_PETICION_INVALIDA: return "invalid request";
    case DETALLE_INTERRUMPIDA: return "wait interrupted";
    case DETALLE_DISPOSITIVO_PERDIDO: return "serial device gone (unplugged or removed)";
    default: return "unknown";
    }
}

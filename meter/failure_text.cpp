#include "meter/failure_text.h"

#include <cstdio>

#include "link/engine.h"
#include "link/frame_trace.h"
#include "link/link.h"
#include "link/transaction_detail.h"
#include "meter/block_io.h"
#include "platform/tcp.h"

namespace kavro {
namespace {

bool RespuestaAjena(int detalle) {
    return detalle == DETALLE_AJENA_TRANSACCION || detalle == DETALLE_AJENA_PROTOCOLO || detalle == DETALLE_AJENA_UNIDAD ||
           detalle == DETALLE_AJENA_FUNCION || detalle == DETALLE_AJENA_CUENTA;
}

std::string TextoAjena(int detalle) {
    switch (detalle) {
    case DETALLE_AJENA_TRANSACCION: return "a reply with another transaction id came and was dropped";
    case DETALLE_AJENA_PROTOCOLO: return "a reply with another protocol id came and was dropped";
    case DETALLE_AJENA_UNIDAD: return "a reply from another unit address came and was dropped";
    case DETALLE_AJENA_FUNCION: return "a reply with another function code came and was dropped";
    default: return "a reply with another byte count came and was dropped";
    }
}

}  // namespace

std::string TextoResultado(const Enlace& enlace, int resultado) {
    std::string texto;
    switch (resultado) {
    case MODBUS_OK: texto = "success"; break;
    case MODBUS_SIN_RESPUESTA: texto = "no reply from the meter, or the request could not be written"; break;
    case MODBUS_ERROR_CRC: texto = "CRC error in the reply"; break;
    case MODBUS_EXCEPCION:
        // The exception reply is in the reply buffer: unit, function | 0x80, code.
        if (enlace.rx[1] & 0x80) {
            char t[80];
            std::snprintf(t, sizeof t, "exception %02X %s from the meter", enlace.rx[2], Pruv_NombreExcepcion(enlace.rx[2]));
            texto = t;
        } else {
            texto = "exception reply from the meter (or no server address)";
        }
        break;
    case MODBUS_TCP_TIEMPO: texto = "no reply within the TCP wait"; break;
    case MODBUS_TCP_CERRADO: texto = "the meter closed the connection"; break;
    case MODBUS_OCUPADO: texto = "a transaction is already in progress"; break;
    default: texto = std::string("TCP read error: ") + GetTCPErrorString(resultado); break;
    }
    return texto + " (" + std::to_string(resultado) + ")";
}

std::string TextoUltimoFallo(const Enlace& enlace, const std::string& pista) {
    const UltimaTransaccion& t = UltimaTransaccionMedidor(enlace);
    std::string registros = "registers " + std::to_string(t.inicio) + "-" + std::to_string(t.inicio + t.cantidad - 1);
    if (t.cantidad == 1) registros = "register " + std::to_string(t.inicio);
    if (t.respuestaAjena) return registros + ": the reply does not carry the requested registers";
    const int detalle = Pruv_DetalleTransaccion(enlace);
    // On TCP a reply to another request is dropped and the wait goes on: when
    // the wait then runs out, something did answer, in this framing.
    if (t.resultado == MODBUS_TCP_TIEMPO && RespuestaAjena(detalle)) {
        return registros + ": no matching reply within the TCP wait (" + std::to_string(t.resultado) + "): " +
               TextoAjena(detalle);
    }
    std::string texto = registros + ": " + TextoResultado(enlace, t.resultado);
    // What the link saw, e.g. a reply that did not answer the request.
    if (detalle != DETALLE_NINGUNO) texto += std::string(": ") + Pruv_TextoDetalle(detalle);
    // No usable reply: say what came back, and which setting may be wrong.
    if (t.resultado == MODBUS_SIN_RESPUESTA || t.resultado == MODBUS_TCP_TIEMPO || t.resultado == MODBUS_ERROR_CRC) {
        if (!pista.empty()) texto += "; " + pista;
    }
    return texto;
}

}  // namespace kavro

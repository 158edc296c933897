// What happened in the last transaction, in more detail than its result code:
// above all, a reply that came but did not answer the request (another
// transaction identifier, unit, function or byte count) apart from no reply
// at all. The engine's results stay as they are; this is for the operator's
// and the command-line tool's explanations. No toolkit code.
#pragma once

enum DetalleTransaccion {
    DETALLE_NINGUNO = 0,           // the transaction succeeded, or none has run yet
    DETALLE_SIN_RESPUESTA,         // nothing came back within the wait
    DETALLE_RESPUESTA_CORTADA,     // a reply began but its end never came
    DETALLE_ERROR_CRC,             // a whole frame came whose CRC does not hold
    DETALLE_AJENA_TRANSACCION,     // Modbus TCP reply with another transaction identifier
    DETALLE_AJENA_PROTOCOLO,       // Modbus TCP reply with a protocol identifier other than 0
    DETALLE_AJENA_UNIDAD,          // reply from another unit address
    DETALLE_AJENA_FUNCION,         // reply with another function code
    DETALLE_AJENA_CUENTA,          // reply whose byte count or length is not the request's
    DETALLE_EXCEPCION,             // exception reply
    DETALLE_ESCRITURA,             // the request could not be written whole
    DETALLE_RECONEXION,            // the connection could not be reopened after a time-out
    DETALLE_CERRADA,               // the server closed the connection
    DETALLE_ERROR_LECTURA,         // the TCP read failed
    DETALLE_SIN_DIRECCION,         // TCP without a server address: nothing sent
    DETALLE_OCUPADO,               // a transaction was already in progress
    DETALLE_PETICION_INVALIDA,     // no buffers, or a request length out of range
    DETALLE_INTERRUMPIDA,          // the wait was cancelled (platform/live_wait.h) before a reply came
    DETALLE_DISPOSITIVO_PERDIDO,   // the serial device has gone (unplugged or removed)
};

struct Enlace;

// How a link's last transaction ended: the engine's result and its detail.
// Read from the link itself, right after the call.
struct FinDeTransaccion {
    int resultado = 0;              // 0: none yet
    int detalle = DETALLE_NINGUNO;  // a DetalleTransaccion
};

// The detail of the link's last transaction.
int Pruv_DetalleTransaccion(const Enlace& enlace);
// The detail of the main window's link's last transaction.
int Pruv_DetalleTransaccion();
// A fixed English text for a detail, e.g. "reply did not match the request
// (transaction id)"; never null.
const char* Pruv_TextoDetalle(int detalle);

// Set by the engine.
void Pruv_FijarDetalleTransaccion(Enlace& enlace, int detalle);

// Matching a reply to its request, free of any port or toolkit: the length of
// an RTU reply from its head, whether a reply answers the request, and the
// search for the answer in the bytes a TCP connection has delivered so far.
// A reply from another unit, with another function code (its exception reply
// aside), a read reply whose byte count is not twice the register count, or a
// Modbus TCP reply with another transaction or protocol identifier is never
// taken as the answer.
#pragma once

#include "link/engine.h"

// Modbus TCP framing: the MBAP header, and its length field's largest value
// (unit identifier plus a PDU of at most 253 bytes).
constexpr int MBAP_CABECERA = 6;
constexpr int MBAP_LONGITUD_MAXIMA = 254;

// Bytes of an RTU reply still to come after its 3-byte head, from the head's
// function code (byte 1) and third byte; `expected` is the caller's size
// figure for function codes 14 and 20.
int Pruv_RestoDeRespuesta(unsigned char funcion, unsigned char tercerByte, int expected);
// True when that many bytes after the head make a reply that fits the reply
// buffer (2 CRC bytes at least, 255 counted bytes and the CRC at most).
bool Pruv_RestoValido(int resto);

enum JuicioRespuesta { RESPUESTA_VALIDA, RESPUESTA_EXCEPCION, RESPUESTA_AJENA };

// Does `reply` (pduLength bytes from the unit address on, no CRC) answer
// `request`? For RESPUESTA_AJENA *detalle (when not null) says what did not
// match: DETALLE_AJENA_UNIDAD, _FUNCION or _CUENTA.
JuicioRespuesta Pruv_JuzgarRespuesta(const unsigned char* request, const unsigned char* reply, int pduLength,
                                     int* detalle);

// For RTU bytes whose CRC does not hold over the length their head announced:
// the length (5 or more, at most `largo`) over which the CRC does hold, or 0.
// A length found means an intact frame whose byte count is wrong.
int Pruv_LargoTramaIntacta(const unsigned char* bytes, int largo);

// ---- The answer in a TCP byte stream ------------------------------------------

// One request being waited for.
struct PeticionTCP {
    const unsigned char* request;  // the request, from its unit address on
    bool mbap;                     // Modbus TCP framing (else RTU frames with CRC)
    unsigned transaccion;          // Modbus TCP transaction identifier sent
    int expected;                  // size figure for function codes 14 and 20
    bool excepcionAjena = false;   // an exception reply is passed over too (a probe's, link/line_step.h)
};

// Bytes received during one wait, joined across data events, and what the
// frames passed over so far said.
constexpr int TAM_RECEPCION_TCP = 2 * TAM_BUFFER_MODBUS;
struct RecepcionTCP {
    unsigned char bytes[TAM_RECEPCION_TCP];
    int largo = 0;
    int detalle = 0;  // DETALLE_SIN_RESPUESTA until a frame has been passed over
    int ajenas = 0;   // frames passed over as replies to other requests, for the caller to tell and reset
};

// Starts a wait afresh.
void Pruv_RecepcionIniciar(RecepcionTCP& r);
// Adds the bytes of one data event (n may be 0). More than the stream holds:
// what it held is dropped, as it has no frame boundary left to find.
void Pruv_RecepcionAnadir(RecepcionTCP& r, const unsigned char* datos, int n);
// Looks for the answer in what has been received, passing over frames that
// answer something else. 0: not yet (keep waiting). Otherwise MODBUS_OK,
// MODBUS_EXCEPCION or, for an RTU frame whose CRC fails, MODBUS_ERROR_CRC, with
// the reply (from its unit address on; RTU with its CRC) copied to `reply`,
// which must hold TAM_BUFFER_MODBUS bytes.
int Pruv_RecepcionBuscar(const PeticionTCP& p, RecepcionTCP& r, unsigned char* reply);
// Why a wait that ran out found no answer: a frame begun but not ended, a
// frame passed over (what did not match), or no reply at all. A
// DetalleTransaccion. (When Pruv_RecepcionBuscar gives a result, r.detalle
// holds its detail.)
int Pruv_RecepcionDetalle(const RecepcionTCP& r);

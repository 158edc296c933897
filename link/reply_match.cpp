/*
 * Finds the reply to a request among the bytes received. Over TCP, a wait starts with
 * Pruv_RecepcionIniciar, then each data event is added and searched, and Pruv_RecepcionDetalle
 * explains a wait that ran out. The search takes whole frames from the start of the stream, judges
 * each against the request and drops those that answer something else, until one fits or more
 * bytes are needed. A result leaves its frame in the stream, so the next wait must start afresh.
 */
#include "link/reply_match.h"

#include <cstring>

#include "link/frames.h"
#include "link/transaction_detail.h"

namespace {

// Longest RTU reply: unit, function, byte count, 255 counted bytes, CRC.
constexpr int TRAMA_RTU_MAXIMA = 3 + 255 + 2;
constexpr int MBAP_LONGITUD_MINIMA = 2;  // unit identifier and function code
constexpr int BIT_EXCEPCION = 0x80;

// n must not exceed r.largo. The two ranges may overlap, hence memmove.
void descartarInicio(RecepcionTCP& r, int n) {
    std::memmove(r.bytes, r.bytes + n, static_cast<std::size_t>(r.largo - n));
    r.largo -= n;
}

int buscarMbap(const PeticionTCP& p, RecepcionTCP& r, unsigned char* reply) {
    for (;;) {
        if (r.largo < MBAP_CABECERA) return 0;
        // The length is sent high byte first: 00 06 gives 6, so the whole frame takes 6 + 6 = 12
        // bytes.
        const int longitud = (r.bytes[4] << 8) | r.bytes[5];
        if (longitud < MBAP_LONGITUD_MINIMA || longitud > MBAP_LONGITUD_MAXIMA) {
            r.largo = 0;  // no frame boundary to be found in this
            r.detalle = DETALLE_AJENA_CUENTA;
            return 0;
        }
        const int total = MBAP_CABECERA + longitud;
        if (r.largo < total) return 0;
        const unsigned transaccion = static_cast<unsigned>((r.bytes[0] << 8) | r.bytes[1]);
        int detalle = DETALLE_AJENA_TRANSACCION;
        JuicioRespuesta j = RESPUESTA_AJENA;
        if (transaccion != p.transaccion)
            detalle = DETALLE_AJENA_TRANSACCION;
        else if (r.bytes[2] != 0 || r.bytes[3] != 0)
            detalle = DETALLE_AJENA_PROTOCOLO;
        else
            j = Pruv_JuzgarRespuesta(p.request, r.bytes + MBAP_CABECERA, longitud, &detalle);
        // For such a request an exception is dropped like a foreign frame, but its detail is kept,
        // so a wait that then runs out can report it.
        if (j == RESPUESTA_EXCEPCION && p.excepcionAjena) {
            j = RESPUESTA_AJENA;
            detalle = DETALLE_EXCEPCION;
        }
        if (j != RESPUESTA_AJENA) {
            std::memcpy(reply, r.bytes + MBAP_CABECERA, static_cast<std::size_t>(longitud));
            r.detalle = j == RESPUESTA_VALIDA ? DETALLE_NINGUNO : DETALLE_EXCEPCION;
            return j == RESPUESTA_VALIDA ? MODBUS_OK : MODBUS_EXCEPCION;
        }
        r.detalle = detalle;
        ++r.ajenas;  // a reply to another request, dropped
        descartarInicio(r, total);
    }
}

int buscarRtu(const PeticionTCP& p, RecepcionTCP& r, unsigned char* reply) {
    for (;;) {
        // The length can't be worked out before the function code and third byte are in.
        if (r.largo < 3) return 0;
        const int resto = Pruv_RestoDeRespuesta(r.bytes[1], r.bytes[2], p.expected);
        if (!Pruv_RestoValido(resto)) {
            r.largo = 0;
            r.detalle = DETALLE_AJENA_CUENTA;
            return 0;
        }
        const int total = 3 + resto;
        if (r.largo < total) return 0;
        // Copied before the CRC check, so the caller gets the damaged frame too.
        std::memcpy(reply, r.bytes, static_cast<std::size_t>(total));
        // A CRC taken over a frame together with its own CRC bytes comes to 0 when the frame is
        // intact.
        if (Pruv_CRC16(r.bytes, static_cast<std::size_t>(total)) != 0) {
            // Every byte that came, not only the announced ones, tells a
            // frame with a wrong byte count from a damaged one.
            r.detalle = Pruv_LargoTramaIntacta(r.bytes, r.largo) ? DETALLE_AJENA_CUENTA : DETALLE_ERROR_CRC;
            return MODBUS_ERROR_CRC;
        }
        int detalle = DETALLE_NINGUNO;
        const JuicioRespuesta j = Pruv_JuzgarRespuesta(p.request, r.bytes, total - 2, &detalle);
        if (j == RESPUESTA_VALIDA) {
            r.detalle = DETALLE_NINGUNO;
            return MODBUS_OK;
        }
        if (j == RESPUESTA_EXCEPCION && !p.excepcionAjena) {
            r.detalle = DETALLE_EXCEPCION;
            return MODBUS_EXCEPCION;
        }
        r.detalle = j == RESPUESTA_EXCEPCION ? DETALLE_EXCEPCION : detalle;
        ++r.ajenas;  // a reply to another request, dropped
        descartarInicio(r, total);
    }
}

}  // namespace

// A read of 2 registers announces 4 bytes, so 4 + 2 = 6 remain and the frame is 9 long. For
// function 14 `expected` is the whole frame's length; for 20 the whole frame is `expected` + 7.
int Pruv_RestoDeRespuesta(unsigned char funcion, unsigned char tercerByte, int expected) {
    if (funcion & BIT_EXCEPCION) return 2;  // exception code + CRC
    switch (funcion) {
    case 5:
    case 6:
    case 16: return 5;  // address, quantity or value, CRC
    case 14: return expected - 3;
    case 20: return expected + 4;
    default: return tercerByte + 2;  // counted bytes + CRC
    }
}

bool Pruv_RestoValido(int resto) { return resto >= 2 && resto <= TRAMA_RTU_MAXIMA - 3; }

// Checks length, unit and function in that order, so the detail names the first mismatch. A wrong
// size keeps the initial byte-count detail. *detalle is written only for a foreign reply;
// otherwise it keeps the caller's value.
JuicioRespuesta Pruv_JuzgarRespuesta(const unsigned char* request, const unsigned char* reply, int pduLength,
                                     int* detalle) {
    int motivo = DETALLE_AJENA_CUENTA;
    JuicioRespuesta j = RESPUESTA_AJENA;
    if (pduLength < 3) {
        motivo = DETALLE_AJENA_CUENTA;
    } else if (reply[0] != request[0]) {
        motivo = DETALLE_AJENA_UNIDAD;
    } else if (reply[1] == (request[1] | BIT_EXCEPCION)) {
        // Unit, function with the top bit set, and exception code: exactly 3 bytes.
        if (pduLength == 3) j = RESPUESTA_EXCEPCION;
    } else if (reply[1] != request[1]) {
        motivo = DETALLE_AJENA_FUNCION;
    } else {
        switch (request[1]) {
        case 3:
        case 4: {
            const int registros = (request[4] << 8) | request[5];
            // For 10 registers the count byte must be 20 and the length 3 + 20 = 23.
            if (reply[2] == 2 * registros && pduLength == 3 + reply[2]) j = RESPUESTA_VALIDA;
            break;
        }
        case 5:
        case 6:
        case 15:
        case 16:
            // Unit, function and two 16-bit fields.
            if (pduLength == 6) j = RESPUESTA_VALIDA;
            break;
        default: j = RESPUESTA_VALIDA; break;
        }
    }
    if (j == RESPUESTA_AJENA && detalle) *detalle = motivo;
    return j;
}

// Tries lengths upwards from 5, the size of an exception frame with its CRC, to 260, and returns
// the first that holds.
int Pruv_LargoTramaIntacta(const unsigned char* bytes, int largo) {
    if (!bytes) return 0;
    for (int n = 5; n <= largo && n <= TRAMA_RTU_MAXIMA; ++n)
        if (Pruv_CRC16(bytes, static_cast<std::size_t>(n)) == 0) return n;
    return 0;
}

void Pruv_RecepcionIniciar(RecepcionTCP& r) {
    r.largo = 0;
    r.detalle = DETALLE_SIN_RESPUESTA;
    r.ajenas = 0;
}

void Pruv_RecepcionAnadir(RecepcionTCP& r, const unsigned char* datos, int n) {
    if (!datos || n <= 0) return;
    // A single event larger than the stream keeps just its last bytes.
    if (n > TAM_RECEPCION_TCP) {
        datos += n - TAM_RECEPCION_TCP;
        n = TAM_RECEPCION_TCP;
    }
    if (r.largo + n > TAM_RECEPCION_TCP) r.largo = 0;
    std::memcpy(r.bytes + r.largo, datos, static_cast<std::size_t>(n));
    r.largo += n;
}

int Pruv_RecepcionBuscar(const PeticionTCP& p, RecepcionTCP& r, unsigned char* reply) {
    return p.mbap ? buscarMbap(p, r, reply) : buscarRtu(p, r, reply);
}

// Passed-over frames are removed from the stream, so bytes still there belong to an unfinished
// frame and outrank the detail of an earlier one.
int Pruv_RecepcionDetalle(const RecepcionTCP& r) {
    if (r.largo > 0) return DETALLE_RESPUESTA_CORTADA;
    return r.detalle;
}

/*
 * Turns raw Modbus frames into text for a trace. The describer picks the MBAP or RTU layout,
 * checks that enough bytes are there, and passes the function code and data to one decoder shared
 * by both layouts. Nothing is kept between calls, so a reply that arrives in pieces is judged
 * piece by piece.
 */
#include "link/frame_trace.h"

#include <cstdio>

#include "link/frames.h"

namespace {

constexpr int BIT_EXCEPCION = 0x80;
constexpr int MBAP_CABECERA = 7;  // transaction, protocol, length, unit

int Palabra(const unsigned char* p) { return (p[0] << 8) | p[1]; }

// The last register is inclusive: start 2058 with count 68 gives "registers 2058-2125 (68)".
std::string Registros(int inicio, int cantidad) {
    if (cantidad == 1) return "register " + std::to_string(inicio);
    return "registers " + std::to_string(inicio) + "-" + std::to_string(inicio + cantidad - 1) + " (" + std::to_string(cantidad) + ")";
}

// The PDU (function code and data) of a request or a reply.
std::string Pdu(int sentido, const unsigned char* p, int largo) {
    if (largo < 1) return "no function code";
    const int funcion = p[0];
    if (funcion & BIT_EXCEPCION) {
        if (largo < 2) return "exception reply without its code";
        char t[96];
        // Clearing the top bit gives back the function that was asked for: 0x83 is shown as
        // function 3.
        std::snprintf(t, sizeof t, "exception %02X %s to function %d", p[1], Pruv_NombreExcepcion(p[1]), funcion & ~BIT_EXCEPCION);
        return t;
    }
    const bool peticion = sentido == TRAMA_ENVIADA;
    if (funcion == FC_LEER_REGISTROS || funcion == 4) {
        if (peticion && largo == 5) return (funcion == 4 ? "read input " : "read ") + Registros(Palabra(p + 1), Palabra(p + 3));
        // The length is tested before p[1], the byte count, is read. A count of 4 needs largo 6
        // and means 2 registers; a length that does not add up falls through to the malformed text
        // at the end.
        if (!peticion && largo >= 2 && largo == 2 + p[1]) return "reply with " + std::to_string(p[1]) + " data bytes (" + std::to_string(p[1] / 2) + " registers)";
    } else if (funcion == FC_ESCRIBIR_REGISTROS) {
        // Six bytes precede the data: function, start, count and byte count. Writing 2 registers
        // therefore makes largo 10.
        if (peticion && largo >= 6 && largo == 6 + p[5]) return "write " + Registros(Palabra(p + 1), Palabra(p + 3));
        if (!peticion && largo == 5) return "written " + Registros(Palabra(p + 1), Palabra(p + 3));
    } else {
        return "function " + std::to_string(funcion) + ", " + std::to_string(largo - 1) + " data bytes";
    }
    return "function " + std::to_string(funcion) + " with a malformed body (" + std::to_string(largo - 1) + " data bytes)";
}

}  // namespace

const char* Pruv_NombreExcepcion(int codigo) {
    switch (codigo) {
    case 1: return "ILLEGAL FUNCTION";
    case 2: return "ILLEGAL DATA ADDRESS";
    case 3: return "ILLEGAL DATA VALUE";
    case 4: return "SERVER DEVICE FAILURE";
    case 5: return "ACKNOWLEDGE";
    case 6: return "SERVER DEVICE BUSY";
    case 8: return "MEMORY PARITY ERROR";
    case 10: return "GATEWAY PATH UNAVAILABLE";
    case 11: return "GATEWAY TARGET DEVICE FAILED TO RESPOND";
    default: return "UNKNOWN EXCEPTION";
    }
}

std::string Pruv_DescribirTrama(int sentido, const unsigned char* b, int largo, int enmarcado) {
    if (enmarcado == TRAMA_MBAP) {
        if (largo < MBAP_CABECERA + 1) return "incomplete frame";
        const int longitud = Palabra(b + 4);
        // The length field counts the unit and the PDU, so 2 is the least that holds a function
        // code, and 254 is the unit plus the longest PDU of 253.
        if (Palabra(b + 2) != 0 || longitud < 2 || longitud > 254) return "not a Modbus TCP frame";
        if (largo < 6 + longitud) return "incomplete frame";
        std::string t = "transaction " + std::to_string(Palabra(b)) + ", unit " + std::to_string(b[6]) + ", " +
                        Pdu(sentido, b + MBAP_CABECERA, longitud - 1);
        // Bytes past the declared length are counted but not decoded.
        if (largo > 6 + longitud) t += ", then " + std::to_string(largo - 6 - longitud) + " more bytes";
        return t;
    }
    if (largo < 4) return "incomplete frame";
    const bool crc = Pruv_CRC16(b, static_cast<std::size_t>(largo)) == 0;
    // The PDU is what remains without the unit and the two CRC bytes. A piece of a reply, or two
    // frames run together, normally fails the CRC as well, hence the wording.
    return "unit " + std::to_string(b[0]) + ", " + Pdu(sentido, b + 1, largo - 3) + (crc ? ", CRC ok" : ", CRC wrong (or not one frame)");
}

std::string Pruv_TramaHex(const unsigned char* bytes, int largo) {
    std::string s;
    // Room for a space, two digits and the terminator.
    char t[4];
    for (int i = 0; i < largo; ++i) {
        std::snprintf(t, sizeof t, i ? " %02X" : "%02X", bytes[i]);
        s += t;
    }
    return s;
}

#include "meter/block_io.h"

#include "link/engine.h"
#include "link/frames.h"

namespace kavro {

namespace {
constexpr int LONGITUD_LECTURA = 6;        // read request without CRC or MBAP header
constexpr int RESPUESTA_ESCRITURA = 8;     // normal function-16 reply: unit, 16, start, count, CRC
constexpr int MOSTRAR_ERRORES_LECTURA = 0;
constexpr int MOSTRAR_ERRORES_ESCRITURA = 1;

UltimaTransaccion ultima;
}  // namespace

const UltimaTransaccion& UltimaTransaccionMedidor() { return ultima; }

int LeerBloque(int port, std::uint8_t identidad, Bloque bloque, const char* telefono, int tcpPort, const char* ip) {
    const int bytesDatos = 2 * bloque.cantidad;
    Pruv_Comando_Lectura(identidad, FC_LEER_REGISTROS, bloque.inicio, bloque.cantidad, Buffer_Tx_Modbus);
    ultima = {FC_LEER_REGISTROS, bloque.inicio, bloque.cantidad, 0, false};
    ultima.resultado = Pruv_Transmitir_Modbus(port, Buffer_Tx_Modbus, LONGITUD_LECTURA, Buffer_Rx_Modbus, bytesDatos,
                                              MOSTRAR_ERRORES_LECTURA, telefono, tcpPort, ip);
    if (ultima.resultado != MODBUS_OK) return -1;
    // The engine accepts any well-formed reply; one that does not announce the
    // block's data bytes would leave the decoder reading bytes of an earlier
    // reply, so it counts as a failed read.
    if (Buffer_Rx_Modbus[1] != FC_LEER_REGISTROS || Buffer_Rx_Modbus[2] != bytesDatos) {
        ultima.respuestaAjena = true;
        return -1;
    }
    return 1;
}

int EscribirBloque(int port, std::uint8_t identidad, int inicio, int cantidad, const unsigned char* datos,
                   const char* telefono, int tcpPort, const char* ip) {
    int longitud = 2 * cantidad;
    Pruv_Comando_16(identidad, inicio, cantidad, datos, Buffer_Tx_Modbus, &longitud);
    ultima = {FC_ESCRIBIR_REGISTROS, inicio, cantidad, 0, false};
    ultima.resultado = Pruv_Transmitir_Modbus(port, Buffer_Tx_Modbus, longitud, Buffer_Rx_Modbus, RESPUESTA_ESCRITURA,
                                              MOSTRAR_ERRORES_ESCRITURA, telefono, tcpPort, ip);
    return ultima.resultado == MODBUS_OK ? 1 : -1;
}

}  // namespace kavro

/*
 * Each transfer builds a request in the link's tx buffer, runs it through the engine and leaves
 * the reply in that link's rx buffer. What was asked and how it ended goes into the link's
 * ultimaOperacion, which UltimaTransaccionMedidor exposes. Buffers and record are reused, so a
 * caller must take what it needs before the next transfer on the link. The shorter overloads only
 * choose a link or destination and then call the full LeerBloque or EscribirBloque.
 */
#include "meter/block_io.h"

#include "link/engine.h"
#include "link/frames.h"
#include "link/window_link.h"

namespace kavro {

namespace {
constexpr int LONGITUD_LECTURA = 6;        // read request without CRC or MBAP header
constexpr int RESPUESTA_ESCRITURA = 8;     // normal function-16 reply: unit, 16, start, count, CRC
constexpr int MOSTRAR_ERRORES_LECTURA = 0;
constexpr int MOSTRAR_ERRORES_ESCRITURA = 1;
}  // namespace

const UltimaTransaccion& UltimaTransaccionMedidor(const Enlace& e) { return e.ultimaOperacion; }
const UltimaTransaccion& UltimaTransaccionMedidor() { return UltimaTransaccionMedidor(EnlaceDeLaVentana()); }

int LeerBloque(Enlace& e, const DestinoEnlace& d, Bloque bloque) {
    const int bytesDatos = 2 * bloque.cantidad;
    Pruv_Comando_Lectura(d.identidad, FC_LEER_REGISTROS, bloque.inicio, bloque.cantidad, e.tx);
    UltimaTransaccion& ultima = e.ultimaOperacion;
    // The record is replaced before sending, so a result or respuestaAjena flag from an earlier
    // transaction cannot survive into this one.
    ultima = {FC_LEER_REGISTROS, bloque.inicio, bloque.cantidad, 0, false};
    ultima.resultado = Transmitir(e, d, e.tx, LONGITUD_LECTURA, e.rx, bytesDatos, MOSTRAR_ERRORES_LECTURA);
    if (ultima.resultado != MODBUS_OK) return -1;
    // The engine accepts any well-formed reply; one that does not announce the
    // block's data bytes would leave the decoder reading bytes of an earlier
    // reply, so it counts as a failed read.
    if (e.rx[1] != FC_LEER_REGISTROS || e.rx[2] != bytesDatos) {
        // resultado is still MODBUS_OK here, so this flag is what tells an unsuitable reply from a
        // failed transaction.
        ultima.respuestaAjena = true;
        return -1;
    }
    return 1;
}

int EscribirBloque(Enlace& e, const DestinoEnlace& d, int inicio, int cantidad, const unsigned char* datos) {
    // Starts as the data byte count; Transmitir gets the value it holds after the builder has had
    // its address.
    int longitud = 2 * cantidad;
    Pruv_Comando_16(d.identidad, inicio, cantidad, datos, e.tx, &longitud);
    UltimaTransaccion& ultima = e.ultimaOperacion;
    ultima = {FC_ESCRIBIR_REGISTROS, inicio, cantidad, 0, false};
    ultima.resultado = Transmitir(e, d, e.tx, longitud, e.rx, RESPUESTA_ESCRITURA, MOSTRAR_ERRORES_ESCRITURA);
    return ultima.resultado == MODBUS_OK ? 1 : -1;
}

int LeerBloque(Enlace& e, Bloque bloque) { return LeerBloque(e, DestinoDe(e), bloque); }

int EscribirBloque(Enlace& e, int inicio, int cantidad, const unsigned char* datos) {
    return EscribirBloque(e, DestinoDe(e), inicio, cantidad, datos);
}

int LeerBloque(int port, std::uint8_t identidad, Bloque bloque, const char* telefono, int tcpPort, const char* ip) {
    return LeerBloque(EnlaceDeLaVentana(), DestinoEnlace{port, identidad, telefono, tcpPort, ip}, bloque);
}

int EscribirBloque(int port, std::uint8_t identidad, int inicio, int cantidad, const unsigned char* datos,
                   const char* telefono, int tcpPort, const char* ip) {
    return EscribirBloque(EnlaceDeLaVentana(), DestinoEnlace{port, identidad, telefono, tcpPort, ip}, inicio,
                          cantidad, datos);
}

}  // namespace kavro

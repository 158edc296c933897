/*
 * Serves Modbus transactions from memory, so meter operations can run with no port open. A test
 * fills the register table or the failure list and calls an operation, whose requests end in
 * Transmitir, where they are logged and then failed or answered. This state is global and outlives
 * a test, so Reiniciar has to run before the next one.
 */
#include "tests/meter/fake_engine.h"

#include <bit>

#include "link/engine.h"
#include "link/link.h"
#include "link/window_link.h"

Enlace& EnlaceDeLaVentana() {
    static Enlace e;
    return e;
}

namespace fake {

std::vector<Peticion> peticiones;
std::map<int, std::uint16_t> registros;
std::map<int, int> fallos;
int byteCountDesvio = 0;

void Reiniciar() {
    peticiones.clear();
    registros.clear();
    fallos.clear();
    byteCountDesvio = 0;
}

// 50.0 has the bits 0x42480000, so `registro` gets 0x4248 and the one after it 0x0000.
void PonerFloat(int registro, float valor) {
    const auto bits = std::bit_cast<std::uint32_t>(valor);
    registros[registro] = static_cast<std::uint16_t>(bits >> 16);
    registros[registro + 1] = static_cast<std::uint16_t>(bits & 0xFFFF);
}

}  // namespace fake

int Transmitir(Enlace&, const DestinoEnlace& destino, unsigned char* request, int requestLength, unsigned char* reply,
               int expected, int showErrors) {
    fake::Peticion p{destino.puerto, {request, request + requestLength}, expected, showErrors, destino.telefono,
                     destino.tcpPuerto, destino.servidor};
    fake::peticiones.push_back(p);
    // The request is already logged, so the log's size is this transaction's number. A failure
    // returns before `reply` is touched.
    if (auto f = fake::fallos.find(static_cast<int>(fake::peticiones.size())); f != fake::fallos.end()) return f->second;

    reply[0] = request[0];
    reply[1] = request[1];
    if (p.funcion() == 3) {
        reply[2] = static_cast<unsigned char>(2 * p.cantidad() + fake::byteCountDesvio);
        for (int i = 0; i < p.cantidad(); ++i) {
            // Reading through operator[] adds a missing register as 0.
            const std::uint16_t v = fake::registros[p.inicio() + i];
            reply[3 + 2 * i] = static_cast<unsigned char>(v >> 8);
            reply[4 + 2 * i] = static_cast<unsigned char>(v & 0xFF);
        }
    } else {
        const auto d = p.datos();
        for (int i = 0; i < p.cantidad(); ++i) {
            fake::registros[p.inicio() + i] = static_cast<std::uint16_t>((d[2 * i] << 8) | d[2 * i + 1]);
        }
        for (int i = 2; i < 6; ++i) reply[i] = request[i];
    }
    return 1;
}

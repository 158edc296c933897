// The transaction engine's reply handling on all three paths, over the
// in-memory link: whatever the meter sends, the engine stays inside its
// buffers, returns one of its results, and accepts only a reply that answers
// the request.
//
// Input: byte 0 picks the path (bits 0-1: serial, Modbus TCP, RTU over TCP),
// a write instead of a read (bit 2), error reports (bit 3), whether a stale
// connection reopens (bit 4) and a second transaction (bit 5); byte 1 the
// register count; byte 2 the unit; then bursts, each a length byte and that
// many bytes (length 255: the server closes; 254: a read error).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "link/engine.h"
#include "link/frames.h"
#include "link/link_settings.h"
#include "link/transaction_detail.h"
#include "memory_link.h"
#include "platform/tcp.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

std::vector<memory_link::Rafaga> bursts(const std::uint8_t* data, std::size_t size) {
    std::vector<memory_link::Rafaga> list;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t length = data[i++];
        memory_link::Rafaga r;
        if (length == 255) {
            r.evento = memory_link::Evento::CIERRE;
        } else if (length == 254) {
            r.evento = memory_link::Evento::ERROR_LECTURA;
        } else {
            const std::size_t n = std::min<std::size_t>(length, size - i);
            r.bytes.assign(data + i, data + i + n);
            i += n;
        }
        list.push_back(std::move(r));
    }
    return list;
}

void transaction(std::uint8_t options, std::uint8_t countByte, std::uint8_t unit) {
    const int path = options & 3;
    const bool write = (options & 4) != 0;
    const int port = path == 1 || path == 2 ? PUERTO_TCP : 1;
    const int tcpPort = path == 1 ? TCP_PUERTO_MODBUS : 5020;
    // Exactly the buffer sizes the link promises, so that a step past them is
    // caught.
    auto request = std::make_unique<unsigned char[]>(TAM_BUFFER_MODBUS);
    auto reply = std::make_unique<unsigned char[]>(TAM_BUFFER_MODBUS);
    int length = 6;
    int count = 1 + countByte % 125;
    if (write) {
        count = 1 + countByte % 33;
        std::vector<unsigned char> values(static_cast<std::size_t>(2 * count), 0x5A);
        length = 2 * count;
        Pruv_Comando_16(unit, 2049, count, values.data(), request.get(), &length);
    } else {
        Pruv_Comando_Lectura(unit, 3, 6, count, request.get());
    }
    const int r = Pruv_Transmitir_Modbus(port, request.get(), length, reply.get(), write ? 8 : 2 * count,
                                         (options & 8) != 0, Telefono, tcpPort, "127.0.0.1");
    check(r == MODBUS_OK || r == MODBUS_SIN_RESPUESTA || r == MODBUS_ERROR_CRC || r == MODBUS_EXCEPCION ||
          r == MODBUS_TCP_TIEMPO || r == MODBUS_TCP_CERRADO || r == TCP_ERROR_LECTURA);
    check((r == MODBUS_OK) == (Pruv_DetalleTransaccion() == DETALLE_NINGUNO));
    if (r == MODBUS_OK) {
        check(reply[0] == unit);
        check(reply[1] == (write ? 16 : 3));
        if (!write) check(reply[2] == 2 * count);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    memory_link::Preparar(bursts(data + 3, size - 3), (data[0] & 16) != 0);
    Contador_TCP = 1;
    transaction(data[0], data[1], data[2]);
    if (data[0] & 32) transaction(data[0], static_cast<std::uint8_t>(data[1] + 1), data[2]);
    return 0;
}

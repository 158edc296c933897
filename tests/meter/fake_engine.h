// A stand-in for the transaction engine: records every request it is handed
// and answers from a register table, or fails the transaction numbered in
// `fallos`. Function-3 replies are built from the table; function-16 requests
// are stored into it, as the meter would.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fake {

struct Peticion {
    int port;
    std::vector<unsigned char> bytes;  // the request as handed over, without CRC
    int expected;
    int showErrors;
    std::string telefono;
    int tcpPort;
    std::string ip;

    int funcion() const { return bytes[1]; }
    int inicio() const { return (bytes[2] << 8) | bytes[3]; }
    int cantidad() const { return bytes[5]; }
    std::vector<unsigned char> datos() const { return {bytes.begin() + 7, bytes.end()}; }
};

extern std::vector<Peticion> peticiones;
extern std::map<int, std::uint16_t> registros;   // missing registers read as 0
extern std::map<int, int> fallos;                 // transaction number (1 = first) -> result
extern int byteCountDesvio;                       // added to the byte count of function-3 replies

void Reiniciar();
void PonerFloat(int registro, float valor);       // two registers, high-order half first

}  // namespace fake

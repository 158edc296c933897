// Decoding of function-3 replies. The data start at reply byte 3 (after the
// unit address, the function code and the byte count); every register is sent
// high byte first.
#pragma once

#include <bit>
#include <cstdint>

namespace kavro {

constexpr int RESPUESTA_DATOS = 3;  // first data byte of a function-3 reply

// Register i of the reply, unsigned 0-65535.
constexpr unsigned RegistroRespuesta(const unsigned char* respuesta, int i) {
    const unsigned char* p = respuesta + RESPUESTA_DATOS + 2 * i;
    return (static_cast<unsigned>(p[0]) << 8) | p[1];
}

// Float i of the reply: two registers, the lower-numbered one holding the
// high-order 16 bits. Bytes 42 48 00 00 are 50.0; the same bytes read the
// other way round (00 00 42 48) would be a denormal near zero.
inline float FloatRespuesta(const unsigned char* respuesta, int i) {
    const unsigned char* p = respuesta + RESPUESTA_DATOS + 4 * i;
    const std::uint32_t bits = (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
                               (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
    return std::bit_cast<float>(bits);
}

}  // namespace kavro

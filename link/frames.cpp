/*
 * Builds read and write requests and computes the CRC of RTU frames. The builders leave the CRC
 * off, since Modbus TCP carries none; for RTU, Pruv_CalculoCRC_2 is run afterwards over the
 * finished length. Register numbers go high byte first, unlike the CRC.
 */
#include "link/frames.h"

#include <cstring>

void Pruv_Comando_Lectura(std::uint8_t unit, std::uint8_t function, int firstRegister, int count, unsigned char* buffer) {
    buffer[0] = unit;
    buffer[1] = function;
    buffer[2] = static_cast<unsigned char>((firstRegister >> 8) & 0xFF);
    buffer[3] = static_cast<unsigned char>(firstRegister & 0xFF);
    buffer[4] = 0;
    buffer[5] = static_cast<unsigned char>(count & 0xFF);
}

void Pruv_Comando_16(std::uint8_t unit, int firstRegister, int count, const unsigned char* data, unsigned char* buffer, int* length) {
    // Read first because *length is both input and output: 8 data bytes come back as 15.
    const int n = *length;
    buffer[0] = unit;
    buffer[1] = FC_ESCRIBIR_REGISTROS;
    buffer[2] = static_cast<unsigned char>((firstRegister >> 8) & 0xFF);
    buffer[3] = static_cast<unsigned char>(firstRegister & 0xFF);
    buffer[4] = 0;
    buffer[5] = static_cast<unsigned char>(count & 0xFF);
    buffer[6] = static_cast<unsigned char>((2 * count) & 0xFF);
    // With no data bytes the source pointer is not touched.
    if (n > 0) std::memcpy(buffer + 7, data, static_cast<std::size_t>(n));
    *length = n + 7;
}

std::uint16_t Pruv_CRC16(const unsigned char* data, std::size_t length) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        // The byte enters at the low end because this reflected form shifts right, testing the
        // lowest bit each time.
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

void Pruv_CalculoCRC_2(unsigned char* buffer, int length) {
    const std::uint16_t crc = Pruv_CRC16(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
    // The low order byte of the CRC goes first on the wire.
    buffer[length] = static_cast<unsigned char>(crc & 0xFF);
    buffer[length + 1] = static_cast<unsigned char>(crc >> 8);
}

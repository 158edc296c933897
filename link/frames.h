// Modbus request frames and the CRC that closes an RTU frame. Pure functions:
// bytes in, bytes out; the transaction engine does the I/O.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int FC_LEER_REGISTROS = 3;       // Read Holding Registers
constexpr int FC_ESCRIBIR_REGISTROS = 16;  // Write Multiple Registers

// Read request, 6 bytes: unit, function, first register (high, low), 0, count.
// The count field carries 0-255 registers; callers stay within that.
void Pruv_Comando_Lectura(std::uint8_t unit, std::uint8_t function, int firstRegister, int count, unsigned char* buffer);

// Write-multiple-registers request: unit, 16, first register (high, low), 0,
// count, byte count (2 x count, low 8 bits), then the n data bytes unchanged.
// On entry *length holds n; on return n + 7, the request length.
void Pruv_Comando_16(std::uint8_t unit, int firstRegister, int count, const unsigned char* data, unsigned char* buffer, int* length);

// CRC-16/MODBUS (reflected polynomial 0xA001, initial 0xFFFF, no final
// inversion) over buffer[0 .. length-1], stored low byte first at
// buffer[length] and buffer[length+1]. The buffer needs 2 bytes of room.
// Run over a whole received frame including its CRC, it stores 0 0 when the
// frame is intact.
void Pruv_CalculoCRC_2(unsigned char* buffer, int length);

// The CRC value itself, for code that checks without a spare 2 bytes.
std::uint16_t Pruv_CRC16(const unsigned char* data, std::size_t length);

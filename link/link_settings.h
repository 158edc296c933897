// The link settings and connection state: one meter at a time, over a serial
// port (port number below 99) or TCP (99). The main window's link toggle fills
// the settings each time the link is switched on; every screen passes them
// unchanged to the register-map operations, which pass them to the engine.
#pragma once

#include <cstdint>

// Port numbers from this value up mean the TCP link; below it, a serial port.
constexpr int PUERTO_TCP = 99;
// TCP port that selects Modbus TCP framing (MBAP header, no CRC); any other
// TCP port carries RTU frames with their CRC unchanged.
constexpr int TCP_PUERTO_MODBUS = 502;

// ---- Link settings -----------------------------------------------------------
extern int Puerto;            // below 99: serial port number; 99: TCP/IP
extern int Velocidad;         // baud rate, passed unchanged to the serial open
extern int Modo;              // serial framing choice 0-3 (see SetFramingFromModo)
extern int Bits;              // data bits, from Modo
extern int Paridad;           // 0 none, 1 odd, 2 even, from Modo
extern int Stops;             // stop bits, from Modo
extern std::uint8_t Identidad;  // Modbus unit address, byte 0 of every request
extern char IP[16];           // server address, at most 15 characters; empty after a serial open
extern int TCP_Puerto;        // server TCP port; 0 after a serial open
extern char Telefono[20];     // carried along with the settings; empty and unused

// Serial framing of a Modo choice: 0 8N1, 1 8O1, 2 8E1, 3 8N2 (data bits,
// parity 0 none / 1 odd / 2 even, stop bits). Any other choice leaves the
// three as they are.
void Pruv_TramaDeModo(int modo, int* bits, int* paridad, int* stops);

// ---- Connection state --------------------------------------------------------
extern unsigned int TCP_handle;   // handle of the TCP connection
extern int Contador_TCP;          // Modbus TCP transaction counter, 1 at each TCP open
extern int TCP_Rx_Status;         // 0 nothing, 1 data, 2 server closed, <0 read error code
extern int TCP_Bytes_Rx;          // bytes in Buffer_Rx_TCP
extern unsigned char Buffer_Rx_TCP[256];

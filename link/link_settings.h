// The link settings and connection state: one meter at a time, over a serial
// port (port number below 99) or TCP (99). Each link (link/link.h) holds its
// own; the names below them are the main window's link's, which the window's
// link toggle fills each time the link is switched on. Every screen passes them
// unchanged to the register-map operations, which pass them to the engine.
#pragma once

#include <cstdint>
#include <string>

// Port numbers from this value up mean the TCP link; below it, a serial port.
constexpr int PUERTO_TCP = 99;
// TCP port that selects Modbus TCP framing (MBAP header, no CRC); any other
// TCP port carries RTU frames with their CRC unchanged.
constexpr int TCP_PUERTO_MODBUS = 502;

// ---- Link settings -----------------------------------------------------------
struct AjustesEnlace {
    int puerto = 0;             // below 99: serial port number; 99: TCP/IP
    int velocidad = 0;          // baud rate, passed unchanged to the serial open
    int modo = 0;               // serial framing choice 0-3 (see Pruv_TramaDeModo)
    int bits = 0;               // data bits, from modo
    int paridad = 0;            // 0 none, 1 odd, 2 even, from modo
    int stops = 0;              // stop bits, from modo
    std::uint8_t identidad = 0; // Modbus unit address, byte 0 of every request
    char ip[16] = "";           // server address, at most 15 characters; empty after a serial open
    int tcpPuerto = 0;          // server TCP port; 0 after a serial open
    char telefono[20] = "";     // carried along with the settings; empty and unused
    // TCP port whose framing the engine uses (TCP_PUERTO_MODBUS: Modbus TCP);
    // 0: tcpPuerto's. A gateway on another port may speak Modbus TCP.
    int puertoDeTrama = 0;
};

// The main window's link's settings (EnlaceDeLaVentana(), link/window_link.h).
extern int& Puerto;
extern int& Velocidad;
extern int& Modo;
extern int& Bits;
extern int& Paridad;
extern int& Stops;
extern std::uint8_t& Identidad;
extern char (&IP)[16];
extern int& TCP_Puerto;
extern char (&Telefono)[20];

// Serial framing of a Modo choice: 0 8N1, 1 8O1, 2 8E1, 3 8N2 (data bits,
// parity 0 none / 1 odd / 2 even, stop bits). Any other choice leaves the
// three as they are.
void Pruv_TramaDeModo(int modo, int* bits, int* paridad, int* stops);

// Where a link with these settings goes, for a report or a file's header:
// "tcp 127.0.0.1:502", "serial COM3".
std::string Pruv_TextoAjustes(const AjustesEnlace& a);

// ---- Connection state --------------------------------------------------------
struct ConexionTCP {
    unsigned int handle = 0;         // handle of the TCP connection
    int contador = 0;                // Modbus TCP transaction counter, 1 at each TCP open
    int rxEstado = 0;                // 0 nothing, 1 data, 2 server closed, <0 read error code
    int bytesRx = 0;                 // bytes in bufferRx
    unsigned char bufferRx[256] = {};
    std::string servidor;            // the server it was opened to, whatever its length
    unsigned short puerto = 0;       // and its TCP port, for opening it anew
    bool caducada = false;           // to be opened anew before the next RTU-over-TCP request
};

// The main window's link's connection state.
extern unsigned int& TCP_handle;
extern int& Contador_TCP;
extern int& TCP_Rx_Status;
extern int& TCP_Bytes_Rx;
extern unsigned char (&Buffer_Rx_TCP)[256];

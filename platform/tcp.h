// TCP client connections by handle, on plain sockets. Incoming data and the
// peer's close are reported through the connection's event callback, run on
// the thread that made the connection: from ProcessTCPEvents (TCP events of
// that thread's connections only), and, for connections of the interface
// thread, from the interface event loop when the program has one. A
// connection is used by the thread that made it; several threads may each
// hold their own at once.
//
// Error codes are <= -100, so that they never collide with the Modbus
// engine's results -1..-6, which pass TCP read errors through unchanged.
#pragma once

#include <cstddef>

enum EventoTCP {
    TCP_DISCONNECT = 2,  // the peer closed the connection (reported once)
    TCP_DATAREADY = 3,   // data are waiting; read them with ClientTCPRead
};

enum ErrorTCP {
    TCP_ERROR_HANDLE = -100,      // no open connection with that handle
    TCP_ERROR_DIRECCION = -101,   // empty or unknown server address, or port 0
    TCP_ERROR_CONEXION = -102,    // the server refused or could not be reached
    TCP_ERROR_TIEMPO = -103,      // time-out
    TCP_ERROR_ESCRITURA = -104,   // write failed
    TCP_ERROR_LECTURA = -105,     // read failed
    TCP_ERROR_CERRADA = -106,     // the peer has closed the connection
    TCP_ERROR_SISTEMA = -107,     // the system's socket service failed
};

// Time-outs applied where 0 is passed.
constexpr unsigned TCP_TIEMPO_CONEXION_MS = 3000;  // a dead address must not freeze the window for long
constexpr unsigned TCP_TIEMPO_ESCRITURA_MS = 5000;
constexpr unsigned TCP_TIEMPO_LECTURA_MS = 5000;

// handle, event (EventoTCP), error code (0, or a negative code with the
// close), the callback data given at connection. Returns 0.
using tcpFuncPtr = int (*)(unsigned int handle, int xType, int errCode, void* callbackData);

// Connects to server (dotted address or host name) on port within timeoutMs
// (0: TCP_TIEMPO_CONEXION_MS). Result 0 with *handle set, or a negative code.
int ConnectToTCPServer(unsigned int* handle, unsigned short port, const char* server, tcpFuncPtr callback,
                       void* callbackData, unsigned int timeoutMs);
// Closes the connection; no event follows. 0, or TCP_ERROR_HANDLE.
int DisconnectFromTCPServer(unsigned int handle);
// Writes count bytes, waiting up to timeoutMs (0: TCP_TIEMPO_ESCRITURA_MS) for
// room. Result: the bytes written (count on success; fewer when the time ran
// out), or a negative code when nothing could be written.
int ClientTCPWrite(unsigned int handle, const void* data, std::size_t count, unsigned int timeoutMs);
// Reads what is waiting, at most size bytes, waiting up to timeoutMs (0:
// TCP_TIEMPO_LECTURA_MS) for the first byte. Result: the bytes read (> 0), or
// a negative code (TCP_ERROR_TIEMPO, TCP_ERROR_CERRADA, TCP_ERROR_LECTURA).
int ClientTCPRead(unsigned int handle, void* buffer, std::size_t size, unsigned int timeoutMs);
// Runs the event callbacks that are due now, at most one per connection.
// Dispatches TCP events only. Result: the number of callbacks run.
int ProcessTCPEvents();
// As ProcessTCPEvents, but first waits up to maxSeconds for an event to become
// due; returns as soon as one was dispatched.
int ProcessTCPEventsWait(double maxSeconds);
// Fixed English text for an ErrorTCP code; never null.
const char* GetTCPErrorString(int errorCode);

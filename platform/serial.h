// Serial ports by number, used in blocking form: every read and write waits
// at most the port's time-out (SetComTime) and returns what got through.
//
// Port n is COMn on Windows. Elsewhere the settings store may name its device:
// the string value "COMn" under key SOFTWARE\<program>\Ports (HKEY_LOCAL_MACHINE)
// holds a path such as /dev/ttyUSB0; without one, port n is /dev/ttyS<n-1>.
//
// Results: 0 or a count on success; a negative SERIE_* code on failure, whose
// text GetRS232ErrorString gives.
//
// A device that goes away while its port is open (a USB adapter pulled out,
// the far end of a pseudo-terminal closed) is closed as soon as a call on the
// port finds it gone, so that nothing keeps retrying the dead device: that
// call and every later one on the port, until it is opened again, give
// SERIE_DISPOSITIVO_PERDIDO.
#pragma once

#include <string>

enum ErrorSerie {
    SERIE_ERROR_SISTEMA = -1,      // unexpected failure of the system's serial service
    SERIE_PUERTO_INVALIDO = -2,    // port number outside 1..98
    SERIE_PUERTO_CERRADO = -3,     // the port is not open
    SERIE_NO_ENCONTRADO = -4,      // no such device
    SERIE_ACCESO_DENEGADO = -5,    // device busy or no permission
    SERIE_PARAMETRO_INVALIDO = -6, // baud rate, parity, data bits, stop bits or a count
    SERIE_DISPOSITIVO_PERDIDO = -7,// the open port's device has gone: the port is closed
};

constexpr int SERIE_PUERTO_MAXIMO = 98;

// Opens (or reopens) the port. parity 0 none, 1 odd, 2 even; dataBits 5-8;
// stopBits 1 or 2. deviceName "" picks the device from the port number.
// The queue sizes are accepted for compatibility; the system sizes its own.
int OpenComConfig(int port, const char* deviceName, long baud, int parity, int dataBits, int stopBits,
                  int inputQueueSize, int outputQueueSize);
int CloseCom(int port);
// Time-out of each later read or write on the port, in seconds.
int SetComTime(int port, double seconds);
// Discard what is queued for reading / writing.
int FlushInQ(int port);
int FlushOutQ(int port);
// Writes count bytes; waits until they have left or the time-out ends.
// Result: the number of bytes that left (count on success), or a negative code
// (SERIE_DISPOSITIVO_PERDIDO when the device has gone).
int ComWrt(int port, const unsigned char* buffer, int count);
// Reads until count bytes have arrived or the time-out ends (counted from the
// call). Result: the bytes read (count, or fewer on time-out), or a negative code;
// a device that goes away during the read ends it at once: with the bytes read
// before, if any, else SERIE_DISPOSITIVO_PERDIDO.
int ComRd(int port, unsigned char* buffer, int count);
// Fixed English text for a SERIE_* code; never null.
const char* GetRS232ErrorString(int errorCode);

// The device that port n names on this system (see above).
std::string SerialDeviceName(int port);
// The device the settings store maps port n to (value COMn under
// SOFTWARE\KAVRO\Ports); empty when it maps none.
std::string SerialMappedDevice(int port);

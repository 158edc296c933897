// The texts of the serial port error codes, shared by every implementation
// of platform/serial.h.
#include "platform/serial.h"

// Every branch returns a string literal, so the caller may keep the pointer and must not free it.
const char* GetRS232ErrorString(int errorCode) {
    switch (errorCode) {
    case SERIE_ERROR_SISTEMA: return "Unknown system error in the serial port.";
    case SERIE_PUERTO_INVALIDO: return "Invalid port number.";
    case SERIE_PUERTO_CERRADO: return "Port is not open.";
    case SERIE_NO_ENCONTRADO: return "The serial port's device was not found.";
    case SERIE_ACCESO_DENEGADO: return "The serial port is in use or access to it was denied.";
    case SERIE_PARAMETRO_INVALIDO: return "Invalid serial port setting (baud rate, parity, data bits or stop bits).";
    case SERIE_DISPOSITIVO_PERDIDO: return "The serial port's device has gone (unplugged or removed).";
    // Unlisted values split by sign: 0 or a byte count such as 12 gives the no-error text, an
    // unlisted negative such as -20 the unknown one.
    default: return errorCode >= 0 ? "No error." : "Unknown serial port error.";
    }
}

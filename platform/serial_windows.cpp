// Serial ports on the Win32 communications API (platform/serial.h), for the
// builds without the toolkit's serial port class (the toolkit-free core of
// Windows). Port n is COMn, opened as \\.\COMn so that ports past COM9 work.
#include "platform/serial.h"

#include <chrono>
#include <map>
#include <string>

#include <windows.h>

#include "platform/live_wait.h"

namespace {

// An entry lives in the table from a successful open until CloseCom. Its handle is valid unless
// perdido is set.
struct PuertoSerie {
    HANDLE h = INVALID_HANDLE_VALUE;
    int tiempoMs = 1000;
    bool perdido = false;  // its device went away: closed, until opened again
};

std::map<int, PuertoSerie>& puertos() {
    static std::map<int, PuertoSerie> tabla;
    return tabla;
}

// Gives nullptr both for a port never opened and for a lost one; callers then ask noAbierto which
// of the two it was. The pointer holds until CloseCom erases the entry, which reopening the port
// also does.
PuertoSerie* abierto(int port) {
    auto it = puertos().find(port);
    return it == puertos().end() || it->second.perdido ? nullptr : &it->second;
}

// The code for a port that abierto() does not give.
int noAbierto(int port) {
    auto it = puertos().find(port);
    return it != puertos().end() && it->second.perdido ? SERIE_DISPOSITIVO_PERDIDO : SERIE_PUERTO_CERRADO;
}

// Errors of a read or write on a device that has gone (a USB adapter pulled out).
bool sinDispositivo(DWORD e) {
    // These codes are tested only on a port already open, so access denied means a vanished device
    // here, not a busy one as in errorDeApertura.
    return e == ERROR_BAD_COMMAND || e == ERROR_DEVICE_REMOVED || e == ERROR_DEVICE_NOT_CONNECTED ||
           e == ERROR_GEN_FAILURE || e == ERROR_ACCESS_DENIED;
}

// Closes the port of a device that has gone, so that nothing keeps trying it.
int perder(PuertoSerie& p) {
    // The entry stays in the table with its mark, which is how later calls can still report the
    // loss. CloseCom reads the same mark to avoid closing the handle twice.
    CloseHandle(p.h);
    p.h = INVALID_HANDLE_VALUE;
    p.perdido = true;
    return SERIE_DISPOSITIVO_PERDIDO;
}

// Each read or write returns after at most this long, so the interface is
// attended between slices of a long wait.
constexpr DWORD TRAMO_MS = 50;

// The steady clock does not jump when the system's time is changed, so a time-out keeps its
// length.
int milisegundosDesde(std::chrono::steady_clock::time_point inicio) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count());
}

int errorDeApertura(DWORD e) {
    switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return SERIE_NO_ENCONTRADO;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return SERIE_ACCESO_DENEGADO;
    default: return SERIE_ERROR_SISTEMA;
    }
}

}  // namespace

std::string SerialDeviceName(int port) { return "COM" + std::to_string(port); }

// Arguments are checked before the old port is touched, so a rejected setting leaves an open port
// working. A failure after that point leaves the port closed.
int OpenComConfig(int port, const char* deviceName, long baud, int parity, int dataBits, int stopBits, int, int) {
    if (port < 1 || port > SERIE_PUERTO_MAXIMO) return SERIE_PUERTO_INVALIDO;
    if (parity < 0 || parity > 2 || dataBits < 5 || dataBits > 8 || (stopBits != 1 && stopBits != 2) || baud <= 0 ||
        baud > 4000000)
        return SERIE_PARAMETRO_INVALIDO;
    // The open below asks for exclusive access (share mode 0), so our own earlier handle would
    // make it fail. Erasing the entry also clears a loss mark and returns the time-out to 1000 ms.
    CloseCom(port);
    const std::string nombre = "\\\\.\\" + ((deviceName && *deviceName) ? std::string(deviceName) : SerialDeviceName(port));
    HANDLE h = CreateFileA(nombre.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return errorDeApertura(GetLastError());
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // Starts from the driver's current settings, so that the fields not assigned below keep their
    // values.
    bool configurado = GetCommState(h, &dcb) != 0;
    if (configurado) {
        dcb.BaudRate = static_cast<DWORD>(baud);
        dcb.ByteSize = static_cast<BYTE>(dataBits);
        dcb.Parity = static_cast<BYTE>(parity == 0 ? NOPARITY : parity == 1 ? ODDPARITY : EVENPARITY);
        dcb.fParity = parity != 0;
        dcb.StopBits = static_cast<BYTE>(stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT);
        dcb.fBinary = TRUE;
        dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = FALSE;
        dcb.fOutX = dcb.fInX = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        configurado = SetCommState(h, &dcb) != 0;
    }
    if (configurado) {
        // Reads return what has arrived after at most one slice.
        COMMTIMEOUTS t{};
        // With both of these at MAXDWORD, Win32 returns at once if bytes are already queued, and
        // otherwise waits up to the constant, 50 ms, for the first one to arrive.
        t.ReadIntervalTimeout = MAXDWORD;
        t.ReadTotalTimeoutMultiplier = MAXDWORD;
        t.ReadTotalTimeoutConstant = TRAMO_MS;
        t.WriteTotalTimeoutConstant = TRAMO_MS;
        configurado = SetCommTimeouts(h, &t) != 0;
    }
    // The table has no entry for the port yet, so the handle must be closed here or it would leak.
    if (!configurado) {
        CloseHandle(h);
        return SERIE_PARAMETRO_INVALIDO;
    }
    // Drops bytes queued before the settings took effect.
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    puertos()[port].h = h;
    return 0;
}

// Closing a lost port succeeds and forgets the loss: later calls give SERIE_PUERTO_CERRADO.
int CloseCom(int port) {
    auto it = puertos().find(port);
    if (it == puertos().end()) return SERIE_PUERTO_CERRADO;
    if (!it->second.perdido) CloseHandle(it->second.h);
    puertos().erase(it);
    return 0;
}

int SetComTime(int port, double seconds) {
    PuertoSerie* p = abierto(port);
    if (!p) return noAbierto(port);
    if (seconds < 0.0 || seconds > 1.0e6) return SERIE_PARAMETRO_INVALIDO;
    // Rounds to the nearest millisecond: 0.0006 s gives 1, 0.0004 s gives 0. The upper limit of
    // 1.0e6 s becomes 1,000,000,000 ms, which still fits an int.
    p->tiempoMs = static_cast<int>(seconds * 1000.0 + 0.5);
    return 0;
}

int FlushInQ(int port) {
    PuertoSerie* p = abierto(port);
    if (!p) return noAbierto(port);
    PurgeComm(p->h, PURGE_RXCLEAR);
    return 0;
}

int FlushOutQ(int port) {
    PuertoSerie* p = abierto(port);
    if (!p) return noAbierto(port);
    PurgeComm(p->h, PURGE_TXCLEAR);
    return 0;
}

// Sends in slices: a WriteFile that times out still succeeds with a smaller n, and the next one
// goes on from there. Of 100 bytes, if 60 leave in the first slice, the second offers the other
// 40.
int ComWrt(int port, const unsigned char* buffer, int count) {
    PuertoSerie* p = abierto(port);
    if (!p) return noAbierto(port);
    if (count < 0 || (count > 0 && !buffer)) return SERIE_PARAMETRO_INVALIDO;
    const auto inicio = std::chrono::steady_clock::now();
    int escritos = 0;
    while (escritos < count) {
        DWORD n = 0;
        if (!WriteFile(p->h, buffer + escritos, static_cast<DWORD>(count - escritos), &n, nullptr)) {
            // Unlike ComRd, a loss here hides the count of bytes already sent.
            if (sinDispositivo(GetLastError())) return perder(*p);
            if (escritos == 0) return SERIE_ERROR_SISTEMA;
            break;
        }
        escritos += static_cast<int>(n);
        // The time is checked after the attempt, so a time-out of 0 still gets one slice, and a
        // wait can overrun its limit by about a slice.
        if (escritos >= count || milisegundosDesde(inicio) >= p->tiempoMs) break;
        EsperaViva_Atender();
        // Cancelling ends the call as a time-out does, with the count so far.
        if (EsperaViva_Cancelada()) break;
    }
    return escritos;
}

// Gathers bytes slice by slice at buffer + leidos; a slice in which nothing arrives adds 0 and the
// loop goes on until the time-out.
int ComRd(int port, unsigned char* buffer, int count) {
    PuertoSerie* p = abierto(port);
    if (!p) return noAbierto(port);
    if (count < 0 || (count > 0 && !buffer)) return SERIE_PARAMETRO_INVALIDO;
    const auto inicio = std::chrono::steady_clock::now();
    int leidos = 0;
    while (leidos < count) {
        DWORD n = 0;
        if (!ReadFile(p->h, buffer + leidos, static_cast<DWORD>(count - leidos), &n, nullptr)) {
            if (sinDispositivo(GetLastError())) {
                perder(*p);
                // Bytes already read are handed over first; the port is marked by then, so the
                // next call reports the loss.
                return leidos > 0 ? leidos : SERIE_DISPOSITIVO_PERDIDO;
            }
            break;
        }
        leidos += static_cast<int>(n);
        if (leidos >= count || milisegundosDesde(inicio) >= p->tiempoMs) break;
        EsperaViva_Atender();
        if (EsperaViva_Cancelada()) break;
    }
    return leidos;
}

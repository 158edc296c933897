// The serial line on Windows: a COM port opened for overlapped I/O, set to
// the line's speed and framing, and joined by two threads of its own to one
// end of a loopback connection; the other end, non-blocking, is the line's
// descriptor in the server's wait. What the port receives reaches the server
// as it arrives (a read returns as soon as bytes come), and what the server
// writes goes out at once, so the server's frame timing holds.
#ifdef _WIN32

#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <thread>

#include "sim/serial_line.h"
#include "sim/sockets.h"

namespace sim {
namespace {

// What the two threads of a line share; the last one out closes both.
struct Cable {
    HANDLE port = INVALID_HANDLE_VALUE;
    SOCKET end = INVALID_SOCKET;  // the threads' end of the loopback connection
    std::atomic<bool> stopping{false};
    std::atomic<int> threads{2};
};

void LeaveCable(const std::shared_ptr<Cable>& cable) {
    cable->stopping = true;
    CancelIoEx(cable->port, nullptr);  // ends the other thread's wait on the port
    shutdown(cable->end, SD_BOTH);     // and its wait on the socket
    if (--cable->threads == 0) {
        CloseHandle(cable->port);
        closesocket(cable->end);
    }
}

// One overlapped transfer, waited for; the bytes moved, or -1.
long PortTransfer(HANDLE port, bool reading, void* bytes, DWORD size) {
    OVERLAPPED done{};
    done.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (done.hEvent == nullptr) return -1;
    DWORD moved = 0;
    BOOL ok = reading ? ReadFile(port, bytes, size, nullptr, &done) : WriteFile(port, bytes, size, nullptr, &done);
    if (!ok && GetLastError() == ERROR_IO_PENDING) ok = TRUE;
    if (ok) ok = GetOverlappedResult(port, &done, &moved, TRUE);
    CloseHandle(done.hEvent);
    return ok ? static_cast<long>(moved) : -1;
}

// Port to socket, until the port or the socket fails (a stop cancels the
// read waiting on the port).
void FromPort(std::shared_ptr<Cable> cable) {
    char buffer[512];
    while (!cable->stopping) {
        const long n = PortTransfer(cable->port, true, buffer, sizeof buffer);
        if (n < 0) break;
        long sent = 0;
        while (sent < n) {
            const int k = send(cable->end, buffer + sent, static_cast<int>(n - sent), 0);
            if (k <= 0) break;
            sent += k;
        }
        if (sent < n) break;
    }
    LeaveCable(cable);
}

// Socket to port, until the server closes its end.
void ToPort(std::shared_ptr<Cable> cable) {
    char buffer[512];
    for (;;) {
        const int n = recv(cable->end, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        if (PortTransfer(cable->port, false, buffer, static_cast<DWORD>(n)) != n) break;
    }
    LeaveCable(cable);
}

// "COM12" as the device path Windows opens for it (needed from COM10 on).
std::wstring DevicePath(const std::string& device) {
    std::wstring wide(device.begin(), device.end());
    const bool com = device.size() > 3 && _strnicmp(device.c_str(), "COM", 3) == 0 &&
                     device.find_first_not_of("0123456789", 3) == std::string::npos;
    return com ? L"\\\\.\\" + wide : wide;
}

std::string WindowsErrorText(DWORD code) {
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text, nullptr);
    std::string out = text;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    return out.empty() ? "error " + std::to_string(code) : out;
}

// Two ends of a loopback connection: `served` non-blocking, `other` blocking.
bool LoopbackPair(SOCKET& served, SOCKET& other) {
    served = other = INVALID_SOCKET;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    bool ok = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(listener, 1) == 0 &&
              getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (ok) {
        other = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ok = other != INVALID_SOCKET && connect(other, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    if (ok) {
        served = accept(listener, nullptr, nullptr);
        ok = served != INVALID_SOCKET;
    }
    closesocket(listener);
    if (!ok) {
        if (other != INVALID_SOCKET) closesocket(other);
        other = INVALID_SOCKET;
        return false;
    }
    const BOOL noDelay = TRUE;
    setsockopt(served, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    setsockopt(other, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    u_long on = 1;
    ioctlsocket(served, FIONBIO, &on);
    return true;
}

}  // namespace

int SerialOpen(const std::string& device, long baud, const std::string& framing, std::string& error) {
    HANDLE port = CreateFileW(DevicePath(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        error = "cannot open " + device + ": " + WindowsErrorText(GetLastError());
        return -1;
    }
    DCB line{};
    line.DCBlength = sizeof line;
    bool ok = GetCommState(port, &line) != FALSE;
    if (ok) {
        line.BaudRate = static_cast<DWORD>(baud);
        line.ByteSize = 8;
        line.Parity = framing[1] == 'E' ? EVENPARITY : framing[1] == 'O' ? ODDPARITY : NOPARITY;
        line.StopBits = framing[2] == '2' ? TWOSTOPBITS : ONESTOPBIT;
        line.fBinary = TRUE;
        line.fParity = line.Parity != NOPARITY;
        line.fOutxCtsFlow = line.fOutxDsrFlow = line.fDsrSensitivity = FALSE;
        line.fOutX = line.fInX = line.fNull = line.fAbortOnError = FALSE;
        line.fDtrControl = DTR_CONTROL_ENABLE;
        line.fRtsControl = RTS_CONTROL_ENABLE;
        ok = SetCommState(port, &line) != FALSE;
    }
    // A read waits for the first byte, then returns once the line has been
    // quiet for a millisecond (or its buffer is full).
    COMMTIMEOUTS waits{1, 0, 0, 0, 0};
    if (ok) ok = SetCommTimeouts(port, &waits) != FALSE;
    if (!ok) {
        error = "cannot set up " + device + ": " + WindowsErrorText(GetLastError());
        CloseHandle(port);
        return -1;
    }
    PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    auto cable = std::make_shared<Cable>();
    cable->port = port;
    SOCKET served = INVALID_SOCKET;
    if (!LoopbackPair(served, cable->end)) {
        error = "cannot serve " + device + ": no loopback connection: " + WindowsErrorText(static_cast<DWORD>(WSAGetLastError()));
        CloseHandle(port);
        return -1;
    }
    std::thread(FromPort, cable).detach();
    std::thread(ToPort, cable).detach();
    return static_cast<int>(served);
}

int PtyOpen(std::string&, int&, std::string& error) {
    error = "--pty: Windows has no pseudo-terminals: use --serial COMn, --tcp or --rtu-over-tcp";
    return -1;
}

// The threads' end closed: the port is gone.
long SerialRead(int fd, void* buffer, std::size_t size) {
    const long n = SocketReceive(fd, buffer, size);
    if (n == 0) errno = EIO;
    return n == 0 ? -1 : n;
}

long SerialWrite(int fd, const void* bytes, std::size_t count) { return SocketSend(fd, bytes, count); }

void SerialClose(int fd) { SocketClose(fd); }

}  // namespace sim

#endif

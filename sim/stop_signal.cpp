#include "sim/stop_signal.h"

#include <cerrno>
#include <cstring>

#include "sim/sockets.h"

#ifdef _WIN32

#include <windows.h>

namespace sim {
namespace {

// A datagram socket connected to itself on loopback: the console's control
// handler (a thread of its own) sends one byte, which wakes the server's
// wait like any socket. Windows has no pipe that WSAPoll can watch.
SOCKET g_stopSocket = INVALID_SOCKET;

BOOL WINAPI OnControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
        const char byte = 1;
        send(g_stopSocket, &byte, 1, 0);
        // Windows ends the process when a close, log-off or shut-down
        // handler returns: give the server's loop a moment to stop first.
        if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(1000);
        return TRUE;
    }
    default: return FALSE;
    }
}

}  // namespace

int StopSignalOpen(std::string& error) {
    g_stopSocket = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof self;
    if (g_stopSocket == INVALID_SOCKET || bind(g_stopSocket, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0 ||
        getsockname(g_stopSocket, reinterpret_cast<sockaddr*>(&self), &length) != 0 ||
        connect(g_stopSocket, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0) {
        error = "cannot make the stop socket: Winsock error " + std::to_string(WSAGetLastError());
        if (g_stopSocket != INVALID_SOCKET) closesocket(g_stopSocket);
        g_stopSocket = INVALID_SOCKET;
        return -1;
    }
    u_long on = 1;
    ioctlsocket(g_stopSocket, FIONBIO, &on);
    SetConsoleCtrlHandler(OnControl, TRUE);
    return static_cast<int>(g_stopSocket);
}

void StopSignalClose() {
    SetConsoleCtrlHandler(OnControl, FALSE);
    closesocket(g_stopSocket);
    g_stopSocket = INVALID_SOCKET;
}

}  // namespace sim

#else

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace sim {
namespace {

int g_signalPipe[2] = {-1, -1};

void OnStopSignal(int) {
    const char byte = 1;
    // Nothing to do if the pipe is full: a stop is already pending.
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
}

}  // namespace

int StopSignalOpen(std::string& error) {
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return -1;
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A client that goes away while a reply is written is not a reason to end.
    signal(SIGPIPE, SIG_IGN);
    return g_signalPipe[0];
}

void StopSignalClose() {
    close(g_signalPipe[0]);
    close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

}  // namespace sim

#endif

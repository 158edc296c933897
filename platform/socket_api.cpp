/*
 * Puts Winsock and POSIX sockets behind one set of calls, with one half of the code compiled for
 * each platform. Sockets are set up as non-blocking and kept from child processes, so waiting is
 * left to Socket_Esperar rather than to sending, receiving or accepting. After a failed call,
 * Socket_UltimoError gives the platform's code and the predicates at the end of each half sort it
 * into interrupted, not ready yet or cut off. On Windows, Socket_Iniciar has to succeed before the
 * other calls can work.
 */
#include "platform/socket_api.h"

#include <chrono>
#include <thread>

#ifdef _WIN32

bool Socket_Iniciar() {
    // The static is initialised once, even with several threads calling, so WSAStartup runs a
    // single time and a failure is remembered too.
    static const bool iniciado = [] {
        WSADATA datos;
        return WSAStartup(MAKEWORD(2, 2), &datos) == 0;
    }();
    return iniciado;
}

// Takes only the family, type and protocol from the address; it does not connect.
SocketHandle Socket_Abrir(const addrinfo* a) {
    const SocketHandle s = ::WSASocketW(a->ai_family, a->ai_socktype, a->ai_protocol, nullptr, 0,
                                        WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return s;
    u_long uno = 1;
    ::ioctlsocket(s, FIONBIO, &uno);
    // Turns off Nagle's algorithm, so small messages go out without waiting for earlier ones to be
    // acknowledged.
    const BOOL sinRetardo = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&sinRetardo), sizeof sinRetardo);
    return s;
}

SocketHandle Socket_Escuchar(const addrinfo* a) {
    const SocketHandle s = ::WSASocketW(a->ai_family, a->ai_socktype, a->ai_protocol, nullptr, 0,
                                        WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return s;
    // Winsock's SO_REUSEADDR would let another program take the port over.
    const BOOL solo = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&solo), sizeof solo);
    u_long uno = 1;
    if (::ioctlsocket(s, FIONBIO, &uno) != 0 || ::bind(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0 ||
        ::listen(s, SOMAXCONN) != 0) {
        // closesocket can replace the thread's last error, so the failing step's code is saved and
        // put back for Socket_UltimoError.
        const int error = ::WSAGetLastError();
        ::closesocket(s);
        ::WSASetLastError(error);
        return INVALID_SOCKET;
    }
    return s;
}

SocketHandle Socket_Aceptar(SocketHandle escucha) {
    const SocketHandle s = ::accept(escucha, nullptr, nullptr);
    if (s == INVALID_SOCKET) return s;
    // A socket accepted from a non-blocking listener is non-blocking too, and
    // inherits WSA_FLAG_NO_HANDLE_INHERIT; said again for older systems.
    u_long uno = 1;
    ::ioctlsocket(s, FIONBIO, &uno);
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return s;
}

void Socket_Cerrar(SocketHandle s) { ::closesocket(s); }

int Socket_Esperar(SocketPoll* sockets, std::size_t count, int msTimeout) {
    if (count == 0) {
        // WSAPoll refuses an empty set.
        if (msTimeout > 0) std::this_thread::sleep_for(std::chrono::milliseconds(msTimeout));
        return 0;
    }
    return ::WSAPoll(sockets, static_cast<ULONG>(count), msTimeout);
}

// Reading SO_ERROR also clears it, so a second call would give 0. The -1 means the query itself
// failed.
int Socket_ErrorPendiente(SocketHandle s) {
    int error = 0;
    int largo = sizeof error;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &largo) != 0) return -1;
    return error;
}

long Socket_Enviar(SocketHandle s, const void* data, std::size_t count) {
    // Winsock takes an int length, so a larger count is cut to 2147483647. As with a short send,
    // the caller must go by the result and send the rest.
    const int n = count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(count);
    return ::send(s, static_cast<const char*>(data), n, 0);
}

long Socket_Recibir(SocketHandle s, void* buffer, std::size_t size, bool peek) {
    const int n = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    // With peek the bytes stay queued, and the next call gets them again.
    return ::recv(s, static_cast<char*>(buffer), n, peek ? MSG_PEEK : 0);
}

int Socket_UltimoError() { return ::WSAGetLastError(); }
bool Socket_Interrumpido(int error) { return error == WSAEINTR; }
// WSAEWOULDBLOCK is also what a non-blocking connect gives while it is still under way.
bool Socket_Ocupado(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }
bool Socket_Cortado(int error) {
    return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAESHUTDOWN;
}

#else

#include <cerrno>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

bool Socket_Iniciar() { return true; }

SocketHandle Socket_Abrir(const addrinfo* a) {
    // Setting close-on-exec at creation leaves no gap in which another thread's fork and exec
    // could pass the socket on.
    const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) return SOCKET_NINGUNO;
    ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK);
    int uno = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
    return s;
}

SocketHandle Socket_Escuchar(const addrinfo* a) {
    const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (s < 0) return SOCKET_NINGUNO;
    // A restarted program takes its port back at once (no TIME_WAIT hold).
    int uno = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    if (::bind(s, a->ai_addr, a->ai_addrlen) != 0 || ::listen(s, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(s);
        // close may change errno; the caller needs the error of bind or listen.
        errno = error;
        return SOCKET_NINGUNO;
    }
    return s;
}

SocketHandle Socket_Aceptar(SocketHandle escucha) {
    // On Linux an accepted socket does not take over the listener's non-blocking mode, so both
    // flags are asked for here.
    return ::accept4(escucha, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

void Socket_Cerrar(SocketHandle s) { ::close(s); }

int Socket_Esperar(SocketPoll* sockets, std::size_t count, int msTimeout) {
    return ::poll(sockets, static_cast<nfds_t>(count), msTimeout);
}

int Socket_ErrorPendiente(SocketHandle s) {
    int error = 0;
    socklen_t largo = sizeof error;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &largo) != 0) return -1;
    return error;
}

long Socket_Enviar(SocketHandle s, const void* data, std::size_t count) {
    // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE, which by default
    // ends the process. With it the call fails with EPIPE, which Socket_Cortado recognises.
    return ::send(s, data, count, MSG_NOSIGNAL | MSG_DONTWAIT);
}

long Socket_Recibir(SocketHandle s, void* buffer, std::size_t size, bool peek) {
    // On a stream socket, 0 for a non-empty buffer means that the peer has finished sending; no
    // data yet gives -1 and a code Socket_Ocupado accepts.
    return ::recv(s, buffer, size, MSG_DONTWAIT | (peek ? MSG_PEEK : 0));
}

int Socket_UltimoError() { return errno; }
bool Socket_Interrumpido(int error) { return error == EINTR; }
bool Socket_Ocupado(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS; }
bool Socket_Cortado(int error) { return error == EPIPE || error == ECONNRESET; }

#endif

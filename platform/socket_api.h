// The socket calls of the TCP client (platform/tcp.cpp) and of a small
// listener on one footing for POSIX sockets and Winsock: handle type,
// non-blocking mode, listen and accept, poll, close and the error numbers the
// callers tell apart. Everything else (getaddrinfo,
// connect, the pollfd fields and flags) is the same call on both.
#pragma once

#include <cstddef>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using SocketHandle = SOCKET;
using SocketPoll = WSAPOLLFD;
constexpr SocketHandle SOCKET_NINGUNO = INVALID_SOCKET;
#else
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
using SocketHandle = int;
using SocketPoll = pollfd;
constexpr SocketHandle SOCKET_NINGUNO = -1;
#endif

// Starts the system's socket service once per process (Winsock); true when
// it is available.
bool Socket_Iniciar();
// A new non-blocking stream socket that child processes do not inherit, with
// Nagle's delay off (requests are small and wait for their reply); or
// SOCKET_NINGUNO.
SocketHandle Socket_Abrir(const addrinfo* a);
// A new non-blocking socket bound to `a` and listening, its address kept from
// any other listener; or SOCKET_NINGUNO with the reason in Socket_UltimoError().
SocketHandle Socket_Escuchar(const addrinfo* a);
// A waiting connection, non-blocking and not inherited; SOCKET_NINGUNO when
// none waits (Socket_Ocupado) or on failure (no room for another socket).
SocketHandle Socket_Aceptar(SocketHandle escucha);
void Socket_Cerrar(SocketHandle s);
// poll() over the sockets; waits msTimeout ms (even with no socket at all).
int Socket_Esperar(SocketPoll* sockets, std::size_t count, int msTimeout);
// The error left by a connect still under way: 0 when it succeeded.
int Socket_ErrorPendiente(SocketHandle s);
// Without waiting: the bytes sent or received, 0 for the peer's close (recv),
// negative on failure with the reason in Socket_UltimoError().
long Socket_Enviar(SocketHandle s, const void* data, std::size_t count);
long Socket_Recibir(SocketHandle s, void* buffer, std::size_t size, bool peek);

// The last socket error and what kind it is.
int Socket_UltimoError();
bool Socket_Interrumpido(int error);  // retry at once
bool Socket_Ocupado(int error);       // nothing to read, no room to write, or connect under way
bool Socket_Cortado(int error);       // the peer reset or closed the connection

// The simulator's socket calls, one footing for POSIX sockets and Winsock.
// A socket is an int on both: Winsock's SOCKET is a handle, and Windows keeps
// handles within 32 bits so that they can pass between 32- and 64-bit code;
// -1 is no socket (INVALID_SOCKET). Failures leave the reason in errno (the
// POSIX number, Winsock's mapped to it) and in SocketErrorText().
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <poll.h>
#endif

namespace sim {

// One entry of a wait: POLLIN, POLLOUT asked; POLLIN, POLLOUT, POLLHUP,
// POLLERR seen. A negative fd is not watched (revents 0).
struct Watch {
    int fd;
    short events;
    short revents;
};

// Starts the system's socket service (Winsock); false when it cannot.
bool SocketsStart();
// A non-blocking socket that child processes do not inherit, bound to
// `address` and listening; -1 on failure. The address is not shared with
// another listener (Windows would let a second one take it over).
int SocketListen(const addrinfo& address);
// A waiting connection, non-blocking, with Nagle's delay off; -1 when none
// waits (errno EWOULDBLOCK) or on failure (EMFILE, ENFILE, ENOBUFS, ENOMEM
// when the process or the system has no room for it).
int SocketAccept(int listener);
void SocketClose(int socket);
// Without waiting; never raises SIGPIPE. The bytes moved, 0 for the peer's
// end of stream (receive), -1 with errno (EWOULDBLOCK: no room or no data).
long SocketSend(int socket, const void* bytes, std::size_t count);
long SocketReceive(int socket, void* buffer, std::size_t size);
// "host:port" or "[v6 host]:port" of the socket's own address.
std::string SocketLocalName(int socket);
// Waits up to timeoutMs (-1: no limit) for the entries' events. The number
// of entries with events, 0 on time-out, -1 with errno (EINTR: a signal).
int SocketsWait(std::vector<Watch>& watches, int timeoutMs);
// The text of the last failure of a call above.
std::string SocketErrorText();

}  // namespace sim

/*
 * Gives a poll-driven event loop non-blocking TCP sockets as plain ints, once over Winsock and
 * once over POSIX, with the preprocessor choosing one half. A listener comes from SocketListen,
 * its connections from SocketAccept, and both go into the Watch list that SocketsWait fills with
 * events before the caller sends or receives. The caller owns each descriptor until SocketClose.
 * On Windows SocketsStart must succeed before the other calls, and failures there pass through
 * Failed, which fills both errno and g_lastError.
 */
#include "sim/sockets.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32

namespace sim {
namespace {

int g_lastError = 0;  // Winsock's number of the last failure

// Winsock's reason as the POSIX number the server tells apart.
void Failed() {
    // Must run straight after the failing call, since a later Winsock call can replace the number.
    g_lastError = WSAGetLastError();
    switch (g_lastError) {
    case WSAEWOULDBLOCK: errno = EWOULDBLOCK; break;
    case WSAEINTR: errno = EINTR; break;
    case WSAEMFILE: errno = EMFILE; break;
    case WSAENOBUFS: errno = ENOBUFS; break;
    case WSAECONNRESET: errno = ECONNRESET; break;
    case WSAEADDRINUSE: errno = EADDRINUSE; break;
    case WSAEACCES: errno = EACCES; break;
    // Several Winsock reasons collapse into EIO here; g_lastError keeps the exact one for
    // SocketErrorText.
    default: errno = EIO; break;
    }
}

SOCKET Handle(int socket) { return socket < 0 ? INVALID_SOCKET : static_cast<SOCKET>(socket); }
int Number(SOCKET socket) { return socket == INVALID_SOCKET ? -1 : static_cast<int>(socket); }

void NonBlocking(SOCKET s) {
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
}

}  // namespace

bool SocketsStart() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

int SocketListen(const addrinfo& a) {
    const SOCKET s = WSASocketW(a.ai_family, a.ai_socktype, a.ai_protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        Failed();
        return -1;
    }
    // Windows lets a second socket with SO_REUSEADDR take over a bound port;
    // this one keeps its port to itself. A closed listener's port is free at
    // once here anyway.
    const BOOL on = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    if (bind(s, a.ai_addr, static_cast<int>(a.ai_addrlen)) != 0 || listen(s, 16) != 0) {
        // Before closesocket, so that the reason kept is the one from bind or listen.
        Failed();
        closesocket(s);
        return -1;
    }
    NonBlocking(s);
    return Number(s);
}

int SocketAccept(int listener) {
    const SOCKET s = accept(Handle(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET) {
        Failed();
        return -1;
    }
    // An accepted socket takes the listener's non-blocking mode on Winsock;
    // set anyway, with no inheritance and no Nagle delay.
    NonBlocking(s);
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    const BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return Number(s);
}

void SocketClose(int socket) { closesocket(Handle(socket)); }

long SocketSend(int socket, const void* bytes, std::size_t count) {
    // Winsock takes the length as an int, so one call offers at most 1073741824 bytes; a count of
    // 3 GiB would turn negative in the cast. The result can therefore be less than count, and the
    // caller goes on from there.
    const int n = send(Handle(socket), static_cast<const char*>(bytes), static_cast<int>(std::min<std::size_t>(count, 1u << 30)), 0);
    if (n == SOCKET_ERROR) Failed();
    return n;
}

long SocketReceive(int socket, void* buffer, std::size_t size) {
    const int n = recv(Handle(socket), static_cast<char*>(buffer), static_cast<int>(std::min<std::size_t>(size, 1u << 30)), 0);
    if (n == SOCKET_ERROR) Failed();
    return n;
}

std::string SocketLocalName(int socket) {
    sockaddr_storage address{};
    int length = sizeof address;
    getsockname(Handle(socket), reinterpret_cast<sockaddr*>(&address), &length);
    char host[NI_MAXHOST] = "";
    char port[NI_MAXSERV] = "";
    getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, port, sizeof port,
                NI_NUMERICHOST | NI_NUMERICSERV);
    return address.ss_family == AF_INET6 ? "[" + std::string(host) + "]:" + port : std::string(host) + ":" + port;
}

int SocketsWait(std::vector<Watch>& watches, int timeoutMs) {
    // WSAPoll takes only sockets to watch: the entries not watched stay out.
    std::vector<WSAPOLLFD> polled;
    // Maps each polled entry back to its place in watches. With fds 5, -1, 7, polled holds two
    // entries and from holds 0, 2, so the events of polled[1] go to watches[2].
    std::vector<std::size_t> from;
    for (std::size_t i = 0; i < watches.size(); ++i) {
        watches[i].revents = 0;
        if (watches[i].fd < 0) continue;
        polled.push_back({Handle(watches[i].fd), watches[i].events, 0});
        from.push_back(i);
    }
    if (polled.empty()) {
        // WSAPoll refuses an empty list, so the time-out is slept through instead and reported as
        // 0 entries ready.
        Sleep(timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
        return 0;
    }
    const int ready = WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), timeoutMs);
    if (ready == SOCKET_ERROR) {
        Failed();
        return -1;
    }
    for (std::size_t k = 0; k < polled.size(); ++k) watches[from[k]].revents = polled[k].revents;
    return ready;
}

std::string SocketErrorText() {
    char text[256] = "";
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   static_cast<DWORD>(g_lastError), 0, text, sizeof text, nullptr);
    // FormatMessageA returns 0 characters when it has no text, which leaves s empty and makes the
    // number the answer below. System messages usually end in a full stop and a line break,
    // trimmed so the text fits inside a longer message.
    std::string s(text, n);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
    return s.empty() ? "Winsock error " + std::to_string(g_lastError) : s;
}

}  // namespace sim

#else

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

bool SocketsStart() { return true; }

int SocketListen(const addrinfo& a) {
    // Both flags are set as the socket is made, leaving no moment in which a child process could
    // inherit it.
    const int fd = socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol);
    if (fd < 0) return -1;
    // A port a stopped simulator left in TIME_WAIT can be bound again at once.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, a.ai_addr, a.ai_addrlen) == 0 && listen(fd, 16) == 0) return fd;
    // close can change errno, so the reason from bind or listen is put back afterwards.
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
}

int SocketAccept(int listener) {
    // On Linux an accepted socket does not take over the listener's non-blocking mode, so it is
    // asked for here.
    const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return -1;
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

void SocketClose(int socket) { close(socket); }

long SocketSend(int socket, const void* bytes, std::size_t count) { return send(socket, bytes, count, MSG_NOSIGNAL); }

long SocketReceive(int socket, void* buffer, std::size_t size) { return recv(socket, buffer, size, 0); }

std::string SocketLocalName(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    char host[NI_MAXHOST] = "";
    char port[NI_MAXSERV] = "";
    getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, port, sizeof port,
                NI_NUMERICHOST | NI_NUMERICSERV);
    return address.ss_family == AF_INET6 ? "[" + std::string(host) + "]:" + port : std::string(host) + ":" + port;
}

int SocketsWait(std::vector<Watch>& watches, int timeoutMs) {
    std::vector<pollfd> polled;
    polled.reserve(watches.size());
    // poll skips negative fds itself, so every entry is copied and the indexes of the two lists
    // stay equal.
    for (const Watch& w : watches) polled.push_back({w.fd, w.events, 0});
    const int ready = poll(polled.data(), polled.size(), timeoutMs);
    // On time-out or failure the entries are cleared, so events from an earlier wait are not taken
    // for new ones.
    for (std::size_t i = 0; i < watches.size(); ++i) watches[i].revents = ready > 0 ? polled[i].revents : 0;
    return ready;
}

// Reads errno as it stands now, so it has to be called before anything else can change it.
std::string SocketErrorText() { return std::strerror(errno); }

}  // namespace sim

#endif

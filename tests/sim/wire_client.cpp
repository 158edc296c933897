/*
 * Builds Modbus requests byte by byte and carries them over plain file descriptors, so that tests
 * can compare exact bytes. A request starts in ReadRequest() or WriteRequest() as unit, function
 * and fields with the high byte first; WithCrc() then turns it into an RTU frame, or Mbap() into a
 * TCP one. SendAll() and ReceiveFor() use write() and read(), so they work alike on a socket and a
 * pseudo-terminal. The functions share no state, and the caller closes the descriptors it is
 * given.
 */
#include "wire_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "link/frames.h"

int ConnectLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write() may take only part of the bytes, so the loop goes on from `done`.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

Bytes ReceiveFor(int fd, std::size_t want, int timeoutMs, bool* closed) {
    Bytes received;
    if (closed != nullptr) *closed = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (received.size() < want) {
        // The time left is counted from a fixed end, so bytes trickling in do not extend the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        std::uint8_t buffer[512];
        // Never reads more than is still wanted; further bytes stay in the descriptor for the next
        // call, which lets tests check that nothing follows a reply.
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, want - received.size()));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Errors other than EINTR and EAGAIN count as closed too.
        if (n <= 0) {
            if (closed != nullptr) *closed = true;
            break;
        }
        received.insert(received.end(), buffer, buffer + n);
    }
    return received;
}

int OpenSerialClient(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    // Drops bytes already waiting on the line, so that a test does not take them for its own
    // reply.
    tcflush(fd, TCIOFLUSH);
    return fd;
}

Bytes WithCrc(Bytes frame) {
    const std::uint16_t crc = Pruv_CRC16(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

Bytes ReadRequest(int unit, int address, int count) {
    return {static_cast<std::uint8_t>(unit), 3, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF),
            static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count & 0xFF)};
}

Bytes WriteRequest(int unit, int address, const std::vector<std::uint16_t>& values) {
    const std::size_t count = values.size();
    // The byte count is a single byte, so it is right for at most 127 values.
    Bytes r{static_cast<std::uint8_t>(unit), 16, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF),
            static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(2 * count)};
    for (std::uint16_t v : values) {
        r.push_back(static_cast<std::uint8_t>(v >> 8));
        r.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    return r;
}

Bytes Mbap(std::uint16_t transaction, const Bytes& request) {
    // Bytes 2 and 3, the protocol identifier, stay 0 from this initialisation. The length covers
    // the unit byte onwards: a 6-byte read request gets length 6 and a 12-byte frame.
    Bytes frame(6 + request.size());
    frame[0] = static_cast<std::uint8_t>(transaction >> 8);
    frame[1] = static_cast<std::uint8_t>(transaction & 0xFF);
    frame[4] = static_cast<std::uint8_t>(request.size() >> 8);
    frame[5] = static_cast<std::uint8_t>(request.size() & 0xFF);
    std::copy(request.begin(), request.end(), frame.begin() + 6);
    return frame;
}

std::string Hex(const Bytes& bytes) {
    std::string text;
    char b[4];
    for (std::uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X ", v);
        text += b;
    }
    if (!text.empty()) text.pop_back();
    return text;
}

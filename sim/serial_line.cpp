/*
 * Opens the descriptors the server waits on, either a real device or the master end of a
 * pseudo-terminal, both raw and non-blocking, and moves bytes through them with plain read and
 * write. An open that fails closes the descriptors it had opened, puts the reason in `error` and
 * returns -1. Only SerialFrameGap is built on Windows too.
 */
#include "sim/serial_line.h"

#include <algorithm>

#ifndef _WIN32
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#endif

namespace sim {

#ifndef _WIN32

namespace {

speed_t BaudConstant(long baud) {
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    // No speed in the table equals 0 (that is B0, hang up), so 0 can mark an unsupported rate.
    default: return 0;
    }
}

bool MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    // With both at 0 a read returns at once, giving 0 bytes when nothing waits; the server takes
    // that as the end only with a hang-up.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

int SerialOpen(const std::string& device, long baud, const std::string& framing, std::string& error) {
    const speed_t speed = BaudConstant(baud);
    if (speed == 0) {
        error = "unsupported baud rate " + std::to_string(baud);
        return -1;
    }
    // O_NONBLOCK also keeps the open from waiting for a carrier, since CLOCAL is not set yet.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + device + ": " + std::strerror(errno);
        return -1;
    }
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        // The text is built before close, which may change errno.
        error = device + " is not a serial line: " + std::strerror(errno);
        close(fd);
        return -1;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // Cleared first, so settings left by an earlier user do not survive: "8O1" then sets PARENB
    // and PARODD, "8N2" only CSTOPB. `framing` must have three characters.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8;
    if (framing[1] == 'E') tio.c_cflag |= PARENB;
    if (framing[1] == 'O') tio.c_cflag |= PARENB | PARODD;
    if (framing[2] == '2') tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        error = "cannot set up " + device + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    // Discards bytes that were queued before these settings applied.
    tcflush(fd, TCIOFLUSH);
    return fd;
}

int PtyOpen(std::string& clientPath, int& heldClient, std::string& error) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // The client end cannot be opened until it is granted and unlocked.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        if (master >= 0) close(master);
        return -1;
    }
    const char* name = ptsname(master);
    if (name == nullptr) {
        error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        close(master);
        return -1;
    }
    clientPath = name;
    heldClient = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Raw on both ends: no echo, no line editing, every byte passed as it is.
    if (heldClient < 0 || !MakeRaw(heldClient) || !MakeRaw(master)) {
        error = "cannot set up " + clientPath + ": " + std::strerror(errno);
        if (heldClient >= 0) close(heldClient);
        close(master);
        return -1;
    }
    return master;
}

long SerialRead(int fd, void* buffer, std::size_t size) { return static_cast<long>(read(fd, buffer, size)); }

long SerialWrite(int fd, const void* bytes, std::size_t count) { return static_cast<long>(write(fd, bytes, count)); }

void SerialClose(int fd) { close(fd); }

#endif

double SerialFrameGap(long baud) {
    // At 9600 baud this gives 4 ms, raised to 20 ms; at 1200 baud the computed 32 ms stands.
    const double gap = 3.5 * 11.0 / static_cast<double>(baud);
    return std::max(gap, 0.02);
}

}  // namespace sim

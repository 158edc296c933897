#include "sim/state_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "meter/register_map.h"
#include "sim/register_model.h"
#ifdef _WIN32
#include "platform/paths.h"
#include "platform/whole_file.h"
#endif

namespace sim {

namespace {
constexpr const char* HEADING = "kavro-sim state 1";

#ifndef _WIN32
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
#endif
}  // namespace

int StateLoad(const std::string& path, std::string& error) {
#ifdef _WIN32
    std::ifstream in(RutaDeTexto(path));
#else
    std::ifstream in(path);
#endif
    if (!in) {
        if (errno == ENOENT) return 0;
        error = "cannot read state file " + path + ": " + std::strerror(errno);
        return -1;
    }
    std::string line;
    if (!std::getline(in, line) || line != HEADING) {
        error = path + " is not a kavro-sim state file";
        return -1;
    }
    int lineNumber = 1;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty()) continue;
        std::istringstream fields(line);
        long reg = -1;
        long value = -1;
        std::string rest;
        if (!(fields >> reg >> value) || (fields >> rest) || reg < kavro::REG_CONFIG_PRIMERO || reg > kavro::REG_CONFIG_ULTIMO ||
            value < 0 || value > 65535) {
            error = path + ":" + std::to_string(lineNumber) + ": expected a configuration register and a 16-bit value";
            return -1;
        }
        const auto v = static_cast<std::uint16_t>(value);
        ModelWrite(static_cast<int>(reg), 1, &v);
    }
    return 1;
}

int StateSave(const std::string& path, std::string& error) {
    std::string text = std::string(HEADING) + "\n";
    for (int reg = kavro::REG_CONFIG_PRIMERO; reg <= kavro::REG_CONFIG_ULTIMO; ++reg)
        text += std::to_string(reg) + " " + std::to_string(ModelRegister(reg)) + "\n";
#ifdef _WIN32
    // The same temporary file and rename, made by the platform's whole-file
    // write (which knows Windows' exclusive creation and replacing rename).
    std::string reason;
    if (EscribirArchivoEntero(path, text, reason) != 1) {
        error = "cannot write " + path + ": " + reason;
        return -1;
    }
    return 1;
#else
    // A fresh temporary file that no one else can have put there (mkstemp
    // creates it exclusively, never through a planted link), in the state
    // file's own folder so that the rename stays on one file system.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + "." + name + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write a temporary file beside " + path + ": " + std::strerror(errno);
        return -1;
    }
    // mkstemp makes the file private; the state file is as readable as any
    // file the user creates.
    const mode_t mask = umask(0);
    umask(mask);
    const bool written = fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    const int savedErrno = errno;
    close(fd);
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : savedErrno);
        unlink(temporary.c_str());
        return -1;
    }
    return 1;
#endif
}

}  // namespace sim

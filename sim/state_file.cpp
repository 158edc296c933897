#include "sim/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "meter/register_map.h"
#include "sim/register_model.h"

namespace sim {

namespace {
constexpr const char* HEADING = "kavro-sim state 1";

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
}  // namespace

int StateLoad(const std::string& path, std::string& error) {
    std::ifstream in(path);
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
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return -1;
    }
    const bool written = WriteAll(fd, text) && fsync(fd) == 0;
    const int savedErrno = errno;
    close(fd);
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : savedErrno);
        unlink(temporary.c_str());
        return -1;
    }
    return 1;
}

}  // namespace sim

#include "platform/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/paths.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

int LeerArchivoEntero(const std::string& path, std::string& text, std::string& reason) {
#ifdef _WIN32
    std::FILE* f = _wfopen(RutaDeTexto(path).c_str(), L"rb");
#else
    std::FILE* f = std::fopen(path.c_str(), "rb");
#endif
    if (f == nullptr) {
        reason = std::strerror(errno);
        return -1;
    }
    std::string data;
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    if (failed) reason = std::strerror(errno);
    std::fclose(f);
    if (failed) return -2;
    text = std::move(data);
    return 1;
}

namespace {

// A temporary file beside `path` made by this call alone: created
// exclusively (never opened through a link or a file someone put there
// beforehand) under a name not known in advance. The descriptor, or -1 with
// errno set.
int CrearTemporal(const std::string& path, std::string& temp) {
    std::random_device azar;
#ifdef _WIN32
    const unsigned pid = static_cast<unsigned>(_getpid());
#else
    const unsigned pid = static_cast<unsigned>(getpid());
#endif
    for (int intento = 0; intento < 100; ++intento) {
        char sufijo[32];
        std::snprintf(sufijo, sizeof sufijo, ".%u.%08x.tmp", pid, static_cast<unsigned>(azar()));
        temp = path + sufijo;
#ifdef _WIN32
        const int fd = _wopen(RutaDeTexto(temp).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
        // The mode before the umask, as for any file the user creates.
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
#endif
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool EscribirTodo(int fd, const std::string& text) {
    std::size_t hecho = 0;
    while (hecho < text.size()) {
        const std::size_t resto = std::min<std::size_t>(text.size() - hecho, 1u << 30);
#ifdef _WIN32
        const int n = _write(fd, text.data() + hecho, static_cast<unsigned>(resto));
#else
        const ssize_t n = write(fd, text.data() + hecho, resto);
        if (n < 0 && errno == EINTR) continue;
#endif
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        hecho += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int EscribirArchivoEntero(const std::string& path, const std::string& text, std::string& reason) {
    std::string temp;
    const int fd = CrearTemporal(path, temp);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
#ifdef _WIN32
    bool ok = EscribirTodo(fd, text) && _commit(fd) == 0;
    if (!ok) reason = std::strerror(errno);
    if (_close(fd) != 0 && ok) {
#else
    bool ok = EscribirTodo(fd, text) && fsync(fd) == 0;
    if (!ok) reason = std::strerror(errno);
    if (close(fd) != 0 && ok) {
#endif
        reason = std::strerror(errno);
        ok = false;
    }
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(RutaDeTexto(temp), RutaDeTexto(path), ec);
        if (!ec) return 1;
        reason = ec.message();
    }
    std::filesystem::remove(RutaDeTexto(temp), ec);
    return -2;
}

/*
 * Sends an export's text either to standard output or to a temporary file that takes the target's
 * name only at the end. Abrir must succeed before Escribir, and Terminar comes last: it does the
 * rename, so an object destroyed earlier leaves the target as it was. The first failure stays in
 * motivo_, and a non-empty motivo_ makes later writes and the finish return false.
 */
#include "collect/export_sink.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

#include "platform/paths.h"

namespace kavro::collect {

SalidaExportar::SalidaExportar(std::string ruta) : ruta_(std::move(ruta)) {
    if (ruta_ == "-") ruta_.clear();
}

SalidaExportar::~SalidaExportar() {
    // Still open here when Terminar was not called, or returned early because of an earlier
    // failure.
    if (f_ != nullptr && f_ != stdout) {
        std::fclose(f_);
        std::error_code ec;
        std::filesystem::remove(RutaDeTexto(temporal_), ec);
    }
}

bool SalidaExportar::Abrir() {
    if (ruta_.empty()) {
#ifdef _WIN32
        _setmode(_fileno(stdout), _O_BINARY);  // line ends as written, not CR LF
#endif
        f_ = stdout;
        return true;
    }
    // A name beside the target no one else picks ("x.csv.part-3f9a1c2e"),
    // created exclusively ("x" mode): nothing put there beforehand is written through.
    std::random_device azar;
    for (int intento = 0; intento < 8 && f_ == nullptr; ++intento) {
        char sufijo[16];
        // Six characters, eight hex digits and the ending zero take 15 of the 16 bytes.
        std::snprintf(sufijo, sizeof sufijo, ".part-%08x", static_cast<unsigned>(azar()));
        temporal_ = ruta_ + sufijo;
#ifdef _WIN32
        const int fd = _wopen(RutaDeTexto(temporal_).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) f_ = _fdopen(fd, "wb");
#else
        f_ = std::fopen(temporal_.c_str(), "wbx");
#endif
    }
    if (f_ == nullptr) {
        motivo_ = ruta_ + ": cannot create a file beside it (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

bool SalidaExportar::Escribir(const std::string& texto) {
    if (!motivo_.empty()) return false;
    if (std::fwrite(texto.data(), 1, texto.size(), f_) != texto.size()) {
        motivo_ = (ruta_.empty() ? std::string("standard output") : ruta_) + ": write failed (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

bool SalidaExportar::Terminar() {
    if (!motivo_.empty()) return false;
    if (f_ == stdout) {
        if (std::fflush(stdout) != 0) motivo_ = std::string("standard output: write failed (") + std::strerror(errno) + ")";
        return motivo_.empty();
    }
    const bool bien = std::fflush(f_) == 0;
    // Closed even when the flush failed, and before the rename, since Windows does not rename a
    // file this process still holds open.
    const bool cerrado = std::fclose(f_) == 0;
    f_ = nullptr;
    std::error_code ec;
    if (bien && cerrado) std::filesystem::rename(RutaDeTexto(temporal_), RutaDeTexto(ruta_), ec);
    if (!bien || !cerrado || ec) {
        // The reason is built before remove, which overwrites ec.
        motivo_ = ruta_ + ": " + (ec ? ec.message() : std::string("write failed"));
        std::filesystem::remove(RutaDeTexto(temporal_), ec);
        return false;
    }
    return true;
}

}  // namespace kavro::collect

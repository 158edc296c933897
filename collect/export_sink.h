// Where an export writes: standard output, or a file that gets the whole
// text or nothing (written beside it under another name, then renamed over
// it once complete).
#pragma once

#include <cstdio>
#include <string>

namespace kavro::collect {

class SalidaExportar {
public:
    // "" or "-": standard output.
    explicit SalidaExportar(std::string ruta);
    ~SalidaExportar();  // a file not finished is removed
    SalidaExportar(const SalidaExportar&) = delete;
    SalidaExportar& operator=(const SalidaExportar&) = delete;

    // False, with the reason in Motivo(), once anything failed.
    bool Abrir();
    bool Escribir(const std::string& texto);
    bool Terminar();
    const std::string& Motivo() const { return motivo_; }

private:
    std::string ruta_, temporal_, motivo_;
    std::FILE* f_ = nullptr;
};

}  // namespace kavro::collect

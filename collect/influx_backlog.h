// The lines the InfluxDB output has not delivered yet: in memory while the
// server takes them, and also in a file beside the history (HISTORY.influx)
// from the first failed send until all are delivered, so that they survive a
// restart. Both are bounded: when a new read would take the lines past the
// bound, the oldest are dropped (down to nine tenths of it, so that the file is
// rewritten once per tenth, not at every read) with a log line.
//
// The file is the line protocol itself: what the server may have taken
// already (a send that failed on the way back, a crash before the file was
// rewritten) is sent again, which InfluxDB takes as the same points. A last
// line without its line end (a crash in the middle of a write) is dropped.
// Used by one thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>

namespace kavro::collect {

class BacklogInflux {
public:
    using Reloj = std::chrono::steady_clock;
    BacklogInflux(std::string ruta, std::size_t maxBytes);

    // Takes in the file an earlier run left; the number of lines taken.
    std::size_t Cargar();
    // Appends the lines of one read (`lineas` of them, each ending in '\n').
    void Agregar(std::string texto, int lineas, Reloj::time_point llegada);
    // The oldest lines, whole reads, up to maxLineas (one read at least): the
    // text and how many reads it holds.
    std::string Lote(int maxLineas, std::size_t* entradas, int* lineas) const;
    // The first `entradas` reads were delivered.
    void Quitar(std::size_t entradas);
    // A send failed: from now on every line is in the file too.
    void AlFallar();
    // Before the end: the file holds what is left (or is removed when nothing is).
    void Guardar();

    bool Vacio() const { return entradas_.empty(); }
    std::size_t Lineas() const { return lineas_; }
    std::size_t Bytes() const { return bytes_; }
    bool EnArchivo() const { return enArchivo_; }
    // When the oldest read came (a loaded one: the clock's epoch).
    Reloj::time_point Primera() const { return entradas_.empty() ? Reloj::time_point::max() : entradas_.front().llegada; }
    const std::string& Ruta() const { return ruta_; }

private:
    struct Entrada {
        std::string texto;
        int lineas = 0;
        Reloj::time_point llegada{};
    };
    void Recortar();
    void Reescribir();
    void Anexar(const std::string& texto);

    std::string ruta_;
    std::size_t maxBytes_;
    std::deque<Entrada> entradas_;
    std::size_t bytes_ = 0, lineas_ = 0;
    bool enArchivo_ = false;
    std::size_t entregadosEnArchivo_ = 0;  // bytes at the file's start already delivered
};

}  // namespace kavro::collect

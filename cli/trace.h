// What went over the link during the run: --trace prints every frame, and a
// failed request can tell whether anything came back to it.
#pragma once

#include <cstdio>
#include <string>

struct Enlace;

namespace kavro::cli {

// What the run saw of its link.
struct Traza {
    bool observando = false;
    bool imprimir = false;
    bool enTcp = false;
    std::FILE* destino = nullptr;
    int enmarcadoEnviado = 0;     // EnmarcadoTrama of the last frame sent
    int bytesRecibidos = 0;       // since the last frame sent
    int bytesDeEstaPeticion = 0;  // since the last frame sent or the last reply judged
};

// Watches `enlace` into `traza` for the rest of the run (both must outlive
// it). With `imprimir` each frame goes to `destino` as
// "2024-05-01T12:00:05.123 -> 01 03 00 00 00 02 C4 0B  unit 1, read registers
// 0-1 (2), CRC ok" (-> sent, <- received). `tcp`: the link is TCP (the hints
// name the TCP framings).
void ObservarEnlace(::Enlace& enlace, Traza& traza, bool imprimir, std::FILE* destino, bool tcp);

// True when not a byte has come back since the last request went out, or
// since the last transaction's reply was judged when none went out since.
bool NadaRecibidoDesdeLaPeticion(const Traza& traza);

// For a request that got no usable reply: a hint when nothing, or bytes that
// formed no reply, came back to it (the other framing, the serial settings).
// "" when the link was not watched or a reply did come.
std::string PistaDeEnmarcado(const Traza& traza);

}  // namespace kavro::cli

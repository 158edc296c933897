// Who watches a link: any number of frame, result and state observers, each
// added with a token that removes it again. The engine and the link control
// tell them on the thread that runs the link; an observer that is removed (or
// adds another) while being told takes effect from the next notice. No toolkit
// code.
#pragma once

#include <functional>
#include <utility>
#include <vector>

struct EstadoDelEnlace;

// sentido: SentidoTrama; enmarcado: EnmarcadoTrama (link/frame_trace.h).
using ObservadorTramas = std::function<void(int sentido, const unsigned char* bytes, int largo, int enmarcado)>;
// A ResultadoTrama (link/frame_trace.h).
using ObservadorResultados = std::function<void(int resultado)>;
// Told after every change of the link's state (link/link_state.h).
using ObservadorEstado = std::function<void(const EstadoDelEnlace& estado)>;

struct ObservadoresEnlace {
    int siguienteFicha = 1;
    std::vector<std::pair<int, ObservadorTramas>> tramas;
    std::vector<std::pair<int, ObservadorResultados>> resultados;
    std::vector<std::pair<int, ObservadorEstado>> estado;
};

// Each returns a token (> 0) for Pruv_DejarDeObservar.
int Pruv_ObservarTramas(ObservadoresEnlace& o, ObservadorTramas f);
int Pruv_ObservarResultados(ObservadoresEnlace& o, ObservadorResultados f);
int Pruv_ObservarEstado(ObservadoresEnlace& o, ObservadorEstado f);
// Removes the observer of that token, whichever kind; unknown tokens (and 0) are ignored.
void Pruv_DejarDeObservar(ObservadoresEnlace& o, int ficha);

// Tell every observer of the kind, oldest first. Frames without bytes are not passed on.
void Pruv_AvisarTrama(const ObservadoresEnlace& o, int sentido, const unsigned char* bytes, int largo, int enmarcado);
void Pruv_AvisarResultado(const ObservadoresEnlace& o, int resultado);
void Pruv_AvisarEstado(const ObservadoresEnlace& o, const EstadoDelEnlace& estado);

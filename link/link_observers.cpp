/*
 * Keeps a link's frame, result and state observers and calls them when something happens. Adding
 * appends to the list of its kind and hands out a token; all three lists draw tokens from one
 * counter, so a token alone is enough to find its observer. The notices run the observers
 * directly, on the caller's thread.
 */
#include "link/link_observers.h"

#include <algorithm>

#include "link/frame_trace.h"
#include "link/link.h"

namespace {

template <typename F>
int anadir(ObservadoresEnlace& o, std::vector<std::pair<int, F>>& lista, F f) {
    // Numbers are not reused after a removal, so an old token cannot take out a newer observer.
    const int ficha = o.siguienteFicha++;
    lista.emplace_back(ficha, std::move(f));
    return ficha;
}

template <typename F>
void quitar(std::vector<std::pair<int, F>>& lista, int ficha) {
    lista.erase(std::remove_if(lista.begin(), lista.end(), [ficha](const auto& p) { return p.first == ficha; }),
                lista.end());
}

// A copy is told, so that an observer may add or remove observers meanwhile.
template <typename F, typename... A>
void avisar(const std::vector<std::pair<int, F>>& lista, A&&... a) {
    if (lista.empty()) return;
    // The copy also keeps a function alive while it runs, should it remove itself.
    const auto copia = lista;
    // The arguments are passed on without std::forward, because every observer needs them intact.
    for (const auto& p : copia)
        if (p.second) p.second(a...);
}

}  // namespace

int Pruv_ObservarTramas(ObservadoresEnlace& o, ObservadorTramas f) { return anadir(o, o.tramas, std::move(f)); }
int Pruv_ObservarResultados(ObservadoresEnlace& o, ObservadorResultados f) {
    return anadir(o, o.resultados, std::move(f));
}
int Pruv_ObservarEstado(ObservadoresEnlace& o, ObservadorEstado f) { return anadir(o, o.estado, std::move(f)); }

void Pruv_DejarDeObservar(ObservadoresEnlace& o, int ficha) {
    if (ficha <= 0) return;
    quitar(o.tramas, ficha);
    quitar(o.resultados, ficha);
    quitar(o.estado, ficha);
}

void Pruv_AvisarTrama(const ObservadoresEnlace& o, int sentido, const unsigned char* bytes, int largo, int enmarcado) {
    // The bytes are not copied for the observers: one that needs them later must make its own
    // copy.
    if (!bytes || largo <= 0) return;
    avisar(o.tramas, sentido, bytes, largo, enmarcado);
}

void Pruv_AvisarResultado(const ObservadoresEnlace& o, int resultado) { avisar(o.resultados, resultado); }

void Pruv_AvisarEstado(const ObservadoresEnlace& o, const EstadoDelEnlace& estado) { avisar(o.estado, estado); }

void Pruv_ObservarTrama(Enlace& e, int sentido, const unsigned char* bytes, int largo, int enmarcado) {
    Pruv_AvisarTrama(e.observadores, sentido, bytes, largo, enmarcado);
}

void Pruv_ObservarResultado(Enlace& e, int resultado) { Pruv_AvisarResultado(e.observadores, resultado); }

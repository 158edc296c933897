// What the screen tests share: a small text table in place of the language
// file, and the link opened to a running simulator.
#pragma once

#include <initializer_list>
#include <utility>

class SimProcess;

namespace kavro_test {

// Installs a text table in etiqueta where every entry reads "NO DEF" except
// the ones given. The table lives until the next call.
void UsarTablaDeTextos(std::initializer_list<std::pair<int, const char*>> textos);

// Points the link settings at the simulator's RTU-over-TCP port on loopback
// (unit 1), with the engine's pauses set to zero, and opens the link.
// True when the link is open.
bool ConectarAlSimulador(const SimProcess& sim);

}  // namespace kavro_test

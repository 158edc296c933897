#include "collect/log.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

#include <algorithm>

namespace kavro::collect {
namespace {
Nivel elegido = Nivel::Info;
}

void FijarNivelRegistro(Nivel nivel) { elegido = nivel; }

void Anotar(Nivel nivel, const char* formato, ...) {
    if (nivel > elegido) return;
    static const char* const nombres[] = {"error", "warning", "info", "debug"};
    char texto[1024];
    va_list a;
    va_start(a, formato);
    std::vsnprintf(texto, sizeof texto, formato, a);
    va_end(a);
    // One write per line, so that the lines of the link workers never mix.
    char linea[1100];
    const int n = std::snprintf(linea, sizeof linea, "kavro-collect: %s: %s\n", nombres[static_cast<int>(nivel)], texto);
    if (n > 0) (void)!::write(2, linea, static_cast<unsigned>(std::min(n, static_cast<int>(sizeof linea) - 1)));
}

}  // namespace kavro::collect

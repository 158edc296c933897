// The collector's log: one line per event on standard error, with its level,
// for the service manager's journal.
#pragma once

#include "collect/config.h"

namespace kavro::collect {

void FijarNivelRegistro(Nivel nivel);
// "kavro-collect: warning: link line-1: ..." when `nivel` is at or above the
// chosen level. Never given passwords or other secrets.
#ifdef __MINGW32__
// MinGW-w64's C++ library formats as C99 does (%zu, %lld), not as msvcrt.
void Anotar(Nivel nivel, const char* formato, ...) __attribute__((format(gnu_printf, 2, 3)));
#else
void Anotar(Nivel nivel, const char* formato, ...) __attribute__((format(printf, 2, 3)));
#endif

}  // namespace kavro::collect

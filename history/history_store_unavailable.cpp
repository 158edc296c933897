// The history store of a program built without SQLite (the Windows window
// program, cross-built with no SQLite for Windows at hand): every file fails
// to open, with the reason, so the trends window says why it shows no
// stored history; its live chart works as everywhere.
#include "history/history_store.h"

struct Historial {};

namespace {
const char kUnavailable[] = "this build of the program cannot read history files (built without SQLite)";
}

int Historial_Abrir(const char*, bool, Historial** historial) {
    if (historial != nullptr) *historial = nullptr;
    return HISTORIAL_ERROR_ABRIR;
}
void Historial_Cerrar(Historial* historial) { delete historial; }
const char* Historial_UltimoError(const Historial*) { return kUnavailable; }
int Historial_Medidor(Historial*, const char*, const char*, int, int*) { return HISTORIAL_ERROR_ARGUMENTO; }
int Historial_Escribir(Historial*, int, std::int64_t, const MuestraHistorial*, int) { return HISTORIAL_ERROR_ARGUMENTO; }
int Historial_Purgar(Historial*, std::int64_t) { return HISTORIAL_ERROR_ARGUMENTO; }
int Historial_Comprobar(Historial*) { return HISTORIAL_ERROR_ARGUMENTO; }
int Historial_Medidores(Historial*, std::vector<MedidorHistorial>*) { return HISTORIAL_ERROR_ARGUMENTO; }
int Historial_Periodo(Historial*, int, std::int64_t*, std::int64_t*) { return HISTORIAL_ERROR_ARGUMENTO; }
int Historial_Leer(Historial*, int, const char*, int, std::int64_t, std::int64_t, std::vector<PuntoHistorial>*,
                   std::vector<PeriodoHistorial>*) {
    return HISTORIAL_ERROR_ARGUMENTO;
}

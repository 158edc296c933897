// The measurement history: one SQLite file holding the reads of one or more
// meters over time, written by the collector and read by the trends window.
// The file's layout is described in docs/history-schema.md.
//
// A read that failed is stored as a gap (no value, the transaction's result
// kept), never as a zero. Every write is one transaction: a crash or a power
// cut loses at most the read being written, never what is stored. All SQL is
// parameterised. Results: 1 success, a negative code on failure (the reason
// in Historial_UltimoError).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Historial;  // an open history file

// Version of the layout this code writes and reads.
constexpr int HISTORIAL_VERSION = 1;

enum ResultadoHistorial {
    HISTORIAL_OK = 1,
    HISTORIAL_ERROR_ABRIR = -1,     // the file cannot be opened or created
    HISTORIAL_ERROR_VERSION = -2,   // a layout version this code does not know
    HISTORIAL_ERROR_SQL = -3,       // a statement failed (disk full, read-only file, ...)
    HISTORIAL_ERROR_ARGUMENTO = -4, // a null handle or an empty name
    HISTORIAL_ERROR_DANADO = -5,    // the file is damaged (corrupt pages): part of it cannot be read
};

// The `quantity` names come from the meter's catalogue (meter/quantities.h);
// circuit 0 is the whole meter, circuits 1-33 the circuits.

// One value of one read. A gap has resultado < 0 (the failed transaction's
// result); its valor is ignored and stored as no value.
struct MuestraHistorial {
    std::string magnitud;
    int circuito = 0;
    double valor = 0.0;
    int resultado = 1;
};

// One stored point: time in milliseconds since 1970-01-01 UTC; hueco true for
// a gap (valor is then NaN).
struct PuntoHistorial {
    std::int64_t tiempoMs = 0;
    double valor = 0.0;
    bool hueco = false;
    int resultado = 1;
};

// A span of time, both ends included, in milliseconds since 1970-01-01 UTC.
struct PeriodoHistorial {
    std::int64_t desdeMs = 0;
    std::int64_t hastaMs = 0;
};

struct MedidorHistorial {
    int id = 0;
    std::string nombre;
};

// Opens the file, creating it and its tables when it does not exist. With
// soloLectura the file must exist and is never changed.
int Historial_Abrir(const char* ruta, bool soloLectura, Historial** historial);
void Historial_Cerrar(Historial* historial);
const char* Historial_UltimoError(const Historial* historial);

// ---- Writing (the collector) ----------------------------------------------
// The id of the meter with this name, adding it when it is new. enlace: a
// free description of the link ("tcp 10.0.0.5:502"); unidad: Modbus unit.
int Historial_Medidor(Historial* historial, const char* nombre, const char* enlace, int unidad, int* id);
// Stores the values of one read taken at tiempoMs, all or none. A read never
// replaces another: when the meter already has a read at tiempoMs (the wall
// clock was set back), this one is stored at the next millisecond free for
// the meter, given in *tiempoGuardadoMs when asked.
int Historial_Escribir(Historial* historial, int medidor, std::int64_t tiempoMs, const MuestraHistorial* muestras,
                       int cantidad, std::int64_t* tiempoGuardadoMs = nullptr);
// Removes everything stored before tiempoMs (retention).
int Historial_Purgar(Historial* historial, std::int64_t antesDeMs);

// ---- Reading (the trends window) ------------------------------------------
// SQLite's own check of the file's pages (quick_check). HISTORIAL_ERROR_DANADO
// when it finds damage, with SQLite's findings in Historial_UltimoError.
int Historial_Comprobar(Historial* historial);
int Historial_Medidores(Historial* historial, std::vector<MedidorHistorial>* medidores);
// First and last time stored for a meter; 0 and 0 when it has nothing.
int Historial_Periodo(Historial* historial, int medidor, std::int64_t* desdeMs, std::int64_t* hastaMs);
// The points of one series with desdeMs <= time <= hastaMs, in time order.
// Without `ilegibles`, a damaged page fails the read (HISTORIAL_ERROR_DANADO).
// With it, everything readable is read and the spans that could not be read
// are listed there, in time order and merged, each reaching from just after
// the last point read before it to the end of the damage found (a span is
// narrowed down to a 4096th of the period, and never below a second).
int Historial_Leer(Historial* historial, int medidor, const char* magnitud, int circuito, std::int64_t desdeMs,
                   std::int64_t hastaMs, std::vector<PuntoHistorial>* puntos,
                   std::vector<PeriodoHistorial>* ilegibles = nullptr);

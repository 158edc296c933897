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

// Version of the layout this code writes and reads. A file of version 1 is
// converted when it is opened for writing (after a copy of it is kept beside
// it, see Historial_Abrir); opened read-only it is refused until then.
constexpr int HISTORIAL_VERSION = 2;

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
//
// A version 1 file opened for writing is first copied to RUTA.v1.bak (or
// RUTA.v1.2.bak, .v1.3.bak, ...: an existing copy is never overwritten),
// then converted in one transaction: stopped half-way, the file is still the
// version 1 file it was, and the next opening converts it again. A version 1
// file opened read-only gives HISTORIAL_ERROR_VERSION with a message saying
// that the collector converts it.
int Historial_Abrir(const char* ruta, bool soloLectura, Historial** historial);
// The layout version of the file at ruta, read without changing it; 0 for a
// file with no history tables yet.
int Historial_Version(const char* ruta, int* version);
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
// Removes everything stored before antesDeMs: reads, and roll-ups whose
// bucket starts before it. All at once, in small transactions; the collector
// uses Historial_Mantener instead.
int Historial_Purgar(Historial* historial, std::int64_t antesDeMs);

// ---- Roll-ups and maintenance (the collector) ------------------------------
// Roll-ups summarise every series of a meter over a bucket of time: 15
// minutes, and a day (UTC), each bucket starting at a multiple of its width
// since 1970-01-01 UTC. They are kept much longer than the reads, so that a
// long period still has something to show.
constexpr std::int64_t RESUMEN_15_MIN_MS = 15 * 60 * 1000;
constexpr std::int64_t RESUMEN_DIA_MS = 24 * 60 * 60 * 1000;

struct OpcionesMantenimiento {
    // Reads are kept this many days, and only once rolled up; 0 keeps them as
    // long as the roll-ups.
    double diasLecturas = 30;
    // Roll-ups (and the reads) are kept this many days; 0 keeps them for ever.
    double diasResumenes = 0;
    // The counters (energy): their roll-ups keep the first and last value too.
    std::vector<std::string> contadores = {"energy", "energy2"};
};

// What one call of Historial_Mantener did.
struct EstadoMantenimiento {
    bool pendiente = false;     // there is more to do: call again soon
    int pasos = 0;              // steps done, each its own transaction
    long lecturasBorradas = 0;
    long cubetasResumidas = 0;  // buckets rolled up (15-minute and daily)
    long resumenesBorrados = 0;
    long paginasDevueltas = 0;  // pages given back to the file system
    int filasMaximasPorPaso = 0;  // the most rows one step read or deleted
    double pasoMasLargoMs = 0;
};

// Does the file's upkeep in small steps for about presupuestoMs (at least one
// step), each step one short transaction touching at most a few thousand
// rows: rolls up the buckets that ended (a bucket is rolled up once its end
// is a minute past, with the reads stored by then), deletes the reads past
// diasLecturas that are rolled up and the roll-ups past diasResumenes, gives
// free pages back to the file system beyond a reserve kept for new reads, and
// checkpoints the write-ahead log so that it stays small. Meant to be called
// between reads: with nothing to do it costs a few queries.
int Historial_Mantener(Historial* historial, std::int64_t ahoraMs, const OpcionesMantenimiento& opciones,
                       double presupuestoMs, EstadoMantenimiento* estado = nullptr);

// ---- Reading (the trends window) ------------------------------------------
// SQLite's own check of the file's pages (quick_check). HISTORIAL_ERROR_DANADO
// when it finds damage, with SQLite's findings in Historial_UltimoError.
int Historial_Comprobar(Historial* historial);
int Historial_Medidores(Historial* historial, std::vector<MedidorHistorial>* medidores);
// First and last time of a meter's points (reads, and roll-up points before
// them); 0 and 0 when it has nothing.
int Historial_Periodo(Historial* historial, int medidor, std::int64_t* desdeMs, std::int64_t* hastaMs);
// The points of one series with desdeMs <= time <= hastaMs, in time order.
// Where the reads were already deleted (older than the collector's raw_days)
// the points are the 15-minute roll-ups: a roll-up point is the mean of the
// bucket's good values, at the middle of the bucket (start + 7.5 minutes);
// a counter's (energy) bucket gives two points, its first value at the
// bucket's start and its last value at the bucket's last millisecond; a
// bucket whose reads all failed is a gap (one point) with the last failed
// result.
// Without `ilegibles`, a damaged page fails the read (HISTORIAL_ERROR_DANADO).
// With it, everything readable is read and the spans that could not be read
// are listed there, in time order and merged, each reaching from just after
// the last point read before it to the end of the damage found (a span is
// narrowed down to a 4096th of the period, and never below a second).
int Historial_Leer(Historial* historial, int medidor, const char* magnitud, int circuito, std::int64_t desdeMs,
                   std::int64_t hastaMs, std::vector<PuntoHistorial>* puntos,
                   std::vector<PeriodoHistorial>* ilegibles = nullptr);

// One bucket of a roll-up of one series.
struct ResumenHistorial {
    std::int64_t desdeMs = 0;  // the bucket's start
    std::int64_t anchoMs = 0;  // RESUMEN_15_MIN_MS or RESUMEN_DIA_MS
    int buenos = 0;            // good values in the bucket
    double minimo = 0.0, maximo = 0.0, media = 0.0;  // NaN when buenos is 0
    double primero = 0.0, ultimo = 0.0;  // a counter's first and last good value; NaN for other quantities
    bool hueco = false;        // no good value: every read of it failed (or gave no number)
    int resultado = 1;         // 1, or for a gap the last failed read's result
};

// The buckets of width anchoMs of one series starting in desdeMs..hastaMs, in
// time order. Buckets with no read at all are not there; a bucket rolled up
// from reads that all failed is there as a gap. The mean is kept to the
// precision of the values (single precision for the meter's).
int Historial_LeerResumen(Historial* historial, int medidor, const char* magnitud, int circuito, std::int64_t anchoMs,
                          std::int64_t desdeMs, std::int64_t hastaMs, std::vector<ResumenHistorial>* resumenes);

// For the history's own files only: the tables of layout version 2, the key
// of a read, and the layouts of the reads' blobs (history_codec.h) with the
// handle's cache of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/history_codec.h"

struct Historial;
struct sqlite3;
struct sqlite3_stmt;

namespace kavro::historial {

// Page size of a new file: a read of every quantity (about 1.4 kB) fills
// a 32 kB page to 97 % (23 of them), where a 4 kB page would hold only two.
constexpr int TAM_PAGINA = 32768;

// A read's row id: the meter in the top bits, the time below, so that a
// meter's reads lie in time order and (meter, time) is unique by itself.
constexpr int BITS_TIEMPO = 43;  // ms up to the year 2248
constexpr std::int64_t TIEMPO_MAXIMO = (std::int64_t{1} << BITS_TIEMPO) - 1;
constexpr int MEDIDOR_MAXIMO = (1 << 19) - 1;
inline std::int64_t ClaveLectura(int medidor, std::int64_t tiempoMs) {
    return (static_cast<std::int64_t>(medidor) << BITS_TIEMPO) + tiempoMs;
}

// Creates the tables of the current version (inside the caller's transaction).
bool CrearTablas(sqlite3* db);
// A read stored inside the caller's transaction at exactly tiempoMs; the
// series may repeat (the last value wins). SQLite's result code.
int GuardarLectura(Historial* h, int medidor, std::int64_t tiempoMs, const std::vector<SerieClave>& series,
                   const std::vector<double>& valores, const std::vector<int>& resultados);
// The id of a layout, adding it when new (inside the caller's transaction).
// SQLite's result code.
int IdDisposicion(Historial* h, const std::vector<SerieClave>& series, int* id);
// The series of a stored layout; null when it is not there.
const std::vector<SerieClave>* SeriesDisposicion(Historial* h, int id);
// Where a series sits in a stored layout; -1 when not in it.
int IndiceEnDisposicion(Historial* h, int id, const SerieClave& serie);
// After a rollback: layouts added by it are gone.
void OlvidarDisposiciones(Historial* h);
const std::string& RutaHistorial(const Historial* h);

// A prepared statement finalised when it goes out of scope.
class Sentencia {
public:
    Sentencia(sqlite3* db, const char* sql);
    ~Sentencia();
    Sentencia(const Sentencia&) = delete;
    Sentencia& operator=(const Sentencia&) = delete;
    bool ok() const { return ok_; }
    sqlite3_stmt* get() const { return st_; }

private:
    sqlite3_stmt* st_ = nullptr;
    bool ok_ = false;
};
bool Ejecutar(sqlite3* db, const char* sql);

// Converts an open version 1 file (history_migrate.cpp).
int MigrarVersion1(Historial* h);

// Rolls up the next bucket of one meter that ended before ahoraMs less the
// grace, if any (history_rollup.cpp), in one transaction. *hecho false when
// there was none; *filas the rows read.
int ResumirSiguiente(Historial* h, int medidor, std::int64_t anchoMs, std::int64_t ahoraMs,
                     const std::vector<std::string>& contadores, bool* hecho, int* filas);
// How far the meter's buckets of that width are rolled up: every bucket
// starting before *hastaMs is done (0: none).
int ResumidoHasta(Historial* h, int medidor, std::int64_t anchoMs, std::int64_t* hastaMs);

}  // namespace kavro::historial

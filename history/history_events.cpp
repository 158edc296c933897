/*
 * Stores events in a table of the history file and reads them back, by time range or as the latest
 * of one kind. Historial_EscribirEvento makes the table and its index when they are not there,
 * then adds one row; the two readers ask hayTabla first and answer with no events when there is no
 * table. Both readers build their results with leerFila, so their SELECTs must keep its column
 * order. The connection comes from the handle, and SQLite errors go through Historial_Fallo, which
 * sets the handle's message.
 */
#include "history/history_events.h"

#include <sqlite3.h>

#include "history/history_db.h"
#include "history/history_store.h"

namespace {

constexpr const char* kTabla =
    "CREATE TABLE IF NOT EXISTS events ("
    " meter INTEGER NOT NULL REFERENCES meters(id),"
    " time_ms INTEGER NOT NULL,"
    " kind TEXT NOT NULL,"
    " detail TEXT NOT NULL DEFAULT '')";
constexpr const char* kIndice = "CREATE INDEX IF NOT EXISTS events_by_meter ON events (meter, time_ms)";

struct Consulta {
    // A statement that does not compile leaves st null, which sqlite3_finalize accepts, so the
    // destructor needs no test of ok.
    Consulta(sqlite3* db, const char* sql) { ok = sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK; }
    ~Consulta() { sqlite3_finalize(st); }
    Consulta(const Consulta&) = delete;
    Consulta& operator=(const Consulta&) = delete;
    sqlite3_stmt* st = nullptr;
    bool ok = false;
};

bool hayTabla(sqlite3* db) {
    Consulta c(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'events'");
    return c.ok && sqlite3_step(c.st) == SQLITE_ROW;
}

// SQLite gives a null pointer for NULL, and a std::string must not be built from one; NULL reads
// as empty text.
std::string texto(sqlite3_stmt* st, int columna) {
    const unsigned char* t = sqlite3_column_text(st, columna);
    return t != nullptr ? reinterpret_cast<const char*>(t) : "";
}

EventoHistorial leerFila(sqlite3_stmt* st) {
    EventoHistorial e;
    e.medidor = sqlite3_column_int(st, 0);
    e.tiempoMs = sqlite3_column_int64(st, 1);
    e.tipo = texto(st, 2);
    e.detalle = texto(st, 3);
    return e;
}

}  // namespace

int Historial_EscribirEvento(Historial* h, int medidor, std::int64_t tiempoMs, const char* tipo,
                             const char* detalle) {
    sqlite3* db = Historial_Db(h);
    // An empty kind is refused like a null one, before the table is made.
    if (db == nullptr || tipo == nullptr || *tipo == '\0') return HISTORIAL_ERROR_ARGUMENTO;
    if (sqlite3_exec(db, kTabla, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, kIndice, nullptr, nullptr, nullptr) != SQLITE_OK)
        return Historial_Fallo(h, HISTORIAL_ERROR_SQL);
    Consulta poner(db, "INSERT INTO events (meter, time_ms, kind, detail) VALUES (?, ?, ?, ?)");
    if (!poner.ok) return Historial_Fallo(h, HISTORIAL_ERROR_SQL);
    sqlite3_bind_int(poner.st, 1, medidor);
    sqlite3_bind_int64(poner.st, 2, tiempoMs);
    sqlite3_bind_text(poner.st, 3, tipo, -1, SQLITE_TRANSIENT);
    // The detail column is NOT NULL, so a null detalle is stored as empty text.
    sqlite3_bind_text(poner.st, 4, detalle != nullptr ? detalle : "", -1, SQLITE_TRANSIENT);
    if (sqlite3_step(poner.st) != SQLITE_DONE) return Historial_Fallo(h, HISTORIAL_ERROR_SQL);
    return HISTORIAL_OK;
}

int Historial_Eventos(Historial* h, int medidor, std::int64_t desdeMs, std::int64_t hastaMs,
                      std::vector<EventoHistorial>* eventos) {
    sqlite3* db = Historial_Db(h);
    if (db == nullptr || eventos == nullptr) return HISTORIAL_ERROR_ARGUMENTO;
    eventos->clear();
    if (!hayTabla(db)) return HISTORIAL_OK;
    // ?1 is used twice but bound once: 0 turns the meter test off. BETWEEN takes in both ends, and
    // rowid settles the order of events with the same time.
    Consulta leer(db,
                  "SELECT meter, time_ms, kind, detail FROM events"
                  " WHERE (?1 = 0 OR meter = ?1) AND time_ms BETWEEN ?2 AND ?3 ORDER BY time_ms, rowid");
    if (!leer.ok) return Historial_Fallo(h, HISTORIAL_ERROR_SQL);
    sqlite3_bind_int(leer.st, 1, medidor);
    sqlite3_bind_int64(leer.st, 2, desdeMs);
    sqlite3_bind_int64(leer.st, 3, hastaMs);
    int r;
    while ((r = sqlite3_step(leer.st)) == SQLITE_ROW) eventos->push_back(leerFila(leer.st));
    if (r != SQLITE_DONE) return Historial_Fallo(h, HISTORIAL_ERROR_SQL);
    return HISTORIAL_OK;
}

int Historial_UltimoEvento(Historial* h, int medidor, const char* tipo, std::int64_t tiempoMs,
                           EventoHistorial* evento, bool* hay) {
    sqlite3* db = Historial_Db(h);
    if (db == nullptr || tipo == nullptr || evento == nullptr || hay == nullptr) return HISTORIAL_ERROR_ARGUMENTO;
    *hay = false;
    if (!hayTabla(db)) return HISTORIAL_OK;
    // Newest first and cut at one row: of two events in the same millisecond, the higher rowid is
    // the one given.
    Consulta leer(db,
                  "SELECT meter, time_ms, kind, detail FROM events"
                  " WHERE meter = ? AND kind = ? AND time_ms <= ? ORDER BY time_ms DESC, rowid DESC LIMIT 1");
    if (!leer.ok) return Historial_Fallo(h, HISTORIAL_ERROR_SQL);
    sqlite3_bind_int(leer.st, 1, medidor);
    sqlite3_bind_text(leer.st, 2, tipo, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(leer.st, 3, tiempoMs);
    const int r = sqlite3_step(leer.st);
    // LIMIT 1 leaves two good outcomes, a row or SQLITE_DONE; with the latter *hay stays false and
    // *evento is not touched.
    if (r == SQLITE_ROW) {
        *evento = leerFila(leer.st);
        *hay = true;
    } else if (r != SQLITE_DONE) {
        return Historial_Fallo(h, HISTORIAL_ERROR_SQL);
    }
    return HISTORIAL_OK;
}

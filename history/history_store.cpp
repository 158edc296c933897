#include "history/history_store.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>

struct Historial {
    sqlite3* db = nullptr;
    std::string error;
};

namespace {

const char* const kEsquema[] = {
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS meters ("
    " id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL UNIQUE,"
    " link TEXT NOT NULL DEFAULT '',"
    " unit INTEGER NOT NULL DEFAULT 1)",
    "CREATE TABLE IF NOT EXISTS samples ("
    " meter INTEGER NOT NULL REFERENCES meters(id),"
    " quantity TEXT NOT NULL,"
    " circuit INTEGER NOT NULL,"
    " time_ms INTEGER NOT NULL,"
    " value REAL,"
    " result INTEGER NOT NULL DEFAULT 1,"
    " PRIMARY KEY (meter, quantity, circuit, time_ms)) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS samples_by_time ON samples (time_ms)",
};

int fallo(Historial* h, int codigo) {
    h->error = h->db != nullptr ? sqlite3_errmsg(h->db) : "no database";
    return codigo;
}

// A prepared statement that is finalised when it goes out of scope.
class Sentencia {
public:
    Sentencia(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) == SQLITE_OK; }
    ~Sentencia() { sqlite3_finalize(st_); }
    Sentencia(const Sentencia&) = delete;
    Sentencia& operator=(const Sentencia&) = delete;
    bool ok() const { return ok_; }
    sqlite3_stmt* get() const { return st_; }

private:
    sqlite3_stmt* st_ = nullptr;
    bool ok_ = false;
};

bool ejecutar(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

int crearOComprobar(Historial* h, bool soloLectura) {
    if (!soloLectura) {
        if (!ejecutar(h->db, "BEGIN IMMEDIATE")) return fallo(h, HISTORIAL_ERROR_SQL);
        for (const char* sql : kEsquema)
            if (!ejecutar(h->db, sql)) {
                ejecutar(h->db, "ROLLBACK");
                return fallo(h, HISTORIAL_ERROR_SQL);
            }
        Sentencia poner(h->db,
                        "INSERT INTO schema_version (version) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM schema_version)");
        if (!poner.ok()) return fallo(h, HISTORIAL_ERROR_SQL);
        sqlite3_bind_int(poner.get(), 1, HISTORIAL_VERSION);
        if (sqlite3_step(poner.get()) != SQLITE_DONE || !ejecutar(h->db, "COMMIT")) {
            ejecutar(h->db, "ROLLBACK");
            return fallo(h, HISTORIAL_ERROR_SQL);
        }
    }
    Sentencia leer(h->db, "SELECT max(version) FROM schema_version");
    if (!leer.ok() || sqlite3_step(leer.get()) != SQLITE_ROW) return fallo(h, HISTORIAL_ERROR_VERSION);
    const int version = sqlite3_column_int(leer.get(), 0);
    if (version != HISTORIAL_VERSION) {
        h->error = "history file version " + std::to_string(version) + " is not known to this program";
        return HISTORIAL_ERROR_VERSION;
    }
    return HISTORIAL_OK;
}

}  // namespace

int Historial_Abrir(const char* ruta, bool soloLectura, Historial** historial) {
    if (historial == nullptr || ruta == nullptr || *ruta == '\0') return HISTORIAL_ERROR_ARGUMENTO;
    *historial = nullptr;
    auto* h = new Historial;
    const int modo = soloLectura ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(ruta, &h->db, modo | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        h->error = h->db != nullptr ? sqlite3_errmsg(h->db) : "cannot open";
        sqlite3_close(h->db);
        h->db = nullptr;
        *historial = h;
        return HISTORIAL_ERROR_ABRIR;
    }
    sqlite3_busy_timeout(h->db, 5000);
    // The collector writes while the trends window reads: WAL lets both go on,
    // and a synchronous commit survives a power cut.
    if (!soloLectura) {
        ejecutar(h->db, "PRAGMA journal_mode=WAL");
        ejecutar(h->db, "PRAGMA synchronous=FULL");
    }
    ejecutar(h->db, "PRAGMA foreign_keys=ON");
    *historial = h;
    return crearOComprobar(h, soloLectura);
}

void Historial_Cerrar(Historial* historial) {
    if (historial == nullptr) return;
    sqlite3_close(historial->db);
    delete historial;
}

const char* Historial_UltimoError(const Historial* historial) {
    return historial != nullptr ? historial->error.c_str() : "no history file";
}

int Historial_Medidor(Historial* h, const char* nombre, const char* enlace, int unidad, int* id) {
    if (h == nullptr || h->db == nullptr || nombre == nullptr || *nombre == '\0' || id == nullptr)
        return HISTORIAL_ERROR_ARGUMENTO;
    {
        Sentencia poner(h->db, "INSERT INTO meters (name, link, unit) VALUES (?, ?, ?) ON CONFLICT(name) DO NOTHING");
        if (!poner.ok()) return fallo(h, HISTORIAL_ERROR_SQL);
        sqlite3_bind_text(poner.get(), 1, nombre, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(poner.get(), 2, enlace != nullptr ? enlace : "", -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(poner.get(), 3, unidad);
        if (sqlite3_step(poner.get()) != SQLITE_DONE) return fallo(h, HISTORIAL_ERROR_SQL);
    }
    Sentencia buscar(h->db, "SELECT id FROM meters WHERE name = ?");
    if (!buscar.ok()) return fallo(h, HISTORIAL_ERROR_SQL);
    sqlite3_bind_text(buscar.get(), 1, nombre, -1, SQLITE_TRANSIENT);
    if (sqlite3_step(buscar.get()) != SQLITE_ROW) return fallo(h, HISTORIAL_ERROR_SQL);
    *id = sqlite3_column_int(buscar.get(), 0);
    return HISTORIAL_OK;
}

int Historial_Escribir(Historial* h, int medidor, std::int64_t tiempoMs, const MuestraHistorial* muestras,
                       int cantidad) {
    if (h == nullptr || h->db == nullptr || (muestras == nullptr && cantidad > 0)) return HISTORIAL_ERROR_ARGUMENTO;
    if (!ejecutar(h->db, "BEGIN IMMEDIATE")) return fallo(h, HISTORIAL_ERROR_SQL);
    {
        Sentencia poner(h->db,
                        "INSERT OR REPLACE INTO samples (meter, quantity, circuit, time_ms, value, result)"
                        " VALUES (?, ?, ?, ?, ?, ?)");
        bool ok = poner.ok();
        for (int i = 0; ok && i < cantidad; ++i) {
            const MuestraHistorial& m = muestras[i];
            sqlite3_reset(poner.get());
            sqlite3_bind_int(poner.get(), 1, medidor);
            sqlite3_bind_text(poner.get(), 2, m.magnitud.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(poner.get(), 3, m.circuito);
            sqlite3_bind_int64(poner.get(), 4, tiempoMs);
            // A gap is no value, never a number; a value that is not finite is
            // no measurement either.
            if (m.resultado < 0 || !std::isfinite(m.valor))
                sqlite3_bind_null(poner.get(), 5);
            else
                sqlite3_bind_double(poner.get(), 5, m.valor);
            sqlite3_bind_int(poner.get(), 6, m.resultado < 0 ? m.resultado : 1);
            ok = sqlite3_step(poner.get()) == SQLITE_DONE;
        }
        if (!ok) {
            const int codigo = fallo(h, HISTORIAL_ERROR_SQL);
            ejecutar(h->db, "ROLLBACK");
            return codigo;
        }
    }
    if (!ejecutar(h->db, "COMMIT")) {
        const int codigo = fallo(h, HISTORIAL_ERROR_SQL);
        ejecutar(h->db, "ROLLBACK");
        return codigo;
    }
    return HISTORIAL_OK;
}

int Historial_Purgar(Historial* h, std::int64_t antesDeMs) {
    if (h == nullptr || h->db == nullptr) return HISTORIAL_ERROR_ARGUMENTO;
    Sentencia borrar(h->db, "DELETE FROM samples WHERE time_ms < ?");
    if (!borrar.ok()) return fallo(h, HISTORIAL_ERROR_SQL);
    sqlite3_bind_int64(borrar.get(), 1, antesDeMs);
    return sqlite3_step(borrar.get()) == SQLITE_DONE ? HISTORIAL_OK : fallo(h, HISTORIAL_ERROR_SQL);
}

int Historial_Medidores(Historial* h, std::vector<MedidorHistorial>* medidores) {
    if (h == nullptr || h->db == nullptr || medidores == nullptr) return HISTORIAL_ERROR_ARGUMENTO;
    medidores->clear();
    Sentencia leer(h->db, "SELECT id, name FROM meters ORDER BY id");
    if (!leer.ok()) return fallo(h, HISTORIAL_ERROR_SQL);
    int paso;
    while ((paso = sqlite3_step(leer.get())) == SQLITE_ROW) {
        MedidorHistorial m;
        m.id = sqlite3_column_int(leer.get(), 0);
        m.nombre = reinterpret_cast<const char*>(sqlite3_column_text(leer.get(), 1));
        medidores->push_back(m);
    }
    return paso == SQLITE_DONE ? HISTORIAL_OK : fallo(h, HISTORIAL_ERROR_SQL);
}

int Historial_Periodo(Historial* h, int medidor, std::int64_t* desdeMs, std::int64_t* hastaMs) {
    if (h == nullptr || h->db == nullptr || desdeMs == nullptr || hastaMs == nullptr) return HISTORIAL_ERROR_ARGUMENTO;
    Sentencia leer(h->db, "SELECT min(time_ms), max(time_ms) FROM samples WHERE meter = ?");
    if (!leer.ok()) return fallo(h, HISTORIAL_ERROR_SQL);
    sqlite3_bind_int(leer.get(), 1, medidor);
    if (sqlite3_step(leer.get()) != SQLITE_ROW) return fallo(h, HISTORIAL_ERROR_SQL);
    *desdeMs = sqlite3_column_int64(leer.get(), 0);
    *hastaMs = sqlite3_column_int64(leer.get(), 1);
    return HISTORIAL_OK;
}

int Historial_Leer(Historial* h, int medidor, const char* magnitud, int circuito, std::int64_t desdeMs,
                   std::int64_t hastaMs, std::vector<PuntoHistorial>* puntos) {
    if (h == nullptr || h->db == nullptr || magnitud == nullptr || puntos == nullptr) return HISTORIAL_ERROR_ARGUMENTO;
    puntos->clear();
    Sentencia leer(h->db,
                   "SELECT time_ms, value, result FROM samples"
                   " WHERE meter = ? AND quantity = ? AND circuit = ? AND time_ms BETWEEN ? AND ?"
                   " ORDER BY time_ms");
    if (!leer.ok()) return fallo(h, HISTORIAL_ERROR_SQL);
    sqlite3_bind_int(leer.get(), 1, medidor);
    sqlite3_bind_text(leer.get(), 2, magnitud, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(leer.get(), 3, circuito);
    sqlite3_bind_int64(leer.get(), 4, desdeMs);
    sqlite3_bind_int64(leer.get(), 5, hastaMs);
    int paso;
    while ((paso = sqlite3_step(leer.get())) == SQLITE_ROW) {
        PuntoHistorial p;
        p.tiempoMs = sqlite3_column_int64(leer.get(), 0);
        p.hueco = sqlite3_column_type(leer.get(), 1) == SQLITE_NULL;
        p.valor = p.hueco ? std::numeric_limits<double>::quiet_NaN() : sqlite3_column_double(leer.get(), 1);
        p.resultado = sqlite3_column_int(leer.get(), 2);
        puntos->push_back(p);
    }
    return paso == SQLITE_DONE ? HISTORIAL_OK : fallo(h, HISTORIAL_ERROR_SQL);
}

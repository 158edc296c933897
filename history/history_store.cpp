#include "history/history_store.h"

#include <sqlite3.h>

#include "history/history_db.h"

#include <algorithm>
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
                       int cantidad, std::int64_t* tiempoGuardadoMs) {
    if (h == nullptr || h->db == nullptr || (muestras == nullptr && cantidad > 0)) return HISTORIAL_ERROR_ARGUMENTO;
    if (!ejecutar(h->db, "BEGIN IMMEDIATE")) return fallo(h, HISTORIAL_ERROR_SQL);
    {
        // A read never replaces another: when the meter already has one at
        // this millisecond (the wall clock was set back), this one takes the
        // next free millisecond.
        Sentencia ocupado(h->db, "SELECT 1 FROM samples WHERE time_ms = ? AND meter = ? LIMIT 1");
        bool ok = ocupado.ok();
        for (int paso = SQLITE_ROW; ok && paso == SQLITE_ROW;) {
            sqlite3_reset(ocupado.get());
            sqlite3_bind_int64(ocupado.get(), 1, tiempoMs);
            sqlite3_bind_int(ocupado.get(), 2, medidor);
            paso = sqlite3_step(ocupado.get());
            if (paso == SQLITE_ROW) ++tiempoMs;
            ok = paso == SQLITE_ROW || paso == SQLITE_DONE;
        }
        Sentencia poner(h->db,
                        "INSERT OR REPLACE INTO samples (meter, quantity, circuit, time_ms, value, result)"
                        " VALUES (?, ?, ?, ?, ?, ?)");
        ok = ok && poner.ok();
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
    if (tiempoGuardadoMs != nullptr) *tiempoGuardadoMs = tiempoMs;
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
    // Each end from the time index alone: quick on a large file, and still
    // found when some of the samples' pages are damaged.
    const char* const extremos[] = {
        "SELECT time_ms FROM samples INDEXED BY samples_by_time WHERE meter = ? ORDER BY time_ms LIMIT 1",
        "SELECT time_ms FROM samples INDEXED BY samples_by_time WHERE meter = ? ORDER BY time_ms DESC LIMIT 1"};
    std::int64_t* const destinos[] = {desdeMs, hastaMs};
    for (int i = 0; i < 2; ++i) {
        Sentencia leer(h->db, extremos[i]);
        if (!leer.ok()) return fallo(h, HISTORIAL_ERROR_SQL);
        sqlite3_bind_int(leer.get(), 1, medidor);
        const int paso = sqlite3_step(leer.get());
        if (paso != SQLITE_ROW && paso != SQLITE_DONE) return fallo(h, HISTORIAL_ERROR_SQL);
        *destinos[i] = paso == SQLITE_ROW ? sqlite3_column_int64(leer.get(), 0) : 0;
    }
    return HISTORIAL_OK;
}

namespace {

bool danado(int codigo) { return codigo == SQLITE_CORRUPT || codigo == SQLITE_NOTADB; }

}  // namespace

int Historial_Comprobar(Historial* h) {
    if (h == nullptr || h->db == nullptr) return HISTORIAL_ERROR_ARGUMENTO;
    Sentencia comprobar(h->db, "PRAGMA quick_check");
    int paso = comprobar.ok() ? SQLITE_ROW : sqlite3_errcode(h->db);
    std::string hallazgos;
    while (comprobar.ok() && (paso = sqlite3_step(comprobar.get())) == SQLITE_ROW) {
        const char* linea = reinterpret_cast<const char*>(sqlite3_column_text(comprobar.get(), 0));
        if (linea == nullptr || std::string(linea) == "ok") continue;
        hallazgos += (hallazgos.empty() ? "" : "\n") + std::string(linea);
    }
    if (paso != SQLITE_DONE) {
        const int codigo = sqlite3_errcode(h->db);
        return fallo(h, danado(codigo) ? HISTORIAL_ERROR_DANADO : HISTORIAL_ERROR_SQL);
    }
    if (hallazgos.empty()) return HISTORIAL_OK;
    h->error = hallazgos;
    return HISTORIAL_ERROR_DANADO;
}

namespace {

struct Serie {
    int medidor;
    const char* magnitud;
    int circuito;
};

// Reads desdeMs..hastaMs of a series into `puntos`. SQLITE_DONE when all of
// it was read; otherwise the error code, the points before it kept.
int leerTramo(Historial* h, const Serie& serie, std::int64_t desdeMs, std::int64_t hastaMs,
              std::vector<PuntoHistorial>* puntos) {
    Sentencia leer(h->db,
                   "SELECT time_ms, value, result FROM samples"
                   " WHERE meter = ? AND quantity = ? AND circuit = ? AND time_ms BETWEEN ? AND ?"
                   " ORDER BY time_ms");
    if (!leer.ok()) return sqlite3_errcode(h->db);
    sqlite3_bind_int(leer.get(), 1, serie.medidor);
    sqlite3_bind_text(leer.get(), 2, serie.magnitud, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(leer.get(), 3, serie.circuito);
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
    return paso == SQLITE_DONE ? SQLITE_DONE : sqlite3_errcode(h->db);
}

void anotarIlegible(std::vector<PeriodoHistorial>* ilegibles, std::int64_t desdeMs, std::int64_t hastaMs) {
    if (!ilegibles->empty() && desdeMs <= ilegibles->back().hastaMs + 1)
        ilegibles->back().hastaMs = std::max(ilegibles->back().hastaMs, hastaMs);
    else
        ilegibles->push_back({desdeMs, hastaMs});
}

// Reads what can be read of desdeMs..hastaMs: a part that fails on a damaged
// page is halved until the halves read or are no wider than `minimo`.
int leerSorteando(Historial* h, const Serie& serie, std::int64_t desdeMs, std::int64_t hastaMs, std::int64_t minimo,
                  std::vector<PuntoHistorial>* puntos, std::vector<PeriodoHistorial>* ilegibles) {
    const std::size_t antes = puntos->size();
    const int codigo = leerTramo(h, serie, desdeMs, hastaMs, puntos);
    if (codigo == SQLITE_DONE) return SQLITE_DONE;
    if (!danado(codigo)) return codigo;
    // The points before the damage are good; the rest is tried in halves.
    const std::int64_t resto = puntos->size() > antes ? puntos->back().tiempoMs + 1 : desdeMs;
    if (resto > hastaMs) return SQLITE_DONE;
    if (hastaMs - resto < minimo) {
        anotarIlegible(ilegibles, resto, hastaMs);
        return SQLITE_DONE;
    }
    const std::int64_t mitad = resto + (hastaMs - resto) / 2;
    const int primera = leerSorteando(h, serie, resto, mitad, minimo, puntos, ilegibles);
    if (primera != SQLITE_DONE) return primera;
    return leerSorteando(h, serie, mitad + 1, hastaMs, minimo, puntos, ilegibles);
}

}  // namespace

int Historial_Leer(Historial* h, int medidor, const char* magnitud, int circuito, std::int64_t desdeMs,
                   std::int64_t hastaMs, std::vector<PuntoHistorial>* puntos,
                   std::vector<PeriodoHistorial>* ilegibles) {
    if (h == nullptr || h->db == nullptr || magnitud == nullptr || puntos == nullptr) return HISTORIAL_ERROR_ARGUMENTO;
    puntos->clear();
    if (ilegibles != nullptr) ilegibles->clear();
    const Serie serie{medidor, magnitud, circuito};
    if (ilegibles == nullptr) {
        const int codigo = leerTramo(h, serie, desdeMs, hastaMs, puntos);
        if (codigo == SQLITE_DONE) return HISTORIAL_OK;
        return fallo(h, danado(codigo) ? HISTORIAL_ERROR_DANADO : HISTORIAL_ERROR_SQL);
    }
    const std::int64_t minimo = std::max<std::int64_t>(1000, (hastaMs - desdeMs) / 4096);
    const int codigo = leerSorteando(h, serie, desdeMs, hastaMs, minimo, puntos, ilegibles);
    return codigo == SQLITE_DONE ? HISTORIAL_OK : fallo(h, HISTORIAL_ERROR_SQL);
}

sqlite3* Historial_Db(Historial* historial) { return historial != nullptr ? historial->db : nullptr; }

int Historial_Fallo(Historial* historial, int codigo) {
    if (historial == nullptr) return codigo;
    return fallo(historial, codigo);
}

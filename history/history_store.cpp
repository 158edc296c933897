/*
 * Keeps meter reads in a SQLite file and gives them back as series of points. A Historial holds
 * the connection, the text of the last error and a cache of layouts, the lists of series that
 * reads refer to by id instead of repeating them. Writing goes from samples to a layout id and
 * packed blobs in one transaction; reading takes the roll-ups for the time before the first stored
 * read, then the reads themselves. A handle comes from Historial_Abrir, which creates or converts
 * the tables before anything else can use them, and ends with Historial_Cerrar.
 */
#include "history/history_store.h"

#include <sqlite3.h>

#include "history/history_db.h"
#include "history/history_internal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

using namespace kavro::historial;

struct Historial {
    // Owned by this struct and closed in Historial_Cerrar. Null after a failed open, which is why
    // the public functions test it as well as the handle.
    sqlite3* db = nullptr;
    // Text of the last failure. A later success does not clear it, so it means something just
    // after a call that returned an error.
    std::string error;
    std::string ruta;
    // The layouts met so far, both ways.
    std::map<std::string, int> idsDisposicion;
    // SeriesDisposicion hands out pointers into these vectors. Adding other ids leaves the
    // pointers valid, because a std::map does not move its elements; OlvidarDisposiciones ends
    // them.
    std::map<int, std::vector<SerieClave>> disposiciones;
    // For each layout id, the position of each series in it. Filled together with `disposiciones`,
    // and to be cleared together with it, since IndiceEnDisposicion takes an entry there as proof
    // of one here.
    std::map<int, std::map<SerieClave, int>> indices;
};

namespace kavro::historial {

// Prepares one statement for the life of the object. After a failed prepare SQLite sets the
// statement to null, so callers test ok() before they bind or step.
Sentencia::Sentencia(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) == SQLITE_OK; }
// Finalizing null does nothing, so a failed prepare needs no case of its own. The statement must
// be gone before its connection is closed, or sqlite3_close refuses with SQLITE_BUSY.
Sentencia::~Sentencia() { sqlite3_finalize(st_); }

// Runs SQL whose rows are of no interest. The error stays on the connection, where fallo can still
// pick it up if it is called next.
bool Ejecutar(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

namespace {

// The `id` of `reads` is not left to SQLite: GuardarLectura sets it from the meter and the time,
// so the table's own key serves the searches by meter and period. `rollups` has to remain a rowid
// table, because Historial_Purgar deletes from it by rowid.
const char* const kEsquema[] = {
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS meters ("
    " id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL UNIQUE,"
    " link TEXT NOT NULL DEFAULT '',"
    " unit INTEGER NOT NULL DEFAULT 1)",
    "CREATE TABLE IF NOT EXISTS layouts ("
    " id INTEGER PRIMARY KEY,"
    " series TEXT NOT NULL UNIQUE)",
    "CREATE TABLE IF NOT EXISTS reads ("
    " id INTEGER PRIMARY KEY,"
    " meter INTEGER NOT NULL REFERENCES meters(id),"
    " time_ms INTEGER NOT NULL,"
    " layout INTEGER NOT NULL REFERENCES layouts(id),"
    " vals BLOB NOT NULL,"
    " results BLOB)",
    "CREATE TABLE IF NOT EXISTS rollups ("
    " meter INTEGER NOT NULL REFERENCES meters(id),"
    " span_ms INTEGER NOT NULL,"
    " start_ms INTEGER NOT NULL,"
    " layout INTEGER NOT NULL REFERENCES layouts(id),"
    " counts BLOB NOT NULL,"
    " mins BLOB NOT NULL,"
    " maxs BLOB NOT NULL,"
    " means BLOB NOT NULL,"
    " results BLOB,"
    " counter_layout INTEGER REFERENCES layouts(id),"
    " firsts BLOB,"
    " lasts BLOB,"
    " PRIMARY KEY (meter, span_ms, start_ms))",
    "CREATE TABLE IF NOT EXISTS rollup_state ("
    " meter INTEGER NOT NULL REFERENCES meters(id),"
    " span_ms INTEGER NOT NULL,"
    " done_ms INTEGER NOT NULL,"
    " PRIMARY KEY (meter, span_ms)) WITHOUT ROWID",
};

}  // namespace

// Stops at the first statement that fails and opens no transaction itself; crearOComprobar wraps
// it in one, so that a failure leaves no half-made schema.
bool CrearTablas(sqlite3* db) {
    for (const char* sql : kEsquema)
        if (!Ejecutar(db, sql)) return false;
    return true;
}

const std::string& RutaHistorial(const Historial* h) { return h->ruta; }

// Needed after a rollback: a layout row inserted in that transaction is gone, while the cache
// would still give out its id, which a later layout could be given instead. The three maps are
// emptied together and fill again from the file.
void OlvidarDisposiciones(Historial* h) {
    h->idsDisposicion.clear();
    h->disposiciones.clear();
    h->indices.clear();
}

// Finds the id of a list of series, adding a row if the list is new. The text of the list is the
// key, both in the cache and in the UNIQUE column, so equal lists share one id. Returns an SQLite
// code, not a HISTORIAL one.
int IdDisposicion(Historial* h, const std::vector<SerieClave>& series, int* id) {
    const std::string texto = TextoDisposicion(series);
    const auto hallado = h->idsDisposicion.find(texto);
    if (hallado != h->idsDisposicion.end()) {
        *id = hallado->second;
        return SQLITE_OK;
    }
    {
        // Inserting first and looking up after works whether or not the row was there. The id is
        // not taken from the insert, because on a conflict nothing is inserted.
        Sentencia poner(h->db, "INSERT INTO layouts (series) VALUES (?) ON CONFLICT(series) DO NOTHING");
        if (!poner.ok()) return sqlite3_errcode(h->db);
        sqlite3_bind_text(poner.get(), 1, texto.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(poner.get()) != SQLITE_DONE) return sqlite3_errcode(h->db);
    }
    Sentencia buscar(h->db, "SELECT id FROM layouts WHERE series = ?");
    if (!buscar.ok()) return sqlite3_errcode(h->db);
    sqlite3_bind_text(buscar.get(), 1, texto.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(buscar.get()) != SQLITE_ROW) return sqlite3_errcode(h->db);
    *id = sqlite3_column_int(buscar.get(), 0);
    // Cached once the row has been found, so a failure leaves nothing behind and the next call
    // asks the file again.
    h->idsDisposicion[texto] = *id;
    return SQLITE_OK;
}

// Returns the series of a layout, from the cache or from the file. Null stands for a failed query,
// an unknown id and a text that cannot be parsed; none of these is cached. The pointer belongs to
// the Historial and lasts until OlvidarDisposiciones or closing.
const std::vector<SerieClave>* SeriesDisposicion(Historial* h, int id) {
    const auto hallada = h->disposiciones.find(id);
    if (hallada != h->disposiciones.end()) return &hallada->second;
    Sentencia leer(h->db, "SELECT series FROM layouts WHERE id = ?");
    if (!leer.ok()) return nullptr;
    sqlite3_bind_int(leer.get(), 1, id);
    if (sqlite3_step(leer.get()) != SQLITE_ROW) return nullptr;
    const unsigned char* t = sqlite3_column_text(leer.get(), 0);
    std::vector<SerieClave> series;
    if (t == nullptr || !LeerDisposicion(reinterpret_cast<const char*>(t), &series)) return nullptr;
    std::map<SerieClave, int>& indice = h->indices[id];
    // Goes backwards so that the first place wins if a stored layout repeats a series: for A, B, A
    // the index gets A=2, then B=1, then A=0.
    for (int i = static_cast<int>(series.size()) - 1; i >= 0; --i) indice[series[static_cast<std::size_t>(i)]] = i;
    return &(h->disposiciones[id] = std::move(series));
}

// The call to SeriesDisposicion is what fills the index. The result is -1 both when the layout
// cannot be had and when the series is not in it.
int IndiceEnDisposicion(Historial* h, int id, const SerieClave& serie) {
    if (SeriesDisposicion(h, id) == nullptr) return -1;
    const std::map<SerieClave, int>& indice = h->indices[id];
    const auto hallado = indice.find(serie);
    return hallado != indice.end() ? hallado->second : -1;
}

// Stores one read as a single row, its values in the order of its layout. The three vectors must
// be equally long. It opens no transaction: Historial_Escribir does, so that a new layout and its
// read are kept or dropped together. Returns an SQLite code.
int GuardarLectura(Historial* h, int medidor, std::int64_t tiempoMs, const std::vector<SerieClave>& series,
                   const std::vector<double>& valores, const std::vector<int>& resultados) {
    // A series given twice keeps its place and its last value.
    std::vector<SerieClave> unicas;
    std::vector<double> v;
    std::vector<int> r;
    std::map<SerieClave, std::size_t> donde;
    for (std::size_t i = 0; i < series.size(); ++i) {
        // emplace leaves an existing entry alone and gives its place. Series A, B, A with values
        // 1, 2, 3 become A, B with 3, 2.
        const auto [it, nueva] = donde.emplace(series[i], unicas.size());
        if (nueva) {
            unicas.push_back(series[i]);
            v.push_back(valores[i]);
            r.push_back(resultados[i]);
        } else {
            v[it->second] = valores[i];
            r[it->second] = resultados[i];
        }
    }
    int disposicion = 0;
    const int codigo = IdDisposicion(h, unicas, &disposicion);
    if (codigo != SQLITE_OK) return codigo;
    const std::string blobValores = CodificarValores(v);
    const std::string blobResultados = CodificarResultados(r);
    Sentencia poner(h->db, "INSERT INTO reads (id, meter, time_ms, layout, vals, results) VALUES (?, ?, ?, ?, ?, ?)");
    if (!poner.ok()) return sqlite3_errcode(h->db);
    // The key carries meter and time, so a second read of the same meter at the same millisecond
    // breaks the primary key and fails; Historial_Escribir looks for a free millisecond
    // beforehand.
    sqlite3_bind_int64(poner.get(), 1, ClaveLectura(medidor, tiempoMs));
    sqlite3_bind_int(poner.get(), 2, medidor);
    sqlite3_bind_int64(poner.get(), 3, tiempoMs);
    sqlite3_bind_int(poner.get(), 4, disposicion);
    sqlite3_bind_blob(poner.get(), 5, blobValores.data(), static_cast<int>(blobValores.size()), SQLITE_TRANSIENT);
    // An empty encoding is stored as NULL, which the `results` column allows.
    if (blobResultados.empty())
        sqlite3_bind_null(poner.get(), 6);
    else
        sqlite3_bind_blob(poner.get(), 6, blobResultados.data(), static_cast<int>(blobResultados.size()), SQLITE_TRANSIENT);
    return sqlite3_step(poner.get()) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(h->db);
}

}  // namespace kavro::historial

namespace {

// Copies the connection's current message and passes `codigo` through, so callers can return it
// directly. It must run before the next SQLite call, since even a ROLLBACK replaces the message.
int fallo(Historial* h, int codigo) {
    h->error = h->db != nullptr ? sqlite3_errmsg(h->db) : "no database";
    return codigo;
}

// The version in schema_version: 0 when the table is not there, -1 when it
// cannot be read.
int leerVersion(sqlite3* db) {
    Sentencia hay(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'");
    if (!hay.ok()) return -1;
    const int paso = sqlite3_step(hay.get());
    if (paso == SQLITE_DONE) return 0;
    if (paso != SQLITE_ROW) return -1;
    // max() over an empty table gives one row holding NULL, which is read as 0. A table without a
    // version row therefore counts the same as no table.
    Sentencia leer(db, "SELECT max(version) FROM schema_version");
    if (!leer.ok() || sqlite3_step(leer.get()) != SQLITE_ROW) return -1;
    return sqlite3_column_int(leer.get(), 0);
}

// Brings a file opened for writing to HISTORIAL_VERSION: creates the tables at version 0, converts
// at version 1, and reads the version again after each. A read-only open changes nothing and gets
// an error for any other version, 0 included.
int crearOComprobar(Historial* h, bool soloLectura) {
    int version = leerVersion(h->db);
    if (!soloLectura && version == 0) {
        // Takes the write lock at the start. If two programs open a new file at once, the second
        // waits, then finds the tables made; IF NOT EXISTS and the NOT EXISTS in the insert below
        // turn its work into nothing.
        if (!Ejecutar(h->db, "BEGIN IMMEDIATE")) return fallo(h, HISTORIAL_ERROR_SQL);
        if (!CrearTablas(h->db)) {
            // The message is saved before the ROLLBACK, which would replace it.
            const int codigo = fallo(h, HISTORIAL_ERROR_SQL);
            Ejecutar(h->db, "ROLLBACK");
            return codigo;
        }
        Sentencia poner(h->db,
                        "INSERT INTO schema_version (version) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM schema_version)");
        if (!poner.ok()) return fallo(h, HISTORIAL_ERROR_SQL);
        sqlite3_bind_int(poner.get(), 1, HISTORIAL_VERSION);
        if (sqlite3_step(poner.get()) != SQLITE_DONE || !Ejecutar(h->db, "COMMIT")) {
            const int codigo = fallo(h, HISTORIAL_ERROR_SQL);
            Ejecutar(h->db, "ROLLBACK");
            return codigo;
        }
        version = leerVersion(h->db);
    }
    if (!soloLectura && version == 1) {
        const int codigo = MigrarVersion1(h);
        if (codigo != HISTORIAL_OK) return codigo;
        version = leerVersion(h->db);
    }
    if (version < 0) return fallo(h, HISTORIAL_ERROR_VERSION);
    if (version == 1) {
        // No SQLite call has failed here, so the text is written directly; fallo would fetch an
        // unrelated message.
        h->error = "history file version 1: the collector converts it to version " +
                   std::to_string(HISTORIAL_VERSION) + " when it next starts with it; until then it cannot be shown";
        return HISTORIAL_ERROR_VERSION;
    }
    if (version != HISTORIAL_VERSION) {
        h->error = "history file version " + std::to_string(version) + " is not known to this program";
        return HISTORIAL_ERROR_VERSION;
    }
    return HISTORIAL_OK;
}

}  // namespace

// Once the arguments pass and a handle is made, *historial is set even when an error is returned,
// so that Historial_UltimoError can explain it. The caller therefore closes the handle after a
// failure too.
int Historial_Abrir(const char* ruta, bool soloLectura, Historial** historial) {
    if (historial == nullptr || ruta == nullptr || *ruta == '\0') return HISTORIAL_ERROR_ARGUMENTO;
    *historial = nullptr;
    auto* h = new Historial;
    h->ruta = ruta;
    const int modo = soloLectura ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(ruta, &h->db, modo | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        // SQLite usually gives a connection even when opening fails. The message lives in it, so
        // it is copied before the close.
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
        // A new file only (both are fixed once the first table is made):
        // large pages for the reads, and free pages that can be given back.
        const std::string pagina = "PRAGMA page_size=" + std::to_string(TAM_PAGINA);
        Ejecutar(h->db, pagina.c_str());
        Ejecutar(h->db, "PRAGMA auto_vacuum=INCREMENTAL");
        Ejecutar(h->db, "PRAGMA journal_mode=WAL");
        Ejecutar(h->db, "PRAGMA synchronous=FULL");
        // The log is checkpointed into the file every 64 pages (2 MB), a
        // short pause for whichever commit does it, and cut back to 4 MB.
        Ejecutar(h->db, "PRAGMA wal_autocheckpoint=64");
        Ejecutar(h->db, "PRAGMA journal_size_limit=4194304");
    }
    // SQLite keeps this setting per connection, not in the file, so each open has to ask for it.
    Ejecutar(h->db, "PRAGMA foreign_keys=ON");
    *historial = h;
    return crearOComprobar(h, soloLectura);
}

// Tells the version of a file without creating or converting anything. 0 is a success and means no
// version is recorded; when the version cannot be read, *version is -1 and the result is an error.
int Historial_Version(const char* ruta, int* version) {
    if (ruta == nullptr || *ruta == '\0' || version == nullptr) return HISTORIAL_ERROR_ARGUMENTO;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(ruta, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return HISTORIAL_ERROR_ABRIR;
    }
    *version = leerVersion(db);
    sqlite3_close(db);
    return *version >= 0 ? HISTORIAL_OK : HISTORIAL_ERROR_VERSION;
}

// Null is accepted. Pointers got from this handle, such as the error text, the layouts and the
// connection, end here.
void Historial_Cerrar(Historial* historial) {
    if (historial == nullptr) return;
    sqlite3_close(historial->db);
    delete historial;
}

// The text belongs to the handle and may change with the next failing call; copy it to keep it.
const char* Historial_UltimoError(const Historial* historial) {
    return historial != nullptr ? historial->error.c_str() : "no history file";
}

// Gives the id of the meter with this name, adding it if it is new. A meter already there keeps
// its stored link and unit: on a conflict the insert does nothing, and `enlace` and `unidad` are
// not used.
int Historial_Medidor(Historial* h, const char* nombre, const char* enlace, int unidad, int* id) {
    if (h == nullptr || h->db == nullptr || nombre == nullptr || *nombre == '\0' || id == nullptr)
        return HISTORIAL_ERROR_ARGUMENTO;
    {
        Sentencia poner(h->db, "INSERT INTO meters (name, link, unit) VALUES (?, ?, ?) ON CONFLICT(name) DO NOTHING");
        if (!poner.ok()) return fallo(h, HISTORIAL_ERROR_SQL);
        sqlite3_bind_text(poner.get(), 1, nombre, -1, SQLITE_TRANSIENT);
        // The column is NOT NULL, so a missing link is stored as empty text.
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

// Writes one read of a meter in one transaction: finds a free millisecond, stores the row and sets
// back the roll-up marks it touches. On failure all of it is undone. The time really used can
// differ from `tiempoMs` and is returned in `tiempoGuardadoMs` when that is not null.
int Historial_Escribir(Historial* h, int medidor, std::int64_t tiempoMs, const MuestraHistorial* muestras,
                       int cantidad, std::int64_t* tiempoGuardadoMs) {
    if (h == nullptr || h->db == nullptr || (muestras == nullptr && cantidad > 0)) return HISTORIAL_ERROR_ARGUMENTO;
    if (medidor < 0 || medidor > MEDIDOR_MAXIMO || tiempoMs < 0 || tiempoMs >= TIEMPO_MAXIMO) {
        h->error = "meter id or time out of the file's range";
        return HISTORIAL_ERROR_ARGUMENTO;
    }
    std::vector<SerieClave> series;
    std::vector<double> valores;
    std::vector<int> resultados;
    for (int i = 0; i < cantidad; ++i) {
        const MuestraHistorial& m = muestras[i];
        series.push_back({m.magnitud, m.circuito});
        // A gap is no value, never a number; a value that is not finite is
        // no measurement either.
        const bool nada = m.resultado < 0 || !std::isfinite(m.valor);
        valores.push_back(nada ? std::numeric_limits<double>::quiet_NaN() : m.valor);
        // Negative results are kept as they are, the rest become 1. A sample with result 0 and an
        // infinite value is thus stored as NaN with result 1.
        resultados.push_back(m.resultado < 0 ? m.resultado : 1);
    }
    // The write lock is taken before the search for a free millisecond, so that no other writer
    // can take it between the search and the insert.
    if (!Ejecutar(h->db, "BEGIN IMMEDIATE")) return fallo(h, HISTORIAL_ERROR_SQL);
    // A read never replaces another: when the meter already has one at this
    // millisecond (the wall clock was set back), this one takes the next free
    // millisecond.
    Sentencia ocupado(h->db, "SELECT 1 FROM reads WHERE id = ?");
    bool ok = ocupado.ok();
    for (int paso = SQLITE_ROW; ok && paso == SQLITE_ROW;) {
        // A statement that has been stepped must be reset before it takes new bindings. With reads
        // at 1000 and 1001, a read for 1000 tries 1000, 1001 and 1002 and is stored at 1002.
        sqlite3_reset(ocupado.get());
        sqlite3_bind_int64(ocupado.get(), 1, ClaveLectura(medidor, tiempoMs));
        paso = sqlite3_step(ocupado.get());
        if (paso == SQLITE_ROW) ++tiempoMs;
        ok = paso == SQLITE_ROW || paso == SQLITE_DONE;
    }
    // The limit is tested again because the search may have moved the time up to it.
    ok = ok && tiempoMs < TIEMPO_MAXIMO && GuardarLectura(h, medidor, tiempoMs, series, valores, resultados) == SQLITE_OK;
    // A read in a bucket already rolled up (the wall clock set back): the
    // roll-ups are done again from that bucket on.
    Sentencia rehacer(h->db,
                      "UPDATE rollup_state SET done_ms = ?3 / span_ms * span_ms WHERE meter = ?1 AND span_ms = ?2"
                      " AND done_ms > ?3");
    ok = ok && rehacer.ok();
    // The integer division in the update rounds down to the start of the bucket. With a span of
    // 900000 and a read at 1000000, a mark of 1800000 goes back to 900000, while a mark of 1000000
    // or less stays.
    for (std::int64_t ancho : {RESUMEN_15_MIN_MS, RESUMEN_DIA_MS}) {
        if (!ok) break;
        sqlite3_reset(rehacer.get());
        sqlite3_bind_int(rehacer.get(), 1, medidor);
        sqlite3_bind_int64(rehacer.get(), 2, ancho);
        sqlite3_bind_int64(rehacer.get(), 3, tiempoMs);
        ok = sqlite3_step(rehacer.get()) == SQLITE_DONE;
    }
    if (!ok || !Ejecutar(h->db, "COMMIT")) {
        const int codigo = fallo(h, HISTORIAL_ERROR_SQL);
        Ejecutar(h->db, "ROLLBACK");
        // The rollback may have removed a layout row that IdDisposicion has just cached.
        OlvidarDisposiciones(h);
        return codigo;
    }
    if (tiempoGuardadoMs != nullptr) *tiempoGuardadoMs = tiempoMs;
    return HISTORIAL_OK;
}

// Deletes reads and roll-ups from before `antesDeMs`. There is no transaction around the whole, so
// an error midway leaves the earlier steps done; calling again goes on from there. Meters and
// layouts remain.
int Historial_Purgar(Historial* h, std::int64_t antesDeMs) {
    if (h == nullptr || h->db == nullptr) return HISTORIAL_ERROR_ARGUMENTO;
    if (antesDeMs <= 0) return HISTORIAL_OK;
    // Keeps the time given to ClaveLectura within the file's range when the caller asks for a
    // later limit.
    const std::int64_t hasta = std::min(antesDeMs, TIEMPO_MAXIMO);
    std::vector<int> medidores;
    {
        Sentencia leer(h->db, "SELECT id FROM meters");
        if (!leer.ok()) return fallo(h, HISTORIAL_ERROR_SQL);
        while (sqlite3_step(leer.get()) == SQLITE_ROW) medidores.push_back(sqlite3_column_int(leer.get(), 0));
    }
    // In steps of a few thousand rows, each its own transaction, so that the
    // log stays small however much goes; each meter's reads by their keys.
    Sentencia lecturas(h->db,
                       "DELETE FROM reads WHERE id IN (SELECT id FROM reads WHERE id BETWEEN ? AND ? ORDER BY id LIMIT 2000)");
    // Goes by the bucket's start, for all meters and spans at once: a bucket that starts before
    // the limit goes whole, even if it ends after it.
    Sentencia resumenes(h->db, "DELETE FROM rollups WHERE rowid IN (SELECT rowid FROM rollups WHERE start_ms < ? LIMIT 500)");
    if (!lecturas.ok() || !resumenes.ok()) return fallo(h, HISTORIAL_ERROR_SQL);
    for (int m : medidores) {
        do {
            sqlite3_reset(lecturas.get());
            sqlite3_bind_int64(lecturas.get(), 1, ClaveLectura(m, 0));
            // BETWEEN includes both ends, so one is taken off: with a limit of 5000 the read at
            // 5000 stays. The loop ends on a pass that deletes nothing, so 4500 reads take passes
            // of 2000, 2000, 500 and 0.
            sqlite3_bind_int64(lecturas.get(), 2, ClaveLectura(m, hasta) - 1);
            if (sqlite3_step(lecturas.get()) != SQLITE_DONE) return fallo(h, HISTORIAL_ERROR_SQL);
        } while (sqlite3_changes(h->db) > 0);
    }
    do {
        sqlite3_reset(resumenes.get());
        sqlite3_bind_int64(resumenes.get(), 1, antesDeMs);
        if (sqlite3_step(resumenes.get()) != SQLITE_DONE) return fallo(h, HISTORIAL_ERROR_SQL);
    } while (sqlite3_changes(h->db) > 0);
    return HISTORIAL_OK;
}

// Lists the meters by rising id. On an error the list may hold those read before it.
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

namespace {

// The first (or last) time of a meter's reads; *hay false when it has none.
int extremoLecturas(Historial* h, int medidor, bool ultimo, std::int64_t* tiempoMs, bool* hay) {
    // Walks the key from one end and stops at the first row, so the cost does not grow with the
    // number of reads.
    Sentencia leer(h->db, ultimo ? "SELECT time_ms FROM reads WHERE id BETWEEN ? AND ? ORDER BY id DESC LIMIT 1"
                                 : "SELECT time_ms FROM reads WHERE id BETWEEN ? AND ? ORDER BY id LIMIT 1");
    if (!leer.ok()) return sqlite3_errcode(h->db);
    sqlite3_bind_int64(leer.get(), 1, ClaveLectura(medidor, 0));
    sqlite3_bind_int64(leer.get(), 2, ClaveLectura(medidor, TIEMPO_MAXIMO));
    const int paso = sqlite3_step(leer.get());
    *hay = paso == SQLITE_ROW;
    if (*hay) *tiempoMs = sqlite3_column_int64(leer.get(), 0);
    return paso == SQLITE_ROW || paso == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(h->db);
}

// The first (or last) 15-minute roll-up point of a meter.
int extremoResumenes(Historial* h, int medidor, bool ultimo, std::int64_t* tiempoMs, bool* hay) {
    // The time given is the middle of the bucket, where Historial_Leer puts a mean. min() and
    // max() return a row even when nothing matches, so an empty result shows as NULL and not as a
    // missing row.
    Sentencia leer(h->db, ultimo ? "SELECT max(start_ms) FROM rollups WHERE meter = ? AND span_ms = ?"
                                 : "SELECT min(start_ms) FROM rollups WHERE meter = ? AND span_ms = ?");
    if (!leer.ok()) return sqlite3_errcode(h->db);
    sqlite3_bind_int(leer.get(), 1, medidor);
    sqlite3_bind_int64(leer.get(), 2, RESUMEN_15_MIN_MS);
    const int paso = sqlite3_step(leer.get());
    *hay = paso == SQLITE_ROW && sqlite3_column_type(leer.get(), 0) != SQLITE_NULL;
    if (*hay) *tiempoMs = sqlite3_column_int64(leer.get(), 0) + RESUMEN_15_MIN_MS / 2;
    return paso == SQLITE_ROW || paso == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(h->db);
}

}  // namespace

// Gives the first and last times that have something to show for a meter. With neither reads nor
// roll-ups both are 0 and the call still succeeds.
int Historial_Periodo(Historial* h, int medidor, std::int64_t* desdeMs, std::int64_t* hastaMs) {
    if (h == nullptr || h->db == nullptr || desdeMs == nullptr || hastaMs == nullptr) return HISTORIAL_ERROR_ARGUMENTO;
    // Each end from the keys alone: quick on a large file, and still found
    // when some of the reads' pages are damaged.
    std::int64_t* const destinos[] = {desdeMs, hastaMs};
    for (int i = 0; i < 2; ++i) {
        const bool ultimo = i == 1;
        std::int64_t lectura = 0, resumen = 0;
        bool hayLectura = false, hayResumen = false;
        if (extremoLecturas(h, medidor, ultimo, &lectura, &hayLectura) != SQLITE_OK ||
            extremoResumenes(h, medidor, ultimo, &resumen, &hayResumen) != SQLITE_OK)
            return fallo(h, HISTORIAL_ERROR_SQL);
        // Roll-up points are shown only before the first read (Historial_Leer).
        if (hayLectura && hayResumen)
            *destinos[i] = !ultimo && resumen + RESUMEN_15_MIN_MS / 2 <= lectura ? resumen : lectura;
        else
            *destinos[i] = hayLectura ? lectura : hayResumen ? resumen : 0;
    }
    return HISTORIAL_OK;
}

namespace {

// The two codes that mean the file's contents are bad, as opposed to a lock, an I/O error or a bad
// query. Only these make leerSorteando go on around a failure.
bool danado(int codigo) { return codigo == SQLITE_CORRUPT || codigo == SQLITE_NOTADB; }

}  // namespace

// Runs SQLite's own check of the file. A sound file gives the single row "ok"; otherwise each row
// is a finding, and they are joined by line breaks into the error text.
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
    // The check itself broke off, or could not be prepared. SQLite's message is then reported in
    // place of any findings gathered so far.
    if (paso != SQLITE_DONE) {
        const int codigo = sqlite3_errcode(h->db);
        return fallo(h, danado(codigo) ? HISTORIAL_ERROR_DANADO : HISTORIAL_ERROR_SQL);
    }
    if (hallazgos.empty()) return HISTORIAL_OK;
    h->error = hallazgos;
    return HISTORIAL_ERROR_DANADO;
}

namespace {

// The series being read, passed down the recursion as one. It borrows the text of `magnitud`,
// which must outlive it.
struct Serie {
    int medidor;
    const char* magnitud;
    int circuito;
};

// Reads desdeMs..hastaMs of a series into `puntos`. SQLITE_DONE when all of
// it was read; otherwise the error code, the points before it kept.
int leerTramo(Historial* h, const Serie& serie, std::int64_t desdeMs, std::int64_t hastaMs,
              std::vector<PuntoHistorial>* puntos) {
    desdeMs = std::clamp<std::int64_t>(desdeMs, 0, TIEMPO_MAXIMO);
    hastaMs = std::clamp<std::int64_t>(hastaMs, 0, TIEMPO_MAXIMO);
    Sentencia leer(h->db, "SELECT time_ms, layout, vals, results FROM reads WHERE id BETWEEN ? AND ? ORDER BY id");
    if (!leer.ok()) return sqlite3_errcode(h->db);
    sqlite3_bind_int64(leer.get(), 1, ClaveLectura(serie.medidor, desdeMs));
    sqlite3_bind_int64(leer.get(), 2, ClaveLectura(serie.medidor, hastaMs));
    const SerieClave clave{serie.magnitud, serie.circuito};
    int paso;
    while ((paso = sqlite3_step(leer.get())) == SQLITE_ROW) {
        const int disposicion = sqlite3_column_int(leer.get(), 1);
        const int i = IndiceEnDisposicion(h, disposicion, clave);
        if (i < 0) continue;  // a read without this series
        // SeriesDisposicion cannot be null here: an index of 0 or more means the layout is already
        // cached.
        const int cantidad = static_cast<int>(SeriesDisposicion(h, disposicion)->size());
        PuntoHistorial p;
        p.tiempoMs = sqlite3_column_int64(leer.get(), 0);
        p.valor = ValorCodificado(sqlite3_column_blob(leer.get(), 2), sqlite3_column_bytes(leer.get(), 2), cantidad, i);
        // NaN is how Historial_Escribir stores a gap, so the value itself tells and no separate
        // mark is kept.
        p.hueco = std::isnan(p.valor);
        p.resultado = ResultadoCodificado(sqlite3_column_blob(leer.get(), 3), sqlite3_column_bytes(leer.get(), 3), i);
        puntos->push_back(p);
    }
    return paso == SQLITE_DONE ? SQLITE_DONE : sqlite3_errcode(h->db);
}

// Adds an unreadable period, joining it to the last one when they touch: 0..511 followed by
// 512..1023 becomes 0..1023. Only the last entry is compared, so periods must come in rising
// order, as leerSorteando gives them.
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
    // For 0..8191 with no point read, the halves are 0..4095 and 4096..8191. The earlier half goes
    // first, which keeps both the points and the unreadable periods in order of time.
    const std::int64_t mitad = resto + (hastaMs - resto) / 2;
    const int primera = leerSorteando(h, serie, resto, mitad, minimo, puntos, ilegibles);
    if (primera != SQLITE_DONE) return primera;
    return leerSorteando(h, serie, mitad + 1, hastaMs, minimo, puntos, ilegibles);
}

}  // namespace

// Gives the points of one series in a period, roll-ups first and then reads. With `ilegibles`,
// damaged stretches are listed there and the rest is still returned; without it, damage fails the
// call, though points read before it stay in `puntos`.
int Historial_Leer(Historial* h, int medidor, const char* magnitud, int circuito, std::int64_t desdeMs,
                   std::int64_t hastaMs, std::vector<PuntoHistorial>* puntos,
                   std::vector<PeriodoHistorial>* ilegibles) {
    if (h == nullptr || h->db == nullptr || magnitud == nullptr || puntos == nullptr) return HISTORIAL_ERROR_ARGUMENTO;
    puntos->clear();
    if (ilegibles != nullptr) ilegibles->clear();
    const Serie serie{medidor, magnitud, circuito};
    // Before the first read still stored, the 15-minute roll-ups: the points
    // of the buckets that end by then.
    std::int64_t primera = 0;
    bool hayLecturas = false;
    // The time of the first read decides where roll-ups end and reads begin, so damage met here
    // fails the call even when `ilegibles` is given.
    if (extremoLecturas(h, medidor, false, &primera, &hayLecturas) != SQLITE_OK) {
        const int codigo = sqlite3_errcode(h->db);
        return fallo(h, danado(codigo) ? HISTORIAL_ERROR_DANADO : HISTORIAL_ERROR_SQL);
    }
    if (!hayLecturas || desdeMs < primera) {
        const std::int64_t mitad = RESUMEN_15_MIN_MS / 2;
        const std::int64_t hastaResumen = hayLecturas ? std::min(hastaMs, primera - 1) : hastaMs;
        std::vector<ResumenHistorial> cubetas;
        // Buckets are asked for by their start but shown at their middle, hence both limits move
        // back half a bucket. The test avoids an overflow when the caller passes the smallest
        // possible time.
        const int r = Historial_LeerResumen(h, medidor, magnitud, circuito, RESUMEN_15_MIN_MS,
                                            desdeMs > std::numeric_limits<std::int64_t>::min() + mitad ? desdeMs - mitad : desdeMs,
                                            hastaResumen - mitad, &cubetas);
        if (r != HISTORIAL_OK) {
            if (ilegibles == nullptr || r != HISTORIAL_ERROR_DANADO) return r;
            // Damage in the roll-ups is noted for their whole stretch, and the reads after it are
            // still tried.
            anotarIlegible(ilegibles, desdeMs, hastaResumen);
        }
        for (const ResumenHistorial& c : cubetas) {
            // A bucket that ends after the first read would show the same time twice. With the
            // first read at 1000000, the bucket 0..900000 is used and the one from 900000 to
            // 1800000 is left out.
            if (hayLecturas && c.desdeMs + c.anchoMs > primera) continue;
            // A counter's bucket gives two points, its first value at the
            // bucket's start and its last at the bucket's last millisecond, so
            // that the rise between points is what was used between them
            // (consumption per period reads them so).
            auto poner = [&](std::int64_t tiempoMs, double valor) {
                if (tiempoMs < desdeMs || tiempoMs > hastaMs) return;
                PuntoHistorial p;
                p.tiempoMs = tiempoMs;
                p.valor = valor;
                p.hueco = c.hueco;
                p.resultado = c.resultado;
                puntos->push_back(p);
            };
            if (!c.hueco && !std::isnan(c.primero) && !std::isnan(c.ultimo)) {
                poner(c.desdeMs, c.primero);
                poner(c.desdeMs + c.anchoMs - 1, c.ultimo);
            } else {
                poner(c.desdeMs + mitad, c.media);
            }
        }
        if (!hayLecturas) return HISTORIAL_OK;
        // The time before the first read has been served by the roll-ups, so the reads start
        // there.
        desdeMs = std::max(desdeMs, primera);
    }
    if (ilegibles == nullptr) {
        const int codigo = leerTramo(h, serie, desdeMs, hastaMs, puntos);
        if (codigo == SQLITE_DONE) return HISTORIAL_OK;
        return fallo(h, danado(codigo) ? HISTORIAL_ERROR_DANADO : HISTORIAL_ERROR_SQL);
    }
    // The finest piece worth trying, which bounds the halving on long periods. A day of 86400000
    // ms gives 21093 ms; an hour would give 878 and is raised to 1000.
    const std::int64_t minimo = std::max<std::int64_t>(1000, (hastaMs - desdeMs) / 4096);
    const int codigo = leerSorteando(h, serie, desdeMs, hastaMs, minimo, puntos, ilegibles);
    // Damage has already gone into `ilegibles`, so what arrives here is another kind of error.
    return codigo == SQLITE_DONE ? HISTORIAL_OK : fallo(h, HISTORIAL_ERROR_SQL);
}

// Lends the connection; the handle still owns it, so the caller must not close it.
sqlite3* Historial_Db(Historial* historial) { return historial != nullptr ? historial->db : nullptr; }

// Lets other code that works on the connection record its error in the handle. Call it straight
// after the failing SQLite call, while the message is still there.
int Historial_Fallo(Historial* historial, int codigo) {
    if (historial == nullptr) return codigo;
    return fallo(historial, codigo);
}

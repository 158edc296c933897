// Roll-ups: every series of a meter summed up over 15-minute buckets (from
// the reads) and days (from the 15-minute buckets), and read back.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "history/history_db.h"
#include "history/history_internal.h"
#include "history/history_store.h"

using namespace kavro::historial;

namespace kavro::historial {
namespace {

// Marks a value that is not there. NaN is not equal even to itself, so test for it with
// std::isnan, not with ==.
constexpr double NADA = std::numeric_limits<double>::quiet_NaN();
// A bucket is rolled up this long after its end: a read started just before
// the end is stored by then.
constexpr std::int64_t GRACIA_MS = 60 * 1000;

// Counts: 2 bytes each (little-endian) when every count fits, else 4.
std::string CodificarCuentas(const std::vector<std::uint32_t>& cuentas) {
    // The width is one for the whole blob: a single count above 65535 makes all of them 4 bytes.
    // The width itself is not stored; Cuenta works it out from the size.
    const bool cortas = std::all_of(cuentas.begin(), cuentas.end(), [](std::uint32_t c) { return c <= 0xFFFF; });
    std::string s;
    for (std::uint32_t c : cuentas)
        for (int b = 0; b < (cortas ? 2 : 4); ++b) s.push_back(static_cast<char>((c >> (8 * b)) & 0xFF));
    return s;
}
// Reads back one count of CodificarCuentas. For three counts, 6 bytes mean 2 each and 12 bytes
// mean 4 each; with another size the width is 0, the loop does not run and the count is 0. With 2
// bytes each, 0x2C 0x01 gives 44 + 256 = 300.
std::uint32_t Cuenta(const void* blob, int bytes, int cantidad, int i) {
    const auto* p = static_cast<const unsigned char*>(blob);
    if (p == nullptr || i < 0 || i >= cantidad) return 0;
    const int ancho = bytes == 2 * cantidad ? 2 : bytes == 4 * cantidad ? 4 : 0;
    std::uint32_t c = 0;
    for (int b = 0; b < ancho; ++b) c |= static_cast<std::uint32_t>(p[ancho * i + b]) << (8 * b);
    return c;
}

// What is known so far of one series in a bucket. The sum, minimum and maximum mean something only
// once buenos is above 0; primero and ultimo stay NaN until a value is met.
struct Acumulado {
    std::uint32_t buenos = 0;
    double suma = 0.0;
    double minimo = NADA, maximo = NADA, primero = NADA, ultimo = NADA;
    int resultado = 1;  // the last failed result
};

// The series met in a bucket, in the order first met, with their sums.
struct Cubeta {
    // series and acumulados run in parallel: index i in one is index i in the other, and donde
    // finds that index from the series. Mapa grows all three together.
    std::vector<SerieClave> series;
    std::vector<Acumulado> acumulados;
    std::map<SerieClave, int> donde;
    std::map<int, std::vector<int>> porDisposicion;  // a layout's index -> the bucket's

    // Tells, for each position of a stored layout, which index the bucket gives that series,
    // adding series not met before. If the first layout is "voltage 0;current 1" its map is 0, 1;
    // a second one, "current 1;power 1", then gets 1, 2, so both add to the same current. The map
    // is built once per layout and bucket, and the pointer stays good because std::map does not
    // move its elements. Null when the layout is not there.
    const std::vector<int>* Mapa(Historial* h, int disposicion) {
        const auto hallado = porDisposicion.find(disposicion);
        if (hallado != porDisposicion.end()) return &hallado->second;
        const std::vector<SerieClave>* s = SeriesDisposicion(h, disposicion);
        if (s == nullptr) return nullptr;
        std::vector<int>& mapa = porDisposicion[disposicion];
        for (const SerieClave& clave : *s) {
            // The index offered is the present size, which is where push_back puts a new series;
            // for a series already known, emplace changes nothing and gives its old index.
            const auto [it, nueva] = donde.emplace(clave, static_cast<int>(series.size()));
            if (nueva) {
                series.push_back(clave);
                acumulados.emplace_back();
            }
            mapa.push_back(it->second);
        }
        return &mapa;
    }
};

// Adds a group of good values to a sum: one read's value counts as a group of 1, a 15-minute
// bucket as a group of its count.
void Sumar(Acumulado& a, std::uint32_t buenos, double suma, double minimo, double maximo) {
    // An empty group has NaN for its figures, and adding those would turn the whole sum into NaN.
    if (buenos == 0) return;
    // The first group is taken as it is: std::min and std::max with the starting NaN as first
    // argument would give NaN back. So buenos must be raised after these two lines.
    a.minimo = a.buenos == 0 ? minimo : std::min(a.minimo, minimo);
    a.maximo = a.buenos == 0 ? maximo : std::max(a.maximo, maximo);
    a.buenos += buenos;
    a.suma += suma;
}

// Gives a column's bytes and returns how many there are; NULL gives a null pointer and 0. The
// memory is SQLite's and lasts only until the statement steps again, so callers decode it within
// the row.
int Texto(sqlite3_stmt* st, int columna, const void** blob) {
    *blob = sqlite3_column_blob(st, columna);
    return sqlite3_column_bytes(st, columna);
}

// The 15-minute bucket from its reads.
int DeLecturas(Historial* h, int medidor, std::int64_t desdeMs, std::int64_t anchoMs, Cubeta& c, int* filas) {
    // Row ids hold the meter above the time, so one range of ids is one meter's span of time, and
    // id order is time order.
    Sentencia leer(Historial_Db(h), "SELECT layout, vals, results FROM reads WHERE id BETWEEN ? AND ? ORDER BY id");
    if (!leer.ok()) return sqlite3_errcode(Historial_Db(h));
    sqlite3_bind_int64(leer.get(), 1, ClaveLectura(medidor, desdeMs));
    // BETWEEN includes its end, hence the - 1: a 15-minute bucket from 900000 takes the reads up
    // to 1799999, and one at 1800000 belongs to the next.
    sqlite3_bind_int64(leer.get(), 2, ClaveLectura(medidor, desdeMs + anchoMs - 1));
    int paso;
    while ((paso = sqlite3_step(leer.get())) == SQLITE_ROW) {
        ++*filas;
        // Reads in one bucket may have different layouts, so positions in the blobs go through the
        // map and are not used as the bucket's indexes.
        const std::vector<int>* mapa = c.Mapa(h, sqlite3_column_int(leer.get(), 0));
        if (mapa == nullptr) continue;
        const int n = static_cast<int>(mapa->size());
        const void *valores, *resultados;
        const int bytesValores = Texto(leer.get(), 1, &valores);
        const int bytesResultados = Texto(leer.get(), 2, &resultados);
        for (int i = 0; i < n; ++i) {
            Acumulado& a = c.acumulados[static_cast<std::size_t>((*mapa)[static_cast<std::size_t>(i)])];
            const double v = ValorCodificado(valores, bytesValores, n, i);
            if (std::isnan(v)) {
                // For a gap only its failure code is kept, the latest one winning. Guardar uses it
                // only if the series had no good value in the whole bucket.
                const int r = ResultadoCodificado(resultados, bytesResultados, i);
                if (r < 0) a.resultado = r;
                continue;
            }
            Sumar(a, 1, v, v, v);
            // Reads come in time order, so the first good value stays in primero and each later
            // one replaces ultimo.
            if (std::isnan(a.primero)) a.primero = v;
            a.ultimo = v;
        }
    }
    return paso == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(Historial_Db(h));
}

// The day from its 15-minute buckets.
int DeCuartos(Historial* h, int medidor, std::int64_t desdeMs, Cubeta& c, int* filas) {
    Sentencia leer(Historial_Db(h),
                   "SELECT layout, counts, mins, maxs, means, results, counter_layout, firsts, lasts FROM rollups"
                   " WHERE meter = ? AND span_ms = ? AND start_ms >= ? AND start_ms < ? ORDER BY start_ms");
    if (!leer.ok()) return sqlite3_errcode(Historial_Db(h));
    sqlite3_bind_int(leer.get(), 1, medidor);
    sqlite3_bind_int64(leer.get(), 2, RESUMEN_15_MIN_MS);
    sqlite3_bind_int64(leer.get(), 3, desdeMs);
    // The end is left out here (start_ms < ?), so the first quarter of the next day is not counted
    // twice.
    sqlite3_bind_int64(leer.get(), 4, desdeMs + RESUMEN_DIA_MS);
    int paso;
    while ((paso = sqlite3_step(leer.get())) == SQLITE_ROW) {
        ++*filas;
        const std::vector<int>* mapa = c.Mapa(h, sqlite3_column_int(leer.get(), 0));
        if (mapa == nullptr) continue;
        const int n = static_cast<int>(mapa->size());
        const void *cuentas, *minimos, *maximos, *medias, *resultados;
        const int bc = Texto(leer.get(), 1, &cuentas), bmin = Texto(leer.get(), 2, &minimos),
                  bmax = Texto(leer.get(), 3, &maximos), bmed = Texto(leer.get(), 4, &medias),
                  bres = Texto(leer.get(), 5, &resultados);
        for (int i = 0; i < n; ++i) {
            Acumulado& a = c.acumulados[static_cast<std::size_t>((*mapa)[static_cast<std::size_t>(i)])];
            const std::uint32_t buenos = Cuenta(cuentas, bc, n, i);
            // A quarter without good values adds nothing to the sums, but its failure code may
            // become the day's.
            if (buenos == 0) {
                const int r = ResultadoCodificado(resultados, bres, i);
                if (r < 0) a.resultado = r;
                continue;
            }
            // Mean times count gives back the quarter's sum, so quarters weigh by how many values
            // they had. 90 values of mean 230 and 30 of mean 234 make (20700 + 7020) / 120 = 231,
            // where the plain mean of the two would be 232.
            Sumar(a, buenos, ValorCodificado(medias, bmed, n, i) * buenos, ValorCodificado(minimos, bmin, n, i),
                  ValorCodificado(maximos, bmax, n, i));
        }
        // Guardar writes NULL here when the bucket has no counter series, and then there are no
        // first and last values to read.
        if (sqlite3_column_type(leer.get(), 6) == SQLITE_NULL) continue;
        const std::vector<SerieClave>* contadores = SeriesDisposicion(h, sqlite3_column_int(leer.get(), 6));
        if (contadores == nullptr) continue;
        const int m = static_cast<int>(contadores->size());
        const void *primeros, *ultimos;
        const int bp = Texto(leer.get(), 7, &primeros), bu = Texto(leer.get(), 8, &ultimos);
        for (int j = 0; j < m; ++j) {
            // Firsts and lasts follow the counters' own layout, whose positions differ from the
            // main one, so the series is looked up by its key.
            const auto hallado = c.donde.find((*contadores)[static_cast<std::size_t>(j)]);
            if (hallado == c.donde.end()) continue;
            Acumulado& a = c.acumulados[static_cast<std::size_t>(hallado->second)];
            const double primero = ValorCodificado(primeros, bp, m, j), ultimo = ValorCodificado(ultimos, bu, m, j);
            // Quarters come in time order: the day's first is that of the earliest quarter having
            // one, its last that of the latest. A NaN replaces neither.
            if (std::isnan(a.primero)) a.primero = primero;
            if (!std::isnan(ultimo)) a.ultimo = ultimo;
        }
    }
    return paso == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(Historial_Db(h));
}

// Turns the sums into one row of rollups, the blobs all in the order of c.series. It must run
// inside the caller's transaction, since IdDisposicion may add a layout.
int Guardar(Historial* h, int medidor, std::int64_t anchoMs, std::int64_t desdeMs, const Cubeta& c,
            const std::vector<std::string>& contadores) {
    const std::size_t n = c.series.size();
    std::vector<std::uint32_t> cuentas(n);
    std::vector<double> minimos(n), maximos(n), medias(n);
    std::vector<int> resultados(n);
    std::vector<SerieClave> seriesContador;
    std::vector<double> primeros, ultimos;
    for (std::size_t i = 0; i < n; ++i) {
        const Acumulado& a = c.acumulados[i];
        cuentas[i] = a.buenos;
        minimos[i] = a.buenos > 0 ? a.minimo : NADA;
        maximos[i] = a.buenos > 0 ? a.maximo : NADA;
        // Without good values the mean is NaN and not a division by 0.
        medias[i] = a.buenos > 0 ? a.suma / a.buenos : NADA;
        // One good value is enough for result 1; a failure code is stored only for a series that
        // was a gap all through the bucket.
        resultados[i] = a.buenos > 0 ? 1 : a.resultado;
        // Counters are named by quantity alone, so every circuit of that quantity gets a first and
        // a last value.
        if (std::find(contadores.begin(), contadores.end(), c.series[i].magnitud) != contadores.end()) {
            seriesContador.push_back(c.series[i]);
            primeros.push_back(a.primero);
            ultimos.push_back(a.ultimo);
        }
    }
    // The sizes show whether minimums and maximums fitted 4 bytes a value. If so the means are
    // rounded to float as well: the mean of 1, 1 and 2 is 1.333..., which no float32 holds
    // exactly, and left as it is it would make the whole blob of means 8 bytes a value.
    const std::string bMin = CodificarValores(minimos), bMax = CodificarValores(maximos);
    // Values of single precision have a mean of single precision.
    if (bMin.size() <= 4 * n && bMax.size() <= 4 * n)
        for (double& m : medias)
            if (!std::isnan(m)) m = static_cast<double>(static_cast<float>(m));
    const std::string bMed = CodificarValores(medias), bCuentas = CodificarCuentas(cuentas),
                      bRes = CodificarResultados(resultados);
    int disposicion = 0, disposicionContadores = 0;
    int codigo = IdDisposicion(h, c.series, &disposicion);
    if (codigo == SQLITE_OK && !seriesContador.empty()) codigo = IdDisposicion(h, seriesContador, &disposicionContadores);
    if (codigo != SQLITE_OK) return codigo;
    sqlite3* db = Historial_Db(h);
    Sentencia poner(db,
                    "INSERT OR REPLACE INTO rollups (meter, span_ms, start_ms, layout, counts, mins, maxs, means, results,"
                    " counter_layout, firsts, lasts) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!poner.ok()) return sqlite3_errcode(db);
    sqlite3_stmt* st = poner.get();
    sqlite3_bind_int(st, 1, medidor);
    sqlite3_bind_int64(st, 2, anchoMs);
    sqlite3_bind_int64(st, 3, desdeMs);
    sqlite3_bind_int(st, 4, disposicion);
    auto blob = [&](int columna, const std::string& b) {
        // SQLite has to copy the bytes (SQLITE_TRANSIENT): the strings passed for firsts and lasts
        // are temporaries, gone before the statement runs.
        sqlite3_bind_blob(st, columna, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    };
    blob(5, bCuentas);
    blob(6, bMin);
    blob(7, bMax);
    blob(8, bMed);
    if (bRes.empty())
        sqlite3_bind_null(st, 9);
    else
        blob(9, bRes);
    if (seriesContador.empty()) {
        for (int k = 10; k <= 12; ++k) sqlite3_bind_null(st, k);
    } else {
        sqlite3_bind_int(st, 10, disposicionContadores);
        blob(11, CodificarValores(primeros));
        blob(12, CodificarValores(ultimos));
    }
    return sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
}

// The start of the first bucket of width anchoMs at or after desdeMs holding
// something to roll up: a read (15 minutes) or a 15-minute bucket (a day).
int SiguienteDato(Historial* h, int medidor, std::int64_t anchoMs, std::int64_t desdeMs, std::int64_t* inicio,
                  bool* hay) {
    sqlite3* db = Historial_Db(h);
    // The width picks the source: quarters are looked for in the reads, any other width in the
    // quarters already stored.
    const bool cuartos = anchoMs == RESUMEN_15_MIN_MS;
    Sentencia leer(db, cuartos ? "SELECT time_ms FROM reads WHERE id BETWEEN ? AND ? ORDER BY id LIMIT 1"
                               : "SELECT start_ms FROM rollups WHERE meter = ? AND span_ms = ? AND start_ms >= ?"
                                 " ORDER BY start_ms LIMIT 1");
    if (!leer.ok()) return sqlite3_errcode(db);
    if (cuartos) {
        // A time below 0 would give a key in the range of the meter before, so the start is held
        // at 0; TIEMPO_MAXIMO does the same at the upper end.
        sqlite3_bind_int64(leer.get(), 1, ClaveLectura(medidor, std::max<std::int64_t>(desdeMs, 0)));
        sqlite3_bind_int64(leer.get(), 2, ClaveLectura(medidor, TIEMPO_MAXIMO));
    } else {
        sqlite3_bind_int(leer.get(), 1, medidor);
        sqlite3_bind_int64(leer.get(), 2, RESUMEN_15_MIN_MS);
        sqlite3_bind_int64(leer.get(), 3, desdeMs);
    }
    const int paso = sqlite3_step(leer.get());
    *hay = paso == SQLITE_ROW;
    // Whole division cuts the time down to its bucket's start: 1000000 / 900000 * 900000 = 900000.
    // Buckets therefore line up with 1970-01-01 UTC, and days begin at midnight UTC.
    if (*hay) *inicio = sqlite3_column_int64(leer.get(), 0) / anchoMs * anchoMs;
    // Finding nothing is no error: SQLITE_OK with *hay false.
    return paso == SQLITE_ROW || paso == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
}

}  // namespace

int ResumidoHasta(Historial* h, int medidor, std::int64_t anchoMs, std::int64_t* hastaMs) {
    sqlite3* db = Historial_Db(h);
    Sentencia leer(db, "SELECT done_ms FROM rollup_state WHERE meter = ? AND span_ms = ?");
    if (!leer.ok()) return sqlite3_errcode(db);
    sqlite3_bind_int(leer.get(), 1, medidor);
    sqlite3_bind_int64(leer.get(), 2, anchoMs);
    const int paso = sqlite3_step(leer.get());
    *hastaMs = paso == SQLITE_ROW ? sqlite3_column_int64(leer.get(), 0) : 0;
    // A meter without a row in rollup_state is not an error either: its mark is 0 and rolling up
    // begins from the start.
    return paso == SQLITE_ROW || paso == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
}

// Reads the done marks, finds the next bucket holding data, sums it, stores it and moves the mark,
// all in one transaction: a roll-up and the mark that says it is done are kept together or not at
// all.
int ResumirSiguiente(Historial* h, int medidor, std::int64_t anchoMs, std::int64_t ahoraMs,
                     const std::vector<std::string>& contadores, bool* hecho, int* filas) {
    *hecho = false;
    *filas = 0;
    sqlite3* db = Historial_Db(h);
    // IMMEDIATE takes the write lock at the start, so no other connection can change the marks
    // between reading them and writing the new one.
    if (!Ejecutar(db, "BEGIN IMMEDIATE")) return sqlite3_errcode(db);
    auto terminar = [&](int codigo) {
        if (codigo == SQLITE_OK && Ejecutar(db, "COMMIT")) return SQLITE_OK;
        // The error code is read before ROLLBACK, which would replace it with its own.
        if (codigo == SQLITE_OK) codigo = sqlite3_errcode(db);
        Ejecutar(db, "ROLLBACK");
        // Layouts added in this transaction went with the rollback, and the handle's cache must
        // not go on giving their ids.
        OlvidarDisposiciones(h);
        *hecho = false;
        return codigo;
    };
    // hecho15 is how far the quarters are done, hechoAncho how far the width asked for is. A day
    // is ready when hecho15 has reached its end, a quarter 60 s after its own: the one from 10:00
    // to 10:15 at 10:16.
    std::int64_t hecho15 = 0, hechoAncho = 0, inicio = 0;
    bool hay = false;
    int codigo = ResumidoHasta(h, medidor, RESUMEN_15_MIN_MS, &hecho15);
    if (codigo == SQLITE_OK) codigo = ResumidoHasta(h, medidor, anchoMs, &hechoAncho);
    if (codigo == SQLITE_OK) codigo = SiguienteDato(h, medidor, anchoMs, hechoAncho, &inicio, &hay);
    if (codigo != SQLITE_OK) return terminar(codigo);
    // A day is rolled up once all its 15-minute buckets are.
    const bool listo = anchoMs == RESUMEN_15_MIN_MS ? inicio + anchoMs + GRACIA_MS <= ahoraMs
                                                     : inicio + anchoMs <= hecho15;
    // The mark goes to the end of the bucket found, which also passes over any empty buckets
    // between the old mark and it.
    std::int64_t siguiente = inicio + anchoMs;
    if (!hay || !listo) {
        // No read in the quarters that ended: they count as rolled up (so
        // that the last day of a meter that stopped is rolled up too).
        if (anchoMs != RESUMEN_15_MIN_MS) return terminar(SQLITE_OK);
        // The end of the last quarter whose grace is over. At 10:20, less 1 minute and less 15, it
        // is 10:04, cut down to 10:00, plus one quarter 10:15. A read found but not ready lies in
        // a quarter that ends later, so the mark does not go past it.
        siguiente = ((ahoraMs - GRACIA_MS - anchoMs) / anchoMs + 1) * anchoMs;
        // The mark only moves forward; with nothing gained the transaction ends without a write.
        if (siguiente <= hechoAncho) return terminar(SQLITE_OK);
    }
    const bool cubeta = hay && listo;
    if (cubeta) {
        Cubeta c;
        codigo = anchoMs == RESUMEN_15_MIN_MS ? DeLecturas(h, medidor, inicio, anchoMs, c, filas)
                                              : DeCuartos(h, medidor, inicio, c, filas);
        // With no series gathered no row is stored, but the mark still moves, so the next call
        // does not stop at the same bucket.
        if (codigo == SQLITE_OK && !c.series.empty()) codigo = Guardar(h, medidor, anchoMs, inicio, c, contadores);
    }
    if (codigo == SQLITE_OK) {
        // One row per meter and width: the first time it is inserted, later its mark is replaced.
        Sentencia poner(db,
                        "INSERT INTO rollup_state (meter, span_ms, done_ms) VALUES (?, ?, ?)"
                        " ON CONFLICT(meter, span_ms) DO UPDATE SET done_ms = excluded.done_ms");
        codigo = poner.ok() ? SQLITE_OK : sqlite3_errcode(db);
        if (codigo == SQLITE_OK) {
            sqlite3_bind_int(poner.get(), 1, medidor);
            sqlite3_bind_int64(poner.get(), 2, anchoMs);
            sqlite3_bind_int64(poner.get(), 3, siguiente);
            codigo = sqlite3_step(poner.get()) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
        }
    }
    *hecho = codigo == SQLITE_OK && cubeta;
    // COMMIT can still fail; terminar then rolls back and sets *hecho to false again.
    return terminar(codigo);
}

}  // namespace kavro::historial

// Gives one series out of the stored buckets that start from desdeMs to hastaMs, both included, in
// time order. Each row is decoded through its own layout, since the place of the series can differ
// from bucket to bucket.
int Historial_LeerResumen(Historial* h, int medidor, const char* magnitud, int circuito, std::int64_t anchoMs,
                          std::int64_t desdeMs, std::int64_t hastaMs, std::vector<ResumenHistorial>* resumenes) {
    sqlite3* db = Historial_Db(h);
    if (db == nullptr || magnitud == nullptr || resumenes == nullptr) return HISTORIAL_ERROR_ARGUMENTO;
    resumenes->clear();
    Sentencia leer(db,
                   "SELECT start_ms, layout, counts, mins, maxs, means, results, counter_layout, firsts, lasts FROM rollups"
                   " WHERE meter = ? AND span_ms = ? AND start_ms BETWEEN ? AND ? ORDER BY start_ms");
    if (!leer.ok()) return Historial_Fallo(h, HISTORIAL_ERROR_SQL);
    sqlite3_bind_int(leer.get(), 1, medidor);
    sqlite3_bind_int64(leer.get(), 2, anchoMs);
    sqlite3_bind_int64(leer.get(), 3, desdeMs);
    sqlite3_bind_int64(leer.get(), 4, hastaMs);
    const SerieClave clave{magnitud, circuito};
    int paso;
    while ((paso = sqlite3_step(leer.get())) == SQLITE_ROW) {
        sqlite3_stmt* st = leer.get();
        const int disposicion = sqlite3_column_int(st, 1);
        const int i = IndiceEnDisposicion(h, disposicion, clave);
        // A bucket whose layout lacks the series is left out of the answer; a bucket that has it
        // but no good value is given, marked hueco.
        if (i < 0) continue;
        // The blobs' width is worked out from their size and the number of series, so decoding
        // needs n as well as i.
        const int n = static_cast<int>(SeriesDisposicion(h, disposicion)->size());
        const void* b;
        ResumenHistorial r;
        r.desdeMs = sqlite3_column_int64(st, 0);
        r.anchoMs = anchoMs;
        int bytes = Texto(st, 2, &b);
        r.buenos = static_cast<int>(Cuenta(b, bytes, n, i));
        bytes = Texto(st, 3, &b);
        r.minimo = ValorCodificado(b, bytes, n, i);
        bytes = Texto(st, 4, &b);
        r.maximo = ValorCodificado(b, bytes, n, i);
        bytes = Texto(st, 5, &b);
        r.media = ValorCodificado(b, bytes, n, i);
        bytes = Texto(st, 6, &b);
        r.hueco = r.buenos == 0;
        // The stored result matters only for a gap; where there are good values it is 1.
        r.resultado = r.hueco ? ResultadoCodificado(b, bytes, i) : 1;
        if (r.hueco) r.minimo = r.maximo = r.media = NADA;
        r.primero = r.ultimo = NADA;
        if (sqlite3_column_type(st, 7) != SQLITE_NULL) {
            const int dc = sqlite3_column_int(st, 7);
            // The counters' layout has its own positions, so the series is looked up again; when
            // it is not a counter there, primero and ultimo stay NaN.
            const int j = IndiceEnDisposicion(h, dc, clave);
            if (j >= 0) {
                const int m = static_cast<int>(SeriesDisposicion(h, dc)->size());
                bytes = Texto(st, 8, &b);
                r.primero = ValorCodificado(b, bytes, m, j);
                bytes = Texto(st, 9, &b);
                r.ultimo = ValorCodificado(b, bytes, m, j);
            }
        }
        resumenes->push_back(r);
    }
    if (paso == SQLITE_DONE) return HISTORIAL_OK;
    // The code is read before anything else uses the connection, to tell a damaged file, or one
    // that is not a database, from other SQLite errors. Buckets read before the error stay in
    // *resumenes.
    const int codigo = sqlite3_errcode(db);
    return Historial_Fallo(h, codigo == SQLITE_CORRUPT || codigo == SQLITE_NOTADB ? HISTORIAL_ERROR_DANADO
                                                                                 : HISTORIAL_ERROR_SQL);
}

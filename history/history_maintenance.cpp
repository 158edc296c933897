// The file's upkeep between reads: roll-ups, retention and space, in steps
// small enough never to hold up the collector.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "history/history_db.h"
#include "history/history_internal.h"
#include "history/history_store.h"

using namespace kavro::historial;

namespace {

// Rows one step deletes at most: 200 reads of every quantity are about
// 0.3 MB (9 pages), a few milliseconds of work and one commit.
constexpr int LECTURAS_POR_PASO = 200;
constexpr int RESUMENES_POR_PASO = 50;
// Free pages kept for new reads rather than given back (8 MB at 32 kB), and
// the most given back in one step (0.5 MB moved at most).
constexpr int PAGINAS_DE_RESERVA = 256;
constexpr int PAGINAS_POR_PASO = 16;
constexpr double MS_POR_DIA = 86400000.0;

using Reloj = std::chrono::steady_clock;

int Entero(sqlite3* db, const char* sql, long* valor) {
    Sentencia leer(db, sql);
    if (!leer.ok() || sqlite3_step(leer.get()) != SQLITE_ROW) return sqlite3_errcode(db);
    *valor = static_cast<long>(sqlite3_column_int64(leer.get(), 0));
    return SQLITE_OK;
}

// One DELETE of at most `limite` rows, in its own transaction; *borradas the
// rows it took.
int Borrar(sqlite3* db, const char* sql, const std::vector<std::int64_t>& valores, int* borradas) {
    Sentencia borrar(db, sql);
    if (!borrar.ok()) return sqlite3_errcode(db);
    for (std::size_t i = 0; i < valores.size(); ++i)
        sqlite3_bind_int64(borrar.get(), static_cast<int>(i) + 1, valores[i]);
    if (sqlite3_step(borrar.get()) != SQLITE_DONE) return sqlite3_errcode(db);
    *borradas = sqlite3_changes(db);
    return SQLITE_OK;
}

// What a step can do; each kind, when it finds work, does one step of it.
enum class Tarea { Cuartos, Dias, Lecturas, Resumenes, Espacio, Fin };

}  // namespace

int Historial_Mantener(Historial* h, std::int64_t ahoraMs, const OpcionesMantenimiento& opciones, double presupuestoMs,
                       EstadoMantenimiento* estado) {
    sqlite3* db = Historial_Db(h);
    if (db == nullptr) return HISTORIAL_ERROR_ARGUMENTO;
    EstadoMantenimiento e;
    std::vector<int> medidores;
    {
        Sentencia leer(db, "SELECT id FROM meters ORDER BY id");
        if (!leer.ok()) return Historial_Fallo(h, HISTORIAL_ERROR_SQL);
        int paso;
        while ((paso = sqlite3_step(leer.get())) == SQLITE_ROW) medidores.push_back(sqlite3_column_int(leer.get(), 0));
        if (paso != SQLITE_DONE) return Historial_Fallo(h, HISTORIAL_ERROR_SQL);
    }
    // The limits: roll-ups (and everything) before limiteResumenes go; reads
    // before limiteLecturas go once rolled up.
    const bool hayRetencion = opciones.diasResumenes > 0;
    const std::int64_t limiteResumenes =
        hayRetencion ? ahoraMs - static_cast<std::int64_t>(opciones.diasResumenes * MS_POR_DIA) : 0;
    const bool hayLimiteLecturas = opciones.diasLecturas > 0 || hayRetencion;
    const std::int64_t limiteLecturas =
        opciones.diasLecturas > 0 ? std::max(limiteResumenes, ahoraMs - static_cast<std::int64_t>(opciones.diasLecturas * MS_POR_DIA))
                                  : limiteResumenes;

    const Reloj::time_point inicio = Reloj::now();
    auto transcurrido = [&] { return std::chrono::duration<double, std::milli>(Reloj::now() - inicio).count(); };
    // Meters with nothing left of a kind are not asked again in this call.
    std::vector<std::vector<bool>> acabado(static_cast<std::size_t>(Tarea::Fin), std::vector<bool>(medidores.size(), false));
    for (;;) {
        if (e.pasos > 0 && transcurrido() >= presupuestoMs) {
            e.pendiente = true;
            break;
        }
        const Reloj::time_point inicioPaso = Reloj::now();
        int filas = 0;
        bool trabajo = false;
        int codigo = SQLITE_OK;
        for (int t = 0; t < static_cast<int>(Tarea::Fin) && !trabajo && codigo == SQLITE_OK; ++t) {
            const auto tarea = static_cast<Tarea>(t);
            if (tarea == Tarea::Espacio) {
                long libres = 0;
                codigo = Entero(db, "PRAGMA freelist_count", &libres);
                if (codigo != SQLITE_OK || libres <= PAGINAS_DE_RESERVA) continue;
                long modo = 0;
                codigo = Entero(db, "PRAGMA auto_vacuum", &modo);
                if (codigo != SQLITE_OK || modo != 2) continue;  // 2: incremental
                const long devolver = std::min<long>(libres - PAGINAS_DE_RESERVA, PAGINAS_POR_PASO);
                const std::string sql = "PRAGMA incremental_vacuum(" + std::to_string(devolver) + ")";
                if (!Ejecutar(db, sql.c_str())) {
                    codigo = sqlite3_errcode(db);
                    continue;
                }
                e.paginasDevueltas += devolver;
                trabajo = true;
                continue;
            }
            for (std::size_t k = 0; k < medidores.size() && !trabajo && codigo == SQLITE_OK; ++k) {
                if (acabado[static_cast<std::size_t>(t)][k]) continue;
                const int m = medidores[k];
                int hechas = 0;
                switch (tarea) {
                case Tarea::Cuartos:
                case Tarea::Dias: {
                    bool hecho = false;
                    codigo = ResumirSiguiente(h, m, tarea == Tarea::Cuartos ? RESUMEN_15_MIN_MS : RESUMEN_DIA_MS, ahoraMs,
                                              opciones.contadores, &hecho, &filas);
                    if (hecho) ++e.cubetasResumidas;
                    hechas = hecho ? 1 : 0;
                    break;
                }
                case Tarea::Lecturas: {
                    if (!hayLimiteLecturas) break;
                    // Only what is rolled up, unless past the roll-ups' own limit.
                    std::int64_t resumido = 0;
                    codigo = ResumidoHasta(h, m, RESUMEN_15_MIN_MS, &resumido);
                    const std::int64_t hasta = std::max(std::min(limiteLecturas, resumido), limiteResumenes);
                    if (codigo != SQLITE_OK || hasta <= 0) break;
                    codigo = Borrar(db,
                                    "DELETE FROM reads WHERE id IN (SELECT id FROM reads WHERE id BETWEEN ? AND ?"
                                    " ORDER BY id LIMIT ?)",
                                    {ClaveLectura(m, 0), ClaveLectura(m, std::min(hasta, TIEMPO_MAXIMO)) - 1,
                                     LECTURAS_POR_PASO},
                                    &hechas);
                    e.lecturasBorradas += hechas;
                    filas = hechas;
                    break;
                }
                case Tarea::Resumenes: {
                    if (!hayRetencion) break;
                    // Buckets that ended before the limit.
                    for (std::int64_t ancho : {RESUMEN_15_MIN_MS, RESUMEN_DIA_MS})
                        if (codigo == SQLITE_OK && hechas == 0)
                            codigo = Borrar(db,
                                            "DELETE FROM rollups WHERE rowid IN (SELECT rowid FROM rollups WHERE meter = ?1"
                                            " AND span_ms = ?2 AND start_ms <= ?3 - ?2 ORDER BY start_ms LIMIT ?4)",
                                            {m, ancho, limiteResumenes, RESUMENES_POR_PASO}, &hechas);
                    e.resumenesBorrados += hechas;
                    filas = hechas;
                    break;
                }
                default:
                    break;
                }
                if (hechas > 0)
                    trabajo = true;
                else
                    acabado[static_cast<std::size_t>(t)][k] = true;
            }
        }
        if (codigo != SQLITE_OK) {
            if (estado != nullptr) *estado = e;
            return Historial_Fallo(h, HISTORIAL_ERROR_SQL);
        }
        if (!trabajo) break;
        ++e.pasos;
        e.filasMaximasPorPaso = std::max(e.filasMaximasPorPaso, filas);
        e.pasoMasLargoMs = std::max(e.pasoMasLargoMs, std::chrono::duration<double, std::milli>(Reloj::now() - inicioPaso).count());
    }
    // The log back into the file, without waiting for readers: with the
    // limit on its size it then stays small.
    if (e.pasos > 0) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (estado != nullptr) *estado = e;
    return HISTORIAL_OK;
}

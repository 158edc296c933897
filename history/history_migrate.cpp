// A version 1 file (one row per quantity, circuit and time in `samples`)
// converted to the current layout in place, after a copy of it is kept.
#include <sqlite3.h>

#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "history/history_db.h"
#include "history/history_internal.h"
#include "history/history_store.h"

using namespace kavro::historial;

namespace kavro::historial {
namespace {

// RUTA.v1.bak, or the first of RUTA.v1.2.bak, RUTA.v1.3.bak, ... not there.
std::string NombreCopia(const std::string& ruta) {
    for (int n = 1; n < 1000; ++n) {
        const std::string nombre = ruta + ".v1" + (n == 1 ? std::string() : "." + std::to_string(n)) + ".bak";
        std::error_code error;
        if (!std::filesystem::exists(nombre, error) && !error) return nombre;
    }
    return std::string();
}

int Fallo(Historial* h) { return Historial_Fallo(h, HISTORIAL_ERROR_SQL); }

}  // namespace

int MigrarVersion1(Historial* h) {
    sqlite3* db = Historial_Db(h);
    // The copy first, whole and consistent (VACUUM INTO never writes over a
    // file that has something in it).
    const std::string copia = NombreCopia(RutaHistorial(h));
    if (copia.empty()) return Fallo(h);
    {
        Sentencia copiar(db, "VACUUM INTO ?");
        if (!copiar.ok()) return Fallo(h);
        sqlite3_bind_text(copiar.get(), 1, copia.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(copiar.get()) != SQLITE_DONE) return Fallo(h);
    }
    // Then the conversion, in one transaction: stopped half-way, nothing of
    // it is kept and the file is the version 1 file it was.
    if (!Ejecutar(db, "BEGIN IMMEDIATE")) return Fallo(h);
    auto deshacer = [&] {
        const int codigo = Historial_Fallo(h, HISTORIAL_ERROR_SQL);
        Ejecutar(db, "ROLLBACK");
        OlvidarDisposiciones(h);
        return codigo;
    };
    if (!CrearTablas(db)) return deshacer();
    {
        // In time order from the time index: one read is the rows of a meter
        // at one time.
        Sentencia leer(db,
                       "SELECT s.meter, s.time_ms, s.quantity, s.circuit, s.value, s.result FROM samples s"
                       " INDEXED BY samples_by_time ORDER BY s.time_ms, s.meter");
        if (!leer.ok()) return deshacer();
        int medidor = -1;
        std::int64_t tiempo = -1;
        std::vector<SerieClave> series;
        std::vector<double> valores;
        std::vector<int> resultados;
        auto volcar = [&] {
            if (series.empty()) return SQLITE_OK;
            const int codigo = GuardarLectura(h, medidor, tiempo, series, valores, resultados);
            series.clear();
            valores.clear();
            resultados.clear();
            return codigo;
        };
        int paso;
        while ((paso = sqlite3_step(leer.get())) == SQLITE_ROW) {
            sqlite3_stmt* st = leer.get();
            const int m = sqlite3_column_int(st, 0);
            const std::int64_t t = sqlite3_column_int64(st, 1);
            if ((m != medidor || t != tiempo) && volcar() != SQLITE_OK) return deshacer();
            medidor = m;
            tiempo = t;
            const unsigned char* q = sqlite3_column_text(st, 2);
            series.push_back({q != nullptr ? reinterpret_cast<const char*>(q) : "", sqlite3_column_int(st, 3)});
            valores.push_back(sqlite3_column_type(st, 4) == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                                                         : sqlite3_column_double(st, 4));
            resultados.push_back(sqlite3_column_int(st, 5));
        }
        if (paso != SQLITE_DONE || volcar() != SQLITE_OK) return deshacer();
    }
    if (!Ejecutar(db, "DROP TABLE samples") ||
        !Ejecutar(db, "UPDATE schema_version SET version = 2") || !Ejecutar(db, "COMMIT"))
        return deshacer();
    // The file rebuilt with the new layout's pages, and so that free pages
    // can be given back. It takes the file to itself: when a reader has it
    // open this is left, and the file works as it is.
    if (Ejecutar(db, "PRAGMA journal_mode=DELETE")) {
        const std::string pagina = "PRAGMA page_size=" + std::to_string(TAM_PAGINA);
        Ejecutar(db, pagina.c_str());
        Ejecutar(db, "PRAGMA auto_vacuum=INCREMENTAL");
        Ejecutar(db, "VACUUM");
    }
    Ejecutar(db, "PRAGMA journal_mode=WAL");
    return HISTORIAL_OK;
}

}  // namespace kavro::historial

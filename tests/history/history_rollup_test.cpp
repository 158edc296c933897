// The history's compact layout and its upkeep: a read of every quantity in
// little room, roll-ups that serve periods whose reads are gone (gaps kept),
// purging in bounded steps while reads go on being stored, the room of
// deleted reads used again, and a version 1 file converted after a copy of
// it is kept.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "history/history_events.h"
#include "history/history_store.h"
#include "meter/quantities.h"
#include "tests/support/temporary_history.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t DIA = RESUMEN_DIA_MS;
constexpr std::int64_t T0 = 1'735'689'600'000;  // 2025-01-01 00:00 UTC, a day's start

class Resumenes : public ::testing::Test {
protected:
    void TearDown() override { Historial_Cerrar(h); }
    void Abrir() {
        Historial_Cerrar(h);
        h = nullptr;
        ASSERT_EQ(Historial_Abrir(ruta.c_str(), false, &h), HISTORIAL_OK) << Historial_UltimoError(h);
    }
    void Cerrar() {
        Historial_Cerrar(h);
        h = nullptr;
    }
    // Runs SQL of the test's own on the closed file.
    void Sql(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(ruta.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    long long Numero(const std::string& sql) { return kavro_test::NumeroSql(ruta, sql); }
    // `cuantas` copies of the meter's read at `modelo`, every 10 s from desdeMs:
    // a large file made quickly.
    void Copiar(int medidor, std::int64_t modelo, std::int64_t desdeMs, int cuantas) {
        Sql("WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < " + std::to_string(cuantas - 1) +
            ") INSERT INTO reads (id, meter, time_ms, layout, vals, results) SELECT (r.meter << 43) + " +
            std::to_string(desdeMs) + " + 10000 * k, r.meter, " + std::to_string(desdeMs) +
            " + 10000 * k, r.layout, r.vals, r.results FROM n, reads r WHERE r.id = (" + std::to_string(medidor) +
            " << 43) + " + std::to_string(modelo));
    }
    std::uintmax_t Tamano() { return fs::file_size(ruta); }
    const kavro_test::HistorialTemporal temporal{"rollup"};
    const std::string ruta = temporal.Ruta().string();
    Historial* h = nullptr;
};

// A read of every quantity the collector stores, as the meter gives them
// (single precision), all failed when resultado < 0.
std::vector<MuestraHistorial> LecturaCompleta(int k, int resultado = 1) {
    std::vector<MuestraHistorial> m;
    for (const kavro::Magnitud& q : kavro::MAGNITUDES) {
        if (!(q.salidas & kavro::SALIDA_COLECTOR)) continue;
        for (int c = q.porCircuito ? 1 : 0; c <= (q.porCircuito ? 33 : 0); ++c)
            m.push_back({q.nombre, c, static_cast<double>(static_cast<float>(0.37 * c + 1.3 * k + 0.013 * static_cast<double>(m.size()))),
                         resultado});
    }
    return m;
}

int Escribir(Historial* h, int medidor, std::int64_t t, const std::vector<MuestraHistorial>& m) {
    return Historial_Escribir(h, medidor, t, m.data(), static_cast<int>(m.size()));
}

// Runs the upkeep until it has nothing left.
EstadoMantenimiento MantenerTodo(Historial* h, std::int64_t ahoraMs, const OpcionesMantenimiento& o) {
    EstadoMantenimiento total, e;
    do {
        EXPECT_EQ(Historial_Mantener(h, ahoraMs, o, 1000, &e), HISTORIAL_OK) << Historial_UltimoError(h);
        total.pasos += e.pasos;
        total.lecturasBorradas += e.lecturasBorradas;
        total.cubetasResumidas += e.cubetasResumidas;
        total.filasMaximasPorPaso = std::max(total.filasMaximasPorPaso, e.filasMaximasPorPaso);
    } while (e.pendiente);
    return total;
}

TEST_F(Resumenes, AReadOfEveryQuantityTakesAtMostOneAndAHalfKilobytes) {
    ASSERT_EQ(LecturaCompleta(0).size(), 341u);
    Abrir();
    int medidor = 0;
    ASSERT_EQ(Historial_Medidor(h, "Board A", "", 1, &medidor), HISTORIAL_OK);
    for (int k = 0; k < 10; ++k) ASSERT_EQ(Escribir(h, medidor, T0 + 10000 * k, LecturaCompleta(k)), HISTORIAL_OK);
    Cerrar();
    // What a read adds to the file, over as many reads as a few days hold
    // (the tables' first pages aside), each as Historial_Escribir stored it.
    const std::uintmax_t antes = Tamano();
    constexpr int LECTURAS = 3000;
    for (int k = 0; k < 10; ++k) Copiar(medidor, T0 + 10000 * k, T0 + DIA + 10000 * LECTURAS / 10 * k, LECTURAS / 10);
    EXPECT_EQ(Numero("SELECT count(*) FROM reads"), LECTURAS + 10);
    const double porLectura = static_cast<double>(Tamano() - antes) / LECTURAS;
    EXPECT_LE(porLectura, 1500.0);
    // And every value reads back exactly.
    Abrir();
    for (const MuestraHistorial& s : {LecturaCompleta(7)[0], LecturaCompleta(7)[200], LecturaCompleta(7)[340]}) {
        std::vector<PuntoHistorial> p;
        ASSERT_EQ(Historial_Leer(h, medidor, s.magnitud.c_str(), s.circuito, T0 + 70000, T0 + 70000, &p), HISTORIAL_OK);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].valor, s.valor) << s.magnitud << " " << s.circuito;
    }
}

// Three quarters of an hour of reads a minute apart: the first quarter good,
// the second all failed, the third every other read failed; a counter going
// up by 0.5 a read. Once the reads are past raw_days they are gone and the
// roll-ups serve the period, the failed quarter as a gap.
TEST_F(Resumenes, OldPeriodsAreServedFromRollUpsWithTheirGapsKept) {
    Abrir();
    int medidor = 0;
    ASSERT_EQ(Historial_Medidor(h, "Board A", "", 1, &medidor), HISTORIAL_OK);
    for (int i = 0; i < 45; ++i) {
        const bool falla = (i >= 15 && i < 30) || (i >= 30 && i % 2 == 1);
        const std::vector<MuestraHistorial> m{{MAGNITUD_TENSION, 0, 230.0 + i, falla ? -4 : 1},
                                              {MAGNITUD_ENERGIA, 3, 100.0 + 0.5 * i, falla ? -4 : 1}};
        ASSERT_EQ(Escribir(h, medidor, T0 + 60000 * i, m), HISTORIAL_OK);
    }
    const std::vector<MuestraHistorial> reciente{{MAGNITUD_TENSION, 0, 231.5, 1}};
    ASSERT_EQ(Escribir(h, medidor, T0 + 3 * DIA, reciente), HISTORIAL_OK);

    OpcionesMantenimiento o;
    o.diasLecturas = 1;
    const EstadoMantenimiento e = MantenerTodo(h, T0 + 3 * DIA + 2 * 3600000, o);
    EXPECT_EQ(e.lecturasBorradas, 45);
    EXPECT_EQ(e.cubetasResumidas, 3 + 1 + 1);  // three quarters and their day, the recent read's quarter

    // The trends window's read: bucket means at the buckets' middles, then the read still kept.
    std::vector<PuntoHistorial> p;
    ASSERT_EQ(Historial_Leer(h, medidor, MAGNITUD_TENSION, 0, T0, T0 + 4 * DIA, &p), HISTORIAL_OK);
    ASSERT_EQ(p.size(), 4u);
    const std::int64_t mitad = RESUMEN_15_MIN_MS / 2;
    EXPECT_EQ(p[0].tiempoMs, T0 + mitad);
    EXPECT_DOUBLE_EQ(p[0].valor, 237.0);  // 230 .. 244
    EXPECT_FALSE(p[0].hueco);
    EXPECT_EQ(p[1].tiempoMs, T0 + RESUMEN_15_MIN_MS + mitad);
    EXPECT_TRUE(p[1].hueco);
    EXPECT_TRUE(std::isnan(p[1].valor));
    EXPECT_EQ(p[1].resultado, -4);
    EXPECT_DOUBLE_EQ(p[2].valor, 267.0);  // 260, 262 .. 274
    EXPECT_EQ(p[3].tiempoMs, T0 + 3 * DIA);
    EXPECT_DOUBLE_EQ(p[3].valor, 231.5);
    std::int64_t desde = 0, hasta = 0;
    ASSERT_EQ(Historial_Periodo(h, medidor, &desde, &hasta), HISTORIAL_OK);
    EXPECT_EQ(desde, T0 + mitad);
    EXPECT_EQ(hasta, T0 + 3 * DIA);

    // The buckets themselves.
    std::vector<ResumenHistorial> r;
    ASSERT_EQ(Historial_LeerResumen(h, medidor, MAGNITUD_ENERGIA, 3, RESUMEN_15_MIN_MS, T0, T0 + DIA, &r), HISTORIAL_OK);
    ASSERT_EQ(r.size(), 3u);
    const struct {
        int buenos;
        double minimo, maximo, media, primero, ultimo;
    } cuartos[] = {{15, 100, 107, 103.5, 100, 107}, {0, NAN, NAN, NAN, NAN, NAN}, {8, 115, 122, 118.5, 115, 122}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].desdeMs, T0 + i * RESUMEN_15_MIN_MS);
        EXPECT_EQ(r[i].buenos, cuartos[i].buenos);
        EXPECT_EQ(r[i].hueco, cuartos[i].buenos == 0);
        for (auto [visto, esperado] : {std::pair{r[i].minimo, cuartos[i].minimo}, {r[i].maximo, cuartos[i].maximo},
                                       {r[i].media, cuartos[i].media}, {r[i].primero, cuartos[i].primero},
                                       {r[i].ultimo, cuartos[i].ultimo}}) {
            if (std::isnan(esperado))
                EXPECT_TRUE(std::isnan(visto));
            else
                EXPECT_DOUBLE_EQ(visto, esperado);
        }
    }
    EXPECT_EQ(r[1].resultado, -4);
    ASSERT_EQ(Historial_LeerResumen(h, medidor, MAGNITUD_ENERGIA, 3, RESUMEN_DIA_MS, T0, T0 + DIA - 1, &r), HISTORIAL_OK);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].buenos, 23);
    EXPECT_DOUBLE_EQ(r[0].minimo, 100);
    EXPECT_DOUBLE_EQ(r[0].maximo, 122);
    EXPECT_NEAR(r[0].media, (103.5 * 15 + 118.5 * 8) / 23, 1e-4);
    EXPECT_DOUBLE_EQ(r[0].primero, 100);
    EXPECT_DOUBLE_EQ(r[0].ultimo, 122);
    // Only counters keep a first and a last value.
    ASSERT_EQ(Historial_LeerResumen(h, medidor, MAGNITUD_TENSION, 0, RESUMEN_DIA_MS, T0, T0, &r), HISTORIAL_OK);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(std::isnan(r[0].primero));
    EXPECT_DOUBLE_EQ(r[0].maximo, 274);
}

// The wall clock set back: a read comes into a quarter already rolled up.
// The roll-ups of that quarter and its day are done again with it.
TEST_F(Resumenes, AReadIntoABucketAlreadyRolledUpIsRolledUpAgain) {
    Abrir();
    int medidor = 0;
    ASSERT_EQ(Historial_Medidor(h, "Board A", "", 1, &medidor), HISTORIAL_OK);
    for (int i = 0; i < 3; ++i) {
        const std::vector<MuestraHistorial> m{{MAGNITUD_TENSION, 0, 230.0 + i, 1}};
        ASSERT_EQ(Escribir(h, medidor, T0 + 60000 * i, m), HISTORIAL_OK);
    }
    const std::int64_t ahora = T0 + DIA + 3600000;
    MantenerTodo(h, ahora, OpcionesMantenimiento{});
    const std::vector<MuestraHistorial> tarde{{MAGNITUD_TENSION, 0, 250.0, 1}};
    ASSERT_EQ(Escribir(h, medidor, T0 + 300000, tarde), HISTORIAL_OK);
    MantenerTodo(h, ahora, OpcionesMantenimiento{});
    for (std::int64_t ancho : {RESUMEN_15_MIN_MS, RESUMEN_DIA_MS}) {
        std::vector<ResumenHistorial> r;
        ASSERT_EQ(Historial_LeerResumen(h, medidor, MAGNITUD_TENSION, 0, ancho, T0, T0, &r), HISTORIAL_OK);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].buenos, 4) << ancho;
        EXPECT_DOUBLE_EQ(r[0].maximo, 250.0) << ancho;
    }
}

// A large file of reads past raw_days: the upkeep deletes them a bounded
// number of rows at a time, each call one step here, and reads are stored
// between the steps.
TEST_F(Resumenes, AnExpiredFileIsPurgedInBoundedStepsWhileReadsGoOn) {
    Abrir();
    int medidor = 0;
    ASSERT_EQ(Historial_Medidor(h, "Board A", "", 1, &medidor), HISTORIAL_OK);
    const std::int64_t ahora = T0 + 60 * DIA;
    const std::int64_t viejo = ahora - 40 * DIA;
    ASSERT_EQ(Escribir(h, medidor, viejo, LecturaCompleta(1)), HISTORIAL_OK);
    Cerrar();
    constexpr int VIEJAS = 6000;  // about 17 hours at 10 s
    Copiar(medidor, viejo, viejo + 10000, VIEJAS - 1);
    Abrir();

    OpcionesMantenimiento o;  // raw_days 30
    EstadoMantenimiento e;
    int llamadas = 0, nuevas = 0, borradas = 0;
    do {
        ASSERT_EQ(Historial_Mantener(h, ahora, o, 0, &e), HISTORIAL_OK) << Historial_UltimoError(h);
        EXPECT_LE(e.pasos, 1);
        EXPECT_LE(e.filasMaximasPorPaso, 200);
        borradas += static_cast<int>(e.lecturasBorradas);
        ASSERT_EQ(Escribir(h, medidor, ahora + 1000 * llamadas, LecturaCompleta(llamadas)), HISTORIAL_OK)
            << "a read stored between two steps";
        ++nuevas;
        ++llamadas;
    } while (e.pendiente && llamadas < 10000);
    EXPECT_EQ(borradas, VIEJAS) << llamadas << " calls, " << Numero("SELECT count(*) FROM rollups") << " roll-ups";
    EXPECT_GE(llamadas, VIEJAS / 200 + 60);  // the purge in 30 steps, a step per quarter rolled up
    EXPECT_EQ(Numero("SELECT count(*) FROM reads"), nuevas);
    std::vector<ResumenHistorial> r;
    ASSERT_EQ(Historial_LeerResumen(h, medidor, "power", 5, RESUMEN_DIA_MS, 0, ahora, &r), HISTORIAL_OK);
    int buenos = 0;
    for (const ResumenHistorial& x : r) buenos += x.buenos;
    EXPECT_EQ(buenos, VIEJAS) << "every deleted read is in the roll-ups";
}

// Half the reads of a file expire and go; as many again are written: the
// file takes them in the room the old ones left and hardly grows.
TEST_F(Resumenes, TheRoomOfDeletedReadsIsUsedAgain) {
    Abrir();
    int medidor = 0;
    ASSERT_EQ(Historial_Medidor(h, "Board A", "", 1, &medidor), HISTORIAL_OK);
    const std::int64_t ahora = T0 + 60 * DIA;
    ASSERT_EQ(Escribir(h, medidor, T0, LecturaCompleta(1)), HISTORIAL_OK);
    Cerrar();
    constexpr int MITAD = 8000;  // about 11 MB
    Copiar(medidor, T0, T0 + 10000, MITAD - 1);
    Copiar(medidor, T0, ahora - 10 * DIA, MITAD);
    const std::uintmax_t lleno = Tamano();

    Abrir();
    OpcionesMantenimiento o;  // raw_days 30
    EXPECT_EQ(MantenerTodo(h, ahora, o).lecturasBorradas, MITAD);
    Cerrar();
    Copiar(medidor, ahora - 10 * DIA, ahora - 5 * DIA, MITAD);
    EXPECT_EQ(Numero("SELECT count(*) FROM reads"), 2 * MITAD);
    EXPECT_LE(Tamano(), lleno + lleno / 20) << "full " << lleno;
}

// The layout of version 1, as its files have it.
const char* const kVersion1 =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1);"
    "CREATE TABLE meters (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, link TEXT NOT NULL DEFAULT '',"
    " unit INTEGER NOT NULL DEFAULT 1);"
    "CREATE TABLE samples (meter INTEGER NOT NULL REFERENCES meters(id), quantity TEXT NOT NULL,"
    " circuit INTEGER NOT NULL, time_ms INTEGER NOT NULL, value REAL, result INTEGER NOT NULL DEFAULT 1,"
    " PRIMARY KEY (meter, quantity, circuit, time_ms)) WITHOUT ROWID;"
    "CREATE INDEX samples_by_time ON samples (time_ms);"
    "CREATE TABLE events (meter INTEGER NOT NULL REFERENCES meters(id), time_ms INTEGER NOT NULL,"
    " kind TEXT NOT NULL, detail TEXT NOT NULL DEFAULT '');"
    "INSERT INTO meters (id, name, link, unit) VALUES (1, 'Board A', 'tcp', 1), (2, 'Board B', '', 2);"
    "INSERT INTO events VALUES (1, 1735689601000, 'configuration', 'ct=100');";

std::string MuestrasVersion1(int medidor) {
    // Board A: three reads, the second failed; Board B: one read.
    std::string s = "INSERT INTO samples VALUES ";
    for (int k = 0; k < 3; ++k)
        for (int c = 1; c <= 33; ++c)
            s += "(" + std::to_string(medidor) + ", 'current', " + std::to_string(c) + ", " +
                 std::to_string(T0 + 1000 * k) + ", " + (k == 1 ? "NULL, -2" : std::to_string(c + k / 10.0) + ", 1") + "),";
    return s + "(2, 'voltage', 0, " + std::to_string(T0) + ", 230.5, 1);";
}

TEST_F(Resumenes, AVersion1FileIsConvertedAfterACopyOfItIsKept) {
    Sql(std::string(kVersion1) + MuestrasVersion1(1));
    int version = 0;
    ASSERT_EQ(Historial_Version(ruta.c_str(), &version), HISTORIAL_OK);
    EXPECT_EQ(version, 1);
    // Read-only, it is refused with the reason.
    ASSERT_EQ(Historial_Abrir(ruta.c_str(), true, &h), HISTORIAL_ERROR_VERSION);
    EXPECT_NE(std::string(Historial_UltimoError(h)).find("collector converts it"), std::string::npos)
        << Historial_UltimoError(h);
    // A copy from before is never written over.
    { std::ofstream(ruta + ".v1.bak") << "an older copy"; }

    Abrir();
    ASSERT_EQ(Historial_Version(ruta.c_str(), &version), HISTORIAL_OK);
    EXPECT_EQ(version, HISTORIAL_VERSION);
    std::ifstream viejo(ruta + ".v1.bak");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(viejo), {}), "an older copy");
    ASSERT_EQ(Historial_Version((ruta + ".v1.2.bak").c_str(), &version), HISTORIAL_OK);
    EXPECT_EQ(version, 1);

    // Everything reads back as it was written.
    std::vector<PuntoHistorial> p;
    for (int c : {1, 33}) {
        ASSERT_EQ(Historial_Leer(h, 1, MAGNITUD_CORRIENTE, c, 0, INT64_MAX, &p), HISTORIAL_OK);
        ASSERT_EQ(p.size(), 3u);
        EXPECT_DOUBLE_EQ(p[0].valor, c);
        EXPECT_TRUE(p[1].hueco);
        EXPECT_EQ(p[1].resultado, -2);
        EXPECT_DOUBLE_EQ(p[2].valor, c + 0.2);
        EXPECT_EQ(p[2].tiempoMs, T0 + 2000);
    }
    ASSERT_EQ(Historial_Leer(h, 2, MAGNITUD_TENSION, 0, 0, INT64_MAX, &p), HISTORIAL_OK);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_DOUBLE_EQ(p[0].valor, 230.5);
    std::vector<MedidorHistorial> medidores;
    ASSERT_EQ(Historial_Medidores(h, &medidores), HISTORIAL_OK);
    ASSERT_EQ(medidores.size(), 2u);
    std::vector<EventoHistorial> eventos;
    ASSERT_EQ(Historial_Eventos(h, 0, 0, INT64_MAX, &eventos), HISTORIAL_OK);
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_EQ(eventos[0].detalle, "ct=100");
    // New reads go on after the old ones.
    const std::vector<MuestraHistorial> m{{MAGNITUD_CORRIENTE, 1, 1.5, 1}};
    ASSERT_EQ(Escribir(h, 1, T0 + 3000, m), HISTORIAL_OK);
    ASSERT_EQ(Historial_Leer(h, 1, MAGNITUD_CORRIENTE, 1, 0, INT64_MAX, &p), HISTORIAL_OK);
    EXPECT_EQ(p.size(), 4u);
    Cerrar();
    EXPECT_EQ(Numero("PRAGMA page_size"), 32768);
    EXPECT_EQ(Numero("PRAGMA auto_vacuum"), 2);
}

// A conversion that fails half-way (here on a read of a meter the file does
// not have) leaves the version 1 file as it was, every read in it.
TEST_F(Resumenes, AConversionStoppedHalfWayLeavesTheVersion1FileWhole) {
    Sql(std::string(kVersion1) + MuestrasVersion1(1) + "INSERT INTO samples VALUES (9, 'current', 1, " +
        std::to_string(T0 + 5000) + ", 1.5, 1);");
    const long long muestras = Numero("SELECT count(*) FROM samples");
    EXPECT_NE(Historial_Abrir(ruta.c_str(), false, &h), HISTORIAL_OK);
    Cerrar();
    int version = 0;
    ASSERT_EQ(Historial_Version(ruta.c_str(), &version), HISTORIAL_OK);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(Numero("SELECT count(*) FROM samples"), muestras);
    EXPECT_EQ(Numero("SELECT count(*) FROM sqlite_master WHERE name = 'reads'"), 0);
}

}  // namespace

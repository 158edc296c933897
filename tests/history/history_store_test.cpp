// The history file: what is written reads back, a failed read stays a gap
// (never a zero), old reads are purged, a file of an unknown layout is
// refused, and a process killed while writing leaves every stored read whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "history/history_store.h"
#include "meter/quantities.h"
#include "tests/support/damaged_history.h"
#include "tests/support/full_disk.h"

namespace {

class HistorialTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string plantilla = (std::filesystem::temp_directory_path() / "kavro-history-XXXXXX").string();
        ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
        carpeta = plantilla;
        ruta = carpeta + "/history.sqlite";
    }
    void TearDown() override {
        Historial_Cerrar(h);
        std::filesystem::remove_all(carpeta);
    }
    std::string carpeta, ruta;
    Historial* h = nullptr;
};

// One read of circuits 1-33's currents: value c + k/10, or a gap of every value.
std::vector<MuestraHistorial> Lectura(int k, int resultado = 1) {
    std::vector<MuestraHistorial> m;
    for (int c = 1; c <= 33; ++c) m.push_back({MAGNITUD_CORRIENTE, c, c + k / 10.0, resultado});
    return m;
}

// The wall clock set back: a later read comes with the time of one already
// stored. Both are kept, the later one at the next free millisecond, and a
// read of another meter at that time is no obstacle.
TEST_F(HistorialTest, AReadAtATimeAlreadyStoredIsKeptBesideTheFirst) {
    ASSERT_EQ(Historial_Abrir(ruta.c_str(), false, &h), HISTORIAL_OK) << Historial_UltimoError(h);
    int medidor = 0, otro = 0;
    ASSERT_EQ(Historial_Medidor(h, "Board A", "", 1, &medidor), HISTORIAL_OK);
    ASSERT_EQ(Historial_Medidor(h, "Board B", "", 2, &otro), HISTORIAL_OK);
    const std::int64_t t0 = 1'700'000'000'000;
    std::int64_t guardado[4] = {};
    const int k[4] = {1, 2, 3, 4};
    const int medidores[4] = {medidor, otro, medidor, medidor};
    for (int i = 0; i < 4; ++i) {
        const auto m = Lectura(k[i]);
        ASSERT_EQ(Historial_Escribir(h, medidores[i], t0, m.data(), static_cast<int>(m.size()), &guardado[i]), HISTORIAL_OK);
    }
    EXPECT_EQ(guardado[0], t0);
    EXPECT_EQ(guardado[1], t0);
    EXPECT_EQ(guardado[2], t0 + 1);
    EXPECT_EQ(guardado[3], t0 + 2);
    std::vector<PuntoHistorial> puntos;
    ASSERT_EQ(Historial_Leer(h, medidor, MAGNITUD_CORRIENTE, 7, 0, INT64_MAX, &puntos), HISTORIAL_OK);
    ASSERT_EQ(puntos.size(), 3u);
    EXPECT_DOUBLE_EQ(puntos[0].valor, 7.1);
    EXPECT_DOUBLE_EQ(puntos[1].valor, 7.3);
    EXPECT_DOUBLE_EQ(puntos[2].valor, 7.4);
}

TEST_F(HistorialTest, WritesReadBackInTimeOrderWithFailedReadsAsGaps) {
    ASSERT_EQ(Historial_Abrir(ruta.c_str(), false, &h), HISTORIAL_OK) << Historial_UltimoError(h);
    int medidor = 0, otro = 0, otraVez = 0;
    ASSERT_EQ(Historial_Medidor(h, "Board A", "tcp 127.0.0.1:502", 1, &medidor), HISTORIAL_OK);
    ASSERT_EQ(Historial_Medidor(h, "Board B", "serial /dev/ttyS0", 7, &otro), HISTORIAL_OK);
    ASSERT_EQ(Historial_Medidor(h, "Board A", "", 1, &otraVez), HISTORIAL_OK);
    EXPECT_EQ(otraVez, medidor);
    EXPECT_NE(otro, medidor);

    const std::int64_t t0 = 1'700'000'000'000;
    for (int k = 0; k < 5; ++k) {
        const auto m = Lectura(k, k == 2 ? -4 : 1);  // the third read timed out
        ASSERT_EQ(Historial_Escribir(h, medidor, t0 + 1000 * k, m.data(), static_cast<int>(m.size())), HISTORIAL_OK);
    }
    const MuestraHistorial tension{MAGNITUD_TENSION, 0, 230.5, 1};
    ASSERT_EQ(Historial_Escribir(h, otro, t0, &tension, 1), HISTORIAL_OK);
    Historial_Cerrar(h);
    h = nullptr;

    ASSERT_EQ(Historial_Abrir(ruta.c_str(), true, &h), HISTORIAL_OK) << Historial_UltimoError(h);
    std::vector<MedidorHistorial> medidores;
    ASSERT_EQ(Historial_Medidores(h, &medidores), HISTORIAL_OK);
    ASSERT_EQ(medidores.size(), 2u);
    EXPECT_EQ(medidores[0].nombre, "Board A");
    std::int64_t desde = 0, hasta = 0;
    ASSERT_EQ(Historial_Periodo(h, medidor, &desde, &hasta), HISTORIAL_OK);
    EXPECT_EQ(desde, t0);
    EXPECT_EQ(hasta, t0 + 4000);

    std::vector<PuntoHistorial> p;
    ASSERT_EQ(Historial_Leer(h, medidor, MAGNITUD_CORRIENTE, 7, t0 + 1000, t0 + 4000, &p), HISTORIAL_OK);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].tiempoMs, t0 + 1000);
    EXPECT_DOUBLE_EQ(p[0].valor, 7.1);
    EXPECT_TRUE(p[1].hueco);
    EXPECT_TRUE(std::isnan(p[1].valor));
    EXPECT_EQ(p[1].resultado, -4);
    EXPECT_FALSE(p[2].hueco);
    EXPECT_DOUBLE_EQ(p[3].valor, 7.4);
    // Another meter's values stay its own.
    ASSERT_EQ(Historial_Leer(h, otro, MAGNITUD_CORRIENTE, 7, t0, t0 + 4000, &p), HISTORIAL_OK);
    EXPECT_TRUE(p.empty());
    ASSERT_EQ(Historial_Leer(h, otro, MAGNITUD_TENSION, 0, t0, t0, &p), HISTORIAL_OK);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_DOUBLE_EQ(p[0].valor, 230.5);

    // The gap is stored as no value, not as a number.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // (A read whose values are all gaps keeps no value at all, and its result.)
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM reads WHERE length(vals) = 0 AND results IS NOT NULL", -1, &st,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(HistorialTest, PurgesOldReadsAndRefusesUnknownLayoutsAndMissingFiles) {
    ASSERT_EQ(Historial_Abrir(ruta.c_str(), false, &h), HISTORIAL_OK);
    int medidor = 0;
    ASSERT_EQ(Historial_Medidor(h, "Board A", "", 1, &medidor), HISTORIAL_OK);
    for (int k = 0; k < 10; ++k) {
        const auto m = Lectura(k);
        ASSERT_EQ(Historial_Escribir(h, medidor, 1000 * k, m.data(), static_cast<int>(m.size())), HISTORIAL_OK);
    }
    ASSERT_EQ(Historial_Purgar(h, 6000), HISTORIAL_OK);
    std::int64_t desde = 0, hasta = 0;
    ASSERT_EQ(Historial_Periodo(h, medidor, &desde, &hasta), HISTORIAL_OK);
    EXPECT_EQ(desde, 6000);
    EXPECT_EQ(hasta, 9000);
    Historial_Cerrar(h);
    h = nullptr;

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(ruta.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(Historial_Abrir(ruta.c_str(), true, &h), HISTORIAL_ERROR_VERSION);
    Historial_Cerrar(h);
    h = nullptr;
    EXPECT_EQ(Historial_Abrir((carpeta + "/missing.sqlite").c_str(), true, &h), HISTORIAL_ERROR_ABRIR);
}

TEST_F(HistorialTest, AProcessKilledWhileWritingLeavesEveryStoredReadWhole) {
    {
        ASSERT_EQ(Historial_Abrir(ruta.c_str(), false, &h), HISTORIAL_OK);
        int medidor = 0;
        ASSERT_EQ(Historial_Medidor(h, "Board A", "", 1, &medidor), HISTORIAL_OK);
        Historial_Cerrar(h);
        h = nullptr;
    }
    const pid_t hijo = fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        // Writes reads of 33 values for as long as it lives.
        Historial* w = nullptr;
        if (Historial_Abrir(ruta.c_str(), false, &w) != HISTORIAL_OK) _exit(2);
        for (int k = 0;; ++k) {
            const auto m = Lectura(k);
            if (Historial_Escribir(w, 1, 1000LL * k, m.data(), static_cast<int>(m.size())) != HISTORIAL_OK) _exit(3);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_EQ(kill(hijo, SIGKILL), 0);
    int estado = 0;
    ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFSIGNALED(estado)) << "the writer stopped on its own: status " << estado;

    ASSERT_EQ(Historial_Abrir(ruta.c_str(), false, &h), HISTORIAL_OK) << Historial_UltimoError(h);
    std::int64_t desde = 0, hasta = 0;
    ASSERT_EQ(Historial_Periodo(h, 1, &desde, &hasta), HISTORIAL_OK);
    ASSERT_GT(hasta, 0) << "some reads were stored before the kill";
    // Every read stored has all its 33 values, and no read is missing before the last.
    for (int c : {1, 17, 33}) {
        std::vector<PuntoHistorial> p;
        ASSERT_EQ(Historial_Leer(h, 1, MAGNITUD_CORRIENTE, c, 0, hasta, &p), HISTORIAL_OK);
        EXPECT_EQ(static_cast<std::int64_t>(p.size()), hasta / 1000 + 1) << "circuit " << c;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(ruta.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(HistorialTest, ADamagedFileIsFoundOnCheckingAndItsUnreadablePeriodsAreNamed) {
    ASSERT_EQ(Historial_Abrir(ruta.c_str(), false, &h), HISTORIAL_OK) << Historial_UltimoError(h);
    int medidor = 0;
    ASSERT_EQ(Historial_Medidor(h, "Board A", "tcp", 1, &medidor), HISTORIAL_OK);
    const std::int64_t t0 = 1'700'000'000'000;
    constexpr int LECTURAS = 600;
    for (int k = 0; k < LECTURAS; ++k) {
        const auto m = Lectura(k);
        ASSERT_EQ(Historial_Escribir(h, medidor, t0 + 1000 * k, m.data(), static_cast<int>(m.size())), HISTORIAL_OK);
    }
    ASSERT_EQ(Historial_Comprobar(h), HISTORIAL_OK) << Historial_UltimoError(h);
    Historial_Cerrar(h);
    h = nullptr;
    // Two leaf pages in the middle of the reads: a read is one row, so the reads on
    // them are lost for every circuit alike.
    ASSERT_EQ(kavro_test::DanarMuestras(ruta, 0.5, 2).size(), 2u);

    ASSERT_EQ(Historial_Abrir(ruta.c_str(), true, &h), HISTORIAL_OK) << Historial_UltimoError(h);
    EXPECT_EQ(Historial_Comprobar(h), HISTORIAL_ERROR_DANADO);
    EXPECT_STRNE(Historial_UltimoError(h), "");

    int circuitosDanados = 0;
    for (int c = 1; c <= 33; ++c) {
        std::vector<PuntoHistorial> puntos;
        std::vector<PeriodoHistorial> ilegibles;
        ASSERT_EQ(Historial_Leer(h, medidor, MAGNITUD_CORRIENTE, c, t0, t0 + 1000 * LECTURAS, &puntos, &ilegibles),
                  HISTORIAL_OK)
            << "circuit " << c << ": " << Historial_UltimoError(h);
        // Every point read is what was written; every point not read lies in a period named.
        std::size_t i = 0;
        for (int k = 0; k < LECTURAS; ++k) {
            const std::int64_t t = t0 + 1000 * k;
            if (i < puntos.size() && puntos[i].tiempoMs == t) {
                EXPECT_DOUBLE_EQ(puntos[i++].valor, c + k / 10.0);
                continue;
            }
            bool nombrado = false;
            for (const PeriodoHistorial& p : ilegibles) nombrado = nombrado || (p.desdeMs <= t && t <= p.hastaMs);
            ASSERT_TRUE(nombrado) << "circuit " << c << ", read " << k << " is missing and no period names it";
        }
        EXPECT_EQ(i, puntos.size());
        if (ilegibles.empty()) continue;
        ++circuitosDanados;
        // Two pages hold a few hundred reads: the periods named are no wider than the damage.
        std::int64_t ancho = 0;
        for (const PeriodoHistorial& p : ilegibles) ancho += p.hastaMs - p.desdeMs;
        EXPECT_LT(ancho, 1000 * 500) << "circuit " << c;
        EXPECT_LT(puntos.size(), static_cast<std::size_t>(LECTURAS));
        // Read without asking for the periods, the damage is an error, never a short series.
        std::vector<PuntoHistorial> todo;
        EXPECT_EQ(Historial_Leer(h, medidor, MAGNITUD_CORRIENTE, c, t0, t0 + 1000 * LECTURAS, &todo),
                  HISTORIAL_ERROR_DANADO);
    }
    EXPECT_EQ(circuitosDanados, 33);
}

// The disk fills up under the collector: the write fails with the reason,
// nothing of it is stored, what was stored stays whole, and the next write
// goes in once there is room again.
TEST_F(HistorialTest, AWriteOnAFullDiskFailsWholeAndSaysWhy) {
    ASSERT_EQ(Historial_Abrir(ruta.c_str(), false, &h), HISTORIAL_OK) << Historial_UltimoError(h);
    int medidor = 0;
    ASSERT_EQ(Historial_Medidor(h, "Board A", "", 1, &medidor), HISTORIAL_OK);
    for (int k = 0; k < 3; ++k) {
        const auto m = Lectura(k);
        ASSERT_EQ(Historial_Escribir(h, medidor, 1000LL * k, m.data(), static_cast<int>(m.size())), HISTORIAL_OK);
    }
    std::uintmax_t mayor = 0;
    for (const auto& e : std::filesystem::directory_iterator(carpeta)) mayor = std::max(mayor, e.file_size());
    {
        DiscoLleno disco(mayor + 100);
        ASSERT_TRUE(disco.Lleno());
        for (int k = 3; k < 50; ++k) {  // enough to need more room than there is
            const auto m = Lectura(k);
            const int r = Historial_Escribir(h, medidor, 1000LL * k, m.data(), static_cast<int>(m.size()));
            if (r == HISTORIAL_OK) continue;
            EXPECT_EQ(r, HISTORIAL_ERROR_SQL);
            EXPECT_STRNE(Historial_UltimoError(h), "");
            break;
        }
    }
    std::int64_t desde = 0, hasta = 0;
    ASSERT_EQ(Historial_Periodo(h, medidor, &desde, &hasta), HISTORIAL_OK);
    ASSERT_LT(hasta, 49000) << "the disk never filled";
    const auto m = Lectura(99);
    ASSERT_EQ(Historial_Escribir(h, medidor, hasta + 2000, m.data(), static_cast<int>(m.size())), HISTORIAL_OK)
        << Historial_UltimoError(h);
    // Every stored read whole: all 33 values at each time, the failed one absent.
    for (int c : {1, 33}) {
        std::vector<PuntoHistorial> p;
        ASSERT_EQ(Historial_Leer(h, medidor, MAGNITUD_CORRIENTE, c, 0, hasta + 2000, &p), HISTORIAL_OK);
        EXPECT_EQ(static_cast<std::int64_t>(p.size()), hasta / 1000 + 2) << "circuit " << c;
        EXPECT_EQ(p.back().tiempoMs, hasta + 2000);
    }
}

}  // namespace

// The collector keeps its history file up between reads: a file holding far
// more expired reads than one step deletes is rolled up and purged while
// every read of the meters goes on being stored.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "collect/collector.h"
#include "collect/config.h"
#include "collect/link_driver.h"
#include "collect/meter_reads.h"
#include "history/history_store.h"
#include "meter/quantities.h"
#include "tests/support/good_driver.h"
#include "tests/support/temporary_history.h"

namespace {

using namespace kavro::collect;
namespace fs = std::filesystem;

std::int64_t AhoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(CollectorUpkeep, ALargeExpiredFileIsPurgedInStepsWhileEveryReadIsStored) {
    const kavro_test::HistorialTemporal temporal("collect-upkeep");
    const fs::path ruta = temporal.Ruta();

    // 20000 reads of the meter 40 days old: 40 steps of deleting, and more of rolling up.
    constexpr int VIEJAS = 20000;
    const std::int64_t viejo = AhoraMs() - 40LL * 86400000;
    {
        Historial* h = nullptr;
        ASSERT_EQ(Historial_Abrir(ruta.c_str(), false, &h), HISTORIAL_OK);
        int medidor = 0;
        ASSERT_EQ(Historial_Medidor(h, "upkeep-1", "tcp 127.0.0.1:9", 1, &medidor), HISTORIAL_OK);
        std::vector<MuestraHistorial> m;
        MuestrasHueco({"measurements"}, 1, m);
        for (MuestraHistorial& s : m) s.valor = 1.5;
        ASSERT_EQ(Historial_Escribir(h, medidor, viejo, m.data(), static_cast<int>(m.size())), HISTORIAL_OK);
        Historial_Cerrar(h);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(ruta.c_str(), &db), SQLITE_OK);
        const std::string copiar =
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < " + std::to_string(VIEJAS - 1) +
            ") INSERT INTO reads (id, meter, time_ms, layout, vals, results) SELECT id + 10000 * k, meter,"
            " time_ms + 10000 * k, layout, vals, results FROM n, reads";
        ASSERT_EQ(sqlite3_exec(db, copiar.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    ASSERT_EQ(kavro_test::NumeroSql(ruta, "SELECT count(*) FROM reads"), VIEJAS);
    const std::int64_t nuevas = viejo + 10000LL * VIEJAS;  // the run's reads come after

    const std::string texto = "[collector]\nhistory = " + ruta.string() +
                              "\nraw_days = 30\nlog_level = info\n"
                              "[link upkeep]\ntcp = 127.0.0.1:9\ninterval = 0.1\nread = measurements\nmeter = 1 upkeep-1\n";
    ConfiguracionColector config;
    std::string error;
    ASSERT_EQ(AnalizarConfiguracion(texto, "upkeep.conf", config, error), 1) << error;
    EXPECT_EQ(config.lecturasDias, 30);
    auto lecturas = std::make_shared<std::atomic<int>>(0);
    EntornoColector entorno;
    entorno.fabrica = [lecturas](const EnlaceColector&) { return std::make_unique<kavro_test::ConductorBueno>(1, lecturas); };
    volatile std::sig_atomic_t parar = 0;
    testing::internal::CaptureStderr();
    const std::int64_t inicio = AhoraMs();
    std::thread colector([&] { Colectar(config, 0, &parar, entorno); });
    // Until the expired reads are gone (or a minute, on a machine far too slow).
    long long quedan = VIEJAS;
    // Ten reads at least, so that reads are seen going on beside the purge.
    for (int i = 0; i < 600 && (quedan > 0 || *lecturas < 10); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long long n = kavro_test::NumeroSql(ruta, "SELECT count(*) FROM reads WHERE time_ms < " + std::to_string(nuevas));
        if (n >= 0) quedan = n;
        if (i == 2) {
            EXPECT_GT(quedan, 0) << "the purge goes in steps, not all at once";
        }
    }
    parar = 1;
    colector.join();
    const std::string registro = testing::internal::GetCapturedStderr();
    EXPECT_EQ(quedan, 0) << registro;
    EXPECT_EQ(registro.find("history " + ruta.string() + ":"), std::string::npos) << registro;

    Historial* h = nullptr;
    ASSERT_EQ(Historial_Abrir(ruta.c_str(), true, &h), HISTORIAL_OK);
    std::vector<PuntoHistorial> puntos;
    ASSERT_EQ(Historial_Leer(h, 1, MAGNITUD_TENSION, 0, inicio, INT64_MAX, &puntos), HISTORIAL_OK);
    EXPECT_GE(*lecturas, 10);
    EXPECT_EQ(static_cast<int>(puntos.size()), *lecturas) << "every read of the run is stored";
    // The old period is still there, from the roll-ups.
    std::vector<ResumenHistorial> dias;
    ASSERT_EQ(Historial_LeerResumen(h, 1, MAGNITUD_TENSION, 0, RESUMEN_DIA_MS, 0, nuevas, &dias), HISTORIAL_OK);
    int buenos = 0;
    for (const ResumenHistorial& d : dias) buenos += d.buenos;
    EXPECT_EQ(buenos, VIEJAS);
    Historial_Cerrar(h);
}

}  // namespace

// The consumption export from a history file to CSV: the rows of every meter
// or of one named, its UTC or local times with their offset, the meter's sum,
// notes, and the failures (no such meter, a file that cannot be written).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "collect/export_consumption.h"
#include "history/history_events.h"
#include "history/history_store.h"
#include "meter/quantities.h"

namespace {

constexpr std::int64_t H = 3600 * 1000;
constexpr std::int64_t LUNES = 1772409600000;  // 2026-03-02 00:00 UTC

std::vector<std::string> Lineas(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::vector<std::string> out;
    for (std::string l; std::getline(f, l);) {
        EXPECT_FALSE(l.empty() || l.back() != '\r') << "CRLF line ends";
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

class ExportarConsumoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string plantilla = (std::filesystem::temp_directory_path() / "kavro-export-XXXXXX").string();
        ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
        carpeta = plantilla;
        historial = carpeta + "/history.sqlite";
        csv = carpeta + "/consumption.csv";
        Historial* h = nullptr;
        ASSERT_EQ(Historial_Abrir(historial.c_str(), false, &h), HISTORIAL_OK);
        int a = 0, b = 0;
        ASSERT_EQ(Historial_Medidor(h, "Board, A", "", 1, &a), HISTORIAL_OK);
        ASSERT_EQ(Historial_Medidor(h, "Board B", "", 2, &b), HISTORIAL_OK);
        // A day and an hour of hourly reads: Board A's circuits 1 and 2 use
        // 1 and 2 kWh an hour, Board B's circuit 5 uses 0.25; Board B is reset at 12:00.
        for (std::int64_t t = LUNES; t <= LUNES + 25 * H; t += H) {
            const double horas = static_cast<double>(t - LUNES) / H;
            const MuestraHistorial ma[] = {{MAGNITUD_ENERGIA, 1, 10 + horas, 1}, {MAGNITUD_ENERGIA, 2, 20 + 2 * horas, 1}};
            ASSERT_EQ(Historial_Escribir(h, a, t, ma, 2), HISTORIAL_OK);
            const MuestraHistorial mb[] = {{MAGNITUD_ENERGIA, 5, t > LUNES + 12 * H ? 0.25 * (horas - 12) : 7 + 0.25 * horas, 1}};
            ASSERT_EQ(Historial_Escribir(h, b, t, mb, 1), HISTORIAL_OK);
        }
        ASSERT_EQ(Historial_EscribirEvento(h, b, LUNES + 12 * H, EVENTO_CONTADOR, "energy 5: 10 -> 0"), HISTORIAL_OK);
        Historial_Cerrar(h);
    }
    void TearDown() override { std::filesystem::remove_all(carpeta); }
    std::string carpeta, historial, csv;
};

TEST_F(ExportarConsumoTest, EveryMeterPerUtcDayWithItsSumAndNotes) {
    OpcionesExportarConsumo o;
    o.utc = true;
    std::string motivo;
    ASSERT_EQ(ExportarConsumo(historial.c_str(), csv.c_str(), o, &motivo), 0) << motivo;
    const std::vector<std::string> l = Lineas(csv);
    const std::vector<std::string> esperado = {
        "period_start,period_end,meter,circuit,kwh,coverage_percent,notes",
        "2026-03-02T00:00:00Z,2026-03-03T00:00:00Z,\"Board, A\",1,24.000,100.0,",
        "2026-03-02T00:00:00Z,2026-03-03T00:00:00Z,\"Board, A\",2,48.000,100.0,",
        "2026-03-02T00:00:00Z,2026-03-03T00:00:00Z,\"Board, A\",0,72.000,100.0,",
        "2026-03-03T00:00:00Z,2026-03-03T01:00:00Z,\"Board, A\",1,1.000,100.0,",
        "2026-03-03T00:00:00Z,2026-03-03T01:00:00Z,\"Board, A\",2,2.000,100.0,",
        "2026-03-03T00:00:00Z,2026-03-03T01:00:00Z,\"Board, A\",0,3.000,100.0,",
        "2026-03-02T00:00:00Z,2026-03-03T00:00:00Z,Board B,5,6.000,100.0,counter event",
        "2026-03-02T00:00:00Z,2026-03-03T00:00:00Z,Board B,0,6.000,100.0,counter event",
        "2026-03-03T00:00:00Z,2026-03-03T01:00:00Z,Board B,5,0.250,100.0,",
        "2026-03-03T00:00:00Z,2026-03-03T01:00:00Z,Board B,0,0.250,100.0,",
    };
    EXPECT_EQ(l, esperado);
}

TEST_F(ExportarConsumoTest, OneMeterInLocalTimeWithItsOffsetAndTheFailures) {
    const char* antes = std::getenv("TZ");
    const std::string tzAntes = antes != nullptr ? antes : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    OpcionesExportarConsumo o;
    o.medidor = "Board B";
    o.paso = CONSUMO_TODO;
    o.desdeMs = LUNES - H;  // local midnight (+01:00)
    o.hastaMs = LUNES + 23 * H;
    std::string motivo;
    EXPECT_EQ(ExportarConsumo(historial.c_str(), csv.c_str(), o, &motivo), 0) << motivo;
    const std::vector<std::string> l = Lineas(csv);
    ASSERT_EQ(l.size(), 3u);
    // The hour before the first read is not covered: 23 of 24 hours (not a
    // gap: no longer than three of the usual hour between reads).
    EXPECT_EQ(l[1], "2026-03-02T00:00:00+01:00,2026-03-03T00:00:00+01:00,Board B,5,5.750,95.8,counter event");

    o.medidor = "Board C";
    EXPECT_EQ(ExportarConsumo(historial.c_str(), csv.c_str(), o, &motivo), 2);
    EXPECT_NE(motivo.find("Board C"), std::string::npos) << motivo;
    EXPECT_EQ(Lineas(csv).size(), 3u) << "the file keeps what it held";
    o.medidor.clear();
    EXPECT_EQ(ExportarConsumo(historial.c_str(), (carpeta + "/missing/out.csv").c_str(), o, &motivo), 1);
    EXPECT_FALSE(motivo.empty());
    EXPECT_EQ(ExportarConsumo((carpeta + "/none.sqlite").c_str(), csv.c_str(), o, &motivo), 1);
    if (antes != nullptr) setenv("TZ", tzAntes.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace

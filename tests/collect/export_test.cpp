// kavro-collect export run as a program on a history file written by the
// test: line protocol as the InfluxDB output sends it, Home Assistant's
// hourly statistics of the energy counters, the span and meter chosen, and an
// output file written whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "history/history_store.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

constexpr long long T0 = 1797552000000;  // 2026-12-18T00:00:00Z
constexpr long long MIN = 60000;

class Exportar : public ProgramRun {
public:
    Exportar() : ProgramRun("kavro-export-test") {
        Historial* h = nullptr;
        EXPECT_EQ(Historial_Abrir(Ruta().c_str(), false, &h), HISTORIAL_OK);
        int a = 0, b = 0;
        Historial_Medidor(h, "Board A", "tcp 127.0.0.1:502", 1, &a);
        Historial_Medidor(h, "pump-2", "tcp 127.0.0.1:502", 2, &b);
        // Board A: its first energy counter over three hours, set back to 0
        // (a reset) in the third; one read failed whole.
        struct Lectura {
            long long t;
            double energia;  // < 0: the read failed
            double tension;
        } lecturas[] = {{10, 100.1f, 230.5}, {50, 100.2f, 231}, {80, 101.25f, 230.25}, {100, -1, 0}, {125, 0.5f, 229.75}, {150, 1.1f, 230}};
        for (const Lectura& l : lecturas) {
            const int r = l.energia < 0 ? -1 : 1;
            std::vector<MuestraHistorial> m = {{"voltage", 0, l.tension, r}, {"current", 2, 1.5, r}, {"energy", 1, l.energia, r},
                                               {"energy2", 1, 7, r}, {"energy", 2, 0, -3}};
            EXPECT_EQ(Historial_Escribir(h, a, T0 + l.t * MIN, m.data(), static_cast<int>(m.size())), HISTORIAL_OK);
        }
        std::vector<MuestraHistorial> m = {{"voltage", 0, 240, 1}};
        Historial_Escribir(h, b, T0 + 20 * MIN, m.data(), 1);
        Historial_Cerrar(h);
    }
    fs::path Ruta() const { return Dir() / "history.sqlite"; }
    int Correr(std::vector<std::string> args) {
        args.insert(args.begin(), {"export", "--history", Ruta().string()});
        return ProgramRun::Correr(KAVRO_COLLECT_PATH, args);
    }
};

std::string Linea(const std::string& serie, const std::string& campos, long long minuto) {
    return "kavro,meter=" + serie + " " + campos + " " + std::to_string(T0 + minuto * MIN) + "\n";
}

TEST(CollectExport, LineProtocolAsTheOutputSendsItInTheSpanAsked) {
    Exportar e;
    ASSERT_EQ(e.Correr({"--format", "line", "--meter", "Board A", "--from", "2026-12-18T00:50:00Z", "--to", "2026-12-18T03:30+01:00"}), 0)
        << e.Errores();
    // The circuits in the order the catalogue gives their first quantity.
    std::string esperado;
    for (const auto& [minuto, tension, energia] : {std::tuple{50, "231", "100.199997"}, {80, "230.25", "101.25"}, {125, "229.75", "0.5"}})
        esperado += Linea("Board\\ A", std::string("voltage=") + tension, minuto) + Linea("Board\\ A,circuit=2", "current=1.5", minuto) +
                    Linea("Board\\ A,circuit=1", std::string("energy=") + energia + ",energy2=7", minuto);
    EXPECT_EQ(e.Salida(), esperado);
    ASSERT_EQ(e.Correr({"--format", "line", "--from", "2026-12-18T00:15Z", "--to", "2026-12-18T00:30Z"}), 0) << e.Errores();
    EXPECT_EQ(e.Salida(), Linea("pump-2", "voltage=240", 20));
}

TEST(CollectExport, HourlyStatisticsOfTheCountersWithExactSums) {
    Exportar e;
    ASSERT_EQ(e.Correr({"--format", "ha-statistics", "--meter", "Board A", "--output", "stats.csv"}), 0) << e.Errores();
    EXPECT_EQ(e.Salida(), "");
    // 100.1 -> 100.2 is 0.1, not 0.099998...; the reset to 0.5 counts 0.5.
    EXPECT_EQ(e.Archivo("stats.csv"),
              "statistic_id,unit,start,state,sum\n"
              "kavro:board_a_energy_1,kWh,18.12.2026 00:00,100.2,0.1\n"
              "kavro:board_a_energy_1,kWh,18.12.2026 01:00,101.25,1.15\n"
              "kavro:board_a_energy_1,kWh,18.12.2026 02:00,1.1,2.25\n"
              "kavro:board_a_energy2_1,,18.12.2026 00:00,7,0\n"
              "kavro:board_a_energy2_1,,18.12.2026 01:00,7,0\n"
              "kavro:board_a_energy2_1,,18.12.2026 02:00,7,0\n");
}

// Energy per period from the command line: the whole stored span as one UTC
// period without --from and --to, a fall with no event left out and said.
TEST(CollectExport, ConsumptionPerPeriodAsCsv) {
    Exportar e;
    ASSERT_EQ(e.Correr({"--format", "consumption", "--meter", "Board A", "--period", "all", "--utc", "--output", "use.csv"}), 0)
        << e.Errores();
    const std::string csv = e.Archivo("use.csv");
    EXPECT_EQ(csv.rfind("period_start,period_end,meter,circuit,kwh,coverage_percent,notes\r\n"
                        "2026-12-18T00:10:00Z,2026-12-18T02:30:00Z,Board A,1,",
                        0),
              0u)
        << csv;
    EXPECT_NE(csv.find("counter went down"), std::string::npos) << csv;
    EXPECT_EQ(csv.find("pump-2"), std::string::npos) << csv;
    // Every meter, per day in UTC: both meters' rows.
    ASSERT_EQ(e.Correr({"--format", "consumption", "--utc", "--from", "2026-12-18"}), 0) << e.Errores();
    EXPECT_NE(e.Salida().find(",Board A,0,"), std::string::npos) << e.Salida();
}

TEST(CollectExport, TheOutputFileIsWholeOrUntouchedAndBadLinesAreRefused) {
    Exportar e;
    std::ofstream(e.Dir() / "old.csv") << "kept\n";
    // A meter the file does not have: a failure, and the old file as it was.
    EXPECT_EQ(e.Correr({"--format", "line", "--meter", "nobody", "--output", (e.Dir() / "old.csv").string()}), 1);
    EXPECT_NE(e.Errores().find("has no meter nobody"), std::string::npos) << e.Errores();
    EXPECT_EQ(e.Archivo("old.csv"), "kept\n");
    EXPECT_EQ(e.Correr({"--format", "line", "--output", (e.Dir() / "no-such-dir" / "x").string()}), 1);
    EXPECT_FALSE(fs::exists(e.Dir() / "no-such-dir"));
    ASSERT_EQ(e.Correr({"--format", "line", "--output", (e.Dir() / "old.csv").string()}), 0) << e.Errores();
    EXPECT_EQ(e.Archivo("old.csv").rfind("kavro,meter=Board\\ A voltage=230.5 ", 0), 0u);
    for (const auto& dir : fs::directory_iterator(e.Dir()))
        EXPECT_EQ(dir.path().filename().string().find(".part-"), std::string::npos) << dir.path();

    struct Caso {
        std::vector<std::string> args;
        const char* error;
    } casos[] = {
        {{"--format", "csv"}, "give --format line, ha-statistics or consumption"},
        {{"--format", "consumption", "--period", "year"}, "bad --period year (day, week, month or all)"},
        {{"--format", "line", "--utc"}, "--utc is for --format consumption"},
        {{"--format", "line", "--from", "18.12.2026"}, "bad --from 18.12.2026 (ISO 8601"},
        {{"--format", "line", "--from", "2026-12-18", "--to", "2026-12-17"}, "--to is not after --from"},
        {{"--format", "line", "stray"}, "unexpected stray"},
    };
    for (const Caso& k : casos) {
        EXPECT_EQ(e.Correr(k.args), 2) << k.error;
        EXPECT_NE(e.Errores().find(k.error), std::string::npos) << e.Errores();
    }
    EXPECT_EQ(ProgramRun("kavro-export-help").Correr(KAVRO_COLLECT_PATH, {"export", "--help"}), 0);
}

}  // namespace

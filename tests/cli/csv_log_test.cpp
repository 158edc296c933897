// The CSV log with a stand-in reader: header once, one complete row per
// successful read, nothing for a failed one, and a clean stop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/csv_log.h"
#include "tests/support/full_disk.h"

namespace {

using namespace kavro::cli;
namespace fs = std::filesystem;

std::vector<std::string> Lineas(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

std::vector<std::string> Campos(const std::string& linea) {
    std::vector<std::string> v;
    std::stringstream in(linea);
    for (std::string c; std::getline(in, c, ',');) v.push_back(c);
    return v;
}

class RegistroCsv : public ::testing::Test {
protected:
    void SetUp() override {
        char plantilla[] = "/tmp/kavro-cli-log-XXXXXX";
        ASSERT_NE(mkdtemp(plantilla), nullptr);
        dir = plantilla;
        archivo = dir / "meter.csv";
        errores = std::tmpfile();
    }
    void TearDown() override {
        std::fclose(errores);
        fs::remove_all(dir);
    }
    std::string Errores() {
        std::rewind(errores);
        std::string s;
        for (int ch; (ch = std::fgetc(errores)) != EOF;) s += static_cast<char>(ch);
        return s;
    }
    // A reader whose n-th call (from 1) fails when n is in `fallan`; values tell the call apart.
    std::function<int(Muestra&)> Lector(std::vector<int> fallan) {
        return [this, fallan](Muestra& m) {
            ++llamadas;
            if (std::find(fallan.begin(), fallan.end(), llamadas) != fallan.end()) return -1;
            m.tension = 230.0f + static_cast<float>(llamadas);
            for (int k = 0; k < kavro::CIRCUITOS; ++k) {
                m.corriente[k] = static_cast<float>(k + 1);
                m.potencia[k] = 0.5f;
                m.energia1[k] = 1e6f;
                m.energia2[k] = -1.25f;
            }
            return 1;
        };
    }
    fs::path dir, archivo;
    std::FILE* errores = nullptr;
    int llamadas = 0;
    volatile std::sig_atomic_t parar = 0;
};

TEST_F(RegistroCsv, HeaderOnceThenOneCompleteRowPerSuccessfulRead) {
    EXPECT_EQ(Registrar({archivo.string(), 0.01, 4, 0, 0.01}, Lector({2}), &parar, errores), 1);
    EXPECT_EQ(llamadas, 4);
    auto lineas = Lineas(archivo);
    ASSERT_EQ(lineas.size(), 5u);  // header, three rows and the gap row of the failed read
    // The gap row: the time of the failed read and every value empty.
    const auto hueco = Campos(lineas[2] + "x");
    ASSERT_EQ(hueco.size(), 2u + 4u * 33u);
    EXPECT_FALSE(hueco[0].empty());
    for (std::size_t k = 1; k + 1 < hueco.size(); ++k) EXPECT_EQ(hueco[k], "") << k;
    lineas.erase(lineas.begin() + 2);
    const auto cabecera = Campos(lineas[0]);
    ASSERT_EQ(cabecera.size(), 2u + 4u * 33u);
    EXPECT_EQ(cabecera[0], "timestamp");
    EXPECT_EQ(cabecera[1], "voltage_V");
    EXPECT_EQ(cabecera[2], "current_1_A");
    EXPECT_EQ(cabecera[34], "current_33_A");
    EXPECT_EQ(cabecera[35], "power_1_kW");
    EXPECT_EQ(cabecera[68], "energy_1_kWh");
    EXPECT_EQ(cabecera[134 - 1], "energy2_33");
    const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
    const char* tensiones[] = {"231", "233", "234"};  // the second read failed
    for (int i = 0; i < 3; ++i) {
        const auto f = Campos(lineas[static_cast<std::size_t>(i) + 1]);
        ASSERT_EQ(f.size(), cabecera.size());
        EXPECT_TRUE(std::regex_match(f[0], iso)) << f[0];
        EXPECT_EQ(f[1], tensiones[i]);
        EXPECT_EQ(f[34], "33");
        EXPECT_EQ(f[68], "1e+06");
        EXPECT_EQ(f[133], "-1.25");
    }
    EXPECT_NE(Errores().find("read failed, link lost"), std::string::npos);
    EXPECT_NE(Errores().find("link back"), std::string::npos);
    EXPECT_NE(Errores().find("log ended: 3 rows written, 1 reads failed, 1 gaps"), std::string::npos) << Errores();

    // A second run appends rows and no second header.
    llamadas = 0;
    EXPECT_EQ(Registrar({archivo.string(), 0.01, 2}, Lector({}), &parar, errores), 0);
    lineas = Lineas(archivo);
    ASSERT_EQ(lineas.size(), 7u);
    EXPECT_EQ(std::count(lineas.begin(), lineas.end(), lineas[0]), 1);
}

// Failed reads in a row: one gap, the link reopened before each retry, the
// pause doubling up to its bound; the count includes the failed reads.
TEST_F(RegistroCsv, ReopensWithAGrowingBoundedPause) {
    std::vector<std::chrono::steady_clock::time_point> intentos;
    int reaperturas = 0;
    auto leer = Lector({1, 2, 3, 4, 5});
    ResumenRegistro resumen;
    EXPECT_EQ(Registrar({archivo.string(), 0.01, 7, 0, 0.05, 0.2},
                        [&](Muestra& m) {
                            intentos.push_back(std::chrono::steady_clock::now());
                            return leer(m);
                        },
                        &parar, errores,
                        [&](std::string&) {
                            ++reaperturas;
                            return 1;
                        },
                        &resumen),
              1);
    ASSERT_EQ(intentos.size(), 7u);
    EXPECT_EQ(reaperturas, 5);  // before each read after a failure
    const double pausas[] = {0.05, 0.1, 0.2, 0.2, 0.2};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_GE(std::chrono::duration<double>(intentos[i + 1] - intentos[i]).count(), pausas[i] - 0.001) << i;
    }
    EXPECT_EQ(resumen.filas, 2);
    EXPECT_EQ(resumen.fallidas, 5);
    EXPECT_EQ(resumen.huecos, 1);
    EXPECT_EQ(Lineas(archivo).size(), 4u);  // header, gap row, two rows
    EXPECT_NE(Errores().find("still no link"), std::string::npos);
}

// A failed reopening counts as a failed read; the read is not tried.
TEST_F(RegistroCsv, FailedReopeningIsAFailedRead) {
    ResumenRegistro resumen;
    EXPECT_EQ(Registrar({archivo.string(), 0.01, 3, 0, 0.01}, Lector({1}), &parar, errores,
                        [](std::string& motivo) {
                            motivo = "cannot connect";
                            return -1;
                        },
                        &resumen),
              1);
    EXPECT_EQ(llamadas, 1);
    EXPECT_EQ(resumen.fallidas, 3);
    EXPECT_EQ(resumen.huecos, 1);
    EXPECT_NE(Errores().find("still no link: cannot connect"), std::string::npos) << Errores();
}

TEST_F(RegistroCsv, DurationEndsTheLog) {
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(Registrar({archivo.string(), 0.1, 0, 0.45}, Lector({}), &parar, errores), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2));
    EXPECT_EQ(llamadas, 5);  // at 0, 0.1, 0.2, 0.3 and 0.4 s
}

TEST_F(RegistroCsv, EmptyExistingFileGetsTheHeader) {
    std::ofstream(archivo).close();
    EXPECT_EQ(Registrar({archivo.string(), 0.01, 1}, Lector({}), &parar, errores), 0);
    const auto lineas = Lineas(archivo);
    ASSERT_EQ(lineas.size(), 2u);
    EXPECT_EQ(Campos(lineas[0])[0], "timestamp");
}

TEST_F(RegistroCsv, StopFlagEndsTheWaitBetweenReads) {
    // A long interval: the stop set during the first read ends the log
    // without waiting for the second tick.
    auto leer = Lector({});
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(Registrar({archivo.string(), 30.0, 0},
                        [&](Muestra& m) {
                            parar = 1;
                            return leer(m);
                        },
                        &parar, errores),
              0);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5));
    EXPECT_EQ(Lineas(archivo).size(), 2u);
}

// The disk fills up in the middle of the second row: the part written is cut
// off again, the rows are held and written, in order, once there is room; the
// summary counts the failed writes. Rows still held at the end are counted as
// not written, and the file still holds whole rows only.
TEST_F(RegistroCsv, AFullDiskNeverLeavesAPartRow) {
    auto leer = Lector({});
    Muestra muestra{};
    leer(muestra);
    llamadas = 0;
    const std::size_t cabecera = CabeceraRegistro().size();
    const std::size_t fila = FilaRegistro("2026-01-01T00:00:00+00:00", muestra).size();
    {
        DiscoLleno disco(cabecera + fila + fila / 2);
        ASSERT_TRUE(disco.Lleno());
        ResumenRegistro resumen;
        EXPECT_EQ(Registrar({archivo.string(), 0.01, 5},
                            [&](Muestra& m) {
                                if (llamadas == 3) disco.Vaciar();  // room again before the fourth read
                                return leer(m);
                            },
                            &parar, errores, {}, &resumen),
                  1);
        EXPECT_EQ(resumen.filas, 5);
        EXPECT_EQ(resumen.escriturasFallidas, 2);
        EXPECT_EQ(resumen.perdidas, 0);
    }
    auto lineas = Lineas(archivo);
    ASSERT_EQ(lineas.size(), 6u);
    for (std::size_t i = 1; i < lineas.size(); ++i) {
        const auto f = Campos(lineas[i]);
        ASSERT_EQ(f.size(), 2u + 4u * 33u) << i;
        EXPECT_EQ(f[1], std::to_string(230 + i)) << "rows in the order read";
    }
    EXPECT_NE(Errores().find("cannot write " + archivo.string() + ": File too large; rows are held"), std::string::npos)
        << Errores();
    EXPECT_NE(Errores().find("written again, the 3 held data rows included"), std::string::npos) << Errores();
    EXPECT_NE(Errores().find("log ended: 5 rows written, 0 reads failed, 0 gaps, 2 writes failed, 0 rows not written"),
              std::string::npos)
        << Errores();

    // Full to the last byte: nothing more goes in, the summary says so.
    const auto antes = fs::file_size(archivo);
    llamadas = 0;
    ResumenRegistro resumen;
    {
        DiscoLleno disco(antes + fila / 2);
        EXPECT_EQ(Registrar({archivo.string(), 0.01, 2}, Lector({}), &parar, errores, {}, &resumen), 1);
    }
    EXPECT_EQ(fs::file_size(archivo), antes);
    EXPECT_EQ(resumen.perdidas, 2);
    EXPECT_NE(Errores().find("0 rows written, 0 reads failed, 0 gaps, 3 writes failed, 2 rows not written"), std::string::npos)
        << Errores();
}

TEST_F(RegistroCsv, UnwritableFileIsAFailureBeforeAnyRead) {
    EXPECT_EQ(Registrar({(dir / "missing" / "meter.csv").string(), 0.01, 3}, Lector({}), &parar, errores), 1);
    EXPECT_EQ(llamadas, 0);
    EXPECT_NE(Errores().find("cannot open"), std::string::npos);
}

}  // namespace

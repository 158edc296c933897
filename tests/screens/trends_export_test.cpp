// The trends window's CSV export on a disk that fills up: the file holds the
// whole export or what it held before, and the reason is given.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "screens/trends_export.h"
#include "tests/support/full_disk.h"

namespace fs = std::filesystem;

namespace {

std::string Leer(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ExportacionCSV, AFullDiskLeavesTheEarlierFile) {
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
    char plantilla[] = "/tmp/kavro-trends-XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    const fs::path dir = plantilla;
    const fs::path archivo = dir / "trends.csv";
    std::vector<SerieTendencia> series(1);
    series[0].nombre = "Voltage";
    series[0].unidad = "V";
    for (int i = 0; i < 200; ++i) {
        series[0].tiempos.push_back(1.75e9 + i);
        series[0].valores.push_back(230.0 + i * 0.1);
    }
    ASSERT_EQ(EscribirCSVTendencias(archivo.c_str(), series), 1);
    const std::string antes = Leer(archivo);
    // The earlier export must be well over the 1024 given to DiscoLleno below, so that a file cut
    // short could not equal it.
    ASSERT_GT(antes.size(), 4096u);

    // As many values as before but different ones, so that a replaced file would differ from the
    // earlier text.
    series[0].valores.assign(200, 231.5);
    std::string motivo;
    int resultado = 0;
    {
        // Lives only inside this block, so the checks and the clean-up run after its destructor.
        DiscoLleno disco(1024);
        ASSERT_TRUE(disco.Lleno());
        resultado = EscribirCSVTendencias(archivo.c_str(), series, &motivo);
    }
    EXPECT_EQ(resultado, -1);
    EXPECT_EQ(motivo, "File too large");
    EXPECT_EQ(Leer(archivo), antes);
    // One entry in the directory means the failed export left no partial file beside the old one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

}  // namespace

// Whole-file writes: the target holds the old text or the whole new one, the
// temporary file beside it is this write's own, and nothing stays behind.
#include "platform/whole_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/full_disk.h"

namespace fs = std::filesystem;

namespace {

std::string Leer(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ArchivoEntero : public ::testing::Test {
protected:
    void SetUp() override {
        char plantilla[] = "/tmp/kavro-whole-XXXXXX";
        ASSERT_NE(mkdtemp(plantilla), nullptr);
        dir = plantilla;
        destino = dir / "settings.ini";
    }
    void TearDown() override { fs::remove_all(dir); }
    int Archivos() const {
        int n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
        return n;
    }
    fs::path dir, destino;
};

// A link planted where a temporary file could be expected: whatever it points
// to is left alone, and the target becomes a plain file with the new text.
TEST_F(ArchivoEntero, APlantedLinkIsNeverWrittenThrough) {
    const fs::path victima = dir / "victim";
    std::ofstream(victima, std::ios::binary) << "not to be touched";
    const fs::path previsible = destino.string() + "." + std::to_string(getpid()) + ".tmp";
    fs::create_symlink(victima, previsible);
    std::ofstream(destino, std::ios::binary) << "old";

    std::string motivo;
    ASSERT_EQ(EscribirArchivoEntero(destino.string(), "new text", motivo), 1) << motivo;
    EXPECT_EQ(Leer(victima), "not to be touched");
    EXPECT_FALSE(fs::is_symlink(destino));
    EXPECT_EQ(Leer(destino), "new text");
    EXPECT_TRUE(fs::is_symlink(previsible));
    EXPECT_EQ(Archivos(), 3);  // victim, link, target: no temporary file left
}

// A write that stops part-way (a full disk, here a file size limit) keeps the
// old text and leaves no temporary file; a folder that cannot hold files
// (its parent is a regular file) fails for any user, root included.
TEST_F(ArchivoEntero, AFailedWriteKeepsTheOldTextAndSaysWhy) {
    std::ofstream(destino, std::ios::binary) << "old";
    std::string motivo;
    int resultado = 0;
    {
        DiscoLleno disco(100);
        ASSERT_TRUE(disco.Lleno());
        resultado = EscribirArchivoEntero(destino.string(), std::string(1000, 'x'), motivo);
    }
    EXPECT_EQ(resultado, -2);
    EXPECT_FALSE(motivo.empty());
    EXPECT_EQ(Leer(destino), "old");
    EXPECT_EQ(Archivos(), 1);

    motivo.clear();
    EXPECT_EQ(EscribirArchivoEntero((destino / "inside").string(), "x", motivo), -1);
    EXPECT_FALSE(motivo.empty());
}

}  // namespace

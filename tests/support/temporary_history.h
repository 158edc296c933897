// A history file of a test's own: a fresh folder under the system's
// temporary folder, removed with everything in it when the value goes, and
// the path of a history file inside it (not created). And a number read
// back from such a file with SQL, beside the history's own interface.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kavro_test {

class HistorialTemporal {
public:
    // `nombre` names the folder: kavro-NOMBRE-XXXXXX.
    explicit HistorialTemporal(const std::string& nombre) {
        std::string plantilla = (std::filesystem::temp_directory_path() / ("kavro-" + nombre + "-XXXXXX")).string();
        // A throw fails the test (never a relative path, in whatever folder the test runs).
        if (mkdtemp(plantilla.data()) == nullptr) throw std::runtime_error("no temporary folder: " + plantilla);
        carpeta_ = plantilla;
    }
    ~HistorialTemporal() {
        std::error_code e;
        if (!carpeta_.empty()) std::filesystem::remove_all(carpeta_, e);
    }
    HistorialTemporal(const HistorialTemporal&) = delete;
    HistorialTemporal& operator=(const HistorialTemporal&) = delete;

    std::filesystem::path Ruta() const { return carpeta_ / "history.sqlite"; }

private:
    std::filesystem::path carpeta_;
};

// The first column of the first row `sql` gives on the file at `ruta`,
// opened read-only; -1 when there is none or the file cannot be read.
inline long long NumeroSql(const std::string& ruta, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    long long n = -1;
    if (sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

}  // namespace kavro_test

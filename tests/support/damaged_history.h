// A history file with damaged pages, as a disk fault or a copy cut short
// leaves it: pages of the reads table overwritten with zeros.
#pragma once

#include <sqlite3.h>

#include <fstream>
#include <string>
#include <vector>

namespace kavro_test {

// Zeroes `cuantas` consecutive leaf pages of the reads table, starting at
// the leaf that lies `fraccion` of the way through the table in key order
// (0 the first, 1 the last). The file must be closed. Returns the pages
// zeroed, empty when the file cannot be read or written.
inline std::vector<long> DanarMuestras(const std::string& ruta, double fraccion, int cuantas = 1) {
    sqlite3* db = nullptr;
    std::vector<long> hojas;
    long tamPagina = 0;
    if (sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 'reads' AND pagetype = 'leaf' ORDER BY path",
                               -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) hojas.push_back(sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
        if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            tamPagina = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    std::vector<long> danadas;
    if (hojas.empty() || tamPagina <= 0) return danadas;
    std::fstream f(ruta, std::ios::in | std::ios::out | std::ios::binary);
    const std::string ceros(static_cast<std::size_t>(tamPagina), '\0');
    auto primera = static_cast<std::size_t>(fraccion * static_cast<double>(hojas.size() - 1));
    for (std::size_t i = primera; i < hojas.size() && i < primera + static_cast<std::size_t>(cuantas); ++i) {
        f.seekp((hojas[i] - 1) * tamPagina);
        f.write(ceros.data(), tamPagina);
        danadas.push_back(hojas[i]);
    }
    return f ? danadas : std::vector<long>{};
}

}  // namespace kavro_test

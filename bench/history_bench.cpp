// The history file with a few hundred thousand reads of every quantity the
// collector stores (341 values, 10 s apart): bytes per read, the time of one
// write as the collector does it, and the upkeep that rolls up and purges a
// large part of it in steps: the longest step and the longest call.
//   build/bin/kavro-history-bench [READS] [RAW_DAYS]
// The reads are written in large transactions (the bench's own, through the
// history's internal writer), then one read per transaction as the collector
// does, to time it.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "history/history_db.h"
#include "history/history_internal.h"
#include "history/history_store.h"
#include "meter/quantities.h"

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;
// Read k lies at t0 + PASO_MS * k, so 8640 reads make a day.
constexpr std::int64_t PASO_MS = 10000;

double Ms(Reloj::time_point desde) { return std::chrono::duration<double, std::milli>(Reloj::now() - desde).count(); }

// Builds read k from k alone, so the same k gives the same values in each run. Quantities per
// circuit yield circuits 1 to 33, the others a single value under circuit 0.
std::vector<MuestraHistorial> Lectura(std::int64_t k) {
    std::vector<MuestraHistorial> m;
    for (const kavro::Magnitud& q : kavro::MAGNITUDES) {
        if (!(q.salidas & kavro::SALIDA_COLECTOR)) continue;
        for (int c = q.porCircuito ? 1 : 0; c <= (q.porCircuito ? 33 : 0); ++c) {
            // The sine's period grows with the circuit and the last term lifts each value by its
            // place in the read. At k = 0 the sine is 0, so circuit 7 at place 12 gives 70 + 12 =
            // 82.
            const double v = 10.0 * c + 3.0 * std::sin(static_cast<double>(k) / (40.0 + c)) + static_cast<double>(m.size());
            // The detour through float leaves the value with single precision only, though it is
            // held as a double.
            m.push_back({q.nombre, c, static_cast<double>(static_cast<float>(v)), 1});
        }
    }
    return m;
}

// Gives 0 when the size cannot be read, so a write-ahead log that does not exist counts as empty.
std::uintmax_t Tamano(const fs::path& p) {
    std::error_code e;
    const std::uintmax_t n = fs::file_size(p, e);
    return e ? 0 : n;
}

}  // namespace

int main(int argc, char** argv) {
    const long lecturas = argc > 1 ? std::atol(argv[1]) : 300000;
    const double diasLecturas = argc > 2 ? std::atof(argv[2]) : 20;
    // The process id keeps runs at the same time in separate folders.
    const fs::path carpeta = fs::temp_directory_path() / ("kavro-history-bench-" + std::to_string(::getpid()));
    fs::create_directories(carpeta);
    const fs::path ruta = carpeta / "history.sqlite";
    // The integer division drops the part of a day: 20254 whole days times 86400000 is
    // 1749945600000, a midnight in UTC.
    const std::int64_t t0 = 1'750'000'000'000 / 86400000 * 86400000;

    Historial* h = nullptr;
    int medidor = 0;
    if (Historial_Abrir(ruta.c_str(), false, &h) != HISTORIAL_OK || Historial_Medidor(h, "Bench", "", 1, &medidor) != HISTORIAL_OK) {
        std::fprintf(stderr, "cannot open %s\n", Historial_UltimoError(h));
        return 1;
    }
    using namespace kavro::historial;
    sqlite3* db = Historial_Db(h);
    const Reloj::time_point inicioCarga = Reloj::now();
    std::vector<SerieClave> series;
    std::vector<double> valores;
    std::vector<int> resultados;
    // Spares the load the wait for the disk. SQLite does not allow this setting to change inside a
    // transaction, so it comes before the first BEGIN.
    Ejecutar(db, "PRAGMA synchronous=OFF");
    for (long k = 0; k < lecturas; ++k) {
        // Commits every 2000 reads: k = 0 only begins, k = 2000 commits reads 0 to 1999 and begins
        // again. The last batch is committed after the loop. The default 300000 reads make 150
        // transactions.
        if (k % 2000 == 0) Ejecutar(db, k == 0 ? "BEGIN" : "COMMIT; BEGIN");
        series.clear();
        valores.clear();
        resultados.clear();
        for (const MuestraHistorial& m : Lectura(k)) {
            series.push_back({m.magnitud, m.circuito});
            valores.push_back(m.valor);
            resultados.push_back(m.resultado);
        }
        if (GuardarLectura(h, medidor, t0 + PASO_MS * k, series, valores, resultados) != SQLITE_OK) {
            std::fprintf(stderr, "write failed: %s\n", sqlite3_errmsg(db));
            return 1;
        }
    }
    Ejecutar(db, "COMMIT");
    // Back to full syncing before the single writes are timed; left off, they would look faster
    // than the collector's.
    Ejecutar(db, "PRAGMA synchronous=FULL");
    // Moves the write-ahead log into the database file and empties the log, so the file size taken
    // next covers the whole load.
    Ejecutar(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    const std::uintmax_t tamano = Tamano(ruta);
    // The time includes making up the values and the checkpoint, not the inserts alone.
    std::printf("reads: %ld of %zu values, written in %.1f s\n", lecturas, Lectura(0).size(), Ms(inicioCarga) / 1000);
    std::printf("file: %.1f MB, %.0f bytes per read (goal <= 1500)\n", static_cast<double>(tamano) / 1e6,
                static_cast<double>(tamano) / static_cast<double>(lecturas));

    // One read per transaction, as the collector writes.
    const std::int64_t fin = t0 + PASO_MS * lecturas;
    double peorEscritura = 0, sumaEscritura = 0;
    constexpr int ESCRITURAS = 200;
    for (int k = 0; k < ESCRITURAS; ++k) {
        const auto m = Lectura(lecturas + k);
        // Started after the values are built, so only the write is timed.
        const Reloj::time_point t = Reloj::now();
        Historial_Escribir(h, medidor, fin + PASO_MS * k, m.data(), static_cast<int>(m.size()));
        const double ms = Ms(t);
        peorEscritura = std::max(peorEscritura, ms);
        sumaEscritura += ms;
    }
    std::printf("write of one read (synchronous=FULL): mean %.2f ms, longest %.2f ms\n", sumaEscritura / ESCRITURAS,
                peorEscritura);

    // The upkeep, as the collector calls it: 20 ms at a time until done.
    OpcionesMantenimiento o;
    o.diasLecturas = diasLecturas;
    // One hour past the end of the timed writes. With the defaults the load spans 300000 x 10 s,
    // about 34.7 days, so some 14.8 days of it are older than the 20 days of raw reads to keep.
    const std::int64_t ahora = fin + PASO_MS * ESCRITURAS + 3600000;
    EstadoMantenimiento e;
    double peorLlamada = 0, peorPaso = 0;
    long llamadas = 0, pasos = 0, borradas = 0, cubetas = 0, devueltas = 0;
    int filas = 0;
    std::uintmax_t mayorWal = 0;
    std::vector<double> llamadasMs;
    const Reloj::time_point inicioMantener = Reloj::now();
    // Runs at least once and goes on while the upkeep reports work pending. The counts in e are
    // taken as those of one call and summed here, while the longest step and the row count keep
    // their maximum.
    do {
        const Reloj::time_point t = Reloj::now();
        if (Historial_Mantener(h, ahora, o, 20, &e) != HISTORIAL_OK) {
            std::fprintf(stderr, "upkeep failed: %s\n", Historial_UltimoError(h));
            return 1;
        }
        llamadasMs.push_back(Ms(t));
        peorLlamada = std::max(peorLlamada, llamadasMs.back());
        peorPaso = std::max(peorPaso, e.pasoMasLargoMs);
        filas = std::max(filas, e.filasMaximasPorPaso);
        ++llamadas;
        pasos += e.pasos;
        borradas += e.lecturasBorradas;
        cubetas += e.cubetasResumidas;
        devueltas += e.paginasDevueltas;
        // Measured after each call, as the log may shrink again before the end.
        mayorWal = std::max(mayorWal, Tamano(ruta.string() + "-wal"));
    } while (e.pendiente);
    std::printf("upkeep (raw_days %.0f): %ld calls, %ld steps in %.1f s: %ld buckets rolled up, %ld reads deleted, "
                "%ld pages given back\n",
                diasLecturas, llamadas, pasos, Ms(inicioMantener) / 1000, cubetas, borradas, devueltas);
    std::sort(llamadasMs.begin(), llamadasMs.end());
    // Needs the sorted list. The index stays below the size: 200 calls give 198, a single call
    // gives 0.
    const double p99 = llamadasMs.empty() ? 0 : llamadasMs[llamadasMs.size() * 99 / 100];
    std::printf("longest step %.1f ms (%d rows at most), calls: 99 %% within %.1f ms, longest %.1f ms (goal < 100), "
                "largest log %.1f MB\n",
                peorPaso, filas, p99, peorLlamada, static_cast<double>(mayorWal) / 1e6);

    // Reading back: a day of reads, and a month mostly from the roll-ups.
    std::vector<PuntoHistorial> p;
    Reloj::time_point t = Reloj::now();
    // Circuit 7 over the last day of the load, about 8640 points when at least a day was loaded.
    Historial_Leer(h, medidor, "current", 7, fin - 86400000, fin, &p);
    std::printf("a day of one series: %zu points in %.1f ms\n", p.size(), Ms(t));
    t = Reloj::now();
    // 30LL makes the product 64 bits wide: 2592000000 ms does not fit in a 32-bit int.
    Historial_Leer(h, medidor, "current", 7, t0, t0 + 30LL * 86400000, &p);
    std::printf("30 days of one series from the start: %zu points in %.1f ms\n", p.size(), Ms(t));
    // Closed before the last measurement and before the folder goes, since the database files lie
    // in it.
    Historial_Cerrar(h);
    std::printf("file after: %.1f MB\n", static_cast<double>(Tamano(ruta)) / 1e6);
    fs::remove_all(carpeta);
    return 0;
}

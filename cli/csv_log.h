// The `log` command: one CSV row per successful read at a fixed interval,
// riding out link failures.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include "cli/block_reads.h"
#include "platform/local_time.h"  // MarcaTiempo

namespace kavro::cli {

// "timestamp,voltage_V,current_1_A..current_33_A,power_1_kW..,energy_1_kWh..,energy2_1..":
// the catalogue's names and units (meter/quantities.h).
std::string CabeceraRegistro();
// One complete row, line end included.
std::string FilaRegistro(const std::string& marcaTiempo, const Muestra& m);
// The row that marks a gap: the time of the first failed read, every value
// empty (as many fields as a data row).
std::string FilaHueco(const std::string& marcaTiempo);

// Pause before reopening the link after a failed read: it doubles with every
// failed attempt of the same gap, from the first value up to the second.
constexpr double PAUSA_REAPERTURA_MINIMA = 1.0;   // s
constexpr double PAUSA_REAPERTURA_MAXIMA = 60.0;  // s

struct Registro {
    std::string archivo;  // "-": standard output
    double intervalo;     // seconds between the starts of two reads
    long cuenta;          // reads to make (failed ones included); 0 without limit
    double duracion = 0;  // seconds from the start after which no read starts; 0 without limit
    double pausaMinima = PAUSA_REAPERTURA_MINIMA;
    double pausaMaxima = PAUSA_REAPERTURA_MAXIMA;
    bool enlaceAbierto = true;  // false: the link is opened (`reabrir`) before the first read
};

// What the log did, for its summary line.
struct ResumenRegistro {
    long filas = 0;    // data rows written
    long fallidas = 0; // reads (and reopenings) that failed
    long huecos = 0;   // runs of failed reads, each marked by one gap row
    long escriturasFallidas = 0;  // writes to the file that failed (rows held for the next one)
    long perdidas = 0;            // data rows never written: held past the bound or still held at the end
};

// Rows held while the file takes none (a full disk), at most; the oldest give
// way first.
constexpr std::size_t FILAS_RETENIDAS_MAXIMAS = 3600;

// Appends rows to the file (a header first when it is new or empty) until the
// count, the duration, or *parar becomes non-zero, which the waits notice
// within a few hundredths of a second. Reads start on the ticks of the
// interval; none starts once the duration has passed (one under way ends).
// A read that fails while *parar is set ends the log without counting.
//
// A failed read, or a failed opening of the link (`enlaceAbierto` false: a
// logger started before its gateway), writes no data row. The first failure
// of a run writes one gap row and reports the link lost on `errores`; the link is then reopened
// (`reabrir`, when given) before the next read, no sooner than the pause after
// the failure, on the first tick after it. The pause doubles while the
// attempts keep failing, within [pausaMinima, pausaMaxima]. The first good
// read after a gap reports the link back.
//
// Each row goes into the file whole, with the rows held before it, in one
// write; a write the file takes only part of (a full disk) is cut off again,
// so the file holds whole rows only. The rows of a failed write are held, in
// order, and tried again after the next read; the first failure of a run and
// the recovery are reported on `errores`. At the end one summary line goes to
// `errores`, with the failed writes and the rows never written when there
// were any.
// Result: 0 every read and write succeeded, 1 some read or write failed or
// the file could not be opened.
// `explicar` (when given) says why the last read failed.
int Registrar(const Registro& r, const std::function<int(Muestra&)>& leer, const volatile std::sig_atomic_t* parar,
              std::FILE* errores, const std::function<int(std::string& motivo)>& reabrir = {},
              ResumenRegistro* resumen = nullptr, const std::function<std::string()>& explicar = {});

}  // namespace kavro::cli

// The `log` command: one CSV row per successful read at a fixed interval.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include "cli/block_reads.h"

namespace kavro::cli {

// "timestamp,voltage_V,current_1_A..current_33_A,power_1_kW..,energy1_1_kWh..,energy2_1..".
std::string CabeceraRegistro();
// One complete row, line end included.
std::string FilaRegistro(const std::string& marcaTiempo, const Muestra& m);
// Local time in ISO 8601 with the UTC offset: 2024-05-01T12:00:05+02:00.
std::string MarcaTiempo(std::chrono::system_clock::time_point t);

struct Registro {
    std::string archivo;
    double intervalo;     // seconds between the starts of two reads
    long cuenta;          // reads to make; 0 without limit
};

// Appends rows to the file (a header first when it is new or empty) until the
// count is reached or *parar becomes non-zero, which the wait between reads
// notices within a few hundredths of a second. A failed read writes nothing
// and is reported on `errores`; logging goes on. Each row is written whole and
// flushed. Result: 0 every read succeeded, 1 some read failed or the file
// could not be opened or written.
int Registrar(const Registro& r, const std::function<int(Muestra&)>& leer, const volatile std::sig_atomic_t* parar,
              std::FILE* errores);

}  // namespace kavro::cli

// The commands beyond read and log: configuration backup and restore, the
// bus scan and the serial port list. Each returns 1 on success, -1 on failure
// (explained on `errores`).
#pragma once

#include <csignal>
#include <cstdio>

#include "cli/block_reads.h"
#include "cli/options.h"

namespace kavro::cli {

// config export FILE: the whole configuration to FILE ("-": `salida`).
int ExportarConfiguracion(const Opciones& o, const Conexion& c, std::FILE* salida, std::FILE* errores);
// config import FILE [--dry-run]: checks every field, shows the differences on
// `salida`, writes what differs, reads back and verifies.
int ImportarConfiguracion(const Opciones& o, const Conexion& c, std::FILE* salida, std::FILE* errores);
// scan: one line per unit that answers, on `salida`; progress on `errores`
// when it is a terminal. Ends early when *parar becomes non-zero.
int ExplorarUnidades(const Opciones& o, Conexion& c, const volatile std::sig_atomic_t* parar, std::FILE* salida,
                     std::FILE* errores);
// commission: the commissioning check (commission/), its table, CSV or JSON
// on `salida`, failed reads and progress on `errores`, the report and the
// reads' CSV when asked for. Returns the exit status: 0 every circuit not
// marked unused is good, 1 otherwise or on a link or file failure.
int ComprobarCircuitos(const Opciones& o, Conexion& c, const volatile std::sig_atomic_t* parar, std::FILE* salida,
                       std::FILE* errores);
// doctor: asks each unit of --units (or --unit) --count times, prints the bus
// summary and its advice on `salida`; when no unit answered well, tries the
// other settings (link/bus_summary.h). Returns the exit status: 0 every unit
// answered well, 1 something was found, 2 nothing at all came back.
int DiagnosticarBus(const Opciones& o, Conexion& c, const volatile std::sig_atomic_t* parar, std::FILE* salida,
                    std::FILE* errores);
// ports: the serial devices present and the COMn map in force.
int ListarPuertos(std::FILE* salida, std::FILE* errores);

}  // namespace kavro::cli

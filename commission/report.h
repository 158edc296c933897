// The commissioning report: one self-contained HTML page (styles and charts
// inline, nothing fetched, prints to PDF from any browser) and the CSV of
// every read taken. Both are built as text here; the caller writes them whole
// (platform/whole_file.h).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "commission/readings.h"
#include "commission/thresholds.h"
#include "commission/verdict.h"
#include "meter/config_file.h"

namespace kavro {

struct InformeComprobacion {
    std::string sitio;          // where the meter is, as the operator names it
    std::string enlace;         // "tcp 192.0.2.10:502", "serial /dev/ttyUSB0 9600 8N1"
    int unidad = 1;             // Modbus unit address
    std::string inicio;         // local date and time of the start, ISO 8601 with the offset
    std::string zona;           // the time zone's name ("CET"), may be empty
    double duracion = 0;        // s asked for
    double detenida = -1;       // s: the operator stopped the check this far in; negative: it ran its whole time
    ConfigMedidor config;       // as read before the check
    std::string archivoConfig;  // the same as a configuration file (meter/config_file.h)
    std::array<Marca, CIRCUITOS> marcas{};
    std::string notas;          // the operator's notes, free text
    UmbralesComprobacion umbrales;
    ResultadoComprobacion resultado;
    std::vector<LecturaCircuitos> lecturas;
};

std::string InformeHtml(const InformeComprobacion& informe);

// Header "time,elapsed_s,result,voltage_V,current_1_A,...,current_33_A,
// power_1_kW,...,power_33_kW", then one row per read in order; a failed
// read's row has its reason in `result` and every value empty.
std::string LecturasCsv(const std::vector<LecturaCircuitos>& lecturas);

}  // namespace kavro

// Printing a decoded read as a table for people, as CSV or as JSON.
#pragma once

#include <string>

#include "cli/options.h"
#include "cli/readout.h"

namespace kavro::cli {

// table: "name  value unit" lines, then one row per circuit under a header.
// csv:   header "name,circuit,value,unit"; named values with an empty circuit,
//        then each circuit's columns.
// json:  {"block":..,"values":{name:{"value":..,"unit":..}},"circuits":[{"circuit":1,...}]}
std::string Formatear(const Lectura& l, Formato f);

}  // namespace kavro::cli

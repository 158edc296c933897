// A decoded read as the tool prints it: named values, and a table with one row
// per circuit. Numbers are already formatted as the screens show them.
#pragma once

#include <string>
#include <vector>

namespace kavro::cli {

struct Valor {
    std::string texto;    // "230.1", "closed", "n/a"
    bool numero = true;   // JSON: a number (null when not finite) or a string
};

struct Dato {
    std::string nombre;   // "voltage", "output_1.setpoint"
    Valor valor;
    std::string unidad;   // "V", "" when none
};

struct Columna {
    std::string nombre;
    std::string unidad;
};

struct Lectura {
    std::string bloque;
    std::vector<Dato> datos;
    std::vector<Columna> columnas;            // per-circuit table; empty when the block has none
    std::vector<std::vector<Valor>> circuitos; // row c-1 holds circuit c
};

// Number formats: the shortest text that reads back as the same float;
// a value in tenths as an exact decimal (125 -> "12.5"); an unsigned integer.
Valor NumeroFloat(float v);
Valor NumeroDouble(double v);
Valor Decimas(unsigned v);
Valor Entero(unsigned v);
Valor Texto(std::string t);

}  // namespace kavro::cli

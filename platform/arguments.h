// The command line of kavro, kavro-cli and kavro-sim, split one way for all
// three: "--name value" and "--name=value" alike; "-h" is "--help"; "--" ends
// the options; a lone "-" is a plain word (standard input or output). An
// option that takes a value takes the next word whatever it is, so
// "--unit -1" is refused by the option's own check, not taken for an option.
// No toolkit code: the simulator uses it too.
#pragma once

#include <string>
#include <vector>

struct DefinicionOpcion {
    const char* nombre;  // "--unit"
    bool conValor;
};

struct OpcionDada {
    std::string nombre;  // as defined: "--unit", "--help" for "-h"
    std::string valor;   // "" for a flag
};

struct LineaDeOrdenes {
    std::vector<OpcionDada> opciones;   // in the order given
    std::vector<std::string> palabras;  // everything else, in order
    std::string error;                  // one line; empty when the line is good
};

// Splits `args` (without the program name). Unknown options, a missing value
// and a value given to a flag are errors; with `toleraDesconocidas` an unknown
// option is left out instead (the window's toolkit takes options of its own).
LineaDeOrdenes Pruv_PartirArgumentos(const std::vector<std::string>& args, const std::vector<DefinicionOpcion>& conocidas,
                                     bool toleraDesconocidas = false);

// Whether the line asks for an option, and its last value.
bool Pruv_TieneOpcion(const LineaDeOrdenes& linea, const char* nombre);
std::string Pruv_ValorOpcion(const LineaDeOrdenes& linea, const char* nombre);

// The program's arguments after its name, in UTF-8 as every path in the
// program (platform/paths.h). On Windows they come from the wide command
// line: argv holds them in the ANSI code page, which cannot hold every name.
std::vector<std::string> Pruv_ArgumentosDelPrograma(int argc, char** argv);

// "kavro-cli 1.0": what --version prints, for every program.
std::string Pruv_TextoVersion(const char* programa);

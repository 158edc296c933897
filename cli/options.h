// Command line of kavro-cli: the link to the meter, the command and its
// options, and the help texts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "link/link_description.h"

namespace kavro::cli {

enum class Comando { Ninguno, Leer, Registrar, ConfigExportar, ConfigImportar, Explorar, Puertos, Comprobar, Doctor };
enum class Formato { Tabla, Csv, Json };
// The link (--tcp, --serial, --baud, --framing, --unit, --timeout, --pause:
// link/link_description.h), then the command and its options.
struct Opciones : DescripcionEnlace {
    Comando comando = Comando::Ninguno;
    std::string bloque;             // read BLOCK
    Formato formato = Formato::Tabla;
    double intervalo = 0;           // log --interval SECONDS
    std::optional<long> cuenta;     // log --count N; doctor --count N: asks per unit
    double duracion = 0;            // log --duration SECONDS, 0 without limit
    std::string salida;             // log --out FILE, "-" standard output
    std::string archivoConfig;      // config export|import FILE, "-" standard output / input
    bool simulacro = false;         // config import --dry-run
    int primeraUnidad = 1, ultimaUnidad = 247;  // scan --units FIRST-LAST
    std::vector<int> unidades;      // doctor --units 1,7,9-12 (empty: the link's --unit)
    // commission (--duration above; 0: the check's default)
    std::string informe;            // --report FILE.html
    std::string lecturas;           // --readings FILE.csv
    std::vector<int> produccion;    // --production 5,7: circuits 1-33
    std::vector<int> noUsados;      // --unused 33
    std::string sitio;              // --site TEXT
    std::string notas;              // --notes TEXT

    bool traza = false;             // --trace: every frame on standard error

    bool ayuda = false;             // --help: print help for `comando` (or the tool) and stop
    bool version = false;           // --version: print the version and stop
};

// What parsing gave: options, or a one-line error (exit status 2).
struct Analisis {
    Opciones opciones;
    std::string error;
};

// The blocks `read` accepts, in the order the help lists them.
const std::vector<std::string>& Bloques();

Analisis AnalizarArgumentos(const std::vector<std::string>& args);

// Help for the tool (Comando::Ninguno) or for one command.
std::string Ayuda(Comando comando);

}  // namespace kavro::cli

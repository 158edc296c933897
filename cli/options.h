// Command line of kavro-cli: the link to the meter, the command and its
// options, and the help texts.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kavro::cli {

enum class Enlace { Ninguno, Tcp, Serie };
enum class Comando { Ninguno, Leer, Registrar, ConfigExportar, ConfigImportar, Explorar, Puertos, Comprobar };
enum class Formato { Tabla, Csv, Json };
// Framing on TCP: by the port rule (502 Modbus TCP, any other RTU over TCP) or forced.
enum class TramaTcp { PorPuerto, ModbusTcp, Rtu };

struct Opciones {
    Enlace enlace = Enlace::Ninguno;
    std::string host;               // --tcp HOST
    int puertoTcp = 502;            // --tcp HOST:PORT
    TramaTcp tramaTcp = TramaTcp::PorPuerto;
    std::string dispositivo;        // --serial DEVICE (a path), empty for COMn
    int puertoSerie = 0;            // --serial COMn: n
    int baudios = 9600;
    int modo = 0;                   // serial framing: 0 8N1, 1 8O1, 2 8E1, 3 8N2
    int bits = 8, paridad = 0, stops = 1;  // from modo; paridad 0 none, 1 odd, 2 even
    int unidad = 1;                 // --unit, Modbus identity 0-255

    Comando comando = Comando::Ninguno;
    std::string bloque;             // read BLOCK
    Formato formato = Formato::Tabla;
    double intervalo = 0;           // log --interval SECONDS
    std::optional<long> cuenta;     // log --count N
    double duracion = 0;            // log --duration SECONDS, 0 without limit
    std::string salida;             // log --out FILE, "-" standard output
    std::string archivoConfig;      // config export|import FILE, "-" standard output / input
    bool simulacro = false;         // config import --dry-run
    int primeraUnidad = 1, ultimaUnidad = 247;  // scan --units FIRST-LAST
    // commission (--duration above; 0: the check's default)
    std::string informe;            // --report FILE.html
    std::string lecturas;           // --readings FILE.csv
    std::vector<int> produccion;    // --production 5,7: circuits 1-33
    std::vector<int> noUsados;      // --unused 33
    std::string sitio;              // --site TEXT
    std::string notas;              // --notes TEXT

    std::optional<double> espera;   // --timeout SECONDS: reply wait per request
    std::optional<double> pausa;    // --pause MS, in seconds: the quiet time between transactions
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

// TCP port whose framing the engine should apply: the engine chooses Modbus
// TCP for 502 and RTU over TCP for any other port.
int PuertoDeTrama(const Opciones& o);

}  // namespace kavro::cli

// The catalogue of the meter's quantities: every value the programs put out
// (kavro-cli's read and log, the collector's history, MQTT topics and metrics,
// the Trends window, the screens' CSV), each said once with its name, unit,
// the block it is read in, and where it sits in that block's value array.
// Every output takes its names and units from here; docs/quantities.md is the
// same table for people.
//
// A block is what one read fills: the arrays of the register-map operations
// (register_map.h LEN_*, Idx*), and for the status block a small array made
// from the state registers. A quantity is one value of the meter or one value
// per circuit (33, consecutive in the array, circuit 1 first), or a value
// worked out from another quantity of the same block (a sum over the
// circuits, a temperature in kelvin).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "meter/register_map.h"

struct Enlace;

// The names most code asks for by name (the history's `quantity` column, the
// Trends series); the catalogue's rows use them.
inline constexpr const char* MAGNITUD_TENSION = "voltage";            // V, the meter
inline constexpr const char* MAGNITUD_CORRIENTE = "current";          // A, circuits 1-33
inline constexpr const char* MAGNITUD_POTENCIA = "power";             // kW, circuits 1-33
inline constexpr const char* MAGNITUD_POTENCIA_TOTAL = "total_power"; // kW, sum of the circuits' powers
inline constexpr const char* MAGNITUD_ENERGIA = "energy";             // kWh, first energy counter, circuits 1-33

namespace kavro {

// The outputs a quantity appears in (a bit set).
enum SalidaMagnitud : unsigned {
    SALIDA_LECTURA = 1u << 0,     // kavro-cli read: JSON keys, CSV and table names
    SALIDA_REGISTRO = 1u << 1,    // kavro-cli log: CSV columns NAME_CIRCUIT_UNIT
    SALIDA_COLECTOR = 1u << 2,    // kavro-collect: history, MQTT topics, metrics
    SALIDA_TENDENCIAS = 1u << 3,  // the Trends window's series and CSV export
    SALIDA_PANTALLAS = 1u << 4,   // the measurement screens' CSV (quantity column)
};

// How a value is had from its block's array.
enum class Calculo {
    Registro,  // the value at `indice` (per circuit: circuit c at indice + c - 1)
    Suma,      // the sum of quantity `de` over circuits 1-33, added in circuit order in single precision
    Kelvin,    // quantity `de` (degrees Celsius) plus 273.15, kept to single precision
};

struct BloqueMedidor {
    const char* nombre;     // "measurements": kavro-cli read's BLOCK, the collector's `blocks`
    int largo;              // values in its array
    const char* operacion;  // the register-map operations that read it, for people
};

struct Magnitud {
    const char* nombre;       // "current"
    const char* unidad;       // UTF-8: "V", "A", "kW", "kWh", "°C", "K"; "" none
    const char* bloque;       // a BloqueMedidor's name
    bool porCircuito;         // one value per circuit 1-33, else one for the meter
    Calculo calculo;
    int indice;               // Registro: index in the block's array (circuit 1's)
    int registro;             // Registro: first register (circuit 1's); -1 when worked out
    const char* de;           // Suma, Kelvin: the quantity it is worked out from
    const char* descripcion;  // one line for people (metrics' HELP)
    const char* uno;          // a state's meaning of 1 ("closed", "active"); "" for a measurement
    // Home Assistant's device_class and state_class, only where the value is
    // that for certain: "energy" + "total_increasing" for a counter of active
    // energy in kWh, "power" + "measurement" for a power in kW. A value whose
    // nature the register map does not state (the second energy counter, the
    // demand blocks) has neither, so Home Assistant never offers it as an
    // energy. A quantity with `uno` is a binary sensor (1 on, 0 off).
    const char* claseEquipo;  // "" none
    const char* claseEstado;  // "" none
    unsigned salidas;         // SalidaMagnitud bits
};

// The status block's array: outputs 1-2 (1 closed) at 0-1, inputs 1-4
// (1 active) at 2-5; bit n-1 of the high byte of register 288 / 289.
constexpr int LEN_ESTADO = 6;

inline constexpr BloqueMedidor BLOQUES_MEDIDOR[] = {
    {"temperature", LEN_TEMPERATURA, "Pruv_KAVRO_Leer_Temperatura"},
    {"measurements", LEN_DATOS_TOTAL, "Pruv_KAVRO_Datos_Total"},
    {"energy", LEN_ENERGIA, "Pruv_KAVRO_Energia"},
    {"demand", LEN_DEMANDA, "Pruv_KAVRO_Demanda_Actual"},
    {"maxmin", LEN_MAXMIN, "Pruv_KAVRO_LeerMaximosMinimos_Total"},
    {"status", LEN_ESTADO, "Pruv_KAVRO_LeerEstado_DI, Pruv_KAVRO_LeerEstado_D0"},
};

namespace catalogo {
constexpr unsigned TODAS = SALIDA_LECTURA | SALIDA_COLECTOR | SALIDA_PANTALLAS;
constexpr unsigned CON_REGISTRO = TODAS | SALIDA_REGISTRO;
constexpr unsigned CON_TENDENCIAS = CON_REGISTRO | SALIDA_TENDENCIAS;
}  // namespace catalogo

// In the order the outputs list them. The second energy counter and the two
// demand blocks carry no unit: the meter's register map gives them none.
inline constexpr Magnitud MAGNITUDES[] = {
    {MAGNITUD_TENSION, "V", "measurements", false, Calculo::Registro, IDX_TENSION, REG_TENSION.inicio, "",
     "Voltage of the meter", "", "voltage", "measurement", catalogo::CON_TENDENCIAS},
    {MAGNITUD_CORRIENTE, "A", "measurements", true, Calculo::Registro, IdxCorriente(1), REG_CORRIENTE.inicio, "",
     "Current of a circuit", "", "current", "measurement", catalogo::CON_TENDENCIAS},
    {MAGNITUD_POTENCIA, "kW", "measurements", true, Calculo::Registro, IdxPotencia(1), REG_POTENCIA.inicio, "",
     "Power of a circuit", "", "power", "measurement", catalogo::CON_TENDENCIAS},
    {"value_140", "", "measurements", false, Calculo::Registro, IDX_VALOR_140, REG_VALOR_140.inicio, "",
     "Value of registers 140-141", "", "", "", catalogo::TODAS & ~SALIDA_COLECTOR},
    {MAGNITUD_POTENCIA_TOTAL, "kW", "measurements", false, Calculo::Suma, 0, -1, MAGNITUD_POTENCIA,
     "Sum of the circuits' powers", "", "power", "measurement", SALIDA_COLECTOR | SALIDA_TENDENCIAS},
    {MAGNITUD_ENERGIA, "kWh", "energy", true, Calculo::Registro, IdxBloque1(1), REG_ENERGIA_1.inicio, "",
     "First energy counter of a circuit", "", "energy", "total_increasing", catalogo::CON_TENDENCIAS},
    {"energy2", "", "energy", true, Calculo::Registro, IdxBloque2(1), REG_ENERGIA_2.inicio, "",
     "Second energy counter of a circuit", "", "", "", catalogo::CON_REGISTRO},
    {"total_energy", "kWh", "energy", false, Calculo::Suma, 0, -1, MAGNITUD_ENERGIA, "Sum of the first energy counters",
     "", "", "", SALIDA_LECTURA | SALIDA_PANTALLAS},
    {"total_energy2", "", "energy", false, Calculo::Suma, 0, -1, "energy2", "Sum of the second energy counters", "", "",
     "", SALIDA_LECTURA | SALIDA_PANTALLAS},
    {"demand", "", "demand", true, Calculo::Registro, IdxBloque1(1), REG_DEMANDA_1.inicio, "",
     "First demand value of a circuit", "", "", "", catalogo::TODAS},
    {"demand2", "", "demand", true, Calculo::Registro, IdxBloque2(1), REG_DEMANDA_2.inicio, "",
     "Second demand value of a circuit", "", "", "", catalogo::TODAS},
    {"temperature", "\u00b0C", "temperature", false, Calculo::Registro, 0, REG_TEMPERATURA.inicio, "",
     "Temperature of the meter", "", "temperature", "measurement", catalogo::TODAS},
    {"temperature_k", "K", "temperature", false, Calculo::Kelvin, 0, -1, "temperature",
     "Temperature of the meter in kelvin", "", "", "", SALIDA_LECTURA | SALIDA_PANTALLAS},
    {"voltage_max", "V", "maxmin", false, Calculo::Registro, IDX_TENSION_MAX, REG_TENSION_MAX.inicio, "",
     "Recorded maximum voltage", "", "voltage", "measurement", catalogo::TODAS},
    {"current_max", "A", "maxmin", true, Calculo::Registro, IdxCorrienteMax(1), REG_CORRIENTE_MAX.inicio, "",
     "Recorded maximum current of a circuit", "", "current", "measurement", catalogo::TODAS},
    {"power_max", "kW", "maxmin", true, Calculo::Registro, IdxPotenciaMax(1), REG_POTENCIA_MAX.inicio, "",
     "Recorded maximum power of a circuit", "", "power", "measurement", catalogo::TODAS},
    {"voltage_min", "V", "maxmin", false, Calculo::Registro, IDX_TENSION_MIN, REG_TENSION_MIN.inicio, "",
     "Recorded minimum voltage", "", "voltage", "measurement", catalogo::TODAS},
    {"current_min", "A", "maxmin", true, Calculo::Registro, IdxCorrienteMin(1), REG_CORRIENTE_MIN.inicio, "",
     "Recorded minimum current of a circuit", "", "current", "measurement", catalogo::TODAS},
    {"power_min", "kW", "maxmin", true, Calculo::Registro, IdxPotenciaMin(1), REG_POTENCIA_MIN.inicio, "",
     "Recorded minimum power of a circuit", "", "power", "measurement", catalogo::TODAS},
    {"output_1", "", "status", false, Calculo::Registro, 0, REG_ESTADO_SALIDAS.inicio, "", "Output 1: 1 closed, 0 open",
     "closed", "", "", catalogo::TODAS},
    {"output_2", "", "status", false, Calculo::Registro, 1, REG_ESTADO_SALIDAS.inicio, "", "Output 2: 1 closed, 0 open",
     "closed", "", "", catalogo::TODAS},
    {"input_1", "", "status", false, Calculo::Registro, 2, REG_ESTADO_ENTRADAS.inicio, "", "Input 1: 1 active, 0 not",
     "active", "", "", catalogo::TODAS},
    {"input_2", "", "status", false, Calculo::Registro, 3, REG_ESTADO_ENTRADAS.inicio, "", "Input 2: 1 active, 0 not",
     "active", "", "", catalogo::TODAS},
    {"input_3", "", "status", false, Calculo::Registro, 4, REG_ESTADO_ENTRADAS.inicio, "", "Input 3: 1 active, 0 not",
     "active", "", "", catalogo::TODAS},
    {"input_4", "", "status", false, Calculo::Registro, 5, REG_ESTADO_ENTRADAS.inicio, "", "Input 4: 1 active, 0 not",
     "active", "", "", catalogo::TODAS},
};

// nullptr when there is no such quantity or block.
const Magnitud* BuscarMagnitud(std::string_view nombre);
const BloqueMedidor* BuscarBloque(std::string_view nombre);

// The quantities of a block that output `salida` puts out, in catalogue order.
std::vector<const Magnitud*> MagnitudesDeBloque(std::string_view bloque, unsigned salida);

// The quantity's value for circuit `circuito` (1-33; ignored for a value of
// the meter) from its block's array.
float ValorMagnitud(const Magnitud& m, const float* valores, int circuito);

// Reads a block into `valores` (BloqueMedidor::largo values) with the
// register-map operations, on the link given (to its unit). 1, or -1 at the
// first failed operation (the array then holds what the operations left there).
int LeerBloque(const BloqueMedidor& b, Enlace& enlace, float* valores);

// Whether the quantity is one of the meter's energy counters: a value that
// only rises while the meter counts, and falls only when it is reset, its
// rating changed, or a read went wrong. A sum of counters is one too. This
// list is the one place that says which quantities count.
bool EsContador(const Magnitud& m);

// The Prometheus metric: "kavro_" + name + the unit's word (kavro_current_amperes),
// a state's meaning (kavro_output_1_closed), or nothing for a value without a
// unit (kavro_demand); a counter ends in "_total" (kavro_energy_kilowatt_hours_total,
// kavro_energy2_total), as Prometheus names counters.
std::string NombreMetrica(const Magnitud& m);

}  // namespace kavro

// The meter's register map: where each measurement, status and configuration
// value lives, how many registers each block spans, and where the decoded
// values land in the result arrays. One source for the register-map
// operations, the simulator and the screens.
//
// Addresses are the 16-bit start-address field of a request (first register 0).
// Measurements are IEEE 754 single-precision floats in two registers, the
// lower-numbered register holding the high-order 16 bits, each register high
// byte first. Configuration fields are whole unsigned registers unless noted;
// registers 2052 and 2125 each hold two 8-bit fields (high byte first).
#pragma once

namespace kavro {

constexpr int CIRCUITOS = 33;                  // circuits of the meter
constexpr int REGISTROS_POR_VALOR = 2;         // a float spans two registers
constexpr int REGISTROS_BLOQUE_CIRCUITOS = CIRCUITOS * REGISTROS_POR_VALOR;  // 66

// A block read with one function-3 request.
struct Bloque {
    int inicio;    // first register
    int cantidad;  // registers
};

// ---- Measurements (floats) ----------------------------------------------
constexpr Bloque REG_TEMPERATURA{0, 2};          // degC
constexpr Bloque REG_TENSION{6, 2};              // V, one value for the meter
constexpr Bloque REG_CORRIENTE{8, 66};           // A, circuits 1-33
constexpr Bloque REG_POTENCIA{74, 66};           // kW, circuits 1-33
constexpr Bloque REG_VALOR_140{140, 2};          // single value after the power block
constexpr Bloque REG_ENERGIA_1{142, 66};         // kWh, first energy counter
constexpr Bloque REG_ENERGIA_2{208, 66};         // second energy counter
constexpr Bloque REG_TENSION_MAX{336, 2};        // V
constexpr Bloque REG_CORRIENTE_MAX{338, 66};     // A
constexpr Bloque REG_POTENCIA_MAX{404, 66};      // kW
constexpr Bloque REG_TENSION_MIN{470, 2};        // V
constexpr Bloque REG_CORRIENTE_MIN{472, 66};     // A
constexpr Bloque REG_POTENCIA_MIN{538, 66};      // kW
constexpr Bloque REG_DEMANDA_1{1152, 66};        // first demand block
constexpr Bloque REG_DEMANDA_2{1218, 66};        // second demand block

// ---- Status -------------------------------------------------------------
constexpr Bloque REG_ESTADO_SALIDAS{288, 1};     // bit 0 output 1, bit 1 output 2 (1 = closed), in the high byte
constexpr Bloque REG_ESTADO_ENTRADAS{289, 1};    // bits 0-3 inputs 1-4, in the high byte

// ---- Configuration (unsigned registers) ------------------------------------
constexpr int REG_CONFIG_PRIMERO = 2049;
constexpr int REG_CONFIG_ULTIMO = 2141;
constexpr Bloque REG_CONF_ALARMA{2049, 3};       // 2049 first alarm (tenths), 2050 kept, 2051 second alarm (tenths)
constexpr Bloque REG_CONF_BASICA{2052, 2};       // 2052 high byte / low byte, 2053
constexpr Bloque REG_CONF_CT{2058, 68};          // 2058-2090 digits, 2091 unused, 2092-2124 places, 2125 (demand)
constexpr Bloque REG_CONF_DEMANDA_0{2125, 1};    // high byte / low byte
constexpr Bloque REG_CONF_DEMANDA_RESTO{2126, 4};  // 2126 (not shown), 2127-2129
constexpr Bloque REG_CONF_SALIDAS{2130, 12};     // 6 per output: 2130-2135 output 1, 2136-2141 output 2

constexpr int REG_ALARMA_1 = 2049;
constexpr int REG_ALARMA_2 = 2051;
// Rated input current of circuit c (1-33): digits and number of decimal places.
constexpr int RegistroDigitosCT(int circuito) { return 2057 + circuito; }
constexpr int RegistroDecimalesCT(int circuito) { return 2091 + circuito; }

// Rated current from the meter's four-digit form: digits / 10^places for 1-3
// places; the digits unchanged for any other number of places.
constexpr double CorrienteNominal(unsigned digitos, unsigned decimales) {
    return decimales == 1 ? digitos / 10.0 : decimales == 2 ? digitos / 100.0 : decimales == 3 ? digitos / 1000.0 : static_cast<double>(digitos);
}

// Output settings: six registers per output, counted from the output's first.
constexpr int SALIDA_AJUSTES = 6;
constexpr int SALIDA_ITEM = 2;            // offset of the item selector
constexpr unsigned SALIDA_ITEM_MAX_CON_AJUSTES = 4;  // items above this make offsets +3..+5 not apply

// ---- Result arrays (indexes into the float arrays the reads fill) -----------
constexpr int LEN_TEMPERATURA = 1;
constexpr int LEN_DATOS_TOTAL = 68;       // 0 V, 1-33 I, 34-66 P, 67 registers 140-141
constexpr int LEN_ENERGIA = 66;           // 0-32 first block, 33-65 second block
constexpr int LEN_MAXMIN = 134;           // 0 Vmax, 1-33 Imax, 34-66 Pmax, 67 Vmin, 68-100 Imin, 101-133 Pmin
constexpr int LEN_DEMANDA = 66;           // 0-32 first block, 33-65 second block

constexpr int IDX_TENSION = 0;
constexpr int IdxCorriente(int c) { return c; }
constexpr int IdxPotencia(int c) { return 33 + c; }
constexpr int IDX_VALOR_140 = 67;
constexpr int IdxBloque1(int c) { return c - 1; }   // energy and demand, first block
constexpr int IdxBloque2(int c) { return 32 + c; }  // energy and demand, second block
constexpr int IDX_TENSION_MAX = 0;
constexpr int IdxCorrienteMax(int c) { return c; }
constexpr int IdxPotenciaMax(int c) { return 33 + c; }
constexpr int IDX_TENSION_MIN = 67;
constexpr int IdxCorrienteMin(int c) { return 67 + c; }
constexpr int IdxPotenciaMin(int c) { return 100 + c; }

// Record lengths (float slots) of the configuration reads.
constexpr int LEN_CONF_ALARMA = 3;
constexpr int LEN_CONF_BASICA = 3;
constexpr int LEN_CONF_CT = 68;
constexpr int LEN_CONF_DEMANDA = 6;
constexpr int LEN_CONF_SALIDAS = 12;
constexpr int LEN_ESTADO_DIGITAL = 2;   // bytes

// Write forms (bytes) of the configuration writes.
constexpr int LEN_ESCRITURA_SALIDAS = 24;
constexpr int LEN_ESCRITURA_DEMANDA = 10;
constexpr int LEN_ESCRITURA_BASICA = 4;
constexpr int LEN_ESCRITURA_ALARMA = 4;
constexpr int LEN_ESCRITURA_CT = 5;
constexpr int LEN_ESCRITURA_CT_TOTAL = 133;

// True when [inicio, inicio+cantidad) lies inside a block the meter serves.
bool RegistrosLegibles(int inicio, int cantidad);
// True when [inicio, inicio+cantidad) lies inside the configuration area.
constexpr bool RegistrosEscribibles(int inicio, int cantidad) {
    return cantidad > 0 && inicio >= REG_CONFIG_PRIMERO && inicio + cantidad - 1 <= REG_CONFIG_ULTIMO;
}

}  // namespace kavro

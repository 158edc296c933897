// What the trends window plots: the quantities the operator chose, turned
// into series (voltage, total power, and the current, power or energy of
// chosen circuits), where each series' value sits in a read's result arrays,
// and the shortest interval that one read's transactions and pauses allow.
#pragma once

#include <string>
#include <vector>

// The quantities chosen on the window.
struct EleccionTendencias {
    bool tension = false;
    bool potenciaTotal = false;
    bool corriente = false;
    bool potencia = false;
    bool energia = false;
    std::vector<int> circuitos;  // 1-33, ascending, each once
};

struct SerieTendencia {
    std::string nombre;    // Windows-1252, e.g. "Current 3"
    std::string unidad;    // the catalogue's unit: "V", "A", "kW", "kWh"
    std::string magnitud;  // the catalogue's quantity (meter/quantities.h), as the history stores it
    int circuito = 0;      // 0 for the whole meter
    std::vector<double> tiempos;  // seconds since 1970 UTC
    std::vector<double> valores;  // NaN: a failed read (a gap)
};

// Reads a circuit list such as "1-3, 7 12" (commas or spaces, ranges a-b).
// 1 with the circuits ascending and once each; -1 when a part is not a
// circuit number 1-33 or a range is backwards.
int LeerCircuitos(const char* texto, std::vector<int>* circuitos);

// The series of a choice, named from the text table, in a fixed order:
// voltage, total power, then per circuit current, power, energy.
std::vector<SerieTendencia> SeriesDeEleccion(const EleccionTendencias& eleccion, char** textos);

// Which register-map reads a choice needs.
bool NecesitaDatosTotal(const EleccionTendencias& eleccion);
bool NecesitaEnergia(const EleccionTendencias& eleccion);

// A series' value from the result arrays of one read (Pruv_KAVRO_Datos_Total,
// Pruv_KAVRO_Energia); the total power is the sum of the 33 circuits' powers.
double ValorDeSerie(const SerieTendencia& serie, const float* datosTotal, const float* energia);

// Seconds one read of the choice takes at least on the present link: per
// transaction the engine's pauses plus, on a serial line, the request and
// reply bytes at the line's speed; rounded up to a tenth of a second.
double IntervaloMinimo(const EleccionTendencias& eleccion);

// The commissioning window's table as text: one row per circuit, in the
// operator's language, with the window language's decimal mark. Free of any
// toolkit: the window puts the cells into its list.
#pragma once

#include <array>
#include <string>

#include "commission/verdict.h"

// Columns of the table, in order.
enum ColumnaComprobacion {
    COL_CIRCUITO,
    COL_MARCA,
    COL_VEREDICTO,
    COL_LECTURAS,      // reads the numbers rest on
    COL_CORRIENTE,     // A, mean
    COL_NOMINAL,       // highest current as a share of the rated input current
    COL_POTENCIA,      // kW, mean, negative when it flows out
    COL_NEGATIVAS,     // reads with negative power
    COL_FACTOR,        // |P| / (V x I)
    COL_PARTE,         // share of the total |P|
    COL_MOTIVO,        // the reasons in plain words
    COLUMNAS_COMPROBACION
};

// The words the rows are made of, Windows-1252: verdict and mark names in the
// order of their enumerations, each reason's text with markers as
// kavro::PlantillaMotivo gives them in English.
struct PalabrasComprobacion {
    std::array<const char*, 4> veredictos;
    std::array<const char*, 3> marcas;
    std::array<const char*, kavro::MOTIVOS> motivos;
    char separadorDecimal = '.';
};

using FilaComprobacion = std::array<std::string, COLUMNAS_COMPROBACION>;

// A circuit before any read: its number and mark, the rest empty.
FilaComprobacion FilaSinLecturas(int circuito, kavro::Marca marca, const PalabrasComprobacion& p);
// A circuit judged: every column; numbers a circuit has no read for are "-".
FilaComprobacion FilaEvaluada(const kavro::EvaluacionCircuito& e, const PalabrasComprobacion& p,
                              const kavro::UmbralesComprobacion& umbrales = {});
// A number with `decimales` decimals and that mark; "-" when not finite.
std::string NumeroComprobacion(double valor, int decimales, char separador);
// The verdict's colour (0xRRGGBB) for the cell that also names it.
int ColorVeredicto(kavro::Veredicto v);

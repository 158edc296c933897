// The commissioning verdict: from the reads taken, what each circuit's wiring
// and rating look like. A pure function of the reads, the rated input
// currents and the operator's marks; no link, no clock.
//
// Only reads that succeeded count, and of those only the circuit's finite
// values: every number below rests on `lecturas` reads of this circuit.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "commission/readings.h"
#include "commission/thresholds.h"

namespace kavro {

enum class Veredicto {
    Bueno,         // wired and rated as it should be
    Sospechoso,    // one of the reasons below says what looks wrong
    SinCarga,      // too little current to judge (open, unused, live and neutral together)
    NoComprobado,  // marked not used, no usable read, or no voltage
};

// Why a circuit got its verdict. A circuit may have several: the first says
// what its measurements show (wiring), a rating problem may follow.
enum class Motivo {
    Correcto,           // good
    PotenciaImposible,  // |P| larger than V x I
    FactorBajo,         // |P| / (V x I) under the minimum: another phase
    PotenciaNegativa,   // a consumption circuit with negative power: reversed
    ProduccionConsume,  // a production circuit with positive power: reversed
    SobreNominal,       // current above the rated input current
    NominalCero,        // rated input current not set
    SinCorriente,       // no current at all
    CorrienteCasiNula,  // about 0 A, too little to judge
    NoUsadoConCarga,    // marked not used, but current flows
    NoUsado,            // marked not used, no current: not checked
    SinLecturas,        // no read with this circuit's values succeeded
    SinTension,         // the voltage is missing: nothing can be judged
};

struct EvaluacionCircuito {
    int circuito = 0;                     // 1-33
    Marca marca = Marca::Consumo;
    Veredicto veredicto = Veredicto::NoComprobado;
    std::vector<Motivo> motivos;
    int lecturas = 0;                     // reads the numbers rest on
    double tension = 0;                   // V, mean
    double corriente = 0;                 // A, mean
    double corrienteMaxima = 0;           // A, highest read
    double potencia = 0;                  // kW, mean (negative: out)
    int negativas = 0;                    // reads with negative power
    double factorAparente = 0;            // |mean P| / mean(V x I); 0 without current
    double corrienteNominal = 0;          // A, as configured
    double relacionNominal = 0;           // highest current / rated (0 when the rating is 0)
    double parteDelTotal = 0;             // |mean P| / sum over the circuits of |mean P|, 0-1
};

struct ResultadoComprobacion {
    std::array<EvaluacionCircuito, CIRCUITOS> circuitos;
    int lecturas = 0;   // reads that succeeded
    int fallidas = 0;   // reads that failed (never counted as values)
};

ResultadoComprobacion EvaluarCircuitos(const std::vector<LecturaCircuitos>& lecturas,
                                       const std::array<double, CIRCUITOS>& corrienteNominal,
                                       const std::array<Marca, CIRCUITOS>& marcas,
                                       const UmbralesComprobacion& umbrales = {});

// Whether the check passes: every circuit not marked "not used" is good.
bool ComprobacionAprobada(const ResultadoComprobacion& r);

const char* NombreVeredicto(Veredicto v);  // "good", "suspect", "no load", "not checked"
// Every reason, in the order of Motivo.
constexpr int MOTIVOS = static_cast<int>(Motivo::SinTension) + 1;
// A reason's English words, its numbers as markers %1, %2, ... (text with
// markers: platform/text.h); a window puts its own language's words there.
const char* PlantillaMotivo(Motivo m);
// The numbers a reason quotes, in the order of its markers, with `decimal`
// before the decimals.
std::vector<std::string> NumerosMotivo(const EvaluacionCircuito& e, Motivo m, const UmbralesComprobacion& umbrales = {},
                                       char decimal = '.');
// One reason in plain words with the numbers behind it.
std::string TextoMotivo(const EvaluacionCircuito& e, Motivo m, const UmbralesComprobacion& umbrales = {});
// All of a circuit's reasons, joined with "; ".
std::string TextoMotivos(const EvaluacionCircuito& e, const UmbralesComprobacion& umbrales = {});

// Numbers as the reports print them: fixed decimals, a point whatever the
// locale; "-" for a value that is not finite.
std::string Fijo(double v, int decimales);

}  // namespace kavro

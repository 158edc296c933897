/*
 * Judges each circuit from the reads and puts the reasons into words. EvaluarCircuitos makes two
 * passes: the first averages each circuit through Sumar and adds up the total power, the second
 * needs that total for the shares and picks verdicts and reasons. Reasons are kept as codes;
 * TextoMotivo later joins the sentence from PlantillaMotivo with the figures from NumerosMotivo,
 * so those two must agree on the number and order of placeholders.
 */
#include "commission/verdict.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/text.h"

namespace kavro {
namespace {

// Running totals for one circuit, divided by n only after the caller has checked that n is not
// zero. The maximum and the count of negative reads are final as they stand.
struct Sumas {
    int n = 0;
    double tension = 0, corriente = 0, potencia = 0, aparente = 0, corrienteMaxima = 0;
    int negativas = 0;
};

// The circuit's values of the reads that succeeded; a read whose voltage,
// current or power is not a finite number does not count for the circuit.
Sumas Sumar(const std::vector<LecturaCircuitos>& lecturas, int i) {
    Sumas s;
    for (const LecturaCircuitos& l : lecturas) {
        if (l.resultado != 1) continue;
        const double v = l.tension, a = l.corriente[static_cast<std::size_t>(i)], p = l.potencia[static_cast<std::size_t>(i)];
        if (!std::isfinite(v) || !std::isfinite(a) || !std::isfinite(p)) continue;
        ++s.n;
        s.tension += v;
        s.corriente += a;
        s.potencia += p;
        // Multiplied read by read, not from the averages, so that voltage and current changing
        // together are weighed correctly. 230 V and 10 A add 2.3.
        s.aparente += v * std::fabs(a) / 1000.0;  // kVA, as the power is in kW
        // The first counted read sets the maximum, so the initial 0 does not hide currents that
        // are all negative.
        s.corrienteMaxima = s.n == 1 ? a : std::max(s.corrienteMaxima, a);
        if (p < 0) ++s.negativas;
    }
    return s;
}

}  // namespace

const char* NombreMarca(Marca m) {
    switch (m) {
    case Marca::Consumo: return "consumption";
    case Marca::Produccion: return "production";
    case Marca::NoUsado: return "not used";
    }
    return "";
}

const char* NombreVeredicto(Veredicto v) {
    switch (v) {
    case Veredicto::Bueno: return "good";
    case Veredicto::Sospechoso: return "suspect";
    case Veredicto::SinCarga: return "no load";
    case Veredicto::NoComprobado: return "not checked";
    }
    return "";
}

// Writes a period in any locale and a dash for a non-finite number. Text that does not fit the
// buffer gives an empty string.
std::string Fijo(double v, int decimales) {
    if (!std::isfinite(v)) return "-";
    if (v == 0) v = 0;  // no "-0.00"
    char buf[64];
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimales);
    std::string s(buf, ec == std::errc() ? p : buf);
    // Rounding can bring the minus sign back: -0.001 with two decimals becomes -0.00, which holds
    // nothing but sign, zeros and period, so the sign is dropped.
    if (s.find_first_not_of("-0.") == std::string::npos && !s.empty() && s[0] == '-') s.erase(0, 1);
    return s;
}

ResultadoComprobacion EvaluarCircuitos(const std::vector<LecturaCircuitos>& lecturas,
                                       const std::array<double, CIRCUITOS>& corrienteNominal,
                                       const std::array<Marca, CIRCUITOS>& marcas, const UmbralesComprobacion& u) {
    ResultadoComprobacion r;
    // Counts whole reads. A circuit's own count can be lower, as Sumar leaves out reads with
    // non-finite values for that circuit.
    for (const LecturaCircuitos& l : lecturas) (l.resultado == 1 ? r.lecturas : r.fallidas) += 1;

    double totalPotencia = 0;
    std::array<Sumas, CIRCUITOS> sumas;
    for (int i = 0; i < CIRCUITOS; ++i) {
        const auto k = static_cast<std::size_t>(i);
        sumas[k] = Sumar(lecturas, i);
        const Sumas& s = sumas[k];
        EvaluacionCircuito& e = r.circuitos[k];
        e.circuito = i + 1;
        e.marca = marcas[k];
        e.corrienteNominal = corrienteNominal[k];
        e.lecturas = s.n;
        e.negativas = s.negativas;
        // Avoids dividing by zero and leaves the measured fields at their defaults; the number,
        // mark and rating are already set.
        if (s.n == 0) continue;
        e.tension = s.tension / s.n;
        e.corriente = s.corriente / s.n;
        e.corrienteMaxima = s.corrienteMaxima;
        e.potencia = s.potencia / s.n;
        const double aparente = s.aparente / s.n;
        // The sign is dropped after averaging, so power that changes direction cancels out: reads
        // of +2 and -2 kW give a factor of 0. A steady -2.07 kW at 230 V and 10 A gives 2.07 / 2.3
        // = 0.9.
        e.factorAparente = aparente > 0 ? std::fabs(e.potencia) / aparente : 0;
        e.relacionNominal = e.corrienteNominal > 0 ? e.corrienteMaxima / e.corrienteNominal : 0;
        // Adds magnitudes so that production does not cancel consumption and the shares add up to
        // 1.
        totalPotencia += std::fabs(e.potencia);
    }

    for (EvaluacionCircuito& e : r.circuitos) {
        if (totalPotencia > 0) e.parteDelTotal = std::fabs(e.potencia) / totalPotencia;
        // Each call replaces the verdict but adds to the reasons, so the last call decides and the
        // earlier reasons remain.
        auto veredicto = [&](Veredicto v, Motivo m) {
            e.veredicto = v;
            e.motivos.push_back(m);
        };
        // With the default thresholds a 100 A rating needs a mean of 2 A, and a circuit without a
        // rating 0.05 A.
        const double umbralCarga = e.corrienteNominal > 0 ? u.cargaMinimaNominal * e.corrienteNominal : u.cargaMinimaAmperios;
        const bool carga = e.lecturas > 0 && e.corriente >= umbralCarga;
        // Comes before the tests on reads and voltage, so an unused circuit is judged by current
        // alone. Without reads it counts as having no load.
        if (e.marca == Marca::NoUsado) {
            if (carga) veredicto(Veredicto::Sospechoso, Motivo::NoUsadoConCarga);
            else veredicto(Veredicto::NoComprobado, Motivo::NoUsado);
            continue;
        }
        if (e.lecturas == 0) {
            veredicto(Veredicto::NoComprobado, Motivo::SinLecturas);
            continue;
        }
        // With almost no voltage the power factor means nothing, so this must come before the
        // factor tests.
        if (e.tension < u.tensionMinima) {
            veredicto(Veredicto::NoComprobado, Motivo::SinTension);
            continue;
        }
        if (!carga) {
            // An exact zero maximum is told apart from a small current, because the two point to
            // different causes.
            veredicto(Veredicto::SinCarga, e.corrienteMaxima == 0 ? Motivo::SinCorriente : Motivo::CorrienteCasiNula);
            // A missing rating turns no load into suspect, and the circuit then shows both
            // reasons.
            if (e.corrienteNominal <= 0) veredicto(Veredicto::Sospechoso, Motivo::NominalCero);
            continue;
        }
        // The sign says nothing once the phase is wrong or the numbers are
        // impossible: those reasons come alone.
        if (e.factorAparente > u.factorMaximo) {
            // For example, 2.5 kW at 230 V and 10 A gives 1.09, above the default 1.05; 1.2 kW
            // gives 0.52 and falls under the default 0.55 in the next branch.
            veredicto(Veredicto::Sospechoso, Motivo::PotenciaImposible);
        } else if (e.factorAparente < u.factorMinimo) {
            veredicto(Veredicto::Sospechoso, Motivo::FactorBajo);
        } else if (e.marca == Marca::Consumo && e.potencia < 0) {
            veredicto(Veredicto::Sospechoso, Motivo::PotenciaNegativa);
        } else if (e.marca == Marca::Produccion && e.potencia > 0) {
            veredicto(Veredicto::Sospechoso, Motivo::ProduccionConsume);
        }
        // Independent of the chain above, so a rating problem can join a phase or direction
        // problem. The ratio uses the highest current, not the mean: a peak of 105 A on a 100 A
        // rating is enough.
        if (e.corrienteNominal <= 0) veredicto(Veredicto::Sospechoso, Motivo::NominalCero);
        else if (e.relacionNominal > u.corrienteSobreNominal) veredicto(Veredicto::Sospechoso, Motivo::SobreNominal);
        // A good verdict requires that no test has left a reason.
        if (e.motivos.empty()) veredicto(Veredicto::Bueno, Motivo::Correcto);
    }
    return r;
}

// A circuit in use must be good: no load or not checked also fails the whole check. An unused one
// fails it only when it carries current.
bool ComprobacionAprobada(const ResultadoComprobacion& r) {
    for (const EvaluacionCircuito& e : r.circuitos) {
        if (e.marca != Marca::NoUsado && e.veredicto != Veredicto::Bueno) return false;
        if (e.marca == Marca::NoUsado && e.veredicto == Veredicto::Sospechoso) return false;
    }
    return true;
}

// The placeholders %1 to %3 take the entries of NumerosMotivo in order. A change to a sentence
// that moves or adds one needs the same change there.
const char* PlantillaMotivo(Motivo m) {
    switch (m) {
    case Motivo::Correcto: return "power factor %1, %2 % of the rated current";
    case Motivo::PotenciaImposible:
        return "power %1 kW is larger than voltage x current (power factor |P|/(V x I) %2 above %3), which is impossible: "
               "check the rated current and the wiring";
    case Motivo::FactorBajo:
        return "power factor |P|/(V x I) %1 is below %2: the transformer may be on a conductor of another phase than the "
               "voltage input";
    case Motivo::PotenciaNegativa:
        return "negative power (%1 kW, %2 of %3 reads) on a consumption circuit: the transformer is on backwards or its "
               "leads are swapped";
    case Motivo::ProduccionConsume:
        return "positive power (%1 kW) on a production circuit: the transformer is on backwards or its leads are swapped";
    case Motivo::SobreNominal: return "current up to %1 A is %2 % of the rated input current %3 A: the rating is wrong";
    case Motivo::NominalCero: return "the rated input current is 0 A: it is not set";
    case Motivo::SinCorriente: return "no current at all while the check ran: an open transformer or an unused circuit";
    case Motivo::CorrienteCasiNula:
        return "about 0 A (%1 A, %2 % of the rated current): too little load to judge; a transformer round both the live "
               "and the neutral conductor reads so";
    case Motivo::NoUsadoConCarga: return "marked not used, but %1 A flows: the transformer may be on the wrong circuit input";
    case Motivo::NoUsado: return "marked not used";
    case Motivo::SinLecturas: return "no read of this circuit succeeded";
    case Motivo::SinTension: return "the voltage is %1 V: the voltage input is not connected";
    }
    return "";
}

// Only the figures formatted through n get the caller's decimal character; the read counts are
// whole numbers. Reasons without placeholders return an empty list.
std::vector<std::string> NumerosMotivo(const EvaluacionCircuito& e, Motivo m, const UmbralesComprobacion& u, char decimal) {
    auto n = [decimal](double v, int decimales) {
        std::string t = Fijo(v, decimales);
        for (char& c : t)
            if (c == '.') c = decimal;
        return t;
    };
    switch (m) {
    case Motivo::Correcto: return {n(e.factorAparente, 2), n(100.0 * e.relacionNominal, 0)};
    // The magnitude is shown here, since the sign means nothing for an impossible value; the two
    // direction reasons below keep it.
    case Motivo::PotenciaImposible: return {n(std::fabs(e.potencia), 3), n(e.factorAparente, 2), n(u.factorMaximo, 2)};
    case Motivo::FactorBajo: return {n(e.factorAparente, 2), n(u.factorMinimo, 2)};
    case Motivo::PotenciaNegativa: return {n(e.potencia, 3), std::to_string(e.negativas), std::to_string(e.lecturas)};
    case Motivo::ProduccionConsume: return {n(e.potencia, 3)};
    case Motivo::SobreNominal:
        return {n(e.corrienteMaxima, 3), n(100.0 * e.relacionNominal, 0), n(e.corrienteNominal, 3)};
    case Motivo::CorrienteCasiNula:
        // Worked out again from the mean, because relacionNominal is based on the maximum. 0.5 A
        // on a 100 A rating gives 0.50, and a missing rating gives 0.
        return {n(e.corriente, 3), n(100.0 * (e.corrienteNominal > 0 ? e.corriente / e.corrienteNominal : 0), 2)};
    case Motivo::NoUsadoConCarga: return {n(e.corriente, 3)};
    case Motivo::SinTension: return {n(e.tension, 1)};
    case Motivo::NominalCero:
    case Motivo::SinCorriente:
    case Motivo::NoUsado:
    case Motivo::SinLecturas: return {};
    }
    return {};
}

std::string TextoMotivo(const EvaluacionCircuito& e, Motivo m, const UmbralesComprobacion& u) {
    return TextoConMarcas(PlantillaMotivo(m), NumerosMotivo(e, m, u));
}

std::string TextoMotivos(const EvaluacionCircuito& e, const UmbralesComprobacion& u) {
    std::string s;
    // Keeps the order in which the reasons were found, which is also the order of the tests in
    // EvaluarCircuitos.
    for (const Motivo m : e.motivos) s += (s.empty() ? "" : "; ") + TextoMotivo(e, m, u);
    return s;
}

}  // namespace kavro

/*
 * Turns the figures of one judged circuit into a row of display strings. FilaEvaluada starts from
 * the row FilaSinLecturas makes and fills in the other columns.
 */
#include "screens/commissioning_rows.h"

#include "platform/text.h"

using kavro::EvaluacionCircuito;
using kavro::Veredicto;

// Swaps the point for `separador`: 1.25 with a comma becomes 1,25.
std::string NumeroComprobacion(double valor, int decimales, char separador) {
    std::string t = kavro::Fijo(valor, decimales);
    for (char& c : t)
        if (c == '.') c = separador;
    return t;
}

int ColorVeredicto(Veredicto v) {
    // Light tints, so that the word on them reads as well as on white.
    switch (v) {
    case Veredicto::Bueno: return 0xC8E6C9;
    case Veredicto::Sospechoso: return 0xFFCDD2;
    case Veredicto::SinCarga: return 0xE0E0E0;
    case Veredicto::NoComprobado: return 0xECEFF1;
    }
    // Reached only by a value outside the enumeration.
    return -1;
}

FilaComprobacion FilaSinLecturas(int circuito, kavro::Marca marca, const PalabrasComprobacion& p) {
    FilaComprobacion f;
    f[COL_CIRCUITO] = std::to_string(circuito);
    // The enumerator is the index, so the words must keep the order of kavro::Marca.
    f[COL_MARCA] = p.marcas[static_cast<std::size_t>(marca)];
    return f;
}

FilaComprobacion FilaEvaluada(const EvaluacionCircuito& e, const PalabrasComprobacion& p,
                              const kavro::UmbralesComprobacion& u) {
    FilaComprobacion f = FilaSinLecturas(e.circuito, e.marca, p);
    const char s = p.separadorDecimal;
    // With zero reads the measured columns show "-", so that a circuit nobody read is not mistaken
    // for one that measured 0.
    const bool datos = e.lecturas > 0;
    auto numero = [&](double v, int decimales) { return datos ? NumeroComprobacion(v, decimales, s) : std::string("-"); };
    f[COL_VEREDICTO] = p.veredictos[static_cast<std::size_t>(e.veredicto)];
    f[COL_LECTURAS] = std::to_string(e.lecturas);
    f[COL_CORRIENTE] = numero(e.corriente, 3);
    // A ratio becomes a whole percentage: 0.85 shows as "85 %".
    f[COL_NOMINAL] = datos ? NumeroComprobacion(100.0 * e.relacionNominal, 0, s) + " %" : "-";
    f[COL_POTENCIA] = numero(e.potencia, 3);
    f[COL_NEGATIVAS] = datos ? std::to_string(e.negativas) : "-";
    f[COL_FACTOR] = numero(e.factorAparente, 2);
    f[COL_PARTE] = datos ? NumeroComprobacion(100.0 * e.parteDelTotal, 1, s) + " %" : "-";
    for (const kavro::Motivo m : e.motivos) {
        const std::string texto = TextoConMarcas(p.motivos[static_cast<std::size_t>(m)], kavro::NumerosMotivo(e, m, u, s));
        // Reasons share one cell, joined by "; " from the second on.
        f[COL_MOTIVO] += (f[COL_MOTIVO].empty() ? "" : "; ") + texto;
    }
    return f;
}

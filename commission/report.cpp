/*
 * Turns a finished check into the text of the HTML page and of the CSV, without judging anything
 * itself. InformeHtml appends the page to one string, section by section: the verdicts and
 * averages come from the evaluated result, the list of failures from the raw reads. Barras draws
 * each chart from one value per circuit plus the verdict that colours the bar. Caller-supplied
 * text passes through TextoHtml on its way into the page. LecturasCsv works from the raw reads
 * alone and prints the measured values with Flotante, not with the rounding used in the page.
 */
#include "commission/report.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "commission/html_text.h"
#include "platform/text.h"

namespace kavro {
namespace {

// Without a precision, to_chars writes the shortest text that reads back as the same float, with a
// period in any locale: 0.1f gives 0.1, not 0.100000001. A NaN or an infinity gives an empty
// field.
std::string Flotante(float v) {
    if (!std::isfinite(v)) return "";
    char buf[32];
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, ec == std::errc() ? p : buf);
}

// These names are the class selectors of ESTILO, so a renamed class must change in both places or
// the verdict cell loses its colour.
const char* ClaseVeredicto(Veredicto v) {
    switch (v) {
    case Veredicto::Bueno: return "good";
    case Veredicto::Sospechoso: return "suspect";
    case Veredicto::SinCarga: return "noload";
    case Veredicto::NoComprobado: return "unchecked";
    }
    return "";
}

// Fill of a chart bar. The green and the red repeat those of the good and suspect classes in
// ESTILO, so that chart and table agree; the two greys are lighter than the text colours there.
const char* ColorVeredicto(Veredicto v) {
    switch (v) {
    case Veredicto::Bueno: return "#2e7d32";
    case Veredicto::Sospechoso: return "#c62828";
    case Veredicto::SinCarga: return "#9e9e9e";
    case Veredicto::NoComprobado: return "#cfd8dc";
    }
    return "#000";
}

// A dashed line across a chart: its level, in the units of the chart's values, and the plain-text
// label, which Barras escapes.
struct Referencia {
    double valor;
    std::string texto;
};

// A bar per circuit from a zero line, coloured by verdict, with dashed
// reference lines. Values beyond [minimo, maximo] are drawn to the edge.
std::string Barras(const std::string& titulo, const ResultadoComprobacion& r, const std::array<double, CIRCUITOS>& valores,
                   double minimo, double maximo, const std::vector<Referencia>& referencias) {
    // The margins leave a plot of 664 by 156 units, so with 33 circuits each one gets a slot about
    // 20 units wide.
    constexpr double ANCHO = 720, ALTO = 200, IZQ = 48, DER = 8, ARRIBA = 22, ABAJO = 22;
    const double zonaAncho = ANCHO - IZQ - DER, zonaAlto = ALTO - ARRIBA - ABAJO;
    const double paso = zonaAncho / CIRCUITOS;
    // SVG's y grows downwards, so maximo lands on the top margin. On a scale of 0 to 1.2, the
    // value 0.6 gives 22 + 156 * 0.5 = 100. The range must not be empty, as it is the divisor.
    auto y = [&](double v) {
        v = std::clamp(v, minimo, maximo);
        return ARRIBA + zonaAlto * (maximo - v) / (maximo - minimo);
    };
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + Fijo(ANCHO, 0) + " " + Fijo(ALTO, 0) +
                    "\" role=\"img\" aria-label=\"" + TextoHtml(titulo) + "\">\n";
    s += "<text x=\"" + Fijo(IZQ, 0) + "\" y=\"14\" class=\"title\">" + TextoHtml(titulo) + "</text>\n";
    // The zero line is the bottom edge of a chart that starts at 0, and the middle of one that
    // runs from -n to n.
    const double cero = y(0);
    // Only the two ends of the scale are labelled. A range under 10 gets one decimal, so that 1.2
    // is not shown as 1.
    for (const double marca : {minimo, maximo}) {
        s += "<text x=\"" + Fijo(IZQ - 4, 0) + "\" y=\"" + Fijo(y(marca) + 4, 1) + "\" class=\"axis\" text-anchor=\"end\">" +
             Fijo(marca, std::fabs(maximo - minimo) < 10 ? 1 : 0) + "</text>\n";
    }
    for (int i = 0; i < CIRCUITOS; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const EvaluacionCircuito& e = r.circuitos[k];
        const double x = IZQ + i * paso + paso * 0.15;
        // A circuit without counted reads is drawn at zero, and keeps its slot and number on the
        // axis.
        const double v = e.lecturas > 0 ? valores[k] : 0;
        // A rect cannot have a negative height, so the upper and lower edges are sorted: a
        // negative value hangs below the zero line.
        const double y1 = std::min(cero, y(v)), y2 = std::max(cero, y(v));
        // The minimum height keeps a sliver of the verdict's colour visible at zero. The tooltip
        // prints the value before clamping: 180 on a scale that ends at 150 fills the plot but
        // still reads 180.00.
        s += "<rect x=\"" + Fijo(x, 1) + "\" y=\"" + Fijo(y1, 1) + "\" width=\"" + Fijo(paso * 0.7, 1) + "\" height=\"" +
             Fijo(std::max(y2 - y1, 0.5), 1) + "\" fill=\"" + ColorVeredicto(e.veredicto) + "\"><title>circuit " +
             std::to_string(i + 1) + ": " + Fijo(v, 2) + "</title></rect>\n";
        s += "<text x=\"" + Fijo(x + paso * 0.35, 1) + "\" y=\"" + Fijo(ALTO - 8, 0) + "\" class=\"axis\" text-anchor=\"middle\">" +
             std::to_string(i + 1) + "</text>\n";
    }
    s += "<line x1=\"" + Fijo(IZQ, 0) + "\" x2=\"" + Fijo(ANCHO - DER, 0) + "\" y1=\"" + Fijo(cero, 1) + "\" y2=\"" + Fijo(cero, 1) +
         "\" stroke=\"#444\"/>\n";
    // Drawn after the bars so that the lines and labels stay visible on top of them. A level
    // outside the scale is clamped to the edge like a bar.
    for (const Referencia& ref : referencias) {
        s += "<line x1=\"" + Fijo(IZQ, 0) + "\" x2=\"" + Fijo(ANCHO - DER, 0) + "\" y1=\"" + Fijo(y(ref.valor), 1) + "\" y2=\"" +
             Fijo(y(ref.valor), 1) + "\" stroke=\"#c62828\" stroke-dasharray=\"4 3\"/>\n";
        s += "<text x=\"" + Fijo(ANCHO - DER, 0) + "\" y=\"" + Fijo(y(ref.valor) - 3, 1) + "\" class=\"axis ref\" text-anchor=\"end\">" +
             TextoHtml(ref.texto) + "</text>\n";
    }
    return s + "</svg>\n";
}

// The selectors are tied to the code that writes the markup: the verdict classes to
// ClaseVeredicto, title, axis and ref to Barras, and facts, n and notes to InformeHtml. The
// pre-wrap setting keeps the line breaks of the operator's notes and of the configuration text.
const char* const ESTILO =
    "body{font-family:sans-serif;font-size:10pt;margin:1.5em;color:#222}"
    "h1{font-size:16pt;margin:0 0 .4em}h2{font-size:12pt;margin:1.2em 0 .4em;border-bottom:1px solid #999}"
    "table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:2px 5px;vertical-align:top}"
    "th{background:#eee;text-align:left}td.n{text-align:right;white-space:nowrap}"
    ".good{color:#2e7d32;font-weight:bold}.suspect{color:#c62828;font-weight:bold}"
    ".noload{color:#616161;font-weight:bold}.unchecked{color:#78909c}"
    "table.facts th{width:11em}pre{font-size:8pt;background:#f6f6f6;padding:.5em;white-space:pre-wrap}"
    "svg{width:100%;max-width:720px;display:block;margin:.3em 0}svg .title{font-size:12px;font-weight:bold}"
    "svg .axis{font-size:9px}svg .ref{fill:#c62828;paint-order:stroke;stroke:#fff;stroke-width:3px}.notes{white-space:pre-wrap;border:1px solid #bbb;padding:.5em}"
    "@media print{body{margin:0}h2{page-break-after:avoid}tr{page-break-inside:avoid}}";

}  // namespace

// The result, marks, reads and thresholds must belong to the same check. The circuit table shows
// the mark stored in each evaluation while the Marks section uses inf.marcas, and nothing here
// compares them.
std::string InformeHtml(const InformeComprobacion& inf) {
    const ResultadoComprobacion& r = inf.resultado;
    // Indexed by the verdict's numeric value. The Result line below relies on the order good,
    // suspect, no load, not checked as 0 to 3, and a further verdict would need a larger array.
    int cuenta[4] = {};
    for (const EvaluacionCircuito& e : r.circuitos) ++cuenta[static_cast<int>(e.veredicto)];
    const bool aprobada = ComprobacionAprobada(r);

    std::string h = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    h += "<title>KAVRO commissioning report";
    if (!inf.sitio.empty()) h += " - " + TextoHtml(inf.sitio);
    h += "</title>\n<style>" + std::string(ESTILO) + "</style>\n</head>\n<body>\n";
    h += "<h1>KAVRO commissioning report</h1>\n<table class=\"facts\">\n";
    // Escapes both cells, so callers pass plain text; text escaped beforehand would show its
    // entities.
    auto hecho = [&](const std::string& nombre, const std::string& valor) {
        h += "<tr><th>" + TextoHtml(nombre) + "</th><td>" + TextoHtml(valor) + "</td></tr>\n";
    };
    hecho("Site", inf.sitio.empty() ? "-" : inf.sitio);
    hecho("Meter link", inf.enlace);
    hecho("Unit address", std::to_string(inf.unidad));
    hecho("Started", inf.inicio + (inf.zona.empty() ? "" : " (" + inf.zona + ")"));
    // Zero counts as stopped, at the very start; only a negative value means that the check ran
    // its whole time.
    const std::string parada = inf.detenida >= 0 ? ", stopped by the operator after " + Fijo(inf.detenida, 0) + " s" : "";
    hecho("Duration", Fijo(inf.duracion, 0) + " s asked" + parada + "; " + std::to_string(r.lecturas) + " reads taken, " +
                          std::to_string(r.fallidas) + " failed (not counted)");
    hecho("Result", std::string(aprobada ? "passed" : "not passed") + ": " + std::to_string(cuenta[0]) + " good, " +
                        std::to_string(cuenta[1]) + " suspect, " + std::to_string(cuenta[2]) + " no load, " +
                        std::to_string(cuenta[3]) + " not checked");
    h += "</table>\n";

    h += "<h2>Circuits</h2>\n<table>\n<tr><th>Circuit</th><th>Mark</th><th>Verdict</th><th>Reads</th><th>Current A</th>"
         "<th>Max A</th><th>Rated A</th><th>Of rated</th><th>Power kW</th><th>Negative reads</th><th>PF |P|/(V&#215;I)</th>"
         "<th>Share</th><th>Reason</th></tr>\n";
    for (const EvaluacionCircuito& e : r.circuitos) {
        // A circuit can lack counted reads even when reads succeeded, because Sumar drops
        // non-finite values. Its measured columns then show a dash instead of a misleading zero;
        // the rated current comes from the configuration and is printed regardless.
        const bool datos = e.lecturas > 0;
        auto n = [&](const std::string& t) { return "<td class=\"n\">" + (datos ? t : std::string("-")) + "</td>"; };
        h += "<tr><td class=\"n\">" + std::to_string(e.circuito) + "</td><td>" + NombreMarca(e.marca) + "</td><td class=\"" +
             ClaseVeredicto(e.veredicto) + "\">" + NombreVeredicto(e.veredicto) + "</td><td class=\"n\">" +
             std::to_string(e.lecturas) + "</td>" + n(Fijo(e.corriente, 3)) + n(Fijo(e.corrienteMaxima, 3)) +
             "<td class=\"n\">" + Fijo(e.corrienteNominal, 3) + "</td>" + n(Fijo(100 * e.relacionNominal, 1) + " %") +
             n(Fijo(e.potencia, 3)) + n(std::to_string(e.negativas)) + n(Fijo(e.factorAparente, 2)) +
             n(Fijo(100 * e.parteDelTotal, 1) + " %") + "<td>" + TextoHtml(TextoMotivos(e, inf.umbrales)) + "</td></tr>\n";
    }
    h += "</table>\n";

    // Barras takes plain arrays, so each charted quantity is copied out here; the share of the
    // rating becomes a percentage to fit the 0 to 150 axis.
    std::array<double, CIRCUITOS> factor{}, nominal{}, potencia{};
    double maxPotencia = 0;
    for (std::size_t k = 0; k < CIRCUITOS; ++k) {
        factor[k] = r.circuitos[k].factorAparente;
        nominal[k] = 100 * r.circuitos[k].relacionNominal;
        potencia[k] = r.circuitos[k].potencia;
        maxPotencia = std::max(maxPotencia, std::fabs(potencia[k]));
    }
    // Rounded up to whole kW for a tidy symmetric axis: a largest mean of 3.2 kW gives -4 to 4.
    // With no power at all it becomes 1, as a range of zero would make Barras divide by zero.
    maxPotencia = maxPotencia > 0 ? std::ceil(maxPotencia) : 1;
    h += "<h2>Charts</h2>\n";
    h += Barras("Power factor |P| / (V x I)", r, factor, 0, 1.2,
                {{inf.umbrales.factorMinimo, "minimum " + Fijo(inf.umbrales.factorMinimo, 2)},
                 {inf.umbrales.factorMaximo, "maximum " + Fijo(inf.umbrales.factorMaximo, 2)}});
    // The line stands at the threshold, not at a fixed 100: with the default share of 1.0 it is at
    // 100 %, two thirds of the way up.
    h += Barras("Highest current, % of the rated input current", r, nominal, 0, 150,
                {{100 * inf.umbrales.corrienteSobreNominal, "rated"}});
    h += Barras("Mean power, kW (negative: flowing out)", r, potencia, -maxPotencia, maxPotencia, {});

    h += "<h2>Marks</h2>\n<p>";
    std::string produccion, noUsados;
    for (std::size_t k = 0; k < CIRCUITOS; ++k) {
        // A consumption circuit also selects noUsados here, but the test on the next line keeps it
        // from being added.
        std::string& lista = inf.marcas[k] == Marca::Produccion ? produccion : noUsados;
        if (inf.marcas[k] != Marca::Consumo) lista += (lista.empty() ? "" : ", ") + std::to_string(k + 1);
    }
    h += "Production (negative power expected): " + (produccion.empty() ? std::string("none") : produccion) + "<br>\n";
    h += "Not used: " + (noUsados.empty() ? std::string("none") : noUsados) + "<br>\nEvery other circuit: consumption.</p>\n";

    h += "<h2>Notes</h2>\n<div class=\"notes\">" + (inf.notas.empty() ? std::string("-") : TextoHtml(inf.notas)) + "</div>\n";

    h += "<h2>Failed reads</h2>\n";
    if (r.fallidas == 0) {
        h += "<p>None.</p>\n";
    } else {
        h += "<table>\n<tr><th>Time</th><th>Elapsed s</th><th>What failed</th></tr>\n";
        for (const LecturaCircuitos& l : inf.lecturas) {
            // The same test by which EvaluarCircuitos counts failures, so the rows match
            // r.fallidas as long as both come from the same reads.
            if (l.resultado == 1) continue;
            h += "<tr><td>" + TextoHtml(l.hora) + "</td><td class=\"n\">" + Fijo(l.segundos, 1) + "</td><td>" +
                 TextoHtml(l.fallo) + "</td></tr>\n";
        }
        h += "</table>\n";
    }

    h += "<h2>Thresholds</h2>\n<table>\n";
    auto umbral = [&](const std::string& nombre, const std::string& valor) {
        h += "<tr><td>" + TextoHtml(nombre) + "</td><td class=\"n\">" + TextoHtml(valor) + "</td></tr>\n";
    };
    const UmbralesComprobacion& u = inf.umbrales;
    umbral("Power factor below: suspect (another phase)", Fijo(u.factorMinimo, 2));
    umbral("Power factor above: suspect (power larger than V x I)", Fijo(u.factorMaximo, 2));
    umbral("Highest current above: suspect (rating)", Fijo(100 * u.corrienteSobreNominal, 0) + " % of rated");
    // Shares are stored as fractions: 0.02 is printed as 2.0 % of rated. The ampere figure is the
    // one EvaluarCircuitos falls back on for a circuit without a rating.
    umbral("Mean current below: no load", Fijo(100 * u.cargaMinimaNominal, 1) + " % of rated (" +
                                              Fijo(u.cargaMinimaAmperios, 2) + " A when the rating is 0)");
    umbral("Voltage below: nothing judged", Fijo(u.tensionMinima, 0) + " V");
    h += "</table>\n";

    h += "<h2>Configuration as read</h2>\n<pre>" + TextoHtml(inf.archivoConfig) + "</pre>\n</body>\n</html>\n";
    return h;
}

std::string LecturasCsv(const std::vector<LecturaCircuitos>& lecturas) {
    std::string s = "time,elapsed_s,result,voltage_V";
    // All currents come before all powers, and the rows below must keep that order.
    for (int c = 1; c <= CIRCUITOS; ++c) s += ",current_" + std::to_string(c) + "_A";
    for (int c = 1; c <= CIRCUITOS; ++c) s += ",power_" + std::to_string(c) + "_kW";
    s += "\n";
    for (const LecturaCircuitos& l : lecturas) {
        s += CampoCsv(l.hora) + "," + Fijo(l.segundos, 3) + ",";
        if (l.resultado != 1) {
            // The commas stand for the empty voltage, current and power fields. With 33 circuits
            // there are 67 of them, which after time, elapsed and result makes 70 fields, as in
            // the header.
            s += CampoCsv("failed: " + l.fallo) + std::string(1 + 2 * CIRCUITOS, ',') + "\n";
            continue;
        }
        s += "ok," + Flotante(l.tension);
        // A non-finite value leaves its field empty even in a row marked ok, and the later columns
        // stay aligned.
        for (const float v : l.corriente) s += "," + Flotante(v);
        for (const float v : l.potencia) s += "," + Flotante(v);
        s += "\n";
    }
    return s;
}

}  // namespace kavro

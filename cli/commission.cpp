// commission: the commissioning check on the command line. The check itself
// (reads, verdicts, report) lives in commission/; this file chooses what to
// print and where.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/errors.h"
#include "cli/link_open.h"
#include "cli/output.h"
#include "commission/report.h"
#include "commission/run.h"
#include "commission/verdict.h"
#include "link/link_settings.h"
#include "meter/config_transfer.h"
#include "meter/measurements.h"
#include "platform/local_time.h"
#include "platform/text.h"
#include "platform/whole_file.h"

namespace kavro::cli {
namespace {

// Reads the meter's rated currents, takes circuit readings over a period, has them judged and
// prints the outcome as a table, CSV or JSON, with optional report and readings files.
// ComprobarCircuitos gathers everything in one InformeComprobacion; the formatters only read from
// it, so it has to be filled before they run. Verdicts and reason texts use the same thresholds
// from that object. Results go to the output stream, progress and failures to the error stream, so
// the two can be redirected separately.
constexpr int SALIDA_APROBADA = 0;
constexpr int SALIDA_NO_APROBADA = 1;

// strftime returns 0 when the zone has no name or does not fit the buffer. The buffer cannot be
// relied on then, so the result is an empty string.
std::string Zona(std::chrono::system_clock::time_point t) {
    const std::tm tm = HoraLocal(std::chrono::system_clock::to_time_t(t));
    char buf[64];
    return std::strftime(buf, sizeof buf, "%Z", &tm) > 0 ? buf : "";
}

// Pads on the left when `derecha` is set, else on the right: "12" at width 5 gets three blanks.
// The early return also protects the unsigned subtraction, which would wrap for a text longer than
// the width.
std::string Relleno(const std::string& t, std::size_t ancho, bool derecha) {
    if (t.size() >= ancho) return t;
    return derecha ? std::string(ancho - t.size(), ' ') + t : t + std::string(ancho - t.size(), ' ');
}

// The verdict's numeric value is the index, so the enum has to keep 0 to 3 as good, suspect, no
// load, not checked. Another verdict needs a larger array and its own text here.
std::string Resumen(const ResultadoComprobacion& r) {
    int cuenta[4] = {};
    for (const EvaluacionCircuito& e : r.circuitos) ++cuenta[static_cast<int>(e.veredicto)];
    return std::to_string(cuenta[0]) + " good, " + std::to_string(cuenta[1]) + " suspect, " + std::to_string(cuenta[2]) +
           " no load, " + std::to_string(cuenta[3]) + " not checked";
}

std::string Tabla(const InformeComprobacion& inf) {
    const ResultadoComprobacion& r = inf.resultado;
    std::string s = "Commissioning check: " + std::to_string(r.lecturas) + " reads, " + std::to_string(r.fallidas) +
                    " failed (not counted)\n\n";
    // The flag is the alignment, true for right. The order has to match the cells pushed for each
    // circuit below, and a row with more cells than titles would index past the widths.
    const std::vector<std::pair<std::string, bool>> cabecera = {
        {"circuit", true}, {"mark", false},    {"verdict", false}, {"reads", true}, {"current A", true}, {"of rated", true},
        {"power kW", true}, {"PF", true},      {"share", true},    {"reason", false}};
    std::vector<std::vector<std::string>> filas;
    for (const EvaluacionCircuito& e : r.circuitos) {
        // Without a counted read there is no measurement, so a dash is shown instead of a zero
        // that could pass for one. Ratios are held as fractions: 0.25 is shown as 25 %.
        const bool d = e.lecturas > 0;
        filas.push_back({std::to_string(e.circuito), NombreMarca(e.marca), NombreVeredicto(e.veredicto), std::to_string(e.lecturas),
                         d ? Fijo(e.corriente, 3) : "-", d ? Fijo(100 * e.relacionNominal, 0) + " %" : "-",
                         d ? Fijo(e.potencia, 3) : "-", d ? Fijo(e.factorAparente, 2) : "-",
                         d ? Fijo(100 * e.parteDelTotal, 1) + " %" : "-", TextoMotivos(e, inf.umbrales)});
    }
    // Widths start at the titles and grow to the longest cell, so all rows have to exist before
    // the first line is laid out.
    std::vector<std::size_t> anchos;
    for (const auto& titulo : cabecera) anchos.push_back(titulo.first.size());
    for (const auto& f : filas) {
        for (std::size_t k = 0; k < f.size(); ++k) anchos[k] = std::max(anchos[k], f[k].size());
    }
    auto linea = [&](const std::vector<std::string>& celdas) {
        std::string l;
        for (std::size_t k = 0; k < celdas.size(); ++k) {
            // The last column stays unpadded, which avoids trailing blanks after the reasons.
            const bool ultima = k + 1 == celdas.size();
            l += (k ? "  " : "") + (ultima ? celdas[k] : Relleno(celdas[k], anchos[k], cabecera[k].second));
        }
        return l + "\n";
    };
    std::vector<std::string> titulos;
    for (const auto& titulo : cabecera) titulos.push_back(titulo.first);
    s += linea(titulos);
    for (const auto& f : filas) s += linea(f);
    s += "\n" + Resumen(r) + ": " + (ComprobacionAprobada(r) ? "passed" : "not passed") + "\n";
    return s;
}

// Each row has to keep the header's 14 fields in the same order. Texts pass through CampoCsv
// because a bare comma in one would shift the columns after it.
std::string Csv(const InformeComprobacion& inf) {
    std::string s = "circuit,mark,verdict,reads,voltage_V,current_A,max_current_A,rated_A,of_rated_pct,power_kW,"
                    "negative_reads,power_factor,share_pct,reason\n";
    for (const EvaluacionCircuito& e : inf.resultado.circuitos) {
        const bool d = e.lecturas > 0;
        // Leaves the field empty for a circuit without reads, while its comma is still written.
        // The rated current and the counts bypass this, as they are known without a measurement.
        auto n = [&](double v, int dec) { return d ? Fijo(v, dec) : std::string(); };
        s += std::to_string(e.circuito) + "," + CampoCsv(NombreMarca(e.marca)) + "," + CampoCsv(NombreVeredicto(e.veredicto)) + "," +
             std::to_string(e.lecturas) + "," + n(e.tension, 1) + "," + n(e.corriente, 3) + "," + n(e.corrienteMaxima, 3) + "," +
             Fijo(e.corrienteNominal, 3) + "," + n(100 * e.relacionNominal, 1) + "," + n(e.potencia, 3) + "," +
             std::to_string(e.negativas) + "," + n(e.factorAparente, 3) + "," + n(100 * e.parteDelTotal, 1) + "," +
             CampoCsv(TextoMotivos(e, inf.umbrales)) + "\n";
    }
    return s;
}

// Ratios stay fractions here, unlike in the CSV: a share of 0.25 is written as 0.25 there as 25
// percent.
std::string Json(const InformeComprobacion& inf) {
    const ResultadoComprobacion& r = inf.resultado;
    // null keeps the key present and lets a reader tell a missing measurement from a measured
    // zero.
    auto numero = [](const EvaluacionCircuito& e, double v, int dec) { return e.lecturas > 0 ? Fijo(v, dec) : std::string("null"); };
    std::string s = "{\"site\":" + CadenaJson(inf.sitio) + ",\"link\":" + CadenaJson(inf.enlace) +
                    ",\"unit\":" + std::to_string(inf.unidad) + ",\"started\":" + CadenaJson(inf.inicio) +
                    ",\"reads\":" + std::to_string(r.lecturas) + ",\"failed_reads\":[";
    // Successful reads are skipped below, so the index cannot decide the comma: if only reads 3
    // and 5 failed, 3 gets none and 5 gets one.
    bool primera = true;
    for (const LecturaCircuitos& l : inf.lecturas) {
        if (l.resultado == 1) continue;
        s += std::string(primera ? "" : ",") + "{\"time\":" + CadenaJson(l.hora) + ",\"elapsed_s\":" + Fijo(l.segundos, 3) +
             ",\"reason\":" + CadenaJson(l.fallo) + "}";
        primera = false;
    }
    s += std::string("],\"passed\":") + (ComprobacionAprobada(r) ? "true" : "false") + ",\"circuits\":[";
    for (const EvaluacionCircuito& e : r.circuitos) {
        std::string motivos;
        for (const Motivo m : e.motivos) motivos += (motivos.empty() ? "" : ",") + CadenaJson(TextoMotivo(e, m, inf.umbrales));
        // The comma depends on the circuit number, not the position, so the results have to start
        // with circuit 1.
        s += std::string(e.circuito > 1 ? "," : "") + "{\"circuit\":" + std::to_string(e.circuito) +
             ",\"mark\":" + CadenaJson(NombreMarca(e.marca)) + ",\"verdict\":" + CadenaJson(NombreVeredicto(e.veredicto)) +
             ",\"reasons\":[" + motivos + "],\"reads\":" + std::to_string(e.lecturas) +
             ",\"voltage_V\":" + numero(e, e.tension, 1) + ",\"current_A\":" + numero(e, e.corriente, 3) +
             ",\"max_current_A\":" + numero(e, e.corrienteMaxima, 3) + ",\"rated_A\":" + Fijo(e.corrienteNominal, 3) +
             ",\"of_rated\":" + numero(e, e.relacionNominal, 3) + ",\"power_kW\":" + numero(e, e.potencia, 3) +
             ",\"negative_reads\":" + std::to_string(e.negativas) + ",\"power_factor\":" + numero(e, e.factorAparente, 3) +
             ",\"share\":" + numero(e, e.parteDelTotal, 3) + "}";
    }
    return s + "]}\n";
}

bool Escribir(const std::string& archivo, const std::string& texto, const char* que, std::FILE* errores) {
    std::string porque;
    if (EscribirArchivoEntero(archivo, texto, porque) == 1) return true;
    std::fprintf(errores, "kavro-cli: cannot write the %s %s: %s\n", que, archivo.c_str(), porque.c_str());
    return false;
}

}  // namespace

// Returns early, with no result printed and no file written, when the rated currents cannot be
// read. `parar` only reaches TomarLecturas; whatever that returns is still judged and reported.
int ComprobarCircuitos(const Opciones& o, Conexion& c, const volatile std::sig_atomic_t* parar, std::FILE* salida,
                       std::FILE* errores) {
    InformeComprobacion inf;
    const auto inicio = std::chrono::system_clock::now();
    inf.sitio = o.sitio;
    inf.notas = o.notas;
    inf.enlace = DescribirEnlace(o);
    inf.unidad = o.unidad;
    inf.inicio = MarcaTiempo(inicio);
    inf.zona = Zona(inicio);
    // Circuits count as consumption unless listed. Numbers are 1-based and have to be within the
    // array, as nothing here checks them. The unused list is applied last, so a circuit in both
    // lists ends up unused.
    inf.marcas.fill(Marca::Consumo);
    for (const int n : o.produccion) inf.marcas[static_cast<std::size_t>(n - 1)] = Marca::Produccion;
    for (const int n : o.noUsados) inf.marcas[static_cast<std::size_t>(n - 1)] = Marca::NoUsado;

    // The rated currents first: without them nothing can be judged.
    if (LeerConReenvio(o, c, [&] { return LeerConfigMedidor(*c.enlace, inf.config); }) != 1) {
        std::fprintf(errores, "kavro-cli: reading the configuration failed: %s\n", ExplicarUltimoFallo(c).c_str());
        return SALIDA_NO_APROBADA;
    }
    inf.archivoConfig = EscribirArchivoConfig(inf.config, CabeceraArchivoConfig(inf.inicio, o.unidad, inf.enlace));

    AjustesLecturas ajustes;
    // Zero or less keeps the default duration; the report then gets the duration in effect, not
    // the option.
    if (o.duracion > 0) ajustes.duracion = o.duracion;
    inf.duracion = ajustes.duracion;
    // Tests the error stream, not the output, so progress still shows when the results are
    // redirected to a file.
    const bool terminal = isatty(fileno(errores)) == 1;
    LectorCircuitos leer = [&](float* datos, std::string& fallo) {
        const int r = LeerConReenvio(o, c, [&] { return Pruv_KAVRO_Datos_Total(*c.enlace, datos); });
        if (r != 1) fallo = ExplicarUltimoFallo(c);
        return r;
    };
    auto progreso = [&](const ProgresoComprobacion& p) {
        if (!terminal) return;
        std::fprintf(errores, "\rchecking: %.0f of %.0f s, %d reads, %d failed ", p.transcurrido, p.duracion, p.lecturas, p.fallidas);
        // The progress text ends without a newline, so it may sit in the buffer unless flushed.
        std::fflush(errores);
    };
    inf.lecturas = TomarLecturas(ajustes, leer, progreso, parar);
    if (terminal) std::fputs("\n", errores);
    // Failures are listed once the reads are over, so they do not break into the progress line.
    // Numbering starts at 1 and includes the successful reads.
    for (std::size_t i = 0; i < inf.lecturas.size(); ++i) {
        const LecturaCircuitos& l = inf.lecturas[i];
        if (l.resultado != 1) {
            std::fprintf(errores, "kavro-cli: read %zu at %s s failed, not counted: %s\n", i + 1, Fijo(l.segundos, 1).c_str(), l.fallo.c_str());
        }
    }
    inf.resultado = EvaluarCircuitos(inf.lecturas, CorrientesNominales(inf.config), inf.marcas, inf.umbrales);

    bool archivos = true;
    // Escribir stands before && so that it runs whatever `archivos` holds: a failed report does
    // not keep the readings from being written, but the failure still reaches the exit code.
    if (!o.informe.empty()) archivos = Escribir(o.informe, InformeHtml(inf), "report", errores) && archivos;
    if (!o.lecturas.empty()) archivos = Escribir(o.lecturas, LecturasCsv(inf.lecturas), "readings", errores) && archivos;

    const std::string texto = o.formato == Formato::Json ? Json(inf) : o.formato == Formato::Csv ? Csv(inf) : Tabla(inf);
    std::fwrite(texto.data(), 1, texto.size(), salida);
    if (inf.resultado.lecturas == 0) std::fprintf(errores, "kavro-cli: no read succeeded: nothing could be checked\n");
    // Passing needs both the verdicts and the files: approved circuits with an unwritable report
    // still give 1.
    return archivos && ComprobacionAprobada(inf.resultado) ? SALIDA_APROBADA : SALIDA_NO_APROBADA;
}

}  // namespace kavro::cli

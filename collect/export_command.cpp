/*
 * Turns the words after "export" into one checked request, opens the history file read-only and
 * hands both to the writer of the chosen format. Command-line mistakes gather in one string where
 * the first one found stays, and they are reported with exit status 2 before any file is opened.
 * From then on a failure gives status 1. The output is opened only after the meters are known, and
 * is finished only after the writer has returned 1, so a failed run does not reach that last step.
 */
#include "collect/export_command.h"

#include <cctype>
#include <cstdio>

#include "collect/export_formats.h"
#include "platform/arguments.h"
#include "platform/civil_time.h"

namespace kavro::collect {
namespace {

const char* const AYUDA =
    "Usage: kavro-collect export --history FILE [--meter NAME] [--from T] [--to T]\n"
    "                            --format line|ha-statistics|consumption [--output FILE]\n"
    "Writes what a history file holds for another system to take in.\n"
    "\n"
    "  --history FILE   the collector's history file (opened read-only)\n"
    "  --meter NAME     one meter (default: every meter of the file)\n"
    "  --from T         the first time included; --to T: the first time left out.\n"
    "                   T is ISO 8601, in UTC unless it carries an offset:\n"
    "                   2026-12-01, 2026-12-01T08:00, 2026-12-01T08:00:00Z,\n"
    "                   2026-12-01T09:00:00+01:00 (a date alone is its 00:00 UTC)\n"
    "  --format line    InfluxDB line protocol, as the collector's [influx] output\n"
    "                   sends it (precision ms): to fill a database after an outage\n"
    "  --format ha-statistics\n"
    "                   Home Assistant statistics CSV of the energy counters:\n"
    "                   statistic_id,unit,start,state,sum, one row per counter and\n"
    "                   hour (start: the hour in UTC, dd.mm.yyyy HH:MM)\n"
    "  --format consumption\n"
    "                   energy used per circuit and period as CSV:\n"
    "                   period_start,period_end,meter,circuit,kwh,coverage_percent,notes\n"
    "                   (circuit 0: the meter's circuits summed)\n"
    "  --period P       consumption periods: day (default), week, month, or all\n"
    "                   (the whole span as one period)\n"
    "  --utc            consumption periods on the UTC calendar (default: local)\n"
    "  --output FILE    write FILE whole, or leave it as it was on a failure\n"
    "                   (default: standard output)\n";

using Formato = int (*)(const PeticionExportar&, SalidaExportar&, std::string&);

// The formats by name.
struct FormatoExportar {
    const char* nombre;
    Formato escribir;
};
constexpr FormatoExportar FORMATOS[] = {
    {"line", ExportarLineas},
    {"ha-statistics", ExportarEstadisticasHa},
    {"consumption", ExportarConsumoCsv},
};

// Reads exactly n decimal digits starting at `desde`. The length is checked first, so a short text
// fails without reading past its end; on false `valor` may hold the digits read so far.
bool Digitos(const std::string& t, std::size_t desde, std::size_t n, int& valor) {
    if (t.size() < desde + n) return false;
    valor = 0;
    for (std::size_t i = desde; i < desde + n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
        valor = valor * 10 + (t[i] - '0');
    }
    return true;
}

}  // namespace

// Walks the text from left to right: date, then optional time, optional seconds with a fraction,
// optional zone. `ms` is set only at the end, so a refused text leaves the caller's value alone.
bool LeerTiempoExportar(const std::string& t, std::int64_t& ms) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, frac = 0;
    if (!Digitos(t, 0, 4, y) || t.size() < 10 || t[4] != '-' || !Digitos(t, 5, 2, mo) || t[7] != '-' || !Digitos(t, 8, 2, d))
        return false;
    static const int diasMes[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes the table, where February has 29 days; the next line
    // takes the 29th away again in common years: 2100 has none, 2000 has one.
    if (mo < 1 || mo > 12 || d < 1 || d > diasMes[mo - 1]) return false;
    if (mo == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))) return false;
    std::size_t i = 10;
    std::int64_t desfaseMin = 0;
    if (i < t.size()) {
        if ((t[i] != 'T' && t[i] != ' ') || !Digitos(t, i + 1, 2, h) || t.size() < i + 6 || t[i + 3] != ':' || !Digitos(t, i + 4, 2, mi))
            return false;
        i += 6;
        if (i < t.size() && t[i] == ':') {
            if (!Digitos(t, i + 1, 2, s)) return false;
            i += 3;
            if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
                std::size_t n = 0;
                // Only the first three digits count and the rest are read past: .1239 gives 123
                // ms, and .5 is filled up to 500.
                for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, ++n)
                    if (n < 3) frac = frac * 10 + (t[i] - '0');
                if (n == 0) return false;
                for (; n < 3; ++n) frac *= 10;
            }
        }
        if (h > 23 || mi > 59 || s > 59) return false;
        // The zone must end the text: Z as its last character, or a sign and hh:mm filling exactly
        // the last six.
        if (i < t.size()) {
            if (t[i] == 'Z' && i + 1 == t.size()) {
                i += 1;
            } else if ((t[i] == '+' || t[i] == '-') && t.size() == i + 6 && t[i + 3] == ':') {
                int oh = 0, om = 0;
                if (!Digitos(t, i + 1, 2, oh) || !Digitos(t, i + 4, 2, om) || oh > 23 || om > 59) return false;
                desfaseMin = (t[i] == '+' ? 1 : -1) * (oh * 60 + om);
                i = t.size();
            } else {
                return false;
            }
        }
    }
    // The offset is subtracted because local time runs ahead of UTC by it: 09:00+01:00 is 540 - 60
    // = 480 minutes, 08:00 UTC.
    ms = ((DiasDesde1970(FechaCivil{y, mo, d}) * 24 + h) * 60 + mi - desfaseMin) * 60000 + s * 1000LL + frac;
    return true;
}

int OrdenExportar(const std::vector<std::string>& args) {
    const LineaDeOrdenes linea = Pruv_PartirArgumentos(
        args, {{"--history", true}, {"--meter", true}, {"--from", true}, {"--to", true}, {"--format", true}, {"--output", true},
               {"--period", true}, {"--utc", false}, {"--help", false}});
    // Help comes before the error check, so it is printed with status 0 even if the rest of the
    // line is wrong.
    if (Pruv_TieneOpcion(linea, "--help")) {
        std::fputs(AYUDA, stdout);
        return 0;
    }
    std::string error = linea.error;
    const FormatoExportar* formato = nullptr;
    PeticionExportar p;
    if (error.empty() && !linea.palabras.empty()) error = "unexpected " + linea.palabras[0] + " (see export --help)";
    if (error.empty() && !Pruv_TieneOpcion(linea, "--history")) error = "give --history FILE (see export --help)";
    if (error.empty()) {
        const std::string f = Pruv_ValorOpcion(linea, "--format");
        for (const FormatoExportar& x : FORMATOS)
            if (f == x.nombre) formato = &x;
        if (formato == nullptr) error = "give --format line, ha-statistics or consumption (see export --help)";
        else if (formato->escribir == nullptr) error = "--format " + f + " is not in this build";
    }
    // An option that is absent leaves the request's default, 0 or INT64_MAX, which the consumption
    // writer takes as an open end.
    for (const auto& [opcion, destino] : {std::pair{"--from", &p.desdeMs}, std::pair{"--to", &p.hastaMs}}) {
        if (!error.empty() || !Pruv_TieneOpcion(linea, opcion)) continue;
        const std::string v = Pruv_ValorOpcion(linea, opcion);
        if (!LeerTiempoExportar(v, *destino))
            error = std::string("bad ") + opcion + " " + v + " (ISO 8601: 2026-12-01, 2026-12-01T08:00:00Z, 2026-12-01T09:00+01:00)";
    }
    if (error.empty() && p.desdeMs >= p.hastaMs) error = "--to is not after --from";
    if (error.empty() && Pruv_TieneOpcion(linea, "--period")) {
        const std::string v = Pruv_ValorOpcion(linea, "--period");
        const char* const pasos[] = {"day", "week", "month", "all"};  // PasoConsumo's order
        // The default 0 is a real period, so -1 marks a name that matched nothing; the index found
        // is later cast to PasoConsumo.
        p.pasoConsumo = -1;
        for (int i = 0; i < 4; ++i)
            if (v == pasos[i]) p.pasoConsumo = i;
        if (p.pasoConsumo < 0) error = "bad --period " + v + " (day, week, month or all)";
        else if (std::string(formato->nombre) != "consumption") error = "--period is for --format consumption";
    }
    if (error.empty() && Pruv_TieneOpcion(linea, "--utc")) {
        p.utc = true;
        if (std::string(formato->nombre) != "consumption") error = "--utc is for --format consumption";
    }
    if (!error.empty()) {
        std::fprintf(stderr, "kavro-collect export: %s\n", error.c_str());
        return 2;
    }
    const std::string ruta = Pruv_ValorOpcion(linea, "--history");
    // The handle is asked for its error text and then closed even though opening failed, so the
    // two must stay in this order.
    if (Historial_Abrir(ruta.c_str(), true, &p.historial) != HISTORIAL_OK) {
        std::fprintf(stderr, "kavro-collect export: %s: %s\n", ruta.c_str(), Historial_UltimoError(p.historial));
        Historial_Cerrar(p.historial);
        return 1;
    }
    std::vector<MedidorHistorial> todos;
    int r = Historial_Medidores(p.historial, &todos);
    if (r == HISTORIAL_OK) {
        // Whether --meter was given is kept apart from its value, so an empty name picks only a
        // meter with that name instead of all.
        const bool uno = Pruv_TieneOpcion(linea, "--meter");
        const std::string nombre = Pruv_ValorOpcion(linea, "--meter");
        for (const MedidorHistorial& m : todos)
            if (!uno || m.nombre == nombre) p.medidores.push_back(m);
        if (uno && p.medidores.empty()) {
            std::fprintf(stderr, "kavro-collect export: %s has no meter %s\n", ruta.c_str(), nombre.c_str());
            Historial_Cerrar(p.historial);
            return 1;
        }
    }
    std::string motivo;
    SalidaExportar salida(Pruv_ValorOpcion(linea, "--output"));
    // The first step to fail sets `motivo` and ends the chain. A writer may fail without a reason
    // of its own, as when the output refuses its text, and then the output's reason is used.
    if (r != HISTORIAL_OK) motivo = ruta + ": " + Historial_UltimoError(p.historial);
    else if (!salida.Abrir()) motivo = salida.Motivo();
    else if (formato->escribir(p, salida, motivo) != 1) motivo = motivo.empty() ? salida.Motivo() : motivo;
    else if (!salida.Terminar()) motivo = salida.Motivo();
    // `motivo` is a string of its own, so the message outlives the history handle.
    Historial_Cerrar(p.historial);
    if (!motivo.empty()) {
        std::fprintf(stderr, "kavro-collect export: %s\n", motivo.c_str());
        return 1;
    }
    return 0;
}

}  // namespace kavro::collect

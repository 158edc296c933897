/*
 * Builds the consumption CSV from a history file in two ways: ExportarConsumo opens the history
 * and writes a file itself, while ExportarConsumoCsv works on an already open request and hands
 * the text to its output. Both get their rows from FilasDeConsumo, which settles the meter and the
 * span and lets CalcularConsumo do the sums, and both turn them into text with TextoCsvConsumo.
 * The list of meters is filled along with the rows because the rows carry ids and the text shows
 * names.
 */
#include "collect/export_consumption.h"

#include "collect/export_formats.h"

#include <chrono>
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "platform/civil_time.h"
#include "platform/local_time.h"
#include "platform/text.h"
#include "platform/whole_file.h"

namespace {

// In whole seconds, the ms below them dropped.
std::string tiempo(std::int64_t ms, bool utc) {
    const std::int64_t segundos = ms / 1000;
    if (!utc) return MarcaTiempo(std::chrono::system_clock::from_time_t(static_cast<std::time_t>(segundos)));
    return TextoUtc(segundos * 1000, false);
}

// Notes come out in the table's order, whatever their bit values: a gap and a fall of the counter
// give "gap; counter went down", and 0 gives an empty text.
std::string notas(int n) {
    static const struct {
        int bit;
        const char* texto;
    } nombres[] = {{CONSUMO_NOTA_HUECO, "gap"},
                   {CONSUMO_NOTA_CONTADOR, "counter event"},
                   {CONSUMO_NOTA_CONFIGURACION, "configuration change"},
                   {CONSUMO_NOTA_BAJADA, "counter went down"}};
    std::string out;
    for (const auto& e : nombres)
        if ((n & e.bit) != 0) out += (out.empty() ? "" : "; ") + std::string(e.texto);
    return out;
}

}  // namespace

std::string TextoCsvConsumo(const std::vector<FilaConsumo>& filas, const std::vector<MedidorHistorial>& medidores,
                            bool utc) {
    std::string texto = "period_start,period_end,meter,circuit,kwh,coverage_percent,notes\r\n";
    for (const FilaConsumo& f : filas) {
        std::string nombre = std::to_string(f.medidor);
        for (const MedidorHistorial& m : medidores)
            if (m.id == f.medidor) nombre = m.nombre;
        char cifras[64];
        std::snprintf(cifras, sizeof cifras, "%d,%.3f,%.1f", f.circuito, f.kwh, f.cobertura);
        texto += tiempo(f.periodo.desdeMs, utc) + "," + tiempo(f.periodo.hastaMs, utc) + "," + CampoCsv(nombre) + "," +
                 cifras + "," + CampoCsv(notas(f.notas)) + "\r\n";
    }
    return texto;
}

int FilasDeConsumo(Historial* h, const std::string& nombre, std::int64_t desde, std::int64_t hasta, PasoConsumo paso,
                   bool utc, std::vector<MedidorHistorial>* medidores, std::vector<FilaConsumo>* filas,
                   std::string* motivo) {
    auto fallo = [&](int codigo, const std::string& texto) {
        if (motivo != nullptr) *motivo = texto;
        return codigo;
    };
    int medidor = 0;
    int r = Historial_Medidores(h, medidores);
    if (r == HISTORIAL_OK && !nombre.empty()) {
        for (const MedidorHistorial& m : *medidores)
            if (m.nombre == nombre) medidor = m.id;
        if (medidor == 0) return fallo(2, "no meter named \"" + nombre + "\" in the history");
    }
    // Both 0 is the mark for an open span, so a caller that means an empty one must not pass 0, 0.
    if (r == HISTORIAL_OK && desde == 0 && hasta == 0) {
        // Everything stored: from the first read of any of the meters to just after the last.
        bool hay = false;
        for (const MedidorHistorial& m : *medidores) {
            if (medidor != 0 && m.id != medidor) continue;
            std::int64_t a = 0, b = 0;
            if ((r = Historial_Periodo(h, m.id, &a, &b)) != HISTORIAL_OK) break;
            if (a == 0 && b == 0) continue;
            // `hay` keeps the starting 0 from winning the min. The end is left out of the span,
            // hence b + 1: reads from 1000 to 5000 give [1000, 5001).
            desde = hay ? std::min(desde, a) : a;
            hasta = hay ? std::max(hasta, b + 1) : b + 1;
            hay = true;
        }
    }
    OpcionesConsumo opciones;
    opciones.paso = paso;
    opciones.utc = utc;
    if (r == HISTORIAL_OK) r = CalcularConsumo(h, medidor, desde, hasta, opciones, filas);
    // One check serves the history calls above, since `r` keeps the first failure and the later
    // steps are skipped.
    if (r != HISTORIAL_OK) return fallo(1, Historial_UltimoError(h));
    return 0;
}

int ExportarConsumo(const char* rutaHistorial, const char* rutaCsv, const OpcionesExportarConsumo& o,
                    std::string* motivo) {
    std::string porque;
    auto fallo = [&](int codigo, const std::string& texto) {
        if (motivo != nullptr) *motivo = texto;
        return codigo;
    };
    if (rutaHistorial == nullptr || rutaCsv == nullptr) return fallo(1, "no file named");
    Historial* h = nullptr;
    if (Historial_Abrir(rutaHistorial, true, &h) != HISTORIAL_OK) {
        const std::string texto = Historial_UltimoError(h);
        Historial_Cerrar(h);
        return fallo(1, texto);
    }
    std::vector<MedidorHistorial> medidores;
    std::vector<FilaConsumo> filas;
    const int r = FilasDeConsumo(h, o.medidor, o.desdeMs, o.hastaMs, o.paso, o.utc, &medidores, &filas, motivo);
    // Closed before `r` is looked at, so success and failure both release it; the rows and names
    // are already in the vectors.
    Historial_Cerrar(h);
    if (r != 0) return r;
    if (EscribirArchivoEntero(rutaCsv, TextoCsvConsumo(filas, medidores, o.utc), porque) != 1) return fallo(1, porque);
    return 0;
}

namespace kavro::collect {

int ExportarConsumoCsv(const PeticionExportar& p, SalidaExportar& salida, std::string& motivo) {
    std::int64_t desde = p.desdeMs, hasta = p.hastaMs;
    // The request marks open ends with 0 and INT64_MAX, unlike FilasDeConsumo, so they are
    // replaced here by what the chosen meters hold; if there are reads, an end that was given
    // stays as it is.
    if (desde == 0 || hasta == INT64_MAX) {
        std::int64_t primero = INT64_MAX, ultimo = 0;
        for (const MedidorHistorial& m : p.medidores) {
            std::int64_t a = 0, b = 0;
            if (Historial_Periodo(p.historial, m.id, &a, &b) != HISTORIAL_OK) {
                motivo = Historial_UltimoError(p.historial);
                return -1;
            }
            if (a == 0 && b == 0) continue;
            primero = std::min(primero, a);
            ultimo = std::max(ultimo, b + 1);
        }
        if (ultimo == 0) {
            desde = hasta = 0;  // nothing stored: the header alone
        } else {
            if (desde == 0) desde = primero;
            if (hasta == INT64_MAX) hasta = ultimo;
        }
    }
    std::vector<MedidorHistorial> medidores;
    std::vector<FilaConsumo> filas;
    // An empty name asks for all meters, which fits since OrdenExportar puts either the one named
    // or all of them in the request.
    const std::string nombre = p.medidores.size() == 1 ? p.medidores[0].nombre : std::string();
    // An empty span skips FilasDeConsumo, which would take 0, 0 as everything stored; the text is
    // then the header alone.
    if (desde < hasta) {
        const int r = FilasDeConsumo(p.historial, nombre, desde, hasta, static_cast<PasoConsumo>(p.pasoConsumo), p.utc,
                                     &medidores, &filas, &motivo);
        if (r != 0) return -1;
    } else if (Historial_Medidores(p.historial, &medidores) != HISTORIAL_OK) {
        motivo = Historial_UltimoError(p.historial);
        return -1;
    }
    // A refused write leaves `motivo` empty, and OrdenExportar then asks the output for the
    // reason.
    return salida.Escribir(TextoCsvConsumo(filas, medidores, p.utc)) ? 1 : -1;
}

}  // namespace kavro::collect

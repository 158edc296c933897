#include "screens/trends_export.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>

#include "platform/civil_time.h"
#include "platform/text.h"
#include "platform/whole_file.h"

namespace {

std::string campo(const std::string& texto) {
    std::string out = "\"";
    for (char c : texto) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string valor(double v) {
    char buffer[32];
    // The values are the meter's single-precision floats: their shortest
    // form reads back to the same float ("230.1", not "230.10000610351562").
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v));
    return std::string(buffer, r.ptr);
}

}  // namespace

std::string TiempoISO8601(double segundos) { return TextoUtc(std::llround(segundos * 1000.0), true); }

int EscribirCSVTendencias(const char* ruta, const std::vector<SerieTendencia>& series, std::string* motivo,
                          const std::vector<EventoHistorial>* eventos) {
    if (ruta == nullptr) return -1;
    const bool conEventos = eventos != nullptr && !eventos->empty();
    const std::size_t columnas = series.size() + (conEventos ? 1 : 0);
    // Rows by time in milliseconds: series read together share their rows.
    std::map<std::int64_t, std::vector<std::string>> filas;
    for (std::size_t k = 0; k < series.size(); ++k) {
        const SerieTendencia& s = series[k];
        for (std::size_t i = 0; i < s.tiempos.size() && i < s.valores.size(); ++i) {
            std::vector<std::string>& fila = filas[std::llround(s.tiempos[i] * 1000.0)];
            fila.resize(columnas);
            if (!std::isnan(s.valores[i])) fila[k] = valor(s.valores[i]);
        }
    }
    if (conEventos) {
        // Events at the same moment share a cell, joined by "; " (UTF-8 as stored).
        std::map<std::int64_t, std::string> porMomento;
        for (const EventoHistorial& e : *eventos) {
            std::string& t = porMomento[e.tiempoMs];
            t += (t.empty() ? "" : "; ") + e.tipo + ": " + e.detalle;
        }
        for (const auto& [ms, t] : porMomento) {
            std::vector<std::string>& fila = filas[ms];
            fila.resize(columnas);
            fila[series.size()] = campo(t);
        }
    }
    std::string texto = "time";
    for (const SerieTendencia& s : series) texto += "," + campo(Cp1252ToUtf8(s.nombre + " (" + s.unidad + ")"));
    if (conEventos) texto += ",event";
    texto += "\r\n";
    for (auto& [ms, fila] : filas) {
        fila.resize(columnas);
        texto += TiempoISO8601(static_cast<double>(ms) / 1000.0);
        for (const std::string& v : fila) texto += "," + v;
        texto += "\r\n";
    }
    // The file holds the whole export or what it held before.
    std::string porque;
    if (EscribirArchivoEntero(ruta, texto, porque) == 1) return 1;
    if (motivo != nullptr) *motivo = porque;
    return -1;
}

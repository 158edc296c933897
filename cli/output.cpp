/*
 * Renders one decoded read as text in the chosen format. Formatear picks the renderer, and each
 * one builds the whole text in a string from the same Lectura: named values first, then the rows
 * per circuit, numbered from 1 by their position. The table measures its columns before it writes
 * them, while CSV and JSON write straight through. Rows are indexed by column, so each row needs
 * exactly one value per column.
 */
#include "cli/output.h"

#include <algorithm>

#include "platform/text.h"

namespace kavro::cli {
namespace {

std::string Con(const std::string& nombre, const std::string& unidad) {
    return unidad.empty() ? nombre : nombre + " (" + unidad + ")";
}

// Widths count bytes, and a text at or over the width comes back whole, never cut. That test also
// keeps the unsigned subtraction below from wrapping around.
std::string Relleno(const std::string& t, std::size_t ancho, bool derecha) {
    if (t.size() >= ancho) return t;
    const std::string espacios(ancho - t.size(), ' ');
    return derecha ? espacios + t : t + espacios;
}

std::string Tabla(const Lectura& l) {
    std::string s;
    std::size_t ancho = 0;
    for (const Dato& d : l.datos) ancho = std::max(ancho, d.nombre.size());
    for (const Dato& d : l.datos) {
        s += Relleno(d.nombre, ancho, false) + "  " + d.valor.texto;
        if (!d.unidad.empty()) s += " " + d.unidad;
        s += "\n";
    }
    // A block without columns ends here, with neither the blank separator line nor a header.
    if (l.columnas.empty()) return s;
    if (!l.datos.empty()) s += "\n";
    std::vector<std::string> cabecera = {"circuit"};
    for (const Columna& c : l.columnas) cabecera.push_back(Con(c.nombre, c.unidad));
    std::vector<std::size_t> anchos;
    for (const std::string& c : cabecera) anchos.push_back(c.size());
    for (const auto& fila : l.circuitos) {
        // Shifted by one because width 0 belongs to the circuit number, which is not in the row.
        for (std::size_t k = 0; k < fila.size(); ++k) anchos[k + 1] = std::max(anchos[k + 1], fila[k].texto.size());
    }
    for (std::size_t k = 0; k < cabecera.size(); ++k) s += (k ? "  " : "") + Relleno(cabecera[k], anchos[k], true);
    s += "\n";
    for (std::size_t c = 0; c < l.circuitos.size(); ++c) {
        s += Relleno(std::to_string(c + 1), anchos[0], true);
        for (std::size_t k = 0; k < l.circuitos[c].size(); ++k) s += "  " + Relleno(l.circuitos[c][k].texto, anchos[k + 1], true);
        s += "\n";
    }
    return s;
}

std::string Csv(const Lectura& l) {
    std::string s = "name,circuit,value,unit\n";
    for (const Dato& d : l.datos) s += CampoCsv(d.nombre) + ",," + CampoCsv(d.valor.texto) + "," + CampoCsv(d.unidad) + "\n";
    for (std::size_t c = 0; c < l.circuitos.size(); ++c) {
        for (std::size_t k = 0; k < l.columnas.size(); ++k) {
            s += CampoCsv(l.columnas[k].nombre) + "," + std::to_string(c + 1) + "," + CampoCsv(l.circuitos[c][k].texto) + "," +
                 CampoCsv(l.columnas[k].unidad) + "\n";
        }
    }
    return s;
}


// JSON has no NaN or infinity: such a value is null.
std::string ValorJson(const Valor& v) {
    if (!v.numero) return CadenaJson(v.texto);
    // A finite number has only digits, sign, point and exponent, so an n or i marks "nan" or
    // "inf": "-inf" gives null, "1e+20" passes. An empty text is null too, as a bare gap would
    // break the JSON.
    const bool finito = !v.texto.empty() && v.texto.find_first_of("ni") == std::string::npos;
    return finito ? v.texto : "null";
}

std::string Json(const Lectura& l) {
    std::string s = "{\"block\":" + CadenaJson(l.bloque) + ",\"values\":{";
    for (std::size_t i = 0; i < l.datos.size(); ++i) {
        const Dato& d = l.datos[i];
        s += (i ? "," : "") + CadenaJson(d.nombre) + ":{\"value\":" + ValorJson(d.valor) + ",\"unit\":" + CadenaJson(d.unidad) + "}";
    }
    s += "}";
    if (!l.columnas.empty()) {
        s += ",\"units\":{";
        for (std::size_t k = 0; k < l.columnas.size(); ++k) {
            s += (k ? "," : "") + CadenaJson(l.columnas[k].nombre) + ":" + CadenaJson(l.columnas[k].unidad);
        }
        s += "},\"circuits\":[";
        for (std::size_t c = 0; c < l.circuitos.size(); ++c) {
            s += (c ? "," : "") + std::string("{\"circuit\":") + std::to_string(c + 1);
            for (std::size_t k = 0; k < l.columnas.size(); ++k) {
                s += "," + CadenaJson(l.columnas[k].nombre) + ":" + ValorJson(l.circuitos[c][k]);
            }
            s += "}";
        }
        s += "]";
    }
    return s + "}\n";
}

}  // namespace

std::string Formatear(const Lectura& l, Formato f) {
    switch (f) {
    case Formato::Csv: return Csv(l);
    case Formato::Json: return Json(l);
    // Leaves the switch for the return below, which also catches a value outside the enumeration.
    case Formato::Tabla: break;
    }
    return Tabla(l);
}

}  // namespace kavro::cli

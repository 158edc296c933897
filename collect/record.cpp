/*
 * Turns a read into one text line and back. CodificarLectura writes the sample count ahead of the
 * samples, so DecodificarLectura knows how many to expect. Fields the line does not carry, such as
 * preguntado and pausaS, come back with their defaults.
 */
#include "collect/record.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace kavro::collect {

std::int64_t AhoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string CodificarLectura(const LecturaMedidor& l) {
    std::string s = "R " + std::to_string(l.medidor) + " " + std::to_string(l.tiempoMs) + " " +
                    std::to_string(l.resultado) + " " + std::to_string(l.muestras.size());
    char numero[40];
    for (const MuestraHistorial& m : l.muestras) {
        // A failed sample's value is dropped, but its result still follows on the line.
        if (m.resultado < 0 || !std::isfinite(m.valor)) std::snprintf(numero, sizeof numero, "nan");
        else std::snprintf(numero, sizeof numero, "%.17g", m.valor);
        s += " " + m.magnitud + " " + std::to_string(m.circuito) + " " + numero + " " + std::to_string(m.resultado);
    }
    return s + "\n";
}

int DecodificarLectura(const std::string& linea, LecturaMedidor& l) {
    std::istringstream in(linea);
    std::string marca, valor;
    std::size_t n = 0;
    l = LecturaMedidor{};
    // The count is bounded before the resize, so a garbled line cannot ask for a huge vector.
    if (!(in >> marca >> l.medidor >> l.tiempoMs >> l.resultado >> n) || marca != "R" || n > 100000) return -1;
    l.muestras.resize(n);
    for (MuestraHistorial& m : l.muestras) {
        if (!(in >> m.magnitud >> m.circuito >> valor >> m.resultado)) return -1;
        m.valor = valor == "nan" ? NAN : std::strtod(valor.c_str(), nullptr);
    }
    return 1;
}

}  // namespace kavro::collect

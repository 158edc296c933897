#include "collect/influx_line.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace kavro::collect {

std::string EscaparInflux(const std::string& texto) {
    std::string r;
    r.reserve(texto.size());
    for (char c : texto) {
        if (c == ',' || c == '=' || c == ' ') r += '\\';
        // A line end would end the line; the configuration never gives one.
        r += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return r;
}

std::string LineasInflux(const std::string& medidor, std::int64_t tiempoMs, const MuestraHistorial* muestras, int cantidad,
                         int* lineas) {
    // circuit -> its fields, in the order the circuits first appear (circuit 0 first).
    std::vector<std::pair<int, std::string>> campos;
    for (int i = 0; i < cantidad; ++i) {
        const MuestraHistorial& m = muestras[i];
        if (m.resultado < 0 || !std::isfinite(m.valor)) continue;
        std::string* c = nullptr;
        for (auto& [circuito, texto] : campos)
            if (circuito == m.circuito) c = &texto;
        if (c == nullptr) {
            auto pos = campos.end();
            if (m.circuito == 0) pos = campos.begin();
            c = &campos.insert(pos, {m.circuito, std::string()})->second;
        }
        // %.9g gives a single-precision value back exactly, as the metrics and MQTT show it.
        char numero[40];
        std::snprintf(numero, sizeof numero, "%.9g", m.valor);
        if (!c->empty()) *c += ',';
        *c += EscaparInflux(m.magnitud) + '=' + numero;
    }
    const std::string serie = std::string(INFLUX_MEDICION) + ",meter=" + EscaparInflux(medidor);
    const std::string tiempo = " " + std::to_string(tiempoMs) + "\n";
    std::string r;
    for (const auto& [circuito, texto] : campos) {
        r += serie;
        if (circuito != 0) r += ",circuit=" + std::to_string(circuito);
        r += ' ' + texto + tiempo;
    }
    if (lineas != nullptr) *lineas = static_cast<int>(campos.size());
    return r;
}

}  // namespace kavro::collect

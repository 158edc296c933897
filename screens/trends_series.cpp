/*
 * Turns the operator's choice of quantities and circuits into the list of series to plot, and
 * tells which meter reads that list needs and how fast they can repeat. The circuit text is parsed
 * first; the resulting choice then drives the series, the two block tests and the shortest
 * interval. After a read, each series finds its own value in the block its catalogue entry names.
 * Nothing is kept here between calls, but the interval depends on the link settings current at the
 * time.
 */
#include "screens/trends_series.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "lang/text_table.h"
#include "link/link_settings.h"
#include "link/timing.h"
#include "meter/quantities.h"
#include "meter/register_map.h"

// Accepts numbers and ranges separated by commas or white space: "5, 1-3 2" gives 1, 2, 3, 5.
// Returns 1, or -1 with *circuitos left as it was. Empty text succeeds with an empty list.
int LeerCircuitos(const char* texto, std::vector<int>* circuitos) {
    if (texto == nullptr || circuitos == nullptr) return -1;
    std::vector<bool> elegido(kavro::CIRCUITOS + 1, false);
    const char* p = texto;
    auto numero = [&p](int* n) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        // Stopping once v passes the highest circuit keeps a long run of digits from overflowing;
        // a digit left over then rejects the number.
        long v = 0;
        while (std::isdigit(static_cast<unsigned char>(*p)) && v <= kavro::CIRCUITOS) v = v * 10 + (*p++ - '0');
        if (std::isdigit(static_cast<unsigned char>(*p))) return false;  // far too large
        *n = static_cast<int>(v);
        return true;
    };
    while (*p != '\0') {
        if (*p == ',' || std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
            continue;
        }
        int desde = 0, hasta = 0;
        if (!numero(&desde)) return -1;
        hasta = desde;
        while (*p == ' ') ++p;
        if (*p == '-') {
            ++p;
            while (*p == ' ') ++p;
            if (!numero(&hasta)) return -1;
        }
        // With hasta capped and desde not above it, both ends are valid indexes into elegido. Zero
        // and backward ranges such as "4-2" are refused.
        if (desde < 1 || hasta > kavro::CIRCUITOS || hasta < desde) return -1;
        for (int c = desde; c <= hasta; ++c) elegido[static_cast<std::size_t>(c)] = true;
    }
    // Reading the flags in order sorts the circuits and drops duplicates.
    circuitos->clear();
    for (int c = 1; c <= kavro::CIRCUITOS; ++c)
        if (elegido[static_cast<std::size_t>(c)]) circuitos->push_back(c);
    return 1;
}

namespace {

std::string texto(char** textos, int entrada) {
    return textos != nullptr && textos[entrada] != nullptr ? textos[entrada] : std::string();
}

// A series of a quantity of the catalogue: its name and unit are those of
// every other output.
SerieTendencia serie(std::string nombre, const char* magnitud, int circuito) {
    SerieTendencia s;
    s.nombre = std::move(nombre);
    s.unidad = kavro::BuscarMagnitud(magnitud)->unidad;
    s.magnitud = magnitud;
    s.circuito = circuito;
    return s;
}

}  // namespace

std::vector<SerieTendencia> SeriesDeEleccion(const EleccionTendencias& e, char** textos) {
    std::vector<SerieTendencia> series;
    if (e.tension) series.push_back(serie(texto(textos, TXT_TENSION), MAGNITUD_TENSION, 0));
    if (e.potenciaTotal) series.push_back(serie(texto(textos, TXT_POTENCIA_TOTAL), MAGNITUD_POTENCIA_TOTAL, 0));
    for (int c : e.circuitos) {
        const std::string n = " " + std::to_string(c);
        if (e.corriente) series.push_back(serie(texto(textos, TXT_CORRIENTE) + n, MAGNITUD_CORRIENTE, c));
        if (e.potencia) series.push_back(serie(texto(textos, TXT_POTENCIA) + n, MAGNITUD_POTENCIA, c));
        if (e.energia) series.push_back(serie(texto(textos, TXT_ENERGIA) + n, MAGNITUD_ENERGIA, c));
    }
    return series;
}

// Current and power count only when a circuit is chosen, since without one they yield no series.
bool NecesitaDatosTotal(const EleccionTendencias& e) {
    return e.tension || e.potenciaTotal || (!e.circuitos.empty() && (e.corriente || e.potencia));
}

bool NecesitaEnergia(const EleccionTendencias& e) { return e.energia && !e.circuitos.empty(); }

// NaN, which plots as a gap, when the quantity or its block is unknown.
double ValorDeSerie(const SerieTendencia& s, const float* datosTotal, const float* energia) {
    const kavro::Magnitud* m = kavro::BuscarMagnitud(s.magnitud);
    if (m == nullptr) return std::nan("");
    const std::string_view bloque = m->bloque;
    const float* valores = bloque == "measurements" ? datosTotal : bloque == "energy" ? energia : nullptr;
    return valores != nullptr ? static_cast<double>(kavro::ValorMagnitud(*m, valores, s.circuito)) : std::nan("");
}

double IntervaloMinimo(const EleccionTendencias& e) {
    // Register counts of the requests each read sends (Datos_Total: 2, 66,
    // 66, 2; Energia: 66, 66).
    std::vector<int> bloques;
    if (NecesitaDatosTotal(e)) bloques.insert(bloques.end(), {2, 66, 66, 2});
    if (NecesitaEnergia(e)) bloques.insert(bloques.end(), {66, 66});
    const TiemposModbus& t = TIEMPOS_MODBUS;
    const bool tcp = Puerto >= 99;
    double segundos = 0.0;
    for (int registros : bloques) {
        segundos += t.pausa;
        if (tcp && TCP_Puerto == 502) segundos += t.pausaTrasEscrituraTCP;
        if (!tcp && Velocidad > 0) {
            // 8-byte request, reply of 5 bytes plus the data; start, data,
            // parity and stop bits per byte.
            const int bitsPorByte = 1 + (Bits > 0 ? Bits : 8) + (Paridad != 0 ? 1 : 0) + std::max(1, Stops);
            // At 9600 baud with 8 data bits, no parity and 1 stop bit, 66 registers take 145 bytes
            // of 10 bits, about 0.151 s.
            segundos += (8.0 + 5.0 + 2.0 * registros) * bitsPorByte / Velocidad;
        }
    }
    // Rounds up to a tenth of a second; the small subtraction keeps a sum a hair above 0.3 from
    // becoming 0.4.
    return std::max(0.1, std::ceil(segundos * 10.0 - 1e-9) / 10.0);
}

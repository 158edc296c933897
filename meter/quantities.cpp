/*
 * Looks rows up in the constexpr catalogue, fills a block's float array from the meter and works
 * single values out of that array. A caller can find a block by name, have LeerBloque fill an
 * array of its length, then pass that same array to ValorMagnitud for the quantities
 * MagnitudesDeBloque picks. No state is kept between calls, and the pointers handed out point into
 * the static catalogue, so they stay valid and are not freed.
 */
#include "meter/quantities.h"

#include <cstring>

#include "meter/configuration.h"
#include "meter/measurements.h"

namespace kavro {
namespace {

constexpr double CERO_ABSOLUTO = 273.15;  // K at 0 degrees Celsius

// The status block: output n closed is bit n-1 of register 288's high byte,
// input n active bit n-1 of register 289's.
int LeerEstado(Enlace& enlace, float* v) {
    EstadoDigital salidas, entradas;
    // Inputs first, then outputs: the status screen's order.
    if (Pruv_KAVRO_LeerEstado_DI(enlace, entradas) != 1) return -1;
    if (Pruv_KAVRO_LeerEstado_D0(enlace, salidas) != 1) return -1;
    // Decoding waits until both reads succeed, so a failure leaves v as it was. With entradas[0]
    // at 5 (binary 0101), v[2] and v[4] become 1, v[3] and v[5] become 0.
    for (int n = 0; n < 2; ++n) v[n] = static_cast<float>((salidas[0] >> n) & 1);
    for (int n = 0; n < 4; ++n) v[2 + n] = static_cast<float>((entradas[0] >> n) & 1);
    return 1;
}

// Units as Prometheus spells them in a metric's name.
const char* PalabraUnidad(std::string_view unidad) {
    const struct {
        const char* unidad;
        const char* palabra;
    } palabras[] = {{"V", "volts"}, {"A", "amperes"}, {"kW", "kilowatts"}, {"kWh", "kilowatt_hours"},
                    {"\u00b0C", "celsius"}, {"K", "kelvin"}};
    for (const auto& p : palabras)
        if (unidad == p.unidad) return p.palabra;
    // A unit without a row adds no word to the metric's name.
    return "";
}

}  // namespace

const Magnitud* BuscarMagnitud(std::string_view nombre) {
    for (const Magnitud& m : MAGNITUDES)
        if (nombre == m.nombre) return &m;
    return nullptr;
}

const BloqueMedidor* BuscarBloque(std::string_view nombre) {
    for (const BloqueMedidor& b : BLOQUES_MEDIDOR)
        if (nombre == b.nombre) return &b;
    return nullptr;
}

std::vector<const Magnitud*> MagnitudesDeBloque(std::string_view bloque, unsigned salida) {
    std::vector<const Magnitud*> r;
    for (const Magnitud& m : MAGNITUDES)
        if (bloque == m.bloque && (m.salidas & salida) != 0) r.push_back(&m);
    return r;
}

float ValorMagnitud(const Magnitud& m, const float* valores, int circuito) {
    switch (m.calculo) {
    // Circuits count from 1, the array from 0: power starts at index 34, so circuit 3 is at 34 + 2
    // = 36.
    case Calculo::Registro: return valores[m.indice + (m.porCircuito ? circuito - 1 : 0)];
    case Calculo::Suma: {
        // A Suma or Kelvin row must name an existing row of its own block in `de`: the pointer is
        // used without a null test and the same array is read.
        const Magnitud* de = BuscarMagnitud(m.de);
        float suma = 0.0f;
        for (int c = 1; c <= CIRCUITOS; ++c) suma += ValorMagnitud(*de, valores, c);
        return suma;
    }
    case Calculo::Kelvin:
        // To the reading's own single precision: 31.1 degC is 304.25 K, not 304.250000381.
        return static_cast<float>(static_cast<double>(ValorMagnitud(*BuscarMagnitud(m.de), valores, 0)) + CERO_ABSOLUTO);
    }
    return 0.0f;
}

int LeerBloque(const BloqueMedidor& b, Enlace& enlace, float* valores) {
    using Lector = int (*)(Enlace&, float*);
    // The Lector type selects the overloads that take a link. A block name absent from this table
    // gives -1, just as a failed read does.
    const struct {
        const char* bloque;
        Lector leer;
    } lectores[] = {{"temperature", Pruv_KAVRO_Leer_Temperatura}, {"measurements", Pruv_KAVRO_Datos_Total},
                    {"energy", Pruv_KAVRO_Energia},               {"demand", Pruv_KAVRO_Demanda_Actual},
                    {"maxmin", Pruv_KAVRO_LeerMaximosMinimos_Total}, {"status", LeerEstado}};
    for (const auto& l : lectores)
        if (std::strcmp(l.bloque, b.nombre) == 0) return l.leer(enlace, valores);
    return -1;
}

bool EsContador(const Magnitud& m) {
    // The two energy blocks of the register map: counters of every circuit.
    static constexpr const char* CONTADORES[] = {MAGNITUD_ENERGIA, "energy2"};
    // A sum follows its source: total_energy leads to energy and counts, total_power leads to
    // power and does not.
    if (m.calculo == Calculo::Suma) {
        const Magnitud* de = BuscarMagnitud(m.de);
        return de != nullptr && EsContador(*de);
    }
    for (const char* c : CONTADORES)
        if (std::strcmp(m.nombre, c) == 0) return true;
    return false;
}

std::string NombreMetrica(const Magnitud& m) {
    std::string n = std::string("kavro_") + m.nombre;
    const char* palabra = *m.uno ? m.uno : PalabraUnidad(m.unidad);
    if (*palabra) n += std::string("_") + palabra;
    return EsContador(m) ? n + "_total" : n;
}

}  // namespace kavro

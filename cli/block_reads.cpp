#include "cli/block_reads.h"

#include <cstdio>

#include "meter/configuration.h"
#include "meter/measurements.h"
#include "meter/register_map.h"

namespace kavro::cli {
namespace {

constexpr double CERO_ABSOLUTO = 273.15;  // K at 0 degC


void Tabla(Lectura& l, std::initializer_list<Columna> columnas) {
    l.columnas = columnas;
    l.circuitos.assign(CIRCUITOS, {});
}

unsigned Campo(float slot) { return static_cast<unsigned>(slot); }  // slots hold unsigned integers exactly

// Six settings per output, named as the screens label them: Mode (+0),
// Setpoint (+1, tenths), Item (+2), Value 1-3 (+3..+5, tenths; they do not
// apply while the item is above 4).
void Salidas(const ConfSalidas& s, Lectura& l) {
    for (int n = 0; n < 2; ++n) {
        const float* o = s + n * SALIDA_AJUSTES;
        const std::string p = "output_" + std::to_string(n + 1) + ".";
        l.datos.push_back({p + "mode", Entero(Campo(o[0])), ""});
        l.datos.push_back({p + "setpoint", Decimas(Campo(o[1])), ""});
        l.datos.push_back({p + "item", Entero(Campo(o[SALIDA_ITEM])), ""});
        const bool aplica = Campo(o[SALIDA_ITEM]) <= SALIDA_ITEM_MAX_CON_AJUSTES;
        for (int k = 3; k <= 5; ++k) {
            l.datos.push_back({p + "value_" + std::to_string(k - 2), aplica ? Decimas(Campo(o[k])) : Texto("n/a"), ""});
        }
    }
}

int Temperatura(const Conexion& c, Lectura& l) {
    float v[LEN_TEMPERATURA];
    if (Pruv_KAVRO_Leer_Temperatura(*c.enlace, v) != 1) return -1;
    l.datos.push_back({"temperature", NumeroFloat(v[0]), "degC"});
    // Shown to the reading's own single precision: 31.1 degC is 304.25 K, not 304.250000381.
    l.datos.push_back({"temperature_k", NumeroFloat(static_cast<float>(static_cast<double>(v[0]) + CERO_ABSOLUTO)), "K"});
    return 1;
}

int Medidas(const Conexion& c, Lectura& l) {
    float v[LEN_DATOS_TOTAL];
    if (Pruv_KAVRO_Datos_Total(*c.enlace, v) != 1) return -1;
    l.datos.push_back({"voltage", NumeroFloat(v[IDX_TENSION]), "V"});
    l.datos.push_back({"value_140", NumeroFloat(v[IDX_VALOR_140]), ""});
    Tabla(l, {{"current", "A"}, {"power", "kW"}});
    for (int k = 1; k <= CIRCUITOS; ++k) l.circuitos[k - 1] = {NumeroFloat(v[IdxCorriente(k)]), NumeroFloat(v[IdxPotencia(k)])};
    return 1;
}

// Both blocks per circuit, and (energy) each block's sum, added in circuit
// order in single precision as the energy screen does.
int DosBloques(int (*op)(::Enlace&, float*), const char* nombre, const char* unidad1,
               bool totales, const Conexion& c, Lectura& l) {
    float v[LEN_ENERGIA];
    if (op(*c.enlace, v) != 1) return -1;
    const std::string n = nombre;
    Tabla(l, {{n + "_1", unidad1}, {n + "_2", ""}});
    float suma1 = 0.0f, suma2 = 0.0f;
    for (int k = 1; k <= CIRCUITOS; ++k) {
        l.circuitos[k - 1] = {NumeroFloat(v[IdxBloque1(k)]), NumeroFloat(v[IdxBloque2(k)])};
        suma1 += v[IdxBloque1(k)];
        suma2 += v[IdxBloque2(k)];
    }
    if (totales) {
        l.datos.push_back({"total_" + n + "_1", NumeroFloat(suma1), unidad1});
        l.datos.push_back({"total_" + n + "_2", NumeroFloat(suma2), ""});
    }
    return 1;
}

int MaximosMinimos(const Conexion& c, Lectura& l) {
    float v[LEN_MAXMIN];
    if (Pruv_KAVRO_LeerMaximosMinimos_Total(*c.enlace, v) != 1) return -1;
    l.datos.push_back({"voltage_max", NumeroFloat(v[IDX_TENSION_MAX]), "V"});
    l.datos.push_back({"voltage_min", NumeroFloat(v[IDX_TENSION_MIN]), "V"});
    Tabla(l, {{"current_max", "A"}, {"power_max", "kW"}, {"current_min", "A"}, {"power_min", "kW"}});
    for (int k = 1; k <= CIRCUITOS; ++k) {
        l.circuitos[k - 1] = {NumeroFloat(v[IdxCorrienteMax(k)]), NumeroFloat(v[IdxPotenciaMax(k)]),
                              NumeroFloat(v[IdxCorrienteMin(k)]), NumeroFloat(v[IdxPotenciaMin(k)])};
    }
    return 1;
}

// The status screen's reads, in its order: output settings, inputs, outputs.
int Estado(const Conexion& c, Lectura& l) {
    ConfSalidas salidas;
    EstadoDigital entradas, estadoSalidas;
    if (Pruv_KAVRO_Leer_Salidas(*c.enlace, salidas) != 1) return -1;
    if (Pruv_KAVRO_LeerEstado_DI(*c.enlace, entradas) != 1) return -1;
    if (Pruv_KAVRO_LeerEstado_D0(*c.enlace, estadoSalidas) != 1) return -1;
    // Output n closed is bit n-1 of the first byte; input n is bit n-1.
    for (int n = 1; n <= 2; ++n) {
        l.datos.push_back({"output_" + std::to_string(n), Texto((estadoSalidas[0] >> (n - 1)) & 1 ? "closed" : "open"), ""});
    }
    for (int n = 1; n <= 4; ++n) l.datos.push_back({"input_" + std::to_string(n), Entero((entradas[0] >> (n - 1)) & 1u), ""});
    Salidas(salidas, l);
    return 1;
}

// The configuration screen's reads, in its order, less the input and output
// states (the status block has them).
int Configuracion(const Conexion& c, Lectura& l) {
    ConfCT ct;
    ConfSalidas salidas;
    ConfDemanda demanda;
    ConfBasica basica;
    ConfAlarma alarma;
    if (Pruv_KAVRO_Conf_CT(*c.enlace, ct) != 1) return -1;
    if (Pruv_KAVRO_Leer_Salidas(*c.enlace, salidas) != 1) return -1;
    if (Pruv_KAVRO_Conf_Demanda(*c.enlace, demanda) != 1) return -1;
    if (Pruv_KAVRO_Conf_Basica(*c.enlace, basica) != 1) return -1;
    if (Pruv_KAVRO_Leer_Conf_Alarm(*c.enlace, alarma) != 1) return -1;
    Salidas(salidas, l);
    // Demand 1-5 are slots 0, 1, 3, 4, 5; Basic 1-3 slots 0-2.
    int n = 1;
    for (int k : {0, 1, 3, 4, 5}) l.datos.push_back({"demand_" + std::to_string(n++), Entero(Campo(demanda[k])), ""});
    for (int k : {0, 1, 2}) l.datos.push_back({"basic_" + std::to_string(k + 1), Entero(Campo(basica[k])), ""});
    l.datos.push_back({"alarm_1", Decimas(Campo(alarma[0])), "V"});
    l.datos.push_back({"alarm_2", Decimas(Campo(alarma[2])), "V"});
    Tabla(l, {{"rated_current", "A"}, {"digits", ""}, {"places", ""}});
    for (int k = 1; k <= CIRCUITOS; ++k) {
        const unsigned digitos = Campo(ct[k - 1]);
        const unsigned decimales = Campo(ct[CIRCUITOS + k]);
        // Shown with as many decimals as the meter keeps: 1500 with 1 place is 150.0 A.
        const int mostrar = decimales >= 1 && decimales <= 3 ? static_cast<int>(decimales) : 0;
        char texto[32];
        std::snprintf(texto, sizeof texto, "%.*f", mostrar, CorrienteNominal(digitos, decimales));
        l.circuitos[k - 1] = {Valor{texto, true}, Entero(digitos), Entero(decimales)};
    }
    return 1;
}

}  // namespace

int LeerBloqueMedidor(const std::string& bloque, const Conexion& c, Lectura& lectura) {
    lectura = Lectura{};
    lectura.bloque = bloque;
    if (bloque == "temperature") return Temperatura(c, lectura);
    if (bloque == "measurements") return Medidas(c, lectura);
    if (bloque == "energy") return DosBloques(Pruv_KAVRO_Energia, "energy", "kWh", true, c, lectura);
    if (bloque == "demand") return DosBloques(Pruv_KAVRO_Demanda_Actual, "demand", "", false, c, lectura);
    if (bloque == "maxmin") return MaximosMinimos(c, lectura);
    if (bloque == "status") return Estado(c, lectura);
    if (bloque == "config") return Configuracion(c, lectura);
    return -1;
}

int LeerMuestra(const Conexion& c, Muestra& m) {
    float datos[LEN_DATOS_TOTAL];
    float energia[LEN_ENERGIA];
    if (Pruv_KAVRO_Datos_Total(*c.enlace, datos) != 1) return -1;
    if (Pruv_KAVRO_Energia(*c.enlace, energia) != 1) return -1;
    m.tension = datos[IDX_TENSION];
    for (int k = 1; k <= CIRCUITOS; ++k) {
        m.corriente[k - 1] = datos[IdxCorriente(k)];
        m.potencia[k - 1] = datos[IdxPotencia(k)];
        m.energia1[k - 1] = energia[IdxBloque1(k)];
        m.energia2[k - 1] = energia[IdxBloque2(k)];
    }
    return 1;
}

}  // namespace kavro::cli

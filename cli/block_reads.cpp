#include "cli/block_reads.h"

#include <cstdio>

#include "meter/configuration.h"
#include "meter/measurements.h"
#include "meter/quantities.h"
#include "meter/register_map.h"

namespace kavro::cli {
namespace {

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

// A measurement block as the catalogue has it: the values of the meter as
// named values, the per-circuit ones as the table's columns.
int Medicion(const BloqueMedidor& b, const Conexion& c, Lectura& l) {
    std::vector<float> v(static_cast<std::size_t>(b.largo));
    if (LeerBloque(b, *c.enlace, v.data()) != 1) return -1;
    std::vector<const Magnitud*> columnas;
    for (const Magnitud* q : MagnitudesDeBloque(b.nombre, SALIDA_LECTURA)) {
        if (!q->porCircuito) {
            l.datos.push_back({q->nombre, NumeroFloat(ValorMagnitud(*q, v.data(), 0)), q->unidad});
            continue;
        }
        columnas.push_back(q);
        l.columnas.push_back({q->nombre, q->unidad});
    }
    if (columnas.empty()) return 1;
    l.circuitos.assign(CIRCUITOS, {});
    for (int k = 1; k <= CIRCUITOS; ++k)
        for (const Magnitud* q : columnas) l.circuitos[k - 1].push_back(NumeroFloat(ValorMagnitud(*q, v.data(), k)));
    return 1;
}

// The status screen's reads, in its order: output settings, then the input
// and output states (1 active, 1 closed) as the catalogue names them.
int Estado(const Conexion& c, Lectura& l) {
    ConfSalidas salidas;
    if (Pruv_KAVRO_Leer_Salidas(*c.enlace, salidas) != 1) return -1;
    if (Medicion(*BuscarBloque("status"), c, l) != 1) return -1;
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
    if (bloque == "status") return Estado(c, lectura);
    if (bloque == "config") return Configuracion(c, lectura);
    if (const BloqueMedidor* b = BuscarBloque(bloque)) return Medicion(*b, c, lectura);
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

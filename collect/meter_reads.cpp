#include "collect/meter_reads.h"

#include <cmath>

#include "link/link.h"
#include "meter/block_io.h"
#include "meter/configuration.h"
#include "meter/measurements.h"
#include "meter/register_map.h"

namespace kavro::collect {
namespace {

using Lector = int (*)(Enlace&, float*);

// Where each block's quantities sit in the operation's array.
struct Serie {
    const char* magnitud;
    int (*indice)(int circuito);  // circuit 1-33 -> array index; null: one value at `unico`
    int unico;
};

int Corriente(int k) { return IdxCorriente(k); }
int Potencia(int k) { return IdxPotencia(k); }
int Bloque1(int k) { return IdxBloque1(k); }
int Bloque2(int k) { return IdxBloque2(k); }
int CorrienteMax(int k) { return IdxCorrienteMax(k); }
int PotenciaMax(int k) { return IdxPotenciaMax(k); }
int CorrienteMin(int k) { return IdxCorrienteMin(k); }
int PotenciaMin(int k) { return IdxPotenciaMin(k); }

// The status block as values: outputs 1-2 (1 closed) at 0-1, inputs 1-4
// (1 active) at 2-5; bit n-1 of each register's high byte.
constexpr int LEN_ESTADO = 6;
int Estado(Enlace& e, float* v) {
    EstadoDigital salidas, entradas;
    if (Pruv_KAVRO_LeerEstado_D0(e, salidas) != 1) return -1;
    if (Pruv_KAVRO_LeerEstado_DI(e, entradas) != 1) return -1;
    for (int n = 0; n < 2; ++n) v[n] = static_cast<float>((salidas[0] >> n) & 1);
    for (int n = 0; n < 4; ++n) v[2 + n] = static_cast<float>((entradas[0] >> n) & 1);
    return 1;
}

struct Definicion {
    const char* bloque;
    Lector leer;
    int largo;
    std::vector<Serie> series;
    bool potenciaTotal;  // adds total_power, the sum of the circuits' powers
};

const std::vector<Definicion>& Definiciones() {
    static const std::vector<Definicion> d = {
        {"measurements", Pruv_KAVRO_Datos_Total, LEN_DATOS_TOTAL,
         {{MAGNITUD_TENSION, nullptr, IDX_TENSION}, {MAGNITUD_CORRIENTE, Corriente, 0}, {MAGNITUD_POTENCIA, Potencia, 0}}, true},
        {"energy", Pruv_KAVRO_Energia, LEN_ENERGIA, {{MAGNITUD_ENERGIA, Bloque1, 0}, {"energy2", Bloque2, 0}}, false},
        {"demand", Pruv_KAVRO_Demanda_Actual, LEN_DEMANDA, {{"demand", Bloque1, 0}, {"demand2", Bloque2, 0}}, false},
        {"temperature", Pruv_KAVRO_Leer_Temperatura, LEN_TEMPERATURA, {{"temperature", nullptr, 0}}, false},
        {"maxmin", Pruv_KAVRO_LeerMaximosMinimos_Total, LEN_MAXMIN,
         {{"voltage_max", nullptr, IDX_TENSION_MAX}, {"current_max", CorrienteMax, 0}, {"power_max", PotenciaMax, 0},
          {"voltage_min", nullptr, IDX_TENSION_MIN}, {"current_min", CorrienteMin, 0}, {"power_min", PotenciaMin, 0}},
         false},
        {"status", Estado, LEN_ESTADO,
         {{"output_1", nullptr, 0}, {"output_2", nullptr, 1}, {"input_1", nullptr, 2}, {"input_2", nullptr, 3},
          {"input_3", nullptr, 4}, {"input_4", nullptr, 5}},
         false},
    };
    return d;
}

const Definicion* Buscar(const std::string& bloque) {
    for (const Definicion& d : Definiciones())
        if (bloque == d.bloque) return &d;
    return nullptr;
}

// The block's samples from `v`, or gaps with `resultado` when v is null.
void Anadir(const Definicion& d, const float* v, int resultado, std::vector<MuestraHistorial>& m) {
    auto valor = [&](int i) { return v ? static_cast<double>(v[i]) : 0.0; };
    for (const Serie& s : d.series) {
        if (!s.indice) {
            m.push_back({s.magnitud, 0, valor(s.unico), resultado});
            continue;
        }
        for (int k = 1; k <= CIRCUITOS; ++k) m.push_back({s.magnitud, k, valor(s.indice(k)), resultado});
    }
    if (d.potenciaTotal) {
        double total = 0;
        for (int k = 1; k <= CIRCUITOS; ++k) total += valor(IdxPotencia(k));
        m.push_back({MAGNITUD_POTENCIA_TOTAL, 0, total, resultado});
    }
}

}  // namespace

int LeerMedidor(const std::vector<std::string>& bloques, Enlace& enlace, std::vector<MuestraHistorial>& muestras) {
    int fallo = 1;
    for (const std::string& b : bloques) {
        const Definicion* d = Buscar(b);
        if (!d) continue;
        if (fallo < 0) {
            Anadir(*d, nullptr, fallo, muestras);
            continue;
        }
        std::vector<float> v(static_cast<std::size_t>(d->largo), NAN);
        if (d->leer(enlace, v.data()) == 1) {
            Anadir(*d, v.data(), 1, muestras);
            continue;
        }
        // A reply that did not carry the block counts as no answer.
        const int r = UltimaTransaccionMedidor(enlace).resultado;
        fallo = r < 0 ? r : -1;
        Anadir(*d, nullptr, fallo, muestras);
    }
    return fallo;
}

void MuestrasHueco(const std::vector<std::string>& bloques, int resultado, std::vector<MuestraHistorial>& muestras) {
    for (const std::string& b : bloques)
        if (const Definicion* d = Buscar(b)) Anadir(*d, nullptr, resultado, muestras);
}

}  // namespace kavro::collect

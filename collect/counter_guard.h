// The guard over the meters' energy counters (meter/quantities.h EsContador):
// a counter value lower than the last one trusted is never passed on as it
// is. It is withheld until the reads after it tell what happened:
//
//   glitch         one or a few reads lower, then one at or above the last
//                  trusted value again: the lower ones were wrong;
//   reset          a fall to near zero (CERCA_DE_CERO of the last trusted
//                  value at most), confirmed by CONFIRMACIONES reads that do
//                  not fall again; a counter that wraps round looks the same
//                  and is told as a reset (the meter's counters are floats:
//                  none is known to wrap);
//   configuration  a fall after the circuit's rated current changed
//                  (CambioConfiguracion): the meter may have rescaled it;
//                  taken at once;
//   drop           a fall to a value well above zero, confirmed as a reset is:
//                  the counter was set by hand, or rescaled by a change not
//                  yet read.
//
// A withheld value is a gap with RESULTADO_CONTADOR_RETENIDO: the history
// stores no value, MQTT and the metrics publish nothing for it. Once decided,
// the value of the deciding read is trusted and passed on (after a reset,
// the new low value: Prometheus sees a counter reset), and the decision is
// one counter event in the history with what was seen.
//
// No toolkit, no history: the state is the caller's value, one per collector.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "history/history_store.h"

struct Historial;

namespace kavro::collect {

// The result a withheld counter value is stored with. Neither a Modbus result
// (-1 to -6) nor a TCP error code (-100 and below).
constexpr int RESULTADO_CONTADOR_RETENIDO = -50;

// A fall to at most this share of the last trusted value is a fall to near zero.
constexpr double CERCA_DE_CERO = 0.01;
// Reads after the first lower one that must not fall again before a reset or
// a drop is taken: the values of the first lower read and of the one after
// it are withheld, the third read's is passed on.
constexpr int CONFIRMACIONES = 2;

enum class CausaContador { Fallo, Reinicio, Configuracion, Caida };

// "glitch", "reset", "configuration", "drop": the `cause` of the event.
const char* TextoCausa(CausaContador c);

struct DecisionContador {
    std::string magnitud;
    int circuito = 0;
    CausaContador causa = CausaContador::Fallo;
    std::int64_t tiempoMs = 0;   // the first lower read: when it was seen
    double confiable = 0;        // the last trusted value before it
    std::vector<double> vistos;  // the values withheld, in read order
    double valor = 0;            // the value trusted from the deciding read on
    // "quantity=energy;circuit=7;cause=reset;trusted=1234.5;seen=0.5,0.75;value=1"
    // (docs/history-schema.md, Events).
    std::string Detalle() const;
};

class GuardaContadores {
public:
    // Goes through the counter samples of one read of meter `medidor` (the
    // history's id) taken at tiempoMs. A value withheld gets
    // RESULTADO_CONTADOR_RETENIDO; what is decided is appended to `decididos`.
    // Failed and non-finite samples pass untouched and change nothing. The
    // first value of a counter is trusted as it is.
    void Revisar(int medidor, std::int64_t tiempoMs, std::vector<MuestraHistorial>& muestras,
                 std::vector<DecisionContador>& decididos);
    // The rated current of `circuitos` (1-33) of meter `medidor` changed: a
    // fall of their counters before their next rise is taken as a rescaling.
    void CambioConfiguracion(int medidor, const std::set<int>& circuitos);

private:
    struct Estado {
        bool hay = false;           // a value is trusted
        double confiable = 0;
        bool reconfigurado = false; // a rating change since the last rise
        std::vector<double> vistos; // withheld since the last trusted value
        std::size_t tramo = 0;      // where the run that does not fall again starts in vistos
        std::int64_t desdeMs = 0;   // the first withheld read
    };
    std::map<std::tuple<int, std::string, int>, Estado> estados_;  // meter, quantity, circuit
};

// Stores each decision as a counter event of meter `medidor` (EVENTO_CONTADOR,
// at the first lower read's time) and logs it once, naming the meter.
void GuardarDecisiones(Historial* h, int medidor, const std::string& nombreMedidor,
                       const std::vector<DecisionContador>& decididos);

}  // namespace kavro::collect

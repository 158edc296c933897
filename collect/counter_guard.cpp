/*
 * Judges each counter sample against the last trusted value of the same meter, quantity and
 * circuit, and withholds lower ones until later reads explain them. Revisar holds the decision
 * steps and works on the state kept in estados_; CambioConfiguracion only sets a flag there that
 * Revisar uses at the next fall. The decisions Revisar appends are then logged and written to the
 * history by GuardarDecisiones.
 */
#include "collect/counter_guard.h"

#include <cmath>
#include <cstdio>

#include "collect/log.h"
#include "history/history_events.h"
#include "meter/quantities.h"

namespace kavro::collect {
namespace {

// A counter's value as the history's detail holds it: the float the meter
// sent, exactly ("%.9g" gives a single-precision value back whole).
std::string Numero(double v) {
    char t[40];
    std::snprintf(t, sizeof t, "%.9g", v);
    return t;
}

// A quantity name that BuscarMagnitud does not find is treated as no counter, so its samples pass
// unjudged.
bool EsMuestraContador(const MuestraHistorial& s) {
    const Magnitud* m = BuscarMagnitud(s.magnitud);
    return m != nullptr && EsContador(*m);
}

}  // namespace

const char* TextoCausa(CausaContador c) {
    switch (c) {
    case CausaContador::Fallo: return "glitch";
    case CausaContador::Reinicio: return "reset";
    case CausaContador::Configuracion: return "configuration";
    case CausaContador::Caida: return "drop";
    }
    return "";
}

std::string DecisionContador::Detalle() const {
    std::string vistosTexto;
    for (double v : vistos) vistosTexto += (vistosTexto.empty() ? "" : ",") + Numero(v);
    return "quantity=" + magnitud + ";circuit=" + std::to_string(circuito) + ";cause=" + TextoCausa(causa) +
           ";trusted=" + Numero(confiable) + ";seen=" + vistosTexto + ";value=" + Numero(valor);
}

void GuardaContadores::Revisar(int medidor, std::int64_t tiempoMs, std::vector<MuestraHistorial>& muestras,
                               std::vector<DecisionContador>& decididos) {
    for (MuestraHistorial& s : muestras) {
        if (s.resultado != 1 || !std::isfinite(s.valor) || !EsMuestraContador(s)) continue;
        // The first sample of a counter creates its state here with hay false, which makes the
        // value trusted below.
        Estado& e = estados_[{medidor, s.magnitud, s.circuito}];
        const double v = s.valor;
        // Call this before confiar: it copies the old trusted value and the withheld ones, which
        // confiar overwrites and clears.
        auto decidir = [&](CausaContador causa) {
            DecisionContador d;
            d.magnitud = s.magnitud;
            d.circuito = s.circuito;
            d.causa = causa;
            d.tiempoMs = e.vistos.empty() ? tiempoMs : e.desdeMs;
            d.confiable = e.confiable;
            d.vistos = e.vistos;
            d.valor = v;
            decididos.push_back(std::move(d));
        };
        auto confiar = [&] {
            e.hay = true;
            e.confiable = v;
            e.vistos.clear();
            e.tramo = 0;
        };
        if (!e.hay) {
            confiar();
            continue;
        }
        if (v >= e.confiable) {
            // An ordinary rise; what was withheld before it was a glitch.
            if (!e.vistos.empty()) decidir(CausaContador::Fallo);
            confiar();
            e.reconfigurado = false;
            continue;
        }
        // Tested before the confirmation count, so a fall after a rating change is taken at once,
        // and values already withheld go into the same decision.
        if (e.reconfigurado) {
            decidir(CausaContador::Configuracion);
            confiar();
            e.reconfigurado = false;
            continue;
        }
        // Lower than trusted. A value below the one before it starts the run
        // that must confirm the fall afresh.
        if (!e.vistos.empty() && v < e.vistos.back()) e.tramo = e.vistos.size();
        // With 1000 trusted, reads 5 and 6 are withheld and 7 decides. With 5, 3, 4, 6 the 3 moves
        // tramo to 1, so 4 finds one value in the run and is withheld too; 6 finds two and
        // decides.
        if (e.vistos.size() - e.tramo >= static_cast<std::size_t>(CONFIRMACIONES)) {
            const double base = e.vistos[e.tramo];
            // The run's first value is judged, not the deciding one: with 1000 trusted the limit
            // is 10, so a run from 5 is a reset and one from 400 a drop.
            decidir(base <= CERCA_DE_CERO * e.confiable ? CausaContador::Reinicio : CausaContador::Caida);
            confiar();
            continue;
        }
        // Set only for the first withheld value, so the event keeps the time the fall began even
        // if the run restarts.
        if (e.vistos.empty()) e.desdeMs = tiempoMs;
        e.vistos.push_back(v);
        s.resultado = RESULTADO_CONTADOR_RETENIDO;
    }
}

// Marks only counters already seen; one without state needs no mark, since its first value is
// trusted anyway.
void GuardaContadores::CambioConfiguracion(int medidor, const std::set<int>& circuitos) {
    for (auto& [clave, e] : estados_)
        if (std::get<0>(clave) == medidor && circuitos.count(std::get<2>(clave))) e.reconfigurado = true;
}

void GuardarDecisiones(Historial* h, int medidor, const std::string& nombreMedidor,
                       const std::vector<DecisionContador>& decididos) {
    for (const DecisionContador& d : decididos) {
        const std::string detalle = d.Detalle();
        // A glitch is the meter's or the line's passing fault; the others
        // change what the counter means from then on.
        Anotar(d.causa == CausaContador::Fallo ? Nivel::Info : Nivel::Aviso, "meter %s: a counter went down: %s",
               nombreMedidor.c_str(), detalle.c_str());
        // A failed write is logged and the loop goes on, so the remaining decisions still get
        // their turn.
        if (Historial_EscribirEvento(h, medidor, d.tiempoMs, EVENTO_CONTADOR, detalle.c_str()) != HISTORIAL_OK)
            Anotar(Nivel::Error, "history: counter event of meter %s not stored: %s", nombreMedidor.c_str(),
                   Historial_UltimoError(h));
    }
}

}  // namespace kavro::collect

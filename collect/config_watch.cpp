/*
 * Turns a meter's demand, alarm and rated-current settings into one text and stores it as a
 * history event when it differs from the last. LeerConfiguracionMedidor reads the registers and
 * DetalleConfiguracion writes the pairs; AnotarConfiguracion compares the result with the stored
 * event and tells the counter guard which circuits were re-rated. ContadorBajo works on samples
 * instead, comparing two reads. Nothing is kept here between calls: the previous configuration
 * comes from the history.
 */
#include "collect/config_watch.h"

#include <cmath>
#include <map>

#include "collect/counter_guard.h"
#include "collect/log.h"
#include "history/history_events.h"
#include "meter/configuration.h"
#include "meter/quantities.h"
#include "meter/register_map.h"

namespace kavro::collect {
namespace {

// Splits at each ';' and at the first '=' of a piece. A piece without '=' is passed over, a
// repeated key keeps its last value, and an empty detail gives an empty map.
std::map<std::string, std::string> Pares(const std::string& detalle) {
    std::map<std::string, std::string> r;
    std::size_t i = 0;
    while (i < detalle.size()) {
        std::size_t fin = detalle.find(';', i);
        if (fin == std::string::npos) fin = detalle.size();
        const std::string par = detalle.substr(i, fin - i);
        const auto igual = par.find('=');
        if (igual != std::string::npos) r[par.substr(0, igual)] = par.substr(igual + 1);
        i = fin + 1;
    }
    return r;
}

}  // namespace

// Walks the fields by index, so equal settings give equal text; AnotarConfiguracion relies on this
// when it compares details as plain strings.
std::string DetalleConfiguracion(const ConfigMedidor& c) {
    std::string s;
    for (int i = 0; i < NUM_CAMPOS_CONFIG; ++i) {
        const CampoConfig& campo = CampoConfiguracion(i);
        if (campo.grupo != GRUPO_DEMANDA && campo.grupo != GRUPO_ALARMAS && campo.grupo != GRUPO_CORRIENTES) continue;
        const std::string texto = TextoCampoConfig(campo, c.valores[i]);
        // Cutting at the first space drops a unit: "150.0 A" would leave 150.0. Without a space
        // the whole text stays.
        s += (s.empty() ? "" : ";") + NombreCampoConfig(campo) + "=" + texto.substr(0, texto.find(' '));
    }
    return s;
}

int LeerConfiguracionMedidor(Enlace& enlace, std::string& detalle) {
    ConfCT ct{};
    ConfAlarma alarma{};
    ConfDemanda demanda{};
    ConfSalidas salidas{};  // not read: they change how no value reads
    ConfBasica basica{};
    if (Pruv_KAVRO_Conf_CT(enlace, ct) != 1 || Pruv_KAVRO_Leer_Conf_Alarm(enlace, alarma) != 1 ||
        Pruv_KAVRO_Conf_Demanda(enlace, demanda) != 1)
        return -1;
    ConfigMedidor c;
    ConfigDeRegistros(salidas, demanda, basica, alarma, ct, c);
    detalle = DetalleConfiguracion(c);
    return 1;
}

std::set<int> CircuitosCambiados(const std::string& antes, const std::string& ahora) {
    const auto a = Pares(antes), b = Pares(ahora);
    std::set<int> r;
    for (int c = 1; c <= CIRCUITOS; ++c) {
        const std::string clave = NombreCampoConfig(CampoConfiguracion(IndiceCorrienteConfig(c)));
        const auto x = a.find(clave), y = b.find(clave);
        // A key present in only one detail counts as changed, one missing from both does not.
        // Values are compared as text, so 5.0 and 5.000 would differ.
        if ((x == a.end()) != (y == b.end()) || (x != a.end() && x->second != y->second)) r.insert(c);
    }
    return r;
}

bool ContadorBajo(const std::vector<MuestraHistorial>& antes, const std::vector<MuestraHistorial>& ahora) {
    // A read's samples come in the same order every round (the link's blocks).
    if (antes.size() != ahora.size()) return false;
    for (std::size_t i = 0; i < ahora.size(); ++i) {
        const MuestraHistorial &x = antes[i], &y = ahora[i];
        // Samples are paired by position; a pair that does not match, or has a failed side, proves
        // nothing and is skipped.
        if (x.magnitud != y.magnitud || x.circuito != y.circuito || x.resultado != 1 || y.resultado != 1) continue;
        const Magnitud* m = BuscarMagnitud(y.magnitud);
        if (m != nullptr && EsContador(*m) && y.valor < x.valor) return true;
    }
    return false;
}

int AnotarConfiguracion(Historial* h, int medidor, const std::string& nombreMedidor, std::int64_t tiempoMs,
                        const std::string& detalle, GuardaContadores& guarda) {
    EventoHistorial ultimo;
    bool hay = false;
    int r = Historial_UltimoEvento(h, medidor, EVENTO_CONFIGURACION, INT64_MAX, &ultimo, &hay);
    // A failed lookup falls past this test and the write to the error branch, so no event is
    // written without knowing the last one.
    if (r == HISTORIAL_OK && hay && ultimo.detalle == detalle) return 1;
    if (r == HISTORIAL_OK) r = Historial_EscribirEvento(h, medidor, tiempoMs, EVENTO_CONFIGURACION, detalle.c_str());
    if (r != HISTORIAL_OK) {
        Anotar(Nivel::Error, "history: configuration of meter %s not stored: %s", nombreMedidor.c_str(), Historial_UltimoError(h));
        return r;
    }
    if (!hay) {
        Anotar(Nivel::Info, "meter %s: configuration stored", nombreMedidor.c_str());
        return 1;
    }
    // What changed, key by key, for the log.
    const auto a = Pares(ultimo.detalle), b = Pares(detalle);
    std::string cambios;
    for (const auto& [clave, valor] : b) {
        const auto x = a.find(clave);
        if (x == a.end() || x->second != valor)
            cambios += (cambios.empty() ? "" : ", ") + clave + " " + (x == a.end() ? "-" : x->second) + " -> " + valor;
    }
    Anotar(Nivel::Info, "meter %s: configuration changed (%s); stored", nombreMedidor.c_str(), cambios.c_str());
    const std::set<int> circuitos = CircuitosCambiados(ultimo.detalle, detalle);
    // Must come before the guard reviews this read's samples, or a rescaled counter would be
    // withheld like any other fall.
    if (!circuitos.empty()) guarda.CambioConfiguracion(medidor, circuitos);
    return 1;
}

}  // namespace kavro::collect

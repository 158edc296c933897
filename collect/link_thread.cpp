#include "collect/link_thread.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>
#include <vector>

#include "collect/config_watch.h"
#include "collect/log.h"
#include "collect/meter_backoff.h"
#include "collect/meter_reads.h"
#include "link/engine.h"

namespace kavro::collect {
namespace {

using Reloj = std::chrono::steady_clock;
constexpr auto PASO = std::chrono::milliseconds(20);
// The result stored for the reads of a link that could not be opened, or
// whose driver failed: no answer from the meter.
constexpr int SIN_ENLACE = MODBUS_SIN_RESPUESTA;
// s before a failed configuration read is tried again (config_interval when shorter).
constexpr double REINTENTO_CONFIGURACION_S = 60;
// s between the read that finds a configuration changed and the one that
// confirms it: well past the two requests of a rated-current write, even
// with the serial line's retries.
constexpr double CONFIRMAR_CONFIGURACION_S = 5;

Reloj::duration Segundos(double s) { return std::chrono::duration_cast<Reloj::duration>(std::chrono::duration<double>(s)); }

// Waits until `momento` or a stop, in short steps. False on a stop.
bool Esperar(Reloj::time_point momento, const Latido& latido) {
    while (!latido.parar && Reloj::now() < momento) std::this_thread::sleep_for(std::min<Reloj::duration>(PASO, momento - Reloj::now()));
    return !latido.parar;
}

// The start of an open or a read that the collector watches.
void Empezar(Latido& latido, int medidor) {
    latido.medidor = medidor;
    latido.desdeMs = MonotonoMs();
}

// Its end. False when the collector gave up waiting for it meanwhile: the
// thread must then hand nothing more.
bool Acabar(Latido& latido) { return latido.desdeMs.exchange(0) != LATIDO_ABANDONADO; }

void Rondas(TrabajoEnlace& t, ConductorEnlace& conductor) {
    const EnlaceColector& enlace = t.enlace;
    Latido& latido = *t.latido;
    const char* nombre = enlace.nombre.c_str();
    double plazo = conductor.Plazo(enlace.bloques);
    if (t.intervaloConfiguracion > 0) plazo = std::max(plazo, conductor.Plazo({BLOQUE_CONFIGURACION}));
    latido.plazoMs = static_cast<std::int64_t>(plazo * 1000);
    bool abierto = false;
    double pausa = 0;  // 0 while the link works
    Reloj::time_point proximoIntento = Reloj::now();
    const Reloj::duration intervalo = Segundos(enlace.intervalo);
    Reloj::time_point tick = Reloj::now();
    std::vector<PausaMedidor> pausas(enlace.medidores.size());
    // Each meter's configuration is due from the start; its last good read's samples.
    std::vector<Reloj::time_point> proximaConfiguracion(enlace.medidores.size(), Reloj::now());
    std::vector<std::vector<MuestraHistorial>> previas(enlace.medidores.size());
    std::vector<int> fallosConfiguracion(enlace.medidores.size(), 0);  // in a row
    std::vector<std::string> configuraciones(enlace.medidores.size());  // each meter's last read here

    while (!latido.parar) {
        // One meter that is down is asked per round at most: the others that
        // are due wait for the next round.
        bool sondeado = false;
        for (std::size_t i = 0; i < enlace.medidores.size() && !latido.parar; ++i) {
            const MedidorColector& m = enlace.medidores[i];
            PausaMedidor& pausaMedidor = pausas[i];
            LecturaMedidor l;
            l.medidor = t.primerMedidor + static_cast<int>(i);
            const bool caido = pausaMedidor.fallos > 0;
            if (caido && (sondeado || !TocaPreguntar(pausaMedidor, tick))) {
                l.tiempoMs = AhoraMs();
                l.resultado = pausaMedidor.resultado;
                l.preguntado = false;
                l.pausaS = pausaMedidor.pausa;
                MuestrasHueco(enlace.bloques, l.resultado, l.muestras);
                t.cola->Poner(std::move(l));
                continue;
            }
            if (!abierto && Reloj::now() >= proximoIntento) {
                std::string motivo;
                Empezar(latido, l.medidor);
                const int r = conductor.Abrir(m.unidad, motivo);
                if (!Acabar(latido)) return;
                if (r == 1) {
                    abierto = true;
                    if (pausa > 0) Anotar(Nivel::Info, "link %s: open again", nombre);
                    else Anotar(Nivel::Depuracion, "link %s: open (%s)", nombre, enlace.descripcion.c_str());
                } else {
                    pausa = pausa > 0 ? std::min(2 * pausa, t.reaperturaMaxima) : t.reaperturaMinima;
                    proximoIntento = Reloj::now() + Segundos(pausa);
                    Anotar(Nivel::Aviso, "link %s: %s; next try in %g s", nombre, motivo.c_str(), pausa);
                }
            }
            l.tiempoMs = t.relojMs();
            if (abierto) {
                std::string motivo;
                Empezar(latido, l.medidor);
                l.resultado = conductor.Leer(m.unidad, enlace.bloques, l.muestras, motivo);
                if (!Acabar(latido)) return;
                conductor.TomarRespuestas(l.respuestasS);
                sondeado = sondeado || caido;
                const double caidoDesde = std::chrono::duration<double>(tick - pausaMedidor.desde).count();
                switch (AnotarLecturaMedidor(pausaMedidor, l.resultado, enlace.intervalo, tick)) {
                case CambioMedidor::Ninguno:
                    if (l.resultado < 0)
                        Anotar(Nivel::Aviso, "link %s: meter %s (unit %d): %s", nombre, m.nombre.c_str(), m.unidad, motivo.c_str());
                    break;
                case CambioMedidor::Cae:
                    Anotar(Nivel::Aviso, "link %s: meter %s (unit %d): %s; down, next try in %g s", nombre, m.nombre.c_str(),
                           m.unidad, motivo.c_str(), pausaMedidor.pausa);
                    break;
                case CambioMedidor::SigueCaido:
                    Anotar(Nivel::Depuracion, "link %s: meter %s (unit %d): %s; still down, next try in %g s", nombre,
                           m.nombre.c_str(), m.unidad, motivo.c_str(), pausaMedidor.pausa);
                    break;
                case CambioMedidor::Vuelve:
                    Anotar(Nivel::Info, "link %s: meter %s (unit %d): answers again after %.0f s", nombre, m.nombre.c_str(),
                           m.unidad, caidoDesde);
                    break;
                }
                if (l.resultado == 1 && t.intervaloConfiguracion > 0 &&
                    (Reloj::now() >= proximaConfiguracion[i] || ContadorBajo(previas[i], l.muestras))) {
                    Empezar(latido, l.medidor);
                    const int r = conductor.LeerConfiguracion(m.unidad, l.configuracion, motivo);
                    if (!Acabar(latido)) return;
                    conductor.TomarRespuestas(l.respuestasS);
                    if (r == 1 && !configuraciones[i].empty() && l.configuracion != configuraciones[i]) {
                        // A change goes once a read CONFIRMAR_CONFIGURACION_S
                        // later finds it the same: the rated currents are
                        // written in two requests (digits, then places), and
                        // a read between them shows a rating nobody set.
                        configuraciones[i] = l.configuracion;
                        l.configuracion.clear();
                        proximaConfiguracion[i] = Reloj::now() + Segundos(CONFIRMAR_CONFIGURACION_S);
                    } else if (r >= 0) {
                        if (r == 1) configuraciones[i] = l.configuracion;
                        proximaConfiguracion[i] = Reloj::now() + Segundos(t.intervaloConfiguracion);
                        fallosConfiguracion[i] = 0;
                    } else {
                        // A meter that answers reads but not this one is not
                        // asked every round: a minute at most between tries.
                        const double espera = std::min(t.intervaloConfiguracion, REINTENTO_CONFIGURACION_S);
                        proximaConfiguracion[i] = Reloj::now() + Segundos(espera);
                        l.configuracion.clear();
                        Anotar(fallosConfiguracion[i]++ == 0 ? Nivel::Aviso : Nivel::Depuracion,
                               "link %s: meter %s (unit %d): configuration not read: %s; tried again in %g s", nombre,
                               m.nombre.c_str(), m.unidad, motivo.c_str(), espera);
                        conductor.Cerrar();
                        abierto = false;
                        if (pausa == 0) proximoIntento = Reloj::now();
                    }
                }
                if (l.resultado == 1) previas[i] = l.muestras;
                if (l.resultado < 0) {
                    // The failure may have left the link dead: it is opened afresh
                    // for the next meter, at once the first time.
                    conductor.Cerrar();
                    abierto = false;
                    if (pausa == 0) proximoIntento = Reloj::now();
                } else {
                    pausa = 0;
                }
            } else {
                l.resultado = SIN_ENLACE;
                MuestrasHueco(enlace.bloques, SIN_ENLACE, l.muestras);
            }
            l.pausaS = pausaMedidor.pausa;
            t.cola->Poner(std::move(l));
        }
        // The next tick after now: a round that overran skips what it missed.
        const Reloj::time_point ahora = Reloj::now();
        tick += intervalo;
        if (tick <= ahora) tick += ((ahora - tick) / intervalo + 1) * intervalo;
        if (!Esperar(tick, latido)) break;
    }
    if (abierto) conductor.Cerrar();
}

}  // namespace

std::int64_t MonotonoMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Reloj::now().time_since_epoch()).count();
}

void ColaLecturas::Poner(LecturaMedidor&& l) {
    {
        std::lock_guard<std::mutex> bloqueo(m);
        lecturas.push_back(std::move(l));
    }
    hay.notify_one();
}

void TrabajarEnlace(TrabajoEnlace t) {
    Latido& latido = *t.latido;
    try {
        std::unique_ptr<ConductorEnlace> conductor = t.fabrica(t.enlace);
        Rondas(t, *conductor);
    } catch (const std::exception& e) {
        latido.motivoFin = e.what();
    } catch (...) {
        latido.motivoFin = "unknown failure";
    }
    // The read under way when the driver failed is a gap, unless the
    // collector has already given up on it and recorded one itself.
    const std::int64_t enCurso = latido.desdeMs.exchange(0);
    if (!latido.motivoFin.empty() && enCurso > 0) {
        const int i = latido.medidor - t.primerMedidor;
        if (i >= 0 && i < static_cast<int>(t.enlace.medidores.size())) {
            LecturaMedidor l;
            l.medidor = latido.medidor;
            l.tiempoMs = t.relojMs();
            l.resultado = SIN_ENLACE;
            MuestrasHueco(t.enlace.bloques, SIN_ENLACE, l.muestras);
            t.cola->Poner(std::move(l));
        }
    }
    latido.terminado = true;
}

}  // namespace kavro::collect

#include "collect/collector.h"

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "collect/link_thread.h"
#include "collect/log.h"
#include "collect/meter_reads.h"
#include "collect/metrics.h"
#include "collect/metrics_server.h"
#include "collect/mqtt.h"
#include "collect/record.h"
#include "history/history_store.h"
#include "link/engine.h"

namespace kavro::collect {
namespace {

using Reloj = std::chrono::steady_clock;
constexpr auto PERIODO_RETENCION = std::chrono::hours(1);
// How long the collector's thread waits for a read at a time: the longest a
// record waits to be stored, and the step of the watch.
constexpr int ESPERA_MS = 50;

Reloj::duration Segundos(double s) { return std::chrono::duration_cast<Reloj::duration>(std::chrono::duration<double>(s)); }

// A link's thread as the collector sees it.
struct HiloEnlace {
    std::thread hilo;
    std::shared_ptr<Latido> latido;  // null while no thread runs
    int primerMedidor = 0;
    bool colgado = false;            // given up on: its meters are gaps until it ends
    Reloj::time_point colgadoDesde{}, proximoHueco{};
    Reloj::time_point reinicio{};    // when a thread is started next
};

bool Arrancar(const ConfiguracionColector& config, std::size_t e, HiloEnlace& h, const FabricaConductor& fabrica,
              const std::shared_ptr<ColaLecturas>& cola) {
    auto latido = std::make_shared<Latido>();
    TrabajoEnlace t{config.enlaces[e], config.reaperturaMinima, config.reaperturaMaxima, h.primerMedidor, fabrica, cola, latido};
    try {
        h.hilo = std::thread(TrabajarEnlace, std::move(t));
    } catch (const std::system_error& error) {
        Anotar(Nivel::Error, "link %s: cannot start its thread: %s", config.enlaces[e].nombre.c_str(), error.what());
        return false;
    }
    h.latido = std::move(latido);
    return true;
}

// Every meter of `enlace` from `primero` on as a gap, or only meter `solo`.
std::vector<LecturaMedidor> Huecos(const EnlaceColector& enlace, int primero, int solo = -1) {
    std::vector<LecturaMedidor> r;
    for (int i = 0; i < static_cast<int>(enlace.medidores.size()); ++i) {
        if (solo >= 0 && primero + i != solo) continue;
        LecturaMedidor l;
        l.medidor = primero + i;
        l.tiempoMs = AhoraMs();
        l.resultado = MODBUS_SIN_RESPUESTA;
        MuestrasHueco(enlace.bloques, l.resultado, l.muestras);
        r.push_back(std::move(l));
    }
    return r;
}

}  // namespace

int Colectar(const ConfiguracionColector& config, double duracion, volatile std::sig_atomic_t* parar,
             const FabricaConductor& fabrica) {
    FijarNivelRegistro(config.nivel);
    Historial* h = nullptr;
    if (Historial_Abrir(config.historial.c_str(), false, &h) != HISTORIAL_OK) {
        Anotar(Nivel::Error, "history %s: %s", config.historial.c_str(), Historial_UltimoError(h));
        Historial_Cerrar(h);
        return 1;
    }
    std::vector<int> ids;
    for (const EnlaceColector& e : config.enlaces) {
        for (const MedidorColector& m : e.medidores) {
            int id = 0;
            if (Historial_Medidor(h, m.nombre.c_str(), e.descripcion.c_str(), m.unidad, &id) != HISTORIAL_OK) {
                Anotar(Nivel::Error, "history %s: %s", config.historial.c_str(), Historial_UltimoError(h));
                Historial_Cerrar(h);
                return 1;
            }
            ids.push_back(id);
        }
    }
    // The endpoint has a thread of its own (collect/metrics_server.h): no
    // client holds up a read or its storing.
    Metricas metricas(config);
    std::unique_ptr<ServidorMetricas> servidor;
    if (config.prometheusPuerto > 0) {
        std::string error;
        servidor = ServidorMetricas::Abrir(config.prometheusHost, config.prometheusPuerto, metricas, error);
        if (!servidor) {
            Anotar(Nivel::Error, "metrics endpoint %s: %s", config.prometheus.c_str(), error.c_str());
            Historial_Cerrar(h);
            return 1;
        }
        Anotar(Nivel::Info, "metrics on http://%s:%d/metrics", config.prometheusHost.c_str(), config.prometheusPuerto);
    }
    auto cola = std::make_shared<ColaLecturas>();
    std::vector<HiloEnlace> hilos(config.enlaces.size());
    int primero = 0;
    for (std::size_t e = 0; e < config.enlaces.size(); ++e) {
        hilos[e].primerMedidor = primero;
        primero += static_cast<int>(config.enlaces[e].medidores.size());
        if (!Arrancar(config, e, hilos[e], fabrica, cola)) hilos[e].reinicio = Reloj::now() + std::chrono::seconds(1);
    }
    Anotar(Nivel::Info, "collecting from %zu links into %s", hilos.size(), config.historial.c_str());
    std::string errorMqtt;
    std::unique_ptr<PublicadorMqtt> mqtt = PublicadorMqtt::Crear(config, errorMqtt);
    int salida = 0;
    if (!config.mqtt.host.empty() && !mqtt) {
        Anotar(Nivel::Error, "%s", errorMqtt.c_str());
        salida = 1;
    }

    const Reloj::time_point inicio = Reloj::now();
    Reloj::time_point proximaRetencion = inicio;
    long guardadas = 0, fallidas = 0, noGuardadas = 0;
    bool parando = false;
    auto guardar = [&](const LecturaMedidor& l) {
        if (l.medidor < 0 || l.medidor >= static_cast<int>(ids.size())) return;
        metricas.Anotar(l);
        if (mqtt) mqtt->Publicar(l);
        if (l.resultado < 0) ++fallidas;
        if (Historial_Escribir(h, ids[static_cast<std::size_t>(l.medidor)], l.tiempoMs, l.muestras.data(),
                               static_cast<int>(l.muestras.size())) == HISTORIAL_OK) {
            ++guardadas;
        } else {
            // Nothing of the read is stored (the write is one transaction);
            // the next read is written on its own.
            ++noGuardadas;
            Anotar(Nivel::Error, "history %s: %s", config.historial.c_str(), Historial_UltimoError(h));
        }
    };
    auto guardarHechas = [&] {
        std::deque<LecturaMedidor> hechas;
        {
            std::lock_guard<std::mutex> bloqueo(cola->m);
            hechas.swap(cola->lecturas);
        }
        for (const LecturaMedidor& l : hechas) guardar(l);
    };

    for (;;) {
        if (!parando && (salida != 0 || *parar || (duracion > 0 && Reloj::now() - inicio >= std::chrono::duration<double>(duracion)))) {
            parando = true;
            for (HiloEnlace& hilo : hilos)
                if (hilo.latido) hilo.latido->parar = true;
        }
        if (!parando && config.retencionDias > 0 && Reloj::now() >= proximaRetencion) {
            const auto limite = AhoraMs() - static_cast<std::int64_t>(config.retencionDias * 86400000.0);
            if (Historial_Purgar(h, limite) != HISTORIAL_OK)
                Anotar(Nivel::Error, "history %s: %s", config.historial.c_str(), Historial_UltimoError(h));
            proximaRetencion = Reloj::now() + PERIODO_RETENCION;
        }
        {
            std::unique_lock<std::mutex> bloqueo(cola->m);
            cola->hay.wait_for(bloqueo, std::chrono::milliseconds(ESPERA_MS), [&] { return !cola->lecturas.empty(); });
        }
        guardarHechas();

        // The watch over the links' threads.
        bool vivos = false;
        for (std::size_t e = 0; e < hilos.size(); ++e) {
            HiloEnlace& hilo = hilos[e];
            const EnlaceColector& enlace = config.enlaces[e];
            const char* nombre = enlace.nombre.c_str();
            if (!hilo.latido) {
                if (!parando && Reloj::now() >= hilo.reinicio && !Arrancar(config, e, hilo, fabrica, cola))
                    hilo.reinicio = Reloj::now() + std::chrono::seconds(1);
                continue;
            }
            Latido& latido = *hilo.latido;
            if (latido.terminado) {
                hilo.hilo.join();
                if (hilo.colgado) {
                    const double s = std::chrono::duration<double>(Reloj::now() - hilo.colgadoDesde).count();
                    Anotar(Nivel::Info, "link %s: its driver came back after %.0f s; opening the link afresh", nombre, s);
                    hilo.reinicio = Reloj::now();
                } else if (!latido.motivoFin.empty() && !parando) {
                    Anotar(Nivel::Error, "link %s: its thread ended (%s); starting it again", nombre, latido.motivoFin.c_str());
                    hilo.reinicio = Reloj::now() + Segundos(config.reaperturaMinima);
                }
                hilo.colgado = false;
                hilo.latido.reset();
                continue;
            }
            if (hilo.colgado) {
                // Its meters are gaps, round after round, until it comes back.
                if (!parando && Reloj::now() >= hilo.proximoHueco) {
                    for (const LecturaMedidor& l : Huecos(enlace, hilo.primerMedidor)) guardar(l);
                    const Reloj::duration intervalo = Segundos(enlace.intervalo);
                    hilo.proximoHueco += intervalo;
                    if (hilo.proximoHueco <= Reloj::now())
                        hilo.proximoHueco += ((Reloj::now() - hilo.proximoHueco) / intervalo + 1) * intervalo;
                }
                continue;
            }
            vivos = true;
            std::int64_t desde = latido.desdeMs;
            const std::int64_t plazo = latido.plazoMs;
            if (desde > 0 && plazo > 0 && MonotonoMs() - desde > plazo &&
                latido.desdeMs.compare_exchange_strong(desde, LATIDO_ABANDONADO)) {
                hilo.colgado = true;
                hilo.colgadoDesde = Reloj::now();
                hilo.proximoHueco = Reloj::now() + Segundos(enlace.intervalo);
                const int medidor = latido.medidor;
                Anotar(Nivel::Error, "link %s: no progress for %.1f s, past the link's time-outs: its thread is hung; "
                       "its meters are gaps until it comes back", nombre, static_cast<double>(plazo) / 1000.0);
                for (const LecturaMedidor& l : Huecos(enlace, hilo.primerMedidor, medidor)) guardar(l);
            }
        }
        if (parando && !vivos) break;
    }
    guardarHechas();
    // A thread still hung is left behind; it holds nothing of the collector's.
    for (std::size_t e = 0; e < hilos.size(); ++e) {
        if (!hilos[e].latido) continue;
        Anotar(Nivel::Aviso, "link %s: left hung at the stop", config.enlaces[e].nombre.c_str());
        hilos[e].hilo.detach();
    }
    servidor.reset();
    mqtt.reset();
    Historial_Cerrar(h);
    if (noGuardadas > 0)
        Anotar(Nivel::Info, "stopped: %ld reads stored, %ld of them failed, %ld not stored (history write failed)",
               guardadas, fallidas, noGuardadas);
    else
        Anotar(Nivel::Info, "stopped: %ld reads stored, %ld of them failed", guardadas, fallidas);
    return salida;
}

}  // namespace kavro::collect

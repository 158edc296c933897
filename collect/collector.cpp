#include "collect/collector.h"

#include "collect/config_watch.h"
#include "collect/counter_guard.h"

#include <chrono>
#include <algorithm>
#include <deque>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "collect/link_thread.h"
#include "collect/influx_output.h"
#include "collect/log.h"
#include "collect/meter_reads.h"
#include "collect/serial_line.h"
#include "collect/metrics.h"
#include "collect/metrics_server.h"
#include "collect/mqtt.h"
#include "collect/record.h"
#include "history/history_store.h"
#include "link/engine.h"
#include "meter/quantities.h"

namespace kavro::collect {
namespace {

using Reloj = std::chrono::steady_clock;
// The history's upkeep (roll-ups, retention, space) runs between reads, in
// calls of at most this long, once a minute, or at once again while it has
// work left (a large purge goes on in steps while reads keep being stored).
constexpr auto PERIODO_MANTENIMIENTO = std::chrono::minutes(1);
constexpr double PRESUPUESTO_MANTENIMIENTO_MS = 20;
// How long the collector's thread waits for a read at a time: the
// longest a record waits to be stored, and the step of the watch.
constexpr int ESPERA_MS = 50;

Reloj::duration Segundos(double s) { return std::chrono::duration_cast<Reloj::duration>(std::chrono::duration<double>(s)); }

// A link's thread as the collector sees it.
struct HiloEnlace {
    EnlaceColector enlace;           // the settings it runs with
    std::vector<int> ids;            // the history's id of each of its meters
    std::vector<int> indices;        // each meter's index in the configuration shown (metrics, MQTT); -1 once gone
    bool retirado = false;           // dropped by a reload: ends after the read in flight, never starts again
    std::thread hilo;
    std::shared_ptr<Latido> latido;  // null while no thread runs
    int primerMedidor = 0;           // its reads' meter numbers start here, never reused by another link
    bool colgado = false;            // given up on: its meters are gaps until it ends
    Reloj::time_point colgadoDesde{}, proximoHueco{};
    Reloj::time_point reinicio{};    // when a thread is started next
};

bool Arrancar(const ConfiguracionColector& config, HiloEnlace& h, const EntornoColector& entorno,
              const std::shared_ptr<ColaLecturas>& cola) {
    auto latido = std::make_shared<Latido>();
    TrabajoEnlace t{h.enlace, config.reaperturaMinima, config.reaperturaMaxima, h.primerMedidor, entorno.fabrica, cola, latido,
                    entorno.relojMs, config.intervaloConfiguracion};
    try {
        h.hilo = std::thread(TrabajarEnlace, std::move(t));
    } catch (const std::system_error& error) {
        Anotar(Nivel::Error, "link %s: cannot start its thread: %s", h.enlace.nombre.c_str(), error.what());
        return false;
    }
    h.latido = std::move(latido);
    return true;
}

// Every meter of `enlace` from `primero` on as a gap, or only meter `solo`.
std::vector<LecturaMedidor> Huecos(const EnlaceColector& enlace, int primero, std::int64_t ahoraMs, int solo = -1) {
    std::vector<LecturaMedidor> r;
    for (int i = 0; i < static_cast<int>(enlace.medidores.size()); ++i) {
        if (solo >= 0 && primero + i != solo) continue;
        LecturaMedidor l;
        l.medidor = primero + i;
        l.tiempoMs = ahoraMs;
        l.resultado = MODBUS_SIN_RESPUESTA;
        MuestrasHueco(enlace.bloques, l.resultado, l.muestras);
        r.push_back(std::move(l));
    }
    return r;
}

// The same link in two configurations: a serial device path's port number
// is the collector's own choice, not a setting.
bool MismoEnlace(const EnlaceColector& a, const EnlaceColector& b) {
    const DescripcionEnlace& x = a.opciones;
    const DescripcionEnlace& y = b.opciones;
    auto medidores = [](const EnlaceColector& e) {
        std::vector<std::pair<int, std::string>> m;
        for (const MedidorColector& medidor : e.medidores) m.emplace_back(medidor.unidad, medidor.nombre);
        return m;
    };
    return a.nombre == b.nombre && a.descripcion == b.descripcion && x.medio == y.medio && x.host == y.host &&
           x.puertoTcp == y.puertoTcp && x.tramaTcp == y.tramaTcp && x.dispositivo == y.dispositivo &&
           x.puertoSerie == y.puertoSerie && x.baudios == y.baudios && x.modo == y.modo && x.espera == y.espera &&
           x.pausa == y.pausa && a.intervalo == b.intervalo && a.bloques == b.bloques && medidores(a) == medidores(b);
}

// The counters of the catalogue (energy): the history keeps their first and
// last value in each roll-up.
std::vector<std::string> ContadoresColector() {
    std::vector<std::string> c;
    for (const Magnitud& q : MAGNITUDES)
        if ((q.salidas & SALIDA_COLECTOR) && EsContador(q)) c.push_back(q.nombre);
    return c;
}

// A wall clock set back by less than this is not reported (the history file
// keeps the reads all the same).
constexpr std::int64_t SALTO_ATRAS_MS = 1000;

}  // namespace

int Colectar(const ConfiguracionColector& config, double duracion, volatile std::sig_atomic_t* parar,
             const FabricaConductor& fabrica) {
    EntornoColector entorno;
    entorno.fabrica = fabrica;
    return Colectar(config, duracion, parar, entorno);
}

int Colectar(const ConfiguracionColector& configInicial, double duracion, volatile std::sig_atomic_t* parar,
             const EntornoColector& entorno) {
    // The configuration in force; a reload replaces it whole (the MQTT client
    // refers to it).
    auto actual = std::make_unique<ConfiguracionColector>(configInicial);
    const ConfiguracionColector* config = actual.get();
    FijarNivelRegistro(config->nivel);
    Historial* h = nullptr;
    if (Historial_Abrir(config->historial.c_str(), false, &h) != HISTORIAL_OK) {
        Anotar(Nivel::Error, "history %s: %s", config->historial.c_str(), Historial_UltimoError(h));
        Historial_Cerrar(h);
        return 1;
    }
    // The history's ids of a link's meters; false when the file fails.
    auto registrar = [&](const EnlaceColector& e, std::vector<int>& ids) {
        ids.clear();
        for (const MedidorColector& m : e.medidores) {
            int id = 0;
            if (Historial_Medidor(h, m.nombre.c_str(), e.descripcion.c_str(), m.unidad, &id) != HISTORIAL_OK) {
                Anotar(Nivel::Error, "history %s: %s", config->historial.c_str(), Historial_UltimoError(h));
                return false;
            }
            ids.push_back(id);
        }
        return true;
    };
    std::list<HiloEnlace> hilos;
    int siguienteMedidor = 0;
    for (const EnlaceColector& e : config->enlaces) {
        HiloEnlace& hilo = hilos.emplace_back();
        hilo.enlace = e;
        hilo.primerMedidor = siguienteMedidor;
        for (std::size_t i = 0; i < e.medidores.size(); ++i) hilo.indices.push_back(siguienteMedidor++);
        if (!registrar(e, hilo.ids)) {
            Historial_Cerrar(h);
            return 1;
        }
    }
    // The endpoint has a thread of its own (collect/metrics_server.h): no
    // client holds up a read or its storing. A reload gives it the new
    // meters in place (Metricas::Reconfigurar).
    Metricas metricas(*config);
    std::unique_ptr<ServidorMetricas> servidor;
    if (config->prometheusPuerto > 0) {
        std::string error;
        servidor = ServidorMetricas::Abrir(config->prometheusHost, config->prometheusPuerto, metricas, error);
        if (!servidor) {
            Anotar(Nivel::Error, "metrics endpoint %s: %s", config->prometheus.c_str(), error.c_str());
            Historial_Cerrar(h);
            return 1;
        }
        Anotar(Nivel::Info, "metrics on http://%s:%d/metrics", config->prometheusHost.c_str(), config->prometheusPuerto);
    }
    auto cola = std::make_shared<ColaLecturas>();
    for (HiloEnlace& hilo : hilos)
        if (!Arrancar(*config, hilo, entorno, cola)) hilo.reinicio = Reloj::now() + std::chrono::seconds(1);
    Anotar(Nivel::Info, "collecting from %zu links into %s", hilos.size(), config->historial.c_str());
    std::string errorMqtt;
    std::unique_ptr<PublicadorMqtt> mqtt = PublicadorMqtt::Crear(*config, errorMqtt);
    int salida = 0;
    if (!config->mqtt.host.empty() && !mqtt) {
        Anotar(Nivel::Error, "%s", errorMqtt.c_str());
        salida = 1;
    }
    // Every stored read also goes to InfluxDB, on the output's own thread.
    std::unique_ptr<SalidaInflux> influx = SalidaInflux::Crear(config->influx, config->historial);

    const Reloj::time_point inicio = Reloj::now();
    Reloj::time_point proximoMantenimiento = inicio;
    long guardadas = 0, fallidas = 0, noGuardadas = 0;
    bool parando = false;
    GuardaContadores guarda;  // over every meter's counters, by history id
    std::int64_t desfase = entorno.relojMs() - MonotonoMs();  // wall clock minus steady clock
    auto guardar = [&](LecturaMedidor& l) {
        HiloEnlace* de = nullptr;
        for (HiloEnlace& x : hilos)
            if (l.medidor >= x.primerMedidor && l.medidor < x.primerMedidor + static_cast<int>(x.ids.size())) de = &x;
        if (de == nullptr) return;
        const auto i = static_cast<std::size_t>(l.medidor - de->primerMedidor);
        // The endpoint and the broker show the meters of the configuration
        // in force; a meter a reload removed is only stored.
        l.medidor = de->indices[i];
        // A configuration read with it, then counters lower than trusted
        // withheld: what reaches the endpoint and the broker is guarded.
        const std::string& nombreMedidor = de->enlace.medidores[i].nombre;
        if (!l.configuracion.empty()) AnotarConfiguracion(h, de->ids[i], nombreMedidor, l.tiempoMs, l.configuracion, guarda);
        std::vector<DecisionContador> decididos;
        guarda.Revisar(de->ids[i], l.tiempoMs, l.muestras, decididos);
        GuardarDecisiones(h, de->ids[i], nombreMedidor, decididos);
        if (l.medidor >= 0) {
            metricas.Anotar(l);
            if (mqtt) mqtt->Publicar(l);
        }
        if (l.resultado < 0) ++fallidas;
        std::int64_t guardadaMs = l.tiempoMs;
        if (Historial_Escribir(h, de->ids[i], l.tiempoMs, l.muestras.data(), static_cast<int>(l.muestras.size()), &guardadaMs) ==
            HISTORIAL_OK) {
            ++guardadas;
            if (influx) influx->Entregar(de->enlace.medidores[i].nombre, guardadaMs, l.muestras);
        } else {
            // Nothing of the read is stored (the write is one transaction);
            // the next read is written on its own.
            ++noGuardadas;
            Anotar(Nivel::Error, "history %s: %s", config->historial.c_str(), Historial_UltimoError(h));
        }
    };
    auto guardarHechas = [&] {
        std::deque<LecturaMedidor> hechas;
        {
            std::lock_guard<std::mutex> bloqueo(cola->m);
            hechas.swap(cola->lecturas);
        }
        for (LecturaMedidor& l : hechas) guardar(l);
    };
    auto recargar = [&] {
        ConfiguracionColector nueva;
        std::string error;
        if (!entorno.releer || entorno.releer(nueva, error) != 1) {
            Anotar(Nivel::Error, "reload: %s; the running configuration is kept", error.c_str());
            return;
        }
        if (nueva.historial != config->historial)
            Anotar(Nivel::Aviso, "reload: history stays %s until a restart", config->historial.c_str());
        if (nueva.prometheus != config->prometheus)
            Anotar(Nivel::Aviso, "reload: the metrics endpoint stays %s until a restart",
                   config->prometheus.empty() ? "off" : config->prometheus.c_str());
        nueva.historial = config->historial;
        nueva.prometheus = config->prometheus;
        nueva.prometheusHost = config->prometheusHost;
        nueva.prometheusPuerto = config->prometheusPuerto;
        // A link that did not change keeps its thread, and a device path its
        // port number, unless a COMn link of the new file claims that number.
        std::set<int> numerosCom, ocupados;
        for (const EnlaceColector& e : nueva.enlaces)
            if (e.opciones.medio == MedioEnlace::Serie && e.opciones.dispositivo.empty()) numerosCom.insert(e.opciones.puertoSerie);
        std::vector<HiloEnlace*> conservado(nueva.enlaces.size(), nullptr);
        for (std::size_t j = 0; j < nueva.enlaces.size(); ++j) {
            EnlaceColector& e = nueva.enlaces[j];
            for (HiloEnlace& x : hilos) {
                if (x.retirado || !MismoEnlace(x.enlace, e)) continue;
                if (!e.opciones.dispositivo.empty() && numerosCom.count(x.enlace.puertoSerie)) continue;
                conservado[j] = &x;
                e.puertoSerie = x.enlace.puertoSerie;
            }
            if (!conservado[j] && !e.opciones.dispositivo.empty()) e.puertoSerie = 0;
        }
        for (HiloEnlace& x : hilos) {
            const bool sigue = std::find(conservado.begin(), conservado.end(), &x) != conservado.end();
            if (!sigue && x.latido && x.enlace.opciones.medio == MedioEnlace::Serie) ocupados.insert(x.enlace.puertoSerie);
        }
        if (NumerarLineasSerie(nueva, ocupados, error) != 1) {
            Anotar(Nivel::Error, "reload: %s; the running configuration is kept", error.c_str());
            return;
        }
        std::vector<std::vector<int>> ids(nueva.enlaces.size());
        for (std::size_t j = 0; j < nueva.enlaces.size(); ++j)
            if (!conservado[j] && !registrar(nueva.enlaces[j], ids[j])) {
                Anotar(Nivel::Error, "reload: the running configuration is kept");
                return;
            }

        // From here on the new configuration is in force.
        std::size_t detenidos = 0, nuevos = 0;
        for (auto x = hilos.begin(); x != hilos.end();) {
            if (std::find(conservado.begin(), conservado.end(), &*x) != conservado.end() || x->retirado) {
                ++x;
                continue;
            }
            ++detenidos;
            std::fill(x->indices.begin(), x->indices.end(), -1);
            if (!x->latido) {
                x = hilos.erase(x);
                continue;
            }
            x->retirado = true;
            x->latido->parar = true;
            ++x;
        }
        int indice = 0;
        for (std::size_t j = 0; j < nueva.enlaces.size(); ++j) {
            const EnlaceColector& e = nueva.enlaces[j];
            HiloEnlace* x = conservado[j];
            if (x == nullptr) {
                ++nuevos;
                x = &hilos.emplace_back();
                x->enlace = e;
                x->ids = ids[j];
                x->primerMedidor = siguienteMedidor;
                siguienteMedidor += static_cast<int>(e.medidores.size());
                x->reinicio = Reloj::now();
            }
            x->indices.clear();
            for (std::size_t i = 0; i < e.medidores.size(); ++i) x->indices.push_back(indice++);
        }
        mqtt.reset();
        const InfluxColector anteriorInflux = config->influx;
        actual = std::make_unique<ConfiguracionColector>(std::move(nueva));
        config = actual.get();
        FijarNivelRegistro(config->nivel);
        metricas.Reconfigurar(*config);
        mqtt = PublicadorMqtt::Crear(*config, errorMqtt);
        if (!config->mqtt.host.empty() && !mqtt) Anotar(Nivel::Error, "%s", errorMqtt.c_str());
        if (!(config->influx == anteriorInflux)) {
            influx.reset();
            influx = SalidaInflux::Crear(config->influx, config->historial);
        }
        Anotar(Nivel::Info, "reload: %zu links go on, %zu stop after their read in flight, %zu start",
               config->enlaces.size() - nuevos, detenidos, nuevos);
    };
    // Whether a finishing link still holds the serial line `h` opens.
    auto lineaOcupada = [&](const HiloEnlace& x) {
        if (x.enlace.opciones.medio != MedioEnlace::Serie) return false;
        for (const HiloEnlace& y : hilos) {
            if (!y.retirado || !y.latido || y.enlace.opciones.medio != MedioEnlace::Serie) continue;
            if (y.enlace.puertoSerie == x.enlace.puertoSerie || DispositivoSerie(y.enlace.opciones) == DispositivoSerie(x.enlace.opciones))
                return true;
        }
        return false;
    };

    for (;;) {
        if (!parando && (salida != 0 || *parar || (duracion > 0 && Reloj::now() - inicio >= std::chrono::duration<double>(duracion)))) {
            parando = true;
            for (HiloEnlace& hilo : hilos)
                if (hilo.latido) hilo.latido->parar = true;
        }
        if (!parando && entorno.recargar != nullptr && *entorno.recargar) {
            *entorno.recargar = 0;
            guardarHechas();
            recargar();
        }
        // The wall clock set back (by hand, or by a time server after a
        // drift): reads may come with times already stored.
        const std::int64_t ahoraDesfase = entorno.relojMs() - MonotonoMs();
        if (ahoraDesfase < desfase - SALTO_ATRAS_MS)
            Anotar(Nivel::Aviso, "the wall clock stepped back %.1f s: reads keep the clock's times, and one that falls on a stored "
                   "read's time is stored at the next free millisecond", static_cast<double>(desfase - ahoraDesfase) / 1000.0);
        desfase = ahoraDesfase;
        if (!parando && Reloj::now() >= proximoMantenimiento) {
            OpcionesMantenimiento opciones;
            opciones.diasLecturas = config->lecturasDias;
            opciones.diasResumenes = config->retencionDias;
            opciones.contadores = ContadoresColector();
            EstadoMantenimiento estado;
            if (Historial_Mantener(h, entorno.relojMs(), opciones, PRESUPUESTO_MANTENIMIENTO_MS, &estado) != HISTORIAL_OK)
                Anotar(Nivel::Error, "history %s: %s", config->historial.c_str(), Historial_UltimoError(h));
            proximoMantenimiento = estado.pendiente ? Reloj::now() : Reloj::now() + PERIODO_MANTENIMIENTO;
        }
        {
            std::unique_lock<std::mutex> bloqueo(cola->m);
            cola->hay.wait_for(bloqueo, std::chrono::milliseconds(ESPERA_MS), [&] { return !cola->lecturas.empty(); });
        }
        guardarHechas();

        // The watch over the links' threads.
        bool vivos = false;
        for (auto it = hilos.begin(); it != hilos.end();) {
            HiloEnlace& hilo = *it;
            const EnlaceColector& enlace = hilo.enlace;
            const char* nombre = enlace.nombre.c_str();
            if (!hilo.latido) {
                if (hilo.retirado) {
                    it = hilos.erase(it);
                    continue;
                }
                if (!parando && Reloj::now() >= hilo.reinicio && !lineaOcupada(hilo) && !Arrancar(*config, hilo, entorno, cola))
                    hilo.reinicio = Reloj::now() + std::chrono::seconds(1);
                ++it;
                continue;
            }
            Latido& latido = *hilo.latido;
            if (latido.terminado) {
                hilo.hilo.join();
                // Its last read was handed over before it ended.
                guardarHechas();
                if (hilo.retirado) {
                    Anotar(Nivel::Info, "link %s: stopped for the reload", nombre);
                    it = hilos.erase(it);
                    continue;
                }
                if (hilo.colgado) {
                    const double s = std::chrono::duration<double>(Reloj::now() - hilo.colgadoDesde).count();
                    Anotar(Nivel::Info, "link %s: its driver came back after %.0f s; opening the link afresh", nombre, s);
                    hilo.reinicio = Reloj::now();
                } else if (!latido.motivoFin.empty() && !parando) {
                    Anotar(Nivel::Error, "link %s: its thread ended (%s); starting it again", nombre, latido.motivoFin.c_str());
                    hilo.reinicio = Reloj::now() + Segundos(config->reaperturaMinima);
                }
                hilo.colgado = false;
                hilo.latido.reset();
                ++it;
                continue;
            }
            if (hilo.colgado) {
                // Its meters are gaps, round after round, until it comes back.
                if (!parando && !hilo.retirado && Reloj::now() >= hilo.proximoHueco) {
                    for (LecturaMedidor& l : Huecos(enlace, hilo.primerMedidor, entorno.relojMs())) guardar(l);
                    const Reloj::duration intervalo = Segundos(enlace.intervalo);
                    hilo.proximoHueco += intervalo;
                    if (hilo.proximoHueco <= Reloj::now())
                        hilo.proximoHueco += ((Reloj::now() - hilo.proximoHueco) / intervalo + 1) * intervalo;
                }
                ++it;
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
                for (LecturaMedidor& l : Huecos(enlace, hilo.primerMedidor, entorno.relojMs(), medidor)) guardar(l);
            }
            ++it;
        }
        if (parando && !vivos) break;
    }
    guardarHechas();
    // A thread still hung is left behind; it holds nothing of the collector's.
    for (HiloEnlace& hilo : hilos) {
        if (!hilo.latido) continue;
        Anotar(Nivel::Aviso, "link %s: left hung at the stop", hilo.enlace.nombre.c_str());
        hilo.hilo.detach();
    }
    servidor.reset();
    mqtt.reset();
    influx.reset();
    Historial_Cerrar(h);
    if (noGuardadas > 0)
        Anotar(Nivel::Info, "stopped: %ld reads stored, %ld of them failed, %ld not stored (history write failed)",
               guardadas, fallidas, noGuardadas);
    else
        Anotar(Nivel::Info, "stopped: %ld reads stored, %ld of them failed", guardadas, fallidas);
    return salida;
}

}  // namespace kavro::collect

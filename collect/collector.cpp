#include "collect/collector.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "collect/log.h"
#include "collect/metrics.h"
#include "collect/mqtt.h"
#include "collect/record.h"
#include "collect/worker.h"
#include "history/history_store.h"

namespace kavro::collect {
namespace {

using Reloj = std::chrono::steady_clock;
constexpr auto PERIODO_RETENCION = std::chrono::hours(1);

struct Trabajador {
    pid_t pid = -1;
    int fd = -1;            // read end of the worker's pipe
    std::string pendiente;  // part of a line not yet ended
    int primerMedidor = 0;
    Reloj::time_point reinicio{};  // when a dead worker is started again
};

volatile std::sig_atomic_t pararTrabajador = 0;
extern "C" void AlPararTrabajador(int) { pararTrabajador = 1; }

// Starts the worker of link `e`. The child never returns.
bool Arrancar(const ConfiguracionColector& config, std::size_t e, Trabajador& t, const std::vector<int>& cerrarEnHijo) {
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(tubo[0]);
        ::close(tubo[1]);
        return false;
    }
    if (pid == 0) {
        // A worker whose collector has vanished stops as if asked to.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        for (int fd : cerrarEnHijo) ::close(fd);
        ::close(tubo[0]);
        struct sigaction sa {};
        sa.sa_handler = AlPararTrabajador;
        ::sigaction(SIGTERM, &sa, nullptr);
        ::signal(SIGINT, SIG_IGN);  // Ctrl-C reaches the collector, which stops the workers in order
        ::signal(SIGPIPE, SIG_IGN);
        TrabajarEnlace(config, config.enlaces[e], t.primerMedidor, tubo[1], &pararTrabajador);
        ::_exit(0);
    }
    ::close(tubo[1]);
    t.pid = pid;
    t.fd = tubo[0];
    t.pendiente.clear();
    return true;
}

}  // namespace

int Colectar(const ConfiguracionColector& config, double duracion, volatile std::sig_atomic_t* parar) {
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
    int escucha = -1;
    if (config.prometheusPuerto > 0) {
        std::string error;
        escucha = EscucharHttp(config.prometheusHost, config.prometheusPuerto, error);
        if (escucha < 0) {
            Anotar(Nivel::Error, "metrics endpoint %s: %s", config.prometheus.c_str(), error.c_str());
            Historial_Cerrar(h);
            return 1;
        }
        Anotar(Nivel::Info, "metrics on http://%s:%d/metrics", config.prometheusHost.c_str(), config.prometheusPuerto);
    }

    Metricas metricas(config);
    std::vector<Trabajador> trabajadores(config.enlaces.size());
    std::vector<int> cerrarEnHijo;
    if (escucha >= 0) cerrarEnHijo.push_back(escucha);
    int primero = 0;
    for (std::size_t e = 0; e < config.enlaces.size(); ++e) {
        trabajadores[e].primerMedidor = primero;
        primero += static_cast<int>(config.enlaces[e].medidores.size());
    }
    for (std::size_t e = 0; e < trabajadores.size(); ++e) {
        if (!Arrancar(config, e, trabajadores[e], cerrarEnHijo)) {
            Anotar(Nivel::Error, "link %s: cannot start its worker", config.enlaces[e].nombre.c_str());
            trabajadores[e].reinicio = Reloj::now();
        }
    }
    Anotar(Nivel::Info, "collecting from %zu links into %s", trabajadores.size(), config.historial.c_str());
    // The MQTT client's thread starts after the workers are forked.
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
    auto guardar = [&](const std::string& linea) {
        LecturaMedidor l;
        if (DecodificarLectura(linea, l) != 1 || l.medidor < 0 || l.medidor >= static_cast<int>(ids.size())) return;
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

    for (;;) {
        if (!parando && (salida != 0 || *parar || (duracion > 0 && Reloj::now() - inicio >= std::chrono::duration<double>(duracion)))) {
            parando = true;
            for (Trabajador& t : trabajadores)
                if (t.pid > 0) ::kill(t.pid, SIGTERM);
        }
        if (!parando && config.retencionDias > 0 && Reloj::now() >= proximaRetencion) {
            const auto limite = AhoraMs() - static_cast<std::int64_t>(config.retencionDias * 86400000.0);
            if (Historial_Purgar(h, limite) != HISTORIAL_OK)
                Anotar(Nivel::Error, "history %s: %s", config.historial.c_str(), Historial_UltimoError(h));
            proximaRetencion = Reloj::now() + PERIODO_RETENCION;
        }
        std::vector<pollfd> p;
        for (const Trabajador& t : trabajadores) p.push_back({t.fd, POLLIN, 0});
        if (escucha >= 0 && !parando) p.push_back({escucha, POLLIN, 0});
        bool vivos = false;
        for (const Trabajador& t : trabajadores) vivos = vivos || t.fd >= 0;
        if (parando && !vivos) break;
        const int n = ::poll(p.data(), p.size(), 200);
        if (n < 0 && errno != EINTR) break;
        for (std::size_t i = 0; n > 0 && i < trabajadores.size(); ++i) {
            Trabajador& t = trabajadores[i];
            if (t.fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char b[65536];
            const ssize_t leidos = ::read(t.fd, b, sizeof b);
            if (leidos < 0 && errno == EINTR) continue;
            if (leidos > 0) {
                t.pendiente.append(b, static_cast<std::size_t>(leidos));
                for (auto fin = t.pendiente.find('\n'); fin != std::string::npos; fin = t.pendiente.find('\n')) {
                    guardar(t.pendiente.substr(0, fin));
                    t.pendiente.erase(0, fin + 1);
                }
                continue;
            }
            // The worker has ended: a line cut short is a read dropped whole.
            ::close(t.fd);
            t.fd = -1;
            int estado = 0;
            ::waitpid(t.pid, &estado, 0);
            t.pid = -1;
            if (!parando) {
                Anotar(Nivel::Error, "link %s: its worker ended (status %d); starting it again", config.enlaces[i].nombre.c_str(), estado);
                t.reinicio = Reloj::now() + std::chrono::duration_cast<Reloj::duration>(std::chrono::duration<double>(config.reaperturaMinima));
            }
        }
        if (escucha >= 0 && !parando && (p.back().revents & POLLIN)) {
            const int cliente = ::accept4(escucha, nullptr, nullptr, SOCK_CLOEXEC);
            if (cliente >= 0) AtenderHttp(cliente, metricas);
        }
        for (std::size_t e = 0; !parando && e < trabajadores.size(); ++e) {
            Trabajador& t = trabajadores[e];
            if (t.fd < 0 && Reloj::now() >= t.reinicio && !Arrancar(config, e, t, cerrarEnHijo)) {
                t.reinicio = Reloj::now() + std::chrono::seconds(1);
            }
        }
    }
    if (escucha >= 0) ::close(escucha);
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

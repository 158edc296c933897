#include "collect/influx_output.h"

#include <algorithm>
#include <chrono>

#include "collect/influx_backlog.h"
#include "collect/influx_http.h"
#include "collect/influx_line.h"
#include "collect/log.h"

namespace kavro::collect {
namespace {

using Reloj = std::chrono::steady_clock;

// The longest one request may take, connection to answer: a batch of
// 5000 lines is about 1 MB, written by a server in well under a second.
constexpr int PLAZO_ENVIO_MS = 10000;
// The pause after a failed send: 1 s, doubling up to 30 s.
constexpr std::chrono::milliseconds PAUSA_MINIMA{1000};
constexpr std::chrono::milliseconds PAUSA_MAXIMA{30000};
// What the last sends at the end may take.
constexpr std::chrono::milliseconds PLAZO_FINAL{2000};

bool Rechazado(int estado) { return estado == 400 || estado == 413 || estado == 422; }

}  // namespace

std::unique_ptr<SalidaInflux> SalidaInflux::Crear(const InfluxColector& config, const std::string& historial) {
    if (config.url.empty()) return nullptr;
    return std::unique_ptr<SalidaInflux>(new SalidaInflux(config, historial));
}

SalidaInflux::SalidaInflux(const InfluxColector& config, const std::string& historial)
    : config_(config), ruta_(RutaBacklog(historial)) {
    hilo_ = std::thread(&SalidaInflux::Trabajar, this);
}

SalidaInflux::~SalidaInflux() {
    {
        std::lock_guard<std::mutex> l(m_);
        parar_ = true;
    }
    hay_.notify_all();
    hilo_.join();
}

void SalidaInflux::Entregar(const std::string& medidor, std::int64_t tiempoMs, const std::vector<MuestraHistorial>& muestras) {
    Llegada l;
    l.texto = LineasInflux(medidor, tiempoMs, muestras.data(), static_cast<int>(muestras.size()), &l.lineas);
    if (l.texto.empty()) return;
    {
        std::lock_guard<std::mutex> b(m_);
        llegadas_.push_back(std::move(l));
    }
    hay_.notify_all();
}

void SalidaInflux::Trabajar() {
    BacklogInflux backlog(ruta_, static_cast<std::size_t>(config_.backlogMb * 1e6));
    const std::string ruta = RutaEscrituraInflux(config_);
    if (const std::size_t n = backlog.Cargar())
        Anotar(Nivel::Info, "influx: %zu lines left by an earlier run in %s go first", n, ruta_.c_str());
    const auto lote = std::chrono::duration_cast<Reloj::duration>(std::chrono::duration<double>(config_.loteSegundos));
    Reloj::time_point proximoIntento{};
    std::chrono::milliseconds pausa{0};
    Reloj::time_point caido{};   // when the server stopped taking lines
    bool fallando = false;

    // One batch; true when the server took it (or refused it as bad).
    auto enviar = [&](int plazoMs) {
        std::size_t entradas = 0;
        int lineas = 0;
        const std::string cuerpo = backlog.Lote(config_.loteLineas, &entradas, &lineas);
        const RespuestaHttpInflux r = PostInflux(config_.host, config_.puerto, ruta, config_.token, cuerpo, plazoMs);
        if (r.estado >= 200 && r.estado < 300) {
            backlog.Quitar(entradas);
            if (fallando) {
                const double s = std::chrono::duration<double>(Reloj::now() - caido).count();
                Anotar(Nivel::Info, "influx %s: taking lines again after %.0f s; %zu lines still to send", config_.url.c_str(), s,
                       backlog.Lineas());
            }
            fallando = false;
            pausa = std::chrono::milliseconds(0);
            return true;
        }
        if (Rechazado(r.estado)) {
            Anotar(Nivel::Error, "influx %s: the server refused %d lines (HTTP %d: %s); they are dropped", config_.url.c_str(), lineas,
                   r.estado, r.motivo.c_str());
            backlog.Quitar(entradas);
            return true;
        }
        const std::string causa = r.estado == 0 ? r.motivo : "HTTP " + std::to_string(r.estado) + ": " + r.motivo;
        pausa = std::min(PAUSA_MAXIMA, std::max(PAUSA_MINIMA, pausa * 2));
        if (!fallando) {
            Anotar(Nivel::Aviso, "influx %s: %s; the lines wait in %s, next try in %lld s", config_.url.c_str(), causa.c_str(),
                   ruta_.c_str(), static_cast<long long>(pausa.count() / 1000));
            caido = Reloj::now();
        } else {
            Anotar(Nivel::Depuracion, "influx %s: %s; %zu lines waiting, next try in %lld s", config_.url.c_str(), causa.c_str(),
                   backlog.Lineas(), static_cast<long long>(pausa.count() / 1000));
        }
        fallando = true;
        backlog.AlFallar();
        proximoIntento = Reloj::now() + pausa;
        return false;
    };

    // When the next batch is due: a full batch, the oldest line's wait over,
    // or the backlog of a server that was away (sent as soon as it answers
    // again); never before the pause after a failure.
    auto debido = [&] {
        if (backlog.Vacio()) return Reloj::time_point::max();
        const bool ya = backlog.Lineas() >= static_cast<std::size_t>(config_.loteLineas) || backlog.EnArchivo();
        return std::max(ya ? Reloj::time_point{} : backlog.Primera() + lote, proximoIntento);
    };
    for (;;) {
        std::unique_lock<std::mutex> l(m_);
        const Reloj::time_point hasta = debido();
        if (llegadas_.empty() && !parar_ && hasta > Reloj::now()) {
            if (hasta == Reloj::time_point::max()) hay_.wait(l);
            else hay_.wait_until(l, hasta);
        }
        std::deque<Llegada> nuevas;
        nuevas.swap(llegadas_);
        const bool parar = parar_;
        l.unlock();
        const Reloj::time_point ahora = Reloj::now();
        for (Llegada& n : nuevas) backlog.Agregar(std::move(n.texto), n.lineas, ahora);
        if (parar) break;
        if (Reloj::now() >= debido()) enviar(PLAZO_ENVIO_MS);
    }
    // The end: what waits goes once more while the server takes it.
    const Reloj::time_point limiteFinal = Reloj::now() + PLAZO_FINAL;
    while (!backlog.Vacio() && !fallando && Reloj::now() < limiteFinal) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limiteFinal - Reloj::now()).count();
        if (!enviar(static_cast<int>(std::max<long long>(resta, 1)))) break;
    }
    backlog.Guardar();
    if (!backlog.Vacio())
        Anotar(Nivel::Info, "influx: %zu lines wait in %s for the next run", backlog.Lineas(), ruta_.c_str());
}

}  // namespace kavro::collect

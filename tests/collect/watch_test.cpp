// The collector's watch over its links' threads, in-process, with drivers
// that fail in ways no real peer makes them fail: one that hangs in a read and
// comes back much later, one that throws. The other links and the store go on;
// the hung link's meters are gaps until it is back; the thrown-out thread is
// started again.
#include <gtest/gtest.h>


#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "collect/collector.h"
#include "collect/config.h"
#include "collect/link_driver.h"
#include "collect/meter_reads.h"
#include "history/history_store.h"
#include "meter/quantities.h"
#include "tests/support/good_driver.h"
#include "tests/support/temporary_history.h"

namespace {

using namespace kavro::collect;
namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

std::int64_t AhoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// What the test's drivers do, and what the test tells them.
struct Guion {
    std::mutex m;
    std::condition_variable cv;
    bool soltar = false;            // lets a hung read go
    std::atomic<bool> colgo{false};  // link "hung" has hung (once: its third read)
    std::atomic<bool> lanzo{false};  // link "crash" has thrown (once: its third read)
    std::atomic<std::int64_t> colgadaDesdeMs{0};
    void Soltar() {
        std::lock_guard<std::mutex> l(m);
        soltar = true;
        cv.notify_all();
    }
};

class ConductorFalso : public kavro_test::ConductorBueno {
public:
    ConductorFalso(const EnlaceColector& e, std::shared_ptr<Guion> g) : ConductorBueno(0.4), nombre_(e.nombre), g_(std::move(g)) {}
    int Leer(int unidad, const std::vector<std::string>& bloques, std::vector<MuestraHistorial>& muestras,
             std::string& motivo) override {
        ++lecturas_;
        if (nombre_ == "hung" && lecturas_ == 3 && !g_->colgo.exchange(true)) {
            g_->colgadaDesdeMs = AhoraMs();
            std::unique_lock<std::mutex> l(g_->m);
            g_->cv.wait(l, [&] { return g_->soltar; });
        }
        if (nombre_ == "crash" && lecturas_ == 3 && !g_->lanzo.exchange(true)) throw std::runtime_error("driver fault");
        return ConductorBueno::Leer(unidad, bloques, muestras, motivo);
    }

private:
    std::string nombre_;
    std::shared_ptr<Guion> g_;
    int lecturas_ = 0;
};

ConfiguracionColector Configuracion(const fs::path& historial, const std::vector<std::string>& enlaces) {
    std::string texto = "[collector]\nhistory = " + historial.string() + "\nreconnect_min = 0.2\nreconnect_max = 0.4\nlog_level = info\n";
    for (const std::string& e : enlaces)
        texto += "[link " + e + "]\ntcp = 127.0.0.1:9\ninterval = 0.1\nread = measurements\nmeter = 1 " + e + "-1\nmeter = 2 " + e + "-2\n";
    ConfiguracionColector c;
    std::string error;
    EXPECT_EQ(AnalizarConfiguracion(texto, "watch.conf", c, error), 1) << error;
    return c;
}

struct Cuenta {
    int buenos = 0, huecos = 0;
    std::vector<PuntoHistorial> puntos;
};

Cuenta Leer(Historial* h, const std::string& medidor) {
    std::vector<MedidorHistorial> medidores;
    Historial_Medidores(h, &medidores);
    Cuenta c;
    for (const MedidorHistorial& m : medidores)
        if (m.nombre == medidor) Historial_Leer(h, m.id, MAGNITUD_TENSION, 0, 0, INT64_MAX, &c.puntos);
    for (const PuntoHistorial& p : c.puntos) (p.hueco ? c.huecos : c.buenos)++;
    return c;
}

TEST(CollectorWatch, AHungLinkIsAGapAndAThrowingOneIsStartedAgainWhileTheOthersGoOn) {
    const kavro_test::HistorialTemporal temporal("collect-watch");
    const ConfiguracionColector config = Configuracion(temporal.Ruta(), {"ok", "hung", "crash", "ok2"});
    auto guion = std::make_shared<Guion>();
    const FabricaConductor fabrica = [guion](const EnlaceColector& e) { return std::make_unique<ConductorFalso>(e, guion); };
    volatile std::sig_atomic_t parar = 0;
    int salida = -1;
    testing::internal::CaptureStderr();
    std::thread colector([&] { salida = Colectar(config, 0, &parar, fabrica); });
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const std::int64_t soltada = AhoraMs();
    guion->Soltar();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    parar = 1;
    colector.join();
    const std::string registro = testing::internal::GetCapturedStderr();
    EXPECT_EQ(salida, 0);
    ASSERT_TRUE(guion->colgo);
    ASSERT_TRUE(guion->lanzo);
    const std::int64_t colgada = guion->colgadaDesdeMs;

    Historial* h = nullptr;
    ASSERT_EQ(Historial_Abrir(temporal.Ruta().c_str(), true, &h), HISTORIAL_OK);
    // The other links kept their rate through the hang: a read per 0.1 s
    // interval, counted loosely.
    for (const char* m : {"ok-1", "ok-2", "ok2-1", "ok2-2"}) {
        const Cuenta c = Leer(h, m);
        int durante = 0;
        for (const PuntoHistorial& p : c.puntos) durante += p.tiempoMs >= colgada && p.tiempoMs < soltada && !p.hueco;
        EXPECT_EQ(c.huecos, 0) << m;
        EXPECT_GE(durante, static_cast<int>((soltada - colgada) / 100 / 2)) << m;
    }
    // The hung link: good reads before, gaps while it hung (the read under way
    // once it was past its limit, then its meters at each interval), good reads
    // once its driver let go.
    for (const char* m : {"hung-1", "hung-2"}) {
        const Cuenta c = Leer(h, m);
        int antes = 0, huecos = 0, despues = 0;
        for (const PuntoHistorial& p : c.puntos) {
            if (p.hueco) {
                EXPECT_EQ(p.resultado, -1) << m;
            }
            if (p.tiempoMs < colgada) antes += !p.hueco;
            else if (p.tiempoMs < soltada) huecos += p.hueco;
            else despues += !p.hueco;
        }
        EXPECT_GE(antes, 1) << m;
        EXPECT_GE(huecos, 5) << m << ": a gap per interval while hung";
        EXPECT_GE(despues, 3) << m << ": read again once back";
    }
    // The thread that threw: the read under way is a gap, and the link goes on.
    const Cuenta crash = Leer(h, "crash-1");
    EXPECT_EQ(crash.huecos, 1);
    EXPECT_GE(crash.buenos, 10);
    Historial_Cerrar(h);

    EXPECT_NE(registro.find("link hung: no progress for 0.4 s"), std::string::npos) << registro;
    EXPECT_NE(registro.find("link hung: its driver came back"), std::string::npos) << registro;
    EXPECT_NE(registro.find("link crash: its thread ended (driver fault); starting it again"), std::string::npos) << registro;
    EXPECT_EQ(registro.find("link ok:"), std::string::npos) << registro;
}

TEST(CollectorWatch, AStopIsNotHeldUpByALinkHungInItsDriver) {
    const kavro_test::HistorialTemporal temporal("collect-watch");
    const ConfiguracionColector config = Configuracion(temporal.Ruta(), {"ok", "hung"});
    auto guion = std::make_shared<Guion>();
    const FabricaConductor fabrica = [guion](const EnlaceColector& e) { return std::make_unique<ConductorFalso>(e, guion); };
    volatile std::sig_atomic_t parar = 0;
    testing::internal::CaptureStderr();
    std::thread colector([&] { Colectar(config, 0, &parar, fabrica); });
    while (!guion->colgo) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto inicio = Reloj::now();
    parar = 1;
    colector.join();
    const double segundos = std::chrono::duration<double>(Reloj::now() - inicio).count();
    const std::string registro = testing::internal::GetCapturedStderr();
    EXPECT_LT(segundos, 3.0) << "the stop waits for the hung link's limit (0.4 s), not for its driver";
    EXPECT_NE(registro.find("link hung: left hung at the stop"), std::string::npos) << registro;
    // The thread left behind holds the driver and the script; it ends once let go.
    guion->Soltar();
}

// The wall clock set back 1.5 s while the collector runs, on a clock that
// ticks in tenths of a second: the reads after the step come with the very
// times of reads already stored. Every read is kept, and the step is logged
// once.
TEST(CollectorClock, AWallClockSetBackNeverOverwritesARead) {
    const kavro_test::HistorialTemporal temporal("collect-watch");
    const ConfiguracionColector config = Configuracion(temporal.Ruta(), {"clock"});
    auto lecturas = std::make_shared<std::atomic<int>>(0);
    auto atras = std::make_shared<std::atomic<std::int64_t>>(0);
    EntornoColector entorno;
    entorno.fabrica = [lecturas](const EnlaceColector&) { return std::make_unique<kavro_test::ConductorBueno>(1, lecturas); };
    entorno.relojMs = [atras] { return (AhoraMs() - *atras) / 100 * 100; };
    volatile std::sig_atomic_t parar = 0;
    testing::internal::CaptureStderr();
    std::thread colector([&] { Colectar(config, 0, &parar, entorno); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    *atras = 1500;
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    parar = 1;
    colector.join();
    const std::string registro = testing::internal::GetCapturedStderr();

    Historial* h = nullptr;
    ASSERT_EQ(Historial_Abrir(temporal.Ruta().c_str(), true, &h), HISTORIAL_OK);
    const Cuenta a = Leer(h, "clock-1"), b = Leer(h, "clock-2");
    Historial_Cerrar(h);
    EXPECT_GE(*lecturas, 40);
    EXPECT_EQ(a.buenos + b.buenos, *lecturas) << "every read is stored";
    std::size_t pasos = 0;
    for (auto i = registro.find("the wall clock stepped back "); i != std::string::npos; i = registro.find("the wall clock stepped back", i + 1))
        ++pasos;
    EXPECT_EQ(pasos, 1u) << registro;
}

// A serial line's driver that says how many drivers hold the line at once.
class ConductorLinea : public ConductorEnlace {
public:
    ConductorLinea(std::shared_ptr<std::atomic<int>> abiertos, std::shared_ptr<std::atomic<int>> maximo, int baudios)
        : abiertos_(std::move(abiertos)), maximo_(std::move(maximo)), baudios_(baudios) {}
    ~ConductorLinea() override { Cerrar(); }
    int Abrir(int, std::string&) override {
        if (!abierto_) {
            const int n = ++*abiertos_;
            for (int m = *maximo_; n > m && !maximo_->compare_exchange_weak(m, n);) {
            }
        }
        abierto_ = true;
        return 1;
    }
    int Leer(int, const std::vector<std::string>& bloques, std::vector<MuestraHistorial>& muestras, std::string&) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // a slow bus: a reload finds a read in flight
        MuestrasHueco(bloques, 1, muestras);
        for (MuestraHistorial& m : muestras) m.valor = baudios_;
        return 1;
    }
    void Cerrar() override {
        if (abierto_) --*abiertos_;
        abierto_ = false;
    }
    double Plazo(const std::vector<std::string>&) const override { return 2; }

private:
    std::shared_ptr<std::atomic<int>> abiertos_, maximo_;
    int baudios_;
    bool abierto_ = false;
};

// A reload that changes a serial link's speed: the old thread finishes its
// read and lets the line go before the new one opens it; both reads are kept.
TEST(CollectorReload, AChangedSerialLinkOpensItsLineOnlyOnceTheOldOneLetItGo) {
    const kavro_test::HistorialTemporal temporal("collect-watch");
    auto texto = std::make_shared<std::string>("[collector]\nhistory = " + temporal.Ruta().string() +
                                               "\n[link line]\nserial = COM7\nbaud = 9600\ninterval = 0.05\nread = measurements\nmeter = 1 m\n");
    ConfiguracionColector config;
    std::string error;
    ASSERT_EQ(AnalizarConfiguracion(*texto, "r.conf", config, error), 1) << error;
    auto abiertos = std::make_shared<std::atomic<int>>(0), maximo = std::make_shared<std::atomic<int>>(0);
    volatile std::sig_atomic_t parar = 0, recargar = 0;
    EntornoColector entorno;
    entorno.fabrica = [abiertos, maximo](const EnlaceColector& e) {
        return std::make_unique<ConductorLinea>(abiertos, maximo, e.opciones.baudios);
    };
    entorno.recargar = &recargar;
    entorno.releer = [texto](ConfiguracionColector& c, std::string& e) { return AnalizarConfiguracion(*texto, "r.conf", c, e); };
    testing::internal::CaptureStderr();
    std::thread colector([&] { Colectar(config, 0, &parar, entorno); });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    texto->replace(texto->find("baud = 9600"), 11, "baud = 19200");
    recargar = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    parar = 1;
    colector.join();
    const std::string registro = testing::internal::GetCapturedStderr();
    EXPECT_EQ(*maximo, 1) << "two drivers held the line at once";
    EXPECT_NE(registro.find("reload: 0 links go on, 1 stop after their read in flight, 1 start"), std::string::npos) << registro;
    EXPECT_NE(registro.find("link line: stopped for the reload"), std::string::npos) << registro;

    Historial* h = nullptr;
    ASSERT_EQ(Historial_Abrir(temporal.Ruta().c_str(), true, &h), HISTORIAL_OK);
    const Cuenta c = Leer(h, "m");
    Historial_Cerrar(h);
    int antes = 0, despues = 0;
    for (const PuntoHistorial& p : c.puntos) (p.valor == 9600 ? antes : despues)++;
    EXPECT_GE(antes, 3);
    EXPECT_GE(despues, 3);
    EXPECT_EQ(c.huecos, 0);
}

}  // namespace

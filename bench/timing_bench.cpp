// How close the link keeps to the pauses the meter needs, on loopback:
//   pauses        overshoot of the 0.15 s pause: the engine's pause against
//                 a plain sleep (target: median at most 50 us, never short)
//   above floor   the time between two requests as the server sees them,
//                 less the 0.3 s of a Modbus TCP transaction's two pauses
//                 (target: median at most 0.2 ms)
//   exchange      the engine with its pauses set to zero against libmodbus's
//                 client, the same read, in paired rounds that alternate
//                 which one goes first: medians and their ratio
//
//   build/bin/kavro-timing-bench [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/loopback_server.h"
#include "link/engine.h"
#include "link/frames.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "link/timing.h"
#include "platform/live_wait.h"

#include <modbus.h>

char** etiqueta = nullptr;  // no messages are shown here

namespace {

using Clock = std::chrono::steady_clock;
constexpr int REGISTERS = 68;  // the largest read of the program

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void reportOvershoot(const char* what, const std::vector<double>& us) {
    std::printf("  %-22s median %7.1f us   p90 %7.1f us   max %7.1f us   min %7.1f us\n", what, median(us),
                percentile(us, 0.9), *std::max_element(us.begin(), us.end()),
                *std::min_element(us.begin(), us.end()));
}

void pauses(int count) {
    const double pause = TIEMPOS_MODBUS.pausa;
    std::vector<double> engine, sleep;
    for (int i = 0; i < count; ++i) {
        // Alternating, so that a noisy moment cannot favour either.
        for (int which = 0; which < 2; ++which) {
            const bool engineFirst = i % 2 == 0;
            const bool useEngine = (which == 0) == engineFirst;
            const auto t0 = Clock::now();
            if (useEngine)
                EsperaViva_Pausa(pause);
            else
                std::this_thread::sleep_for(std::chrono::duration<double>(pause));
            const double over = micros(Clock::now() - t0) - pause * 1e6;
            (useEngine ? engine : sleep).push_back(over);
        }
    }
    std::printf("Overshoot of the %.2f s pause, %d each:\n", pause, count);
    reportOvershoot("engine pause", engine);
    reportOvershoot("plain sleep", sleep);
}

bool openEngineLink(int port) {
    Puerto = PUERTO_TCP;
    std::snprintf(IP, sizeof IP, "127.0.0.1");
    return Pruv_Abrir_Puerto(PUERTO_TCP, 0, 0, 0, 0, static_cast<unsigned short>(port), IP) >= 0;
}

int engineRead() {
    Pruv_Comando_Lectura(1, 3, 0, REGISTERS, Buffer_Tx_Modbus);
    // Modbus TCP framing is chosen by port 502; the connection itself goes to
    // the server's free port.
    return Pruv_Transmitir_Modbus(Puerto, Buffer_Tx_Modbus, 6, Buffer_Rx_Modbus, 2 * REGISTERS, 0, "",
                                  TCP_PUERTO_MODBUS, IP);
}

bool aboveFloor(LoopbackServer& server, int count) {
    Pruv_Modbus_FijarTiempos(nullptr);
    if (!openEngineLink(server.port())) return false;
    server.takeArrivals();
    for (int i = 0; i < count; ++i)
        if (engineRead() != MODBUS_OK) return false;
    Pruv_Cerrar_Puerto(Puerto);
    const auto arrivals = server.takeArrivals();
    const double floorUs = (TIEMPOS_MODBUS.pausaTrasEscrituraTCP + TIEMPOS_MODBUS.pausa) * 1e6;
    std::vector<double> above;
    for (std::size_t i = 1; i < arrivals.size(); ++i) above.push_back(micros(arrivals[i] - arrivals[i - 1]) - floorUs);
    std::printf("Modbus TCP transactions, %zu gaps between requests at the server, above the %.1f ms floor:\n",
                above.size(), floorUs / 1000);
    std::printf("  median %.3f ms   p90 %.3f ms   max %.3f ms\n", median(above) / 1000, percentile(above, 0.9) / 1000,
                *std::max_element(above.begin(), above.end()) / 1000);
    return true;
}

bool exchange(LoopbackServer& server, int rounds, int perRound) {
    Pruv_Modbus_FijarTiempos(nullptr);
    Pruv_Modbus_FijarPausas(0.0);
    if (!openEngineLink(server.port())) return false;
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", server.port());
    if (modbus_connect(ctx) != 0) return false;
    modbus_set_slave(ctx, 1);
    uint16_t regs[REGISTERS];
    std::vector<double> engineUs, libmodbusUs, ratio;
    for (int r = 0; r < rounds; ++r) {
        double e = 0, l = 0;
        for (int which = 0; which < 2; ++which) {
            const bool useEngine = (which == 0) == (r % 2 == 0);
            const auto t0 = Clock::now();
            for (int i = 0; i < perRound; ++i) {
                const bool ok = useEngine ? engineRead() == MODBUS_OK
                                          : modbus_read_registers(ctx, 0, REGISTERS, regs) == REGISTERS;
                if (!ok) return false;
            }
            (useEngine ? e : l) = micros(Clock::now() - t0) / perRound;
        }
        engineUs.push_back(e);
        libmodbusUs.push_back(l);
        ratio.push_back(e / l);
    }
    modbus_close(ctx);
    modbus_free(ctx);
    Pruv_Cerrar_Puerto(Puerto);
    Pruv_Modbus_FijarTiempos(nullptr);
    std::printf("Exchange without pauses, %d paired rounds of %d reads of %d registers:\n", rounds, perRound,
                REGISTERS);
    std::printf("  engine %.1f us   libmodbus %.1f us   engine/libmodbus %.3f (median of the rounds' ratios)\n",
                median(engineUs), median(libmodbusUs), median(ratio));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    LoopbackServer server;
    pauses(2 * rounds);
    if (!aboveFloor(server, 2 * rounds + 1)) {
        std::fprintf(stderr, "the engine's transactions failed\n");
        return 1;
    }
    if (!exchange(server, rounds, 200)) {
        std::fprintf(stderr, "the exchange failed\n");
        return 1;
    }
    return 0;
}

// Loopback Modbus TCP, one server (libmodbus, in a thread) for everyone:
//   EngineProductTiming  the engine as the product runs it; the counter
//                        above_floor_ms is the time per transaction beyond the
//                        0.3 s that its two pauses impose (target: under 1 ms)
//   EngineNoPauses       the engine with every pause set to zero
//   LibmodbusClient      libmodbus's own client, the same read
// The last two are raw transaction rates (target: the engine at least as fast).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "bench/loopback_server.h"
#include "link/engine.h"
#include "link/frames.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "link/timing.h"

// After our headers: libmodbus defines function-code macros of the same names.
#include <modbus.h>

char** etiqueta = nullptr;  // no messages are shown here

namespace {

constexpr int REGISTERS = 68;  // the largest read of the program

LoopbackServer& server() {
    static LoopbackServer s;
    return s;
}

bool openEngineLink() {
    Puerto = PUERTO_TCP;
    std::snprintf(IP, sizeof IP, "127.0.0.1");
    return Pruv_Abrir_Puerto(PUERTO_TCP, 0, 0, 0, 0, static_cast<unsigned short>(server().port()), IP) >= 0;
}

int engineRead() {
    Pruv_Comando_Lectura(1, 3, 0, REGISTERS, Buffer_Tx_Modbus);
    // The engine picks Modbus TCP framing by port 502; the connection itself
    // goes to the server's free port.
    return Pruv_Transmitir_Modbus(Puerto, Buffer_Tx_Modbus, 6, Buffer_Rx_Modbus, 2 * REGISTERS, 0, "",
                                  TCP_PUERTO_MODBUS, IP);
}

void EngineProductTiming(benchmark::State& state) {
    Pruv_Modbus_FijarTiempos(nullptr);
    if (!openEngineLink()) {
        state.SkipWithError("connect failed");
        return;
    }
    const double floor = TIEMPOS_MODBUS.pausaTrasEscrituraTCP + TIEMPOS_MODBUS.pausa;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (engineRead() != MODBUS_OK) state.SkipWithError("transaction failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Pruv_Cerrar_Puerto(Puerto);
    state.counters["above_floor_ms"] = (total / static_cast<double>(state.iterations()) - floor) * 1000.0;
}
BENCHMARK(EngineProductTiming)->Iterations(10)->Unit(benchmark::kMillisecond);

void EngineNoPauses(benchmark::State& state) {
    Pruv_Modbus_FijarTiempos(nullptr);
    Pruv_Modbus_FijarPausas(0.0);
    if (!openEngineLink()) {
        state.SkipWithError("connect failed");
        return;
    }
    for (auto _ : state)
        if (engineRead() != MODBUS_OK) state.SkipWithError("transaction failed");
    Pruv_Cerrar_Puerto(Puerto);
    Pruv_Modbus_FijarTiempos(nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EngineNoPauses)->MinTime(1.0)->Unit(benchmark::kMicrosecond);

void LibmodbusClient(benchmark::State& state) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", server().port());
    if (modbus_connect(ctx) != 0) {
        state.SkipWithError("connect failed");
        modbus_free(ctx);
        return;
    }
    modbus_set_slave(ctx, 1);
    uint16_t regs[REGISTERS];
    for (auto _ : state)
        if (modbus_read_registers(ctx, 0, REGISTERS, regs) != REGISTERS) state.SkipWithError("read failed");
    modbus_close(ctx);
    modbus_free(ctx);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LibmodbusClient)->MinTime(1.0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

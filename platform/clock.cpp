#include "platform/clock.h"

#include <chrono>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

using Reloj = std::chrono::steady_clock;

Reloj::time_point origen() {
    static const Reloj::time_point inicio = Reloj::now();
    return inicio;
}

// The stretch before a deadline that is spun instead of slept: a sleep wakes
// up to the kernel's timer slack (50 us by default) plus the scheduler's
// latency late, a spin on a monotonic clock does not.
constexpr auto TRAMO_FINAL = std::chrono::microseconds(200);

void afinarHolgura() {
#ifdef __linux__
    static const bool hecho = [] {
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // 1 ns: wake as close to the deadline as the kernel can
        return true;
    }();
    (void)hecho;
#endif
}

}  // namespace

void Delay(double seconds) {
    if (seconds <= 0.0) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double Timer() { return std::chrono::duration<double>(Reloj::now() - origen()).count(); }

void PausaHasta(double instante) {
    const auto limite = origen() + std::chrono::duration_cast<Reloj::duration>(std::chrono::duration<double>(instante));
    if (Reloj::now() >= limite) return;
    afinarHolgura();
    if (limite - Reloj::now() > TRAMO_FINAL) std::this_thread::sleep_until(limite - TRAMO_FINAL);
    while (Reloj::now() < limite) std::this_thread::yield();
}

#include "collect/stop_request.h"

#ifdef _WIN32

#include <windows.h>

namespace kavro::collect {
namespace {

// The console's control handler runs on a thread of its own that Windows
// starts; it only reaches these two, set before it is installed.
volatile std::sig_atomic_t* g_parar = nullptr;
HANDLE g_terminada = nullptr;

// Windows gives a close handler 5 s, a log-off or shut-down one 5 to 20 s.
constexpr DWORD ESPERA_CIERRE_MS = 4500;

BOOL WINAPI AlControl(DWORD evento) {
    switch (evento) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        *g_parar = 1;
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        *g_parar = 1;
        WaitForSingleObject(g_terminada, ESPERA_CIERRE_MS);
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

void CapturarParada(volatile std::sig_atomic_t* parar) {
    g_parar = parar;
    g_terminada = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(AlControl, TRUE);
}

void ParadaTerminada() {
    if (g_terminada) SetEvent(g_terminada);
}

}  // namespace kavro::collect

#else

#include <signal.h>

namespace kavro::collect {
namespace {

volatile std::sig_atomic_t* g_parar = nullptr;

extern "C" void AlParar(int) { *g_parar = 1; }

}  // namespace

void CapturarParada(volatile std::sig_atomic_t* parar) {
    g_parar = parar;
    struct sigaction sa {};
    sa.sa_handler = AlParar;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // A scrape's client that goes away is a failed send, not the end.
    std::signal(SIGPIPE, SIG_IGN);
}

void ParadaTerminada() {}

}  // namespace kavro::collect

#endif

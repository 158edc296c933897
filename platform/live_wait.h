// Keeping the windows alive while the link blocks the interface thread.
//
// A transaction (or the opening of a connection) blocks its caller until it
// ends, and no operator action and no timer callback may run in its middle:
// the engine works on shared buffers and the screens read in a fixed order.
// The windows must still repaint, show the link's state as it changes, show a
// busy cursor on a long wait and answer the desktop. So every blocking wait
// of the link is cut into short slices, and between slices it calls
// EsperaViva_Atender, which runs what the interface layer installed: paint
// and window-system events only. Operator input stays queued, and timer ticks
// and close requests are held back, until the busy stretch is over.
//
// Without an installed interface (the command-line program, headless tests)
// every call here is a plain wait; so it is on every thread but the one that
// installed the interface: the busy stretches are counted per thread.
//
// A program without a window may also have the waits cut short: once the
// flag given to EsperaViva_Cancelar is non-zero (set from a signal handler,
// e.g. at Ctrl-C), every link wait ends at its next slice, and the
// transaction under way fails at once instead of running out its time.
#pragma once

#include <csignal>

struct AtencionDeInterfaz {
    void (*inicio)();   // a busy stretch begins
    void (*atender)();  // runs pending paint and window-system events and returns at once
    void (*fin)();      // the busy stretch is over: what was held back may run
};

// The property (a true boolean) that marks an interface-thread socket
// notifier, or an object above it, as the link's own: its events are held
// back while the link is busy, every other socket's events are served. Taken
// off (set false) when the socket is closed.
constexpr const char* ESPERA_VIVA_FUENTE_DEL_ENLACE = "kavroFuenteDelEnlace";

// Installs the interface's side (nullptr removes it). The functions are
// called on the interface thread only.
void EsperaViva_Instalar(const AtencionDeInterfaz* atencion);

// Brackets a busy stretch; nestable, the outermost pair counts.
void EsperaViva_Inicio();
void EsperaViva_Fin();
bool EsperaViva_Ocupado();

// Lets the interface repaint now; nothing outside a busy stretch.
void EsperaViva_Atender();

// Longest time the link blocks without attending the interface.
constexpr double ESPERA_VIVA_PASO = 0.015;  // s

// Waits `seconds` from now on the monotonic clock, attending the interface
// every ESPERA_VIVA_PASO; returns early only when the waits are cancelled.
void EsperaViva_Pausa(double seconds);

// The flag that cancels the calling thread's waits (nullptr: they are never
// cancelled, as in the window). Read only, never reset here.
void EsperaViva_Cancelar(const volatile std::sig_atomic_t* bandera);
// True once that flag is non-zero.
bool EsperaViva_Cancelada();

// A link's own flag (when it has one) in force for the calling thread's waits
// while the value lives: the link's transaction or opening under way.
class EsperaViva_CancelacionDelEnlace {
public:
    explicit EsperaViva_CancelacionDelEnlace(const volatile std::sig_atomic_t* bandera);
    ~EsperaViva_CancelacionDelEnlace();
    EsperaViva_CancelacionDelEnlace(const EsperaViva_CancelacionDelEnlace&) = delete;
    EsperaViva_CancelacionDelEnlace& operator=(const EsperaViva_CancelacionDelEnlace&) = delete;

private:
    const volatile std::sig_atomic_t* anterior_;
    bool puesta_;
};

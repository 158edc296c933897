// An open link to one meter, as a value the program holds, like a Modbus
// library's context: its settings, its request and reply buffers, its timing
// table, the state the engine keeps between transactions (TCP reassembly,
// whether each line is in step, lines to let fall quiet, a serial device to
// look for again, a stale RTU-over-TCP connection), what it is doing now, who
// watches it, and how its last transaction ended. The engine
// (Transmitir, link/engine.h), the link control (link/link_control.h) and
// every register-map operation (meter/) take one.
//
// A link is used by one thread at a time; two links in two threads run their
// transactions side by side (the port layer keeps each connection and port
// apart). A link is not copied: observers and the TCP connection's events
// refer to it where it is.
//
// The main window holds one (EnlaceDeLaVentana(), link/window_link.h); the
// window's names of today (Puerto, Identidad, Buffer_Tx_Modbus,
// Pruv_Transmitir_Modbus(port, ...)) are that link's.
#pragma once

#include <csignal>
#include <cstdint>
#include <map>

#include "link/engine.h"
#include "link/line_step.h"
#include "link/link_observers.h"
#include "link/link_settings.h"
#include "link/link_state.h"
#include "link/reply_match.h"
#include "link/timing.h"
#include "link/transaction_detail.h"

// The settings of the last serial opening, for opening the device again after
// it went away; and whether it did, and when it was last looked for.
struct AperturaSerie {
    int port = 0;
    long baud = 0;
    int parity = 0, dataBits = 8, stopBits = 1;
    bool perdida = false;
    double ultimoIntento = 0.0;  // Timer()
};

// The last register-map request (meter/block_io.h), for tools that explain a
// failure: the operations themselves return only 1 or -1.
struct OperacionDeRegistros {
    int funcion = 0;             // 3 or 16
    int inicio = 0;              // first register
    int cantidad = 0;            // registers
    int resultado = 0;           // the engine's result: 1 or its negative code
    bool respuestaAjena = false; // the engine returned 1 with a reply that did not carry the block
};

struct Enlace {
    Enlace() = default;
    Enlace(const Enlace&) = delete;
    Enlace& operator=(const Enlace&) = delete;

    AjustesEnlace ajustes;
    TiemposModbus tiempos = TIEMPOS_MODBUS;

    // Shared request and reply buffers: every register-map operation builds
    // its request in the first and receives its reply in the second.
    unsigned char tx[TAM_BUFFER_MODBUS] = {};
    unsigned char rx[TAM_BUFFER_MODBUS] = {};

    ConexionTCP tcp;
    AperturaSerie serie;

    // The engine's state between transactions.
    bool enCurso = false;             // a transaction is under way (never re-entered)
    bool pausaFinalDiferida = false;  // Pruv_Modbus_PausaFinalDiferida
    double finDeLaPausa = 0.0;        // Timer(): no request goes out before it (deferred pause)
    // Whether each serial line, and the TCP connection, is in step
    // (link/line_step.h). A link opened anew starts in step.
    std::map<int, PasoLinea> pasoSerie;
    PasoLinea pasoTCP;
    RecepcionTCP recepcion;              // the bytes of the TCP wait under way
    std::map<int, double> lineasEnDuda;  // serial ports to let fall quiet, and since when (link/quiet_line.h)

    EstadoDelEnlace estado;
    ObservadoresEnlace observadores;
    FinDeTransaccion ultimo;              // the last transaction's result and detail
    OperacionDeRegistros ultimaOperacion; // the last register-map request

    // When non-zero (set from a signal handler, e.g. at Ctrl-C) the link's
    // waits end at their next slice and the transaction fails at once.
    const volatile std::sig_atomic_t* cancelacion = nullptr;
    // The engine's step also shows in the tray icon (the window's link only).
    bool indicadorEnBandeja = false;
};

// Where a transaction goes: the settings the engine takes with each call.
struct DestinoEnlace {
    int puerto;             // below 99 serial, else TCP
    std::uint8_t identidad; // unit address
    const char* telefono;
    int tcpPuerto;          // TCP_PUERTO_MODBUS: Modbus TCP framing; any other: RTU frames
    const char* servidor;   // server address; empty: nothing is sent
};

// The link's own settings as a destination: the server it was opened to
// (whatever its length), and the framing of its puertoDeTrama.
inline DestinoEnlace DestinoDe(const Enlace& e) {
    const int trama = e.ajustes.puertoDeTrama ? e.ajustes.puertoDeTrama : e.ajustes.tcpPuerto;
    const char* servidor = e.tcp.servidor.empty() ? e.ajustes.ip : e.tcp.servidor.c_str();
    return DestinoEnlace{e.ajustes.puerto, e.ajustes.identidad, e.ajustes.telefono, trama, servidor};
}

// True once the link's cancelling flag is set.
inline bool Pruv_Enlace_Cancelado(const Enlace& e) { return e.cancelacion && *e.cancelacion != 0; }

// The main window's link and today's names of its parts.
#include "link/window_link.h"

#include "link/engine.h"
#include "link/frame_trace.h"
#include "link/indicator.h"
#include "link/link.h"
#include "link/link_control.h"
#include "link/link_state.h"
#include "link/transaction_detail.h"

namespace {

// The one plain-function observer of each kind the window's names offer, and
// the token it is held under.
struct Ranuras {
    ObservadorTramaPtr tramas = nullptr;
    // 0 stands for no registration, here and in the other two tokens.
    int fichaTramas = 0;
    ObservadorResultadoPtr resultados = nullptr;
    int fichaResultados = 0;
    ObservadorEnlace estado = nullptr;
    int fichaEstado = 0;
};

// Holds the link and its observer slots together, so that both are built at the same moment and
// last equally long.
struct Ventana {
    Enlace enlace;
    Ranuras ranuras;
    Ventana() { enlace.indicadorEnBandeja = true; }
};

// Built on first use, so the link exists before the references below are bound, and also when
// another source file's static initializer asks for it first.
Ventana& ventana() {
    static Ventana v;
    return v;
}

}  // namespace

Enlace& EnlaceDeLaVentana() { return ventana().enlace; }

// These are references into the link's settings, not copies: writing Puerto changes what the link
// itself holds. They are bound during static initialization, whose order across source files is
// not fixed, so an initializer elsewhere should call EnlaceDeLaVentana() instead.
int& Puerto = EnlaceDeLaVentana().ajustes.puerto;
int& Velocidad = EnlaceDeLaVentana().ajustes.velocidad;
int& Modo = EnlaceDeLaVentana().ajustes.modo;
int& Bits = EnlaceDeLaVentana().ajustes.bits;
int& Paridad = EnlaceDeLaVentana().ajustes.paridad;
int& Stops = EnlaceDeLaVentana().ajustes.stops;
std::uint8_t& Identidad = EnlaceDeLaVentana().ajustes.identidad;
// A reference to the array, not a pointer, so sizeof still gives 16.
char (&IP)[16] = EnlaceDeLaVentana().ajustes.ip;
int& TCP_Puerto = EnlaceDeLaVentana().ajustes.tcpPuerto;
char (&Telefono)[20] = EnlaceDeLaVentana().ajustes.telefono;

unsigned int& TCP_handle = EnlaceDeLaVentana().tcp.handle;
int& Contador_TCP = EnlaceDeLaVentana().tcp.contador;
int& TCP_Rx_Status = EnlaceDeLaVentana().tcp.rxEstado;
int& TCP_Bytes_Rx = EnlaceDeLaVentana().tcp.bytesRx;
unsigned char (&Buffer_Rx_TCP)[256] = EnlaceDeLaVentana().tcp.bufferRx;

unsigned char (&Buffer_Tx_Modbus)[TAM_BUFFER_MODBUS] = EnlaceDeLaVentana().tx;
unsigned char (&Buffer_Rx_Modbus)[TAM_BUFFER_MODBUS] = EnlaceDeLaVentana().rx;

int Pruv_Transmitir_Modbus(int port, unsigned char* request, int requestLength, unsigned char* reply, int expected,
                           int showErrors, const char* telefono, int tcpPort, const char* serverAddress) {
    // The unit address is the request's first byte. A null request gives unit 0 here instead of
    // being read, and the null itself is passed on to Transmitir.
    const DestinoEnlace d{port, request ? request[0] : std::uint8_t{0}, telefono, tcpPort, serverAddress};
    return Transmitir(EnlaceDeLaVentana(), d, request, requestLength, reply, expected, showErrors);
}

// The extra first argument selects the overload that takes a link, so this does not call itself.
void Pruv_Modbus_FijarPausas(double seconds) { Pruv_Modbus_FijarPausas(EnlaceDeLaVentana(), seconds); }
void Pruv_Modbus_FijarTiempos(const TiemposModbus* t) { Pruv_Modbus_FijarTiempos(EnlaceDeLaVentana(), t); }
void Pruv_Modbus_PausaFinalDiferida(int activa) { Pruv_Modbus_PausaFinalDiferida(EnlaceDeLaVentana(), activa); }

int Pruv_Abrir_Puerto(unsigned int port, int baud, int dataBits, int parity, int stopBits, unsigned short tcpPort,
                      const char* server) {
    return Pruv_Abrir_Puerto(EnlaceDeLaVentana(), port, baud, dataBits, parity, stopBits, tcpPort, server);
}
int Pruv_Cerrar_Puerto(int port) { return Pruv_Cerrar_Puerto(EnlaceDeLaVentana(), port); }

int Pruv_DetalleTransaccion() { return Pruv_DetalleTransaccion(EnlaceDeLaVentana()); }
const EstadoDelEnlace& Pruv_Estado_Enlace() { return Pruv_Estado_Enlace(EnlaceDeLaVentana()); }
void Pruv_Indicador(EstadoIndicador estado) { Pruv_Indicador(EnlaceDeLaVentana(), estado); }

void Pruv_ObservarTrama(int sentido, const unsigned char* bytes, int largo, int enmarcado) {
    Pruv_ObservarTrama(EnlaceDeLaVentana(), sentido, bytes, largo, enmarcado);
}
void Pruv_ObservarResultado(int resultado) { Pruv_ObservarResultado(EnlaceDeLaVentana(), resultado); }

// Replaces the observer: the old registration is removed first, otherwise both would be told of
// each frame. Null leaves nothing registered. The first call hands over token 0.
void Pruv_FijarObservadorTramas(ObservadorTramaPtr f) {
    Ranuras& r = ventana().ranuras;
    ObservadoresEnlace& o = EnlaceDeLaVentana().observadores;
    Pruv_DejarDeObservar(o, r.fichaTramas);
    r.fichaTramas = 0;
    r.tramas = f;
    // Told through the slot, so that a frame under way meets the observer set now.
    if (f) r.fichaTramas = Pruv_ObservarTramas(o, [&r](int s, const unsigned char* b, int n, int m) {
        // The slot may have been emptied while a notification was under way. Capturing r by
        // reference is sound because the slots live in a static object.
        if (r.tramas) r.tramas(s, b, n, m);
    });
}

// Same replacement order as for frames, with its own slot and token, so changing one kind of
// observer leaves the others registered.
void Pruv_FijarObservadorResultados(ObservadorResultadoPtr f) {
    Ranuras& r = ventana().ranuras;
    ObservadoresEnlace& o = EnlaceDeLaVentana().observadores;
    Pruv_DejarDeObservar(o, r.fichaResultados);
    r.fichaResultados = 0;
    r.resultados = f;
    if (f) r.fichaResultados = Pruv_ObservarResultados(o, [&r](int x) {
        if (r.resultados) r.resultados(x);
    });
}

void Pruv_Enlace_Observar(ObservadorEnlace f) {
    Ranuras& r = ventana().ranuras;
    ObservadoresEnlace& o = EnlaceDeLaVentana().observadores;
    Pruv_DejarDeObservar(o, r.fichaEstado);
    r.fichaEstado = 0;
    r.estado = f;
    // The plain observer takes no arguments, so the state is not passed on; it can read it through
    // Pruv_Estado_Enlace(), which refers to the same link.
    if (f) r.fichaEstado = Pruv_ObservarEstado(o, [&r](const EstadoDelEnlace&) {
        if (r.estado) r.estado();
    });
}

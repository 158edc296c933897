/*
 * Switches a link on and off and repairs one that has gone stale or lost its device. The window
 * handlers read the controls into the shared settings (Puerto, Velocidad, Modo, IP and the rest),
 * and Pruv_Abrir_Puerto opens a serial port or a TCP connection from them. Each opening records
 * its parameters in the Enlace, and the two recovery functions reuse that record. Received TCP
 * bytes go through Pruv_TCP_Cliente into e.tcp, with rxEstado telling what happened last. Marking
 * a link only sets a flag; the reopening is done by a later call to the matching recovery
 * function.
 */
#include "link/link_control.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lang/text_table.h"

#include "link/engine.h"
#include "link/link.h"
#include "link/link_settings.h"
#include "link/link_state.h"
#include "platform/clock.h"
#include "platform/live_wait.h"
#include "platform/serial.h"
#include "platform/tcp.h"
#include "platform/ui.h"

#include "kavro_uir.h"

namespace {

// Used for both queues, at the first opening and when a lost device is reopened, so the port comes
// back with the same sizes.
constexpr int QUEUE_SERIE = 4096;

const char* const TITULO_TCP = "TCP Client";
const char* const TEXTO_CONEXION_FALLIDA = "Connection to server failed !";
const char* const TEXTO_SERVIDOR_CERRO = "Server has closed connection!";
const char* const TITULO_APERTURA = "Apertura del Puerto";

// The settings that stay fixed while the link is open.
constexpr int CONTROLES_DE_ENLACE[] = {PRINCIPAL_MODO, PRINCIPAL_VELOCIDAD, PRINCIPAL_PUERTO,
                                       PRINCIPAL_IP,   PRINCIPAL_TCP_PUERTO, PRINCIPAL_IDENTIDAD};

// The port's own error text, then the device that was tried and where
// another can be mapped to the port number.
std::string mensajeDeApertura(int error, int port) {
    std::string m = GetRS232ErrorString(error);
    // Without the text table there are no labels to print, so the port's error text goes out
    // alone.
    if (!etiqueta) return m;
    return m + "\n" + etiqueta[TXT_DISPOSITIVO_PROBADO] + " " + SerialDeviceName(port) + "\n" +
           etiqueta[TXT_COMO_ASIGNAR];
}

// 1 dims the controls and 0 frees them. The on/off toggle is not in the list, so the operator can
// still switch the link off.
void atenuarAjustes(int panel, int atenuado) {
    for (int control : CONTROLES_DE_ENLACE) SetCtrlAttribute(panel, control, ATTR_DIMMED, atenuado);
}

// Reads the address field into IP. A longer text than IP holds is refused
// (false) rather than cut into another address.
bool leerDireccion(int panel) {
    char campo[64] = "";
    GetCtrlVal(panel, PRINCIPAL_IP, campo, sizeof campo);
    const std::size_t largo = std::strlen(campo);
    // The terminating zero needs a place too, so a text exactly as long as IP is refused as well.
    if (largo >= sizeof IP) {
        IP[0] = '\0';
        return false;
    }
    std::memcpy(IP, campo, largo + 1);
    return true;
}

}  // namespace

int KAVRO_Port_Open(int panel, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) KAVRO_Comunicaciones_On_Off(panel);
    return 0;
}
UI_CALLBACK(KAVRO_Port_Open);

void KAVRO_Comunicaciones_On_Off(int panelPrincipal) {
    // The unit address is read before the toggle is looked at, so switching off refreshes it too.
    // The cast keeps eight bits: 256 would become 0.
    int identidad = 0;
    GetCtrlVal(panelPrincipal, PRINCIPAL_IDENTIDAD, &identidad);
    Identidad = static_cast<std::uint8_t>(identidad);

    int encendido = 0;
    GetCtrlVal(panelPrincipal, PRINCIPAL_ON_OFF, &encendido);
    if (encendido == 0) {
        atenuarAjustes(panelPrincipal, 0);
        // The port control is not read on this path. Puerto still tells which medium to close.
        Pruv_Cerrar_Puerto(Puerto);
        return;
    }

    GetCtrlVal(panelPrincipal, PRINCIPAL_PUERTO, &Puerto);
    GetCtrlVal(panelPrincipal, PRINCIPAL_VELOCIDAD, &Velocidad);
    GetCtrlVal(panelPrincipal, PRINCIPAL_MODO, &Modo);

    if (Puerto >= PUERTO_TCP) {
        const bool direccionValida = leerDireccion(panelPrincipal);
        GetCtrlVal(panelPrincipal, PRINCIPAL_TCP_PUERTO, &TCP_Puerto);
        // A port number outside 16 bits would wrap into another port.
        const bool puertoValido = TCP_Puerto > 0 && TCP_Puerto <= 0xFFFF;
        // Starts as a failure, so a refused address or port number takes the same path as a
        // connection that could not be made.
        int r = -1;
        if (direccionValida && puertoValido)
            r = Pruv_Abrir_Puerto(static_cast<unsigned>(Puerto), Velocidad, Bits, Paridad, Stops,
                                  static_cast<unsigned short>(TCP_Puerto), IP);
        if (r < 0) {
            MessagePopup(TITULO_TCP, TEXTO_CONEXION_FALLIDA);
            // The toggle returns to off, and leaving here skips the dimming, so the operator can
            // correct the settings and try again.
            SetCtrlVal(panelPrincipal, PRINCIPAL_ON_OFF, 0);
            return;
        }
    } else {
        // The mode is turned into bits, parity and stops before the opening, which takes only
        // those. The server settings are emptied so that none from an earlier TCP link remains.
        Pruv_TramaDeModo(Modo, &Bits, &Paridad, &Stops);
        TCP_Puerto = 0;
        IP[0] = '\0';
        const int r = Pruv_Abrir_Puerto(static_cast<unsigned>(Puerto), Velocidad, Bits, Paridad, Stops,
                                        static_cast<unsigned short>(TCP_Puerto), IP);
        if (r < 0) {
            MessagePopup(TITULO_APERTURA, mensajeDeApertura(r, Puerto).c_str());
            SetCtrlVal(panelPrincipal, PRINCIPAL_ON_OFF, 0);
            return;
        }
    }
    atenuarAjustes(panelPrincipal, 1);
}

// The port number picks the medium: below PUERTO_TCP it is a serial port, from there up a TCP
// connection, which ignores the baud rate and framing. The link's address is handed over as
// callback data, so the Enlace must stay in place while the connection is open.
int Pruv_Abrir_Puerto(Enlace& e, unsigned int port, int baud, int dataBits, int parity, int stopBits,
                      unsigned short tcpPort, const char* server) {
    const EsperaViva_CancelacionDelEnlace cancelable(e.cancelacion);
    int r;
    if (port < static_cast<unsigned>(PUERTO_TCP)) {
        // The record is filled before the port is tried, and Pruv_Serie_RecuperarSiPerdida later
        // repeats the opening from it.
        e.serie = AperturaSerie{};
        e.serie.port = static_cast<int>(port);
        e.serie.baud = baud;
        e.serie.parity = parity;
        e.serie.dataBits = dataBits;
        e.serie.stopBits = stopBits;
        // Parity comes before the data bits here, the reverse of this function's own parameters.
        r = OpenComConfig(e.serie.port, "", baud, parity, dataBits, stopBits, QUEUE_SERIE, QUEUE_SERIE);
    } else {
        // Reset before connecting, so that data the callback stores once the connection exists is
        // not wiped afterwards.
        e.tcp.contador = 1;
        e.tcp.rxEstado = 0;
        e.tcp.bytesRx = 0;
        e.tcp.caducada = false;
        // A std::string cannot be assigned from null, so a null server is recorded as an empty
        // name.
        e.tcp.servidor = server ? server : "";
        e.tcp.puerto = tcpPort;
        // Connecting can take its whole time-out: the window stays alive meanwhile.
        EsperaViva_Inicio();
        r = ConnectToTCPServer(&e.tcp.handle, tcpPort, server, Pruv_TCP_Cliente, &e, 0);
        EsperaViva_Fin();
    }
    // Only a successful opening is reported to the Modbus side, with port numbers above PUERTO_TCP
    // brought down to it. The state call after it runs on failure too, with false.
    if (r >= 0) Pruv_Modbus_EnlaceAbierto(e, static_cast<int>(std::min(port, static_cast<unsigned>(PUERTO_TCP))));
    Pruv_Enlace_Abierto(e, r >= 0);
    return r;
}

// The port must be the one the link was opened with, since it alone decides which medium is
// closed. The result is 0 whatever the close calls return.
int Pruv_Cerrar_Puerto(Enlace& e, int port) {
    if (port < PUERTO_TCP) {
        e.serie.perdida = false;
        CloseCom(port);
    } else {
        e.tcp.caducada = false;
        DisconnectFromTCPServer(e.tcp.handle);
    }
    Pruv_Enlace_Abierto(e, false);
    return 0;
}

void Pruv_TCP_MarcarCaducada(Enlace& e) { e.tcp.caducada = true; }

void Pruv_Serie_MarcarPerdida(Enlace& e, int port) {
    // A loss reported for another port than the recorded one is ignored.
    if (port != e.serie.port) return;
    e.serie.perdida = true;
    // The loss counts as a try, so the first reopening also waits out the interval.
    e.serie.ultimoIntento = Timer();
}

int Pruv_Serie_RecuperarSiPerdida(Enlace& e, int port, double intervalo) {
    if (!e.serie.perdida || port != e.serie.port) return 1;
    // With the last try at 100 s and an interval of 2 s, a request at 100.5 s waits 1.5 s.
    EsperaViva_Pausa(e.serie.ultimoIntento + intervalo - Timer());
    const int r = OpenComConfig(port, "", e.serie.baud, e.serie.parity, e.serie.dataBits, e.serie.stopBits,
                                QUEUE_SERIE, QUEUE_SERIE);
    // Taken after the attempt, failed or not, so the time a slow opening takes does not shorten
    // the next interval.
    e.serie.ultimoIntento = Timer();
    if (r < 0) return r;
    e.serie.perdida = false;
    return 1;
}

int Pruv_TCP_RenovarSiCaducada(Enlace& e) {
    if (!e.tcp.caducada) return 1;
    // The old connection goes first and the receive state is cleared after it, so nothing it
    // delivered is left when the new one starts.
    DisconnectFromTCPServer(e.tcp.handle);
    e.tcp.contador = 1;
    e.tcp.rxEstado = 0;
    e.tcp.bytesRx = 0;
    const int r = ConnectToTCPServer(&e.tcp.handle, e.tcp.puerto, e.tcp.servidor.c_str(), Pruv_TCP_Cliente, &e, 0);
    if (r < 0) return r;
    e.tcp.caducada = false;
    return TCP_REABIERTA;
}

// rxEstado tells the engine the outcome: 0 nothing since the reset, 1 data stored, 2 closed by the
// server, negative a read error.
int Pruv_TCP_Cliente(unsigned int handle, int eventType, int, void* callbackData) {
    if (!callbackData) return 0;
    Enlace& e = *static_cast<Enlace*>(callbackData);
    switch (eventType) {
    case TCP_DATAREADY: {
        // Read into a local buffer first, so a failed read leaves bufferRx and bytesRx as they
        // were.
        unsigned char datos[255];
        const int n = ClientTCPRead(handle, datos, sizeof datos, 0);
        if (n < 0) {
            e.tcp.rxEstado = n;
        } else {
            std::memcpy(e.tcp.bufferRx, datos, static_cast<std::size_t>(n));
            e.tcp.bytesRx = n;
            e.tcp.rxEstado = 1;
        }
        break;
    }
    case TCP_DISCONNECT:
        // A closed connection stays closed until the operator switches the
        // link off and on; it is not reopened as a stale one would be.
        e.tcp.caducada = false;
        e.tcp.rxEstado = 2;
        // The state is updated before the message box, which holds this callback until the
        // operator answers it.
        Pruv_Enlace_CerradoPorElServidor(e);
        MessagePopup(TITULO_TCP, TEXTO_SERVIDOR_CERRO);
        break;
    default: break;
    }
    return 0;
}

// Only warns. The new identity is taken over when KAVRO_Comunicaciones_On_Off next runs.
int KAVRO_Identity(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT)
        MessagePopup("WARNING", "If you change Modbus Identity, you must reconnect with the new identity");
    return 0;
}
UI_CALLBACK(KAVRO_Identity);

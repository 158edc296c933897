// Link control: switching the link to the meter on and off from the main
// window, opening and closing a link's serial port or TCP connection,
// receiving TCP data for the engine, and the identity warning. Each call
// without a link works on the main window's link (link/window_link.h).
#pragma once

struct Enlace;

// Callback of PRINCIPAL_ON_OFF: on commit switches the link to the toggle's value.
int KAVRO_Port_Open(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
void KAVRO_Comunicaciones_On_Off(int panelPrincipal);
// 0 or more on success, a negative platform error code on failure. The link
// must be opened, used and closed on one thread.
int Pruv_Abrir_Puerto(Enlace& enlace, unsigned int port, int baud, int dataBits, int parity, int stopBits,
                      unsigned short tcpPort, const char* server);
int Pruv_Abrir_Puerto(unsigned int port, int baud, int dataBits, int parity, int stopBits, unsigned short tcpPort, const char* server);
int Pruv_Cerrar_Puerto(Enlace& enlace, int port);
int Pruv_Cerrar_Puerto(int port);
// TCP event callback registered at connection; callbackData is the link.
int Pruv_TCP_Cliente(unsigned int handle, int eventType, int errorCode, void* callbackData);
// RTU frames over TCP carry no transaction identifier: a reply that comes
// after the engine gave up waiting would be taken for the answer to the next
// request. After such a time-out (or a damaged or half-written frame) the
// engine marks the connection stale; before its next RTU-over-TCP request the
// connection is closed and opened again to the same server, so the late reply
// has no way in. Opening or closing the link clears the mark.
void Pruv_TCP_MarcarCaducada(Enlace& enlace);
// Reopens a connection marked stale (the transaction counter starts at 1
// again, as on every open). 1 when there was nothing to do, TCP_REABIERTA when
// it reopened; a negative platform code when the connection could not be
// made: the mark stays, and the next request tries again.
constexpr int TCP_REABIERTA = 2;
int Pruv_TCP_RenovarSiCaducada(Enlace& enlace);
// A serial device that goes away while the link is on (an adapter pulled out)
// is closed by the port layer (platform/serial.h), and the engine marks the
// link. The link switch stays on: before each later request the device at the
// port's path is opened again with the settings of the last opening, no sooner
// than `intervalo` seconds after the last try (the request waits out the rest,
// keeping the window alive), so that a missing device costs one open per
// interval and the link reads again as soon as the device is back. Opening or
// closing the link clears the mark.
void Pruv_Serie_MarcarPerdida(Enlace& enlace, int port);
// 1 when there was nothing to do or the device opened again; the port layer's
// negative code when it did not (the mark stays, and counts this try).
int Pruv_Serie_RecuperarSiPerdida(Enlace& enlace, int port, double intervalo);
// Callback of PRINCIPAL_IDENTIDAD: on commit shows the identity warning.
int KAVRO_Identity(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Start-up option "--connect tcp://HOST:PORT" or "--connect COMn", with
// "--unit N": fills the main window's link controls and switches the link on
// as the operator would (a failure shows the usual message). Without the
// option nothing happens. Returns 1 when the option was given and the link is
// on, 0 when not given, -1 when given but refused or failed.
int KAVRO_Opcion_Conectar(int panelPrincipal, int argc, char* argv[]);

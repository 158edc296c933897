// The Modbus transaction engine: one request out, one reply in, on one of
// three paths chosen by the port number and the TCP port:
//   port < 99            Modbus RTU on the serial port (CRC, 3 attempts)
//   port >= 99, TCP 502  Modbus TCP (MBAP header, no CRC)
//   port >= 99, other    RTU frames, CRC included, over the TCP connection
// It drives the tray indicator and, when asked, reports failures to the
// operator. It blocks until the transaction ends. Everything it keeps
// between transactions is the link's (link/link.h).
#pragma once

struct TiemposModbus;
struct Enlace;
struct DestinoEnlace;

// Results of Pruv_Transmitir_Modbus.
enum ResultadoModbus {
    MODBUS_OK = 1,
    MODBUS_SIN_RESPUESTA = -1,    // serial: 3 attempts without a reply head or a complete write, or the
                                  // device gone (at once); TCP: write incomplete
    MODBUS_ERROR_CRC = -2,        // reply failed the CRC check
    MODBUS_EXCEPCION = -3,        // exception reply; TCP: empty server address
    MODBUS_TCP_TIEMPO = -4,       // TCP: no reply within the wait
    MODBUS_TCP_CERRADO = -5,      // TCP: the server closed the connection
    MODBUS_OCUPADO = -6,          // a transaction is already in progress (never re-entered)
    // any other negative value: the TCP read error code
};

// Size of a link's request and reply buffers (Enlace::tx, Enlace::rx).
constexpr int TAM_BUFFER_MODBUS = 304;
// The main window's link's buffers.
extern unsigned char (&Buffer_Tx_Modbus)[TAM_BUFFER_MODBUS];
extern unsigned char (&Buffer_Rx_Modbus)[TAM_BUFFER_MODBUS];

// One transaction on `enlace` to `destino` (its port, framing and server).
// request: the request without CRC (room for 2 more bytes); requestLength: 6
// for reads, 7 + data bytes for writes. reply: receives the reply from its unit
// address on. expected: size figure for function codes 14 and 20 only (reads
// pass 2 x registers, writes 8). showErrors: 1 reports failures to the
// operator, 0 silent. On 1 the caller decodes the reply from byte 3 on. The
// result and its detail are also left in enlace.ultimo.
int Transmitir(Enlace& enlace, const DestinoEnlace& destino, unsigned char* request, int requestLength,
               unsigned char* reply, int expected, int showErrors);
// The same to the link's own settings (DestinoDe, link/link.h).
int Transmitir(Enlace& enlace, unsigned char* request, int requestLength, unsigned char* reply, int expected,
               int showErrors);
// The same on the main window's link, to the settings given.
int Pruv_Transmitir_Modbus(int port, unsigned char* request, int requestLength, unsigned char* reply, int expected,
                           int showErrors, const char* telefono, int tcpPort, const char* serverAddress);

// Replies are matched to their request (link/reply_match.h): a reply from
// another unit, with another function code (its exception reply aside), a
// read reply whose byte count is not twice the register count, or a Modbus TCP
// reply with another transaction or protocol identifier is never taken as the
// answer. On TCP such a reply is dropped and the wait goes on; on the serial
// line the transaction fails with MODBUS_ERROR_CRC. A TCP reply that arrives
// in pieces is joined before it is judged; RTU frames over TCP have their CRC
// checked as on the serial line. The reply buffer must hold TAM_BUFFER_MODBUS
// bytes. The link's last detail (link/transaction_detail.h) tells what
// happened: no reply, or a reply that did not match, and how.
//
// RTU frames carry no transaction identifier, so a reply that comes after its
// wait ran out must not meet the next request; nor may one that a Modbus TCP
// gateway in front of a serial meter stamps with the identifier of the request
// it is waiting on. No wait tells a reply 20 s late from a prompt one, so the
// defence does not rest on timing. After a request ended without its own
// intact reply (serial, RTU over TCP), or timed out (Modbus TCP), the line is
// in doubt (link/line_step.h): the next exchanges are probe reads
// (function 3 from register 7) whose reply byte count differs from that of
// every read still owed, so that a late reply cannot pass for the probe's
// answer and is dropped as foreign. Once a probe is answered the line is in
// step (the meter answers in order) and the request goes out as usual. A probe
// takes the request's place in the attempt it uses: a silent meter costs what
// it costs without probes, and an answered probe spends no attempt. A probe
// without an answer is owed too, so the next probe has yet another size.
// Besides, before the next request the serial line is left to fall quiet
// (link/quiet_line.h), and a TCP connection carrying RTU frames is opened anew
// (Pruv_TCP_RenovarSiCaducada, link/link_control.h) and left to fall quiet
// likewise. With no time-out, no probe is sent and nothing waits.
//
// Frame observers (link/frame_trace.h) see each probe and its reply; the result
// observer is told RESULTADO_SONDA before a probe and RESULTADO_EN_PASO when it
// is answered. Results and details stay those of the request: a transaction
// whose probes all went unanswered ends as one whose request did (no reply,
// time-out), a damaged probe answer as a damaged reply.

// ---- For kavro-cli (--timeout, scan), benchmarks and tests: the window never calls these
// (each without a link: the main window's link's)
// Sets the pause after failed attempts and at the end of every transaction,
// and the Modbus TCP pause after writing, to `seconds` (0 removes them).
void Pruv_Modbus_FijarPausas(Enlace& enlace, double seconds);
void Pruv_Modbus_FijarPausas(double seconds);
// Replaces the whole timing table (link/timing.h); nullptr restores the
// product's timing, TIEMPOS_MODBUS.
void Pruv_Modbus_FijarTiempos(Enlace& enlace, const TiemposModbus* tiempos);
void Pruv_Modbus_FijarTiempos(const TiemposModbus* tiempos);

// Called when a link opens (link/link_control.h): the line of that port (any
// port from PUERTO_TCP up: the TCP link) starts in step.
void Pruv_Modbus_EnlaceAbierto(Enlace& enlace, int port);
// 1: the pause that ends a successful transaction is kept before the next
// transaction instead (measured from the end of the last one), so that the
// last transaction of a command costs no pause; 0 (the default): the pause
// ends every transaction. For kavro-cli with pauses the user shortened.
void Pruv_Modbus_PausaFinalDiferida(Enlace& enlace, int activa);
void Pruv_Modbus_PausaFinalDiferida(int activa);

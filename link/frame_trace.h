// Watching the frames on a link: the transaction engine hands every frame
// it sends and every piece it receives to the link's frame observers
// (link/link_observers.h), and the decoding helpers turn a frame into one
// line of text. For kavro-cli's --trace and the window's traffic monitor.
#pragma once

#include <string>

struct Enlace;

enum SentidoTrama { TRAMA_ENVIADA, TRAMA_RECIBIDA };
enum EnmarcadoTrama {
    TRAMA_RTU,   // unit, PDU, CRC (serial line, RTU over TCP)
    TRAMA_MBAP,  // 7-byte MBAP header with the unit, then the PDU (Modbus TCP)
};

// sentido: SentidoTrama; enmarcado: EnmarcadoTrama. Received bytes come as
// they arrive: a reply may come in several pieces, and bytes that are no
// reply at all are passed on too.
// Called by the engine: tells the link's frame observers; nothing without bytes.
void Pruv_ObservarTrama(Enlace& enlace, int sentido, const unsigned char* bytes, int largo, int enmarcado);
// The main window's link's one observer slot (a plain function pointer, none
// by default; nullptr removes it), and the frames told to that link.
using ObservadorTramaPtr = void (*)(int sentido, const unsigned char* bytes, int largo, int enmarcado);
void Pruv_FijarObservadorTramas(ObservadorTramaPtr observador);
void Pruv_ObservarTrama(int sentido, const unsigned char* bytes, int largo, int enmarcado);

// What the engine made of a transaction's reply, told to a second observer
// right after the frames concerned: the reply accepted, an exception reply,
// no reply in time (once per attempt), a reply failing its CRC, an intact
// frame dropped because it answers another request, or no exchange at all
// because the serial device has gone. On an RTU line in doubt
// after a time-out (link/line_step.h) the engine sends probe reads before the
// request: RESULTADO_SONDA is told right BEFORE each probe frame goes out, and
// RESULTADO_EN_PASO after the probe's answer (no reading is taken from it); a
// probe without an answer is told as RESULTADO_TIEMPO, foreign replies meanwhile
// as RESULTADO_AJENA.
enum ResultadoTrama {
    RESULTADO_RESPUESTA,
    RESULTADO_EXCEPCION,
    RESULTADO_TIEMPO,
    RESULTADO_CRC,
    RESULTADO_AJENA,
    RESULTADO_DISPOSITIVO_PERDIDO,
    RESULTADO_SONDA,
    RESULTADO_EN_PASO,
};
// Called by the engine: tells the link's result observers.
void Pruv_ObservarResultado(Enlace& enlace, int resultado);
// The main window's link's one result observer slot (nullptr: none).
using ObservadorResultadoPtr = void (*)(int resultado);
void Pruv_FijarObservadorResultados(ObservadorResultadoPtr observador);
void Pruv_ObservarResultado(int resultado);

// The standard name of a Modbus exception code: 2 -> "ILLEGAL DATA ADDRESS";
// "UNKNOWN EXCEPTION" for codes without one.
const char* Pruv_NombreExcepcion(int codigo);

// One line about a frame: "unit 1, read holding registers 2058-2125 (68), CRC ok",
// "unit 1, exception 02 ILLEGAL DATA ADDRESS to function 3", "incomplete frame".
std::string Pruv_DescribirTrama(int sentido, const unsigned char* bytes, int largo, int enmarcado);

// The bytes in hex, separated by spaces: "01 03 00 00".
std::string Pruv_TramaHex(const unsigned char* bytes, int largo);

#include "link/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lang/text_table.h"
#include "link/error_reporter.h"
#include "link/frame_trace.h"
#include "link/frames.h"
#include "link/indicator.h"
#include "link/link_settings.h"
#include "link/link_state.h"
#include "link/timing.h"
#include "platform/clock.h"
#include "platform/live_wait.h"
#include "platform/program_name.h"
#include "platform/serial.h"
#include "platform/tcp.h"

unsigned char Buffer_Tx_Modbus[TAM_BUFFER_MODBUS];
unsigned char Buffer_Rx_Modbus[TAM_BUFFER_MODBUS];

namespace {

TiemposModbus tiempos = TIEMPOS_MODBUS;
bool enCurso = false;
bool pausaFinalDiferida = false;
double finDeLaPausa = 0.0;  // Timer(): no request goes out before it (deferred pause)

// Longest RTU reply: unit, function, byte count, 255 counted bytes, CRC.
constexpr int TRAMA_RTU_MAXIMA = 3 + 255 + 2;
// MBAP length field: unit identifier plus a PDU of at most 253 bytes.
constexpr int MBAP_LONGITUD_MINIMA = 2;
constexpr int MBAP_LONGITUD_MAXIMA = 254;
constexpr int MBAP_CABECERA = 6;
constexpr int BIT_EXCEPCION = 0x80;

// Bytes of an RTU reply still to come after its 3-byte head, from the head's
// function code; `expected` is the caller's size figure for codes 14 and 20.
int restoDeRespuesta(unsigned char funcion, unsigned char tercerByte, int expected) {
    if (funcion & BIT_EXCEPCION) return 2;  // exception code + CRC
    switch (funcion) {
    case 5:
    case 6:
    case 16: return 5;  // address, quantity or value, CRC
    case 14: return expected - 3;
    case 20: return expected + 4;
    default: return tercerByte + 2;  // counted bytes + CRC
    }
}

bool restoValido(int resto) { return resto >= 2 && resto <= TRAMA_RTU_MAXIMA - 3; }

enum Juicio { RESPUESTA_VALIDA, RESPUESTA_EXCEPCION, RESPUESTA_AJENA };

// Does `reply` (pduLength bytes from the unit address on, no CRC) answer
// `request`? Only the answer to this request is accepted.
Juicio juzgar(const unsigned char* request, const unsigned char* reply, int pduLength) {
    if (pduLength < 3 || reply[0] != request[0]) return RESPUESTA_AJENA;
    if (reply[1] == (request[1] | BIT_EXCEPCION)) return pduLength == 3 ? RESPUESTA_EXCEPCION : RESPUESTA_AJENA;
    if (reply[1] != request[1]) return RESPUESTA_AJENA;
    switch (request[1]) {
    case 3:
    case 4: {
        const int registros = (request[4] << 8) | request[5];
        return reply[2] == 2 * registros && pduLength == 3 + reply[2] ? RESPUESTA_VALIDA : RESPUESTA_AJENA;
    }
    case 5:
    case 6:
    case 15:
    case 16: return pduLength == 6 ? RESPUESTA_VALIDA : RESPUESTA_AJENA;
    default: return RESPUESTA_VALIDA;
    }
}

const char* entrada(int n) {
    if (!etiqueta || !etiqueta[n]) return "";
    return etiqueta[n];
}

// Title "<error> - KAVRO"; text "<entry>\n(<address>:<number>)", or without
// the line break on the Modbus TCP path.
void informar(int showErrors, int texto, bool conSalto, const char* direccion, int numero) {
    if (!showErrors) return;
    char titulo[300];
    std::snprintf(titulo, sizeof titulo, "%s - %s", entrada(TXT_ERROR), NOMBRE_PROGRAMA);
    char mensaje[600];
    if (conSalto)
        std::snprintf(mensaje, sizeof mensaje, "%s\n(%s:%i)", entrada(texto), direccion, numero);
    else
        std::snprintf(mensaje, sizeof mensaje, "%s(%s:%i)", entrada(texto), direccion, numero);
    Pruv_Visualiza_mensaje_de_error(titulo, mensaje);
}

void destelloDeError() {
    Pruv_Indicador(INDICADOR_ERROR);
    EsperaViva_Pausa(tiempos.pausa);
    Pruv_Indicador(INDICADOR_REPOSO);
}

int fallo(int resultado) {
    destelloDeError();
    return resultado;
}

int exito() {
    if (pausaFinalDiferida)
        finDeLaPausa = Timer() + tiempos.pausa;
    else
        EsperaViva_Pausa(tiempos.pausa);
    Pruv_Indicador(INDICADOR_REPOSO);
    return MODBUS_OK;
}

// ---- Serial line ------------------------------------------------------------

int caminoSerie(int port, unsigned char* request, int requestLength, unsigned char* reply, int expected,
                int showErrors) {
    Pruv_CalculoCRC_2(request, requestLength);
    const int largoTrama = requestLength + 2;
    FlushInQ(port);
    FlushOutQ(port);
    SetComTime(port, tiempos.serieEscrituraInicial);

    int intentos = tiempos.intentosSerie;
    bool cabecera = false;
    int largo = 0;
    while (intentos > 0 && !cabecera) {
        Pruv_Indicador(INDICADOR_ENVIANDO);
        Pruv_ObservarTrama(TRAMA_ENVIADA, request, largoTrama, TRAMA_RTU);
        if (ComWrt(port, request, largoTrama) != largoTrama) {
            // Queues and time-out stay as they are.
            --intentos;
            destelloDeError();
            continue;
        }
        Pruv_Enlace_PeticionEnviada();
        SetComTime(port, tiempos.serieRespuesta);
        if (const int cabeza = ComRd(port, reply, 3); cabeza < 3) {
            Pruv_ObservarTrama(TRAMA_RECIBIDA, reply, cabeza, TRAMA_RTU);
            Pruv_ObservarResultado(RESULTADO_TIEMPO);
            FlushInQ(port);
            FlushOutQ(port);
            SetComTime(port, tiempos.serieEscrituraReintento);
            --intentos;
            destelloDeError();
            continue;
        }
        // From here on no further attempt, whatever the rest turns out to be.
        cabecera = true;
        largo = 3;
        const int resto = restoDeRespuesta(reply[1], reply[2], expected);
        Pruv_Indicador(INDICADOR_RECIBIENDO);
        if (restoValido(resto)) {
            const int n = ComRd(port, reply + 3, resto);
            if (n > 0) largo += n;
        }
        Pruv_ObservarTrama(TRAMA_RECIBIDA, reply, largo, TRAMA_RTU);
    }
    if (!cabecera) {
        informar(showErrors, TXT_NO_RESPONDE, true, "", port);
        return fallo(MODBUS_SIN_RESPUESTA);
    }
    // A reply cut short fails here too: its last two bytes are no CRC.
    if (largo < 5 || Pruv_CRC16(reply, static_cast<std::size_t>(largo)) != 0) {
        Pruv_ObservarResultado(RESULTADO_CRC);
        informar(showErrors, TXT_ERROR_CRC, true, "", port);
        return fallo(MODBUS_ERROR_CRC);
    }
    switch (juzgar(request, reply, largo - 2)) {
    case RESPUESTA_VALIDA: Pruv_ObservarResultado(RESULTADO_RESPUESTA); return exito();
    case RESPUESTA_EXCEPCION:
        Pruv_ObservarResultado(RESULTADO_EXCEPCION);
        informar(showErrors, TXT_ERROR, true, "", port);
        return fallo(MODBUS_EXCEPCION);
    case RESPUESTA_AJENA: Pruv_ObservarResultado(RESULTADO_AJENA); break;
    }
    // An intact frame that answers another request: no message of its own.
    return fallo(MODBUS_ERROR_CRC);
}

// ---- TCP ------------------------------------------------------------------------

// Bytes received during one wait, joined across data events.
unsigned char acumulado[2 * TAM_BUFFER_MODBUS];
int largoAcumulado = 0;

void descartarInicio(int n) {
    std::memmove(acumulado, acumulado + n, static_cast<std::size_t>(largoAcumulado - n));
    largoAcumulado -= n;
}

struct PeticionTCP {
    const unsigned char* request;
    bool mbap;              // Modbus TCP framing
    unsigned transaccion;   // Modbus TCP transaction identifier sent
    int expected;
};

// Looks for the answer in what has been received. 0: not yet (keep waiting);
// otherwise the transaction's result, the reply copied to `reply`.
int buscarRespuesta(const PeticionTCP& p, unsigned char* reply) {
    for (;;) {
        if (p.mbap) {
            if (largoAcumulado < MBAP_CABECERA) return 0;
            const int longitud = (acumulado[4] << 8) | acumulado[5];
            if (longitud < MBAP_LONGITUD_MINIMA || longitud > MBAP_LONGITUD_MAXIMA) {
                largoAcumulado = 0;  // no frame boundary to be found in this
                return 0;
            }
            const int total = MBAP_CABECERA + longitud;
            if (largoAcumulado < total) return 0;
            const unsigned transaccion = static_cast<unsigned>((acumulado[0] << 8) | acumulado[1]);
            const bool nuestra = transaccion == p.transaccion && acumulado[2] == 0 && acumulado[3] == 0;
            const Juicio j = nuestra ? juzgar(p.request, acumulado + MBAP_CABECERA, longitud) : RESPUESTA_AJENA;
            if (j != RESPUESTA_AJENA) {
                std::memcpy(reply, acumulado + MBAP_CABECERA, static_cast<std::size_t>(longitud));
                return j == RESPUESTA_VALIDA ? MODBUS_OK : MODBUS_EXCEPCION;
            }
            Pruv_ObservarResultado(RESULTADO_AJENA);
            descartarInicio(total);
        } else {
            if (largoAcumulado < 3) return 0;
            const int resto = restoDeRespuesta(acumulado[1], acumulado[2], p.expected);
            if (!restoValido(resto)) {
                largoAcumulado = 0;
                return 0;
            }
            const int total = 3 + resto;
            if (largoAcumulado < total) return 0;
            std::memcpy(reply, acumulado, static_cast<std::size_t>(total));
            if (Pruv_CRC16(acumulado, static_cast<std::size_t>(total)) != 0) return MODBUS_ERROR_CRC;
            const Juicio j = juzgar(p.request, acumulado, total - 2);
            if (j == RESPUESTA_VALIDA) return MODBUS_OK;
            if (j == RESPUESTA_EXCEPCION) return MODBUS_EXCEPCION;
            Pruv_ObservarResultado(RESULTADO_AJENA);
            descartarInicio(total);
        }
    }
}

// Waits up to `pasos` steps for the answer, running TCP events only, and
// judges it as soon as its last byte is in.
int esperarRespuestaTCP(int pasos, const PeticionTCP& p, unsigned char* reply) {
    largoAcumulado = 0;
    const double limite = Timer() + pasos * tiempos.pasoEsperaTCP;
    for (;;) {
        const double resta = limite - Timer();
        if (resta <= 0.0) return MODBUS_TCP_TIEMPO;
        ProcessTCPEventsWait(std::min(resta, ESPERA_VIVA_PASO));
        EsperaViva_Atender();
        if (TCP_Rx_Status == 2) return MODBUS_TCP_CERRADO;
        if (TCP_Rx_Status < 0) return TCP_Rx_Status;
        if (TCP_Rx_Status == 1) {
            const int n = std::clamp(TCP_Bytes_Rx, 0, static_cast<int>(sizeof Buffer_Rx_TCP));
            TCP_Rx_Status = 0;
            if (largoAcumulado + n > static_cast<int>(sizeof acumulado)) largoAcumulado = 0;
            std::memcpy(acumulado + largoAcumulado, Buffer_Rx_TCP, static_cast<std::size_t>(n));
            Pruv_ObservarTrama(TRAMA_RECIBIDA, Buffer_Rx_TCP, n, p.mbap ? TRAMA_MBAP : TRAMA_RTU);
            largoAcumulado += n;
            const int r = buscarRespuesta(p, reply);
            if (r != 0) return r;
        }
    }
}

// Runs the TCP events already due, so that data left over from an earlier
// exchange cannot be taken for this one's answer. 1 unless the server has
// closed the connection.
bool descartarPendientes() {
    TCP_Rx_Status = 0;
    for (int i = 0; i < 64 && ProcessTCPEvents() > 0; ++i) {
        if (TCP_Rx_Status == 2) return false;
        TCP_Rx_Status = 0;
    }
    return true;
}

int caminoTCP(bool mbap, unsigned char* request, int requestLength, unsigned char* reply, int expected,
              int showErrors, int tcpPort, const char* server) {
    if (!server || !*server) return MODBUS_EXCEPCION;  // no write, no message, indicator idle

    unsigned char trama[MBAP_CABECERA + TAM_BUFFER_MODBUS];
    int largoTrama;
    unsigned transaccion = 0;
    if (mbap) {
        if (requestLength > MBAP_LONGITUD_MAXIMA) return fallo(MODBUS_SIN_RESPUESTA);
        transaccion = static_cast<unsigned>(Contador_TCP) & 0xFFFFu;
        ++Contador_TCP;
        trama[0] = static_cast<unsigned char>(transaccion >> 8);
        trama[1] = static_cast<unsigned char>(transaccion);
        trama[2] = 0;
        trama[3] = 0;
        trama[4] = static_cast<unsigned char>(requestLength >> 8);
        trama[5] = static_cast<unsigned char>(requestLength);
        std::memcpy(trama + MBAP_CABECERA, request, static_cast<std::size_t>(requestLength));
        largoTrama = requestLength + MBAP_CABECERA;
    } else {
        Pruv_CalculoCRC_2(request, requestLength);
        largoTrama = requestLength + 2;
        std::memcpy(trama, request, static_cast<std::size_t>(largoTrama));
    }

    if (!descartarPendientes()) return fallo(MODBUS_TCP_CERRADO);
    Pruv_Indicador(INDICADOR_ENVIANDO);
    TCP_Rx_Status = 0;
    Pruv_ObservarTrama(TRAMA_ENVIADA, trama, largoTrama, mbap ? TRAMA_MBAP : TRAMA_RTU);
    const int escritos = ClientTCPWrite(TCP_handle, trama, static_cast<std::size_t>(largoTrama),
                                        mbap ? tiempos.escrituraModbusTCPms : tiempos.escrituraRtuTCPms);
    if (mbap) EsperaViva_Pausa(tiempos.pausaTrasEscrituraTCP);
    if (escritos != largoTrama) return fallo(MODBUS_SIN_RESPUESTA);

    Pruv_Indicador(INDICADOR_RECIBIENDO);
    const PeticionTCP p{request, mbap, transaccion, expected};
    const int r = esperarRespuestaTCP(mbap ? tiempos.pasosModbusTCP : tiempos.pasosRtuTCP, p, reply);
    if (r == MODBUS_OK || r == MODBUS_EXCEPCION || r == MODBUS_ERROR_CRC || r == MODBUS_TCP_TIEMPO)
        Pruv_ObservarResultado(r == MODBUS_OK ? RESULTADO_RESPUESTA
                               : r == MODBUS_EXCEPCION ? RESULTADO_EXCEPCION
                               : r == MODBUS_ERROR_CRC ? RESULTADO_CRC : RESULTADO_TIEMPO);
    if (r == MODBUS_OK) return exito();
    if (r == MODBUS_EXCEPCION) informar(showErrors, TXT_ERROR, !mbap, server, tcpPort);
    return fallo(r);
}

}  // namespace

int Pruv_Transmitir_Modbus(int port, unsigned char* request, int requestLength, unsigned char* reply, int expected,
                           int showErrors, const char*, int tcpPort, const char* serverAddress) {
    if (enCurso) return MODBUS_OCUPADO;
    enCurso = true;
    EsperaViva_Inicio();
    if (pausaFinalDiferida) EsperaViva_Pausa(finDeLaPausa - Timer());
    Pruv_Indicador(INDICADOR_REPOSO);
    int r;
    if (!request || !reply || requestLength < 2 || requestLength > TAM_BUFFER_MODBUS - 2)
        r = fallo(MODBUS_SIN_RESPUESTA);
    else if (port < PUERTO_TCP)
        r = caminoSerie(port, request, requestLength, reply, expected, showErrors);
    else
        r = caminoTCP(tcpPort == TCP_PUERTO_MODBUS, request, requestLength, reply, expected, showErrors, tcpPort,
                      serverAddress);
    Pruv_Enlace_Resultado(r);
    EsperaViva_Fin();
    enCurso = false;
    return r;
}

void Pruv_Modbus_FijarPausas(double seconds) {
    tiempos.pausa = seconds;
    tiempos.pausaTrasEscrituraTCP = seconds;
}

void Pruv_Modbus_FijarTiempos(const TiemposModbus* t) { tiempos = t ? *t : TIEMPOS_MODBUS; }

void Pruv_Modbus_PausaFinalDiferida(int activa) {
    pausaFinalDiferida = activa != 0;
    finDeLaPausa = 0.0;
}

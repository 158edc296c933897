#include "link/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "lang/text_table.h"
#include "link/error_reporter.h"
#include "link/frame_trace.h"
#include "link/frames.h"
#include "link/indicator.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "link/line_step.h"
#include "link/link_state.h"
#include "link/quiet_line.h"
#include "link/reply_match.h"
#include "link/timing.h"
#include "link/transaction_detail.h"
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
// Whether each serial line, and the RTU-over-TCP connection, is in step
// (link/line_step.h). A link opened anew starts in step.
std::map<int, PasoLinea> pasoSerie;
PasoLinea pasoTCP;

// Title "<error> - KAVRO"; text "<entry>\n(<address>:<number>)", or without
// the line break on the Modbus TCP path.
void informar(int showErrors, int texto, bool conSalto, const char* direccion, int numero) {
    if (!showErrors) return;
    char titulo[300];
    std::snprintf(titulo, sizeof titulo, "%s - %s", TextoEntrada(TXT_ERROR).c_str(), NOMBRE_PROGRAMA);
    char mensaje[600];
    if (conSalto)
        std::snprintf(mensaje, sizeof mensaje, "%s\n(%s:%i)", TextoEntrada(texto).c_str(), direccion, numero);
    else
        std::snprintf(mensaje, sizeof mensaje, "%s(%s:%i)", TextoEntrada(texto).c_str(), direccion, numero);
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

// The CRC of a reply failed: says whether the frame is damaged or cut short,
// or intact with a byte count that is not the truth. The bytes right behind
// the announced end, if any, are taken in to tell.
int detalleDeCrc(int port, unsigned char* reply, int largo, bool cortada) {
    constexpr double RESTO_INMEDIATO = 0.02;  // s: bytes that follow at once
    if (!cortada && largo < TAM_BUFFER_MODBUS - 2) {
        SetComTime(port, RESTO_INMEDIATO);
        const int n = ComRd(port, reply + largo, TAM_BUFFER_MODBUS - 2 - largo);
        if (n > 0) largo += n;
    }
    if (Pruv_LargoTramaIntacta(reply, largo)) return DETALLE_AJENA_CUENTA;
    return cortada ? DETALLE_RESPUESTA_CORTADA : DETALLE_ERROR_CRC;
}

// The serial device has gone (the port layer has closed it): no further
// attempt now; later requests look for it again (link/link_control.h).
int dispositivoPerdido(int port, int showErrors) {
    Pruv_Serie_MarcarPerdida(port);
    Pruv_FijarDetalleTransaccion(DETALLE_DISPOSITIVO_PERDIDO);
    Pruv_ObservarResultado(RESULTADO_DISPOSITIVO_PERDIDO);
    informar(showErrors, TXT_NO_RESPONDE, true, "", port);
    return fallo(MODBUS_SIN_RESPUESTA);
}

enum ResultadoSonda { SONDA_EN_PASO, SONDA_SIN_RESPUESTA, SONDA_NO_ESCRITA, SONDA_DANADA, SONDA_DISPOSITIVO_PERDIDO };

// One probe on a serial line in doubt: sent, then frames read until its
// answer or the end of the reply wait. Late replies that come first are
// dropped as foreign. The probe's answer goes to a buffer of its own: it is
// never a reading. *detalle says why a probe failed.
ResultadoSonda sondaSerie(int port, PasoLinea& paso, unsigned char unidad, int* detalle) {
    unsigned char sonda[LARGO_SONDA];
    Pruv_Paso_Sonda(paso, unidad, sonda);
    Pruv_ObservarResultado(RESULTADO_SONDA);
    Pruv_Indicador(INDICADOR_ENVIANDO);
    Pruv_ObservarTrama(TRAMA_ENVIADA, sonda, LARGO_SONDA, TRAMA_RTU);
    if (const int escritos = ComWrt(port, sonda, LARGO_SONDA); escritos != LARGO_SONDA) {
        if (escritos == SERIE_DISPOSITIVO_PERDIDO) return SONDA_DISPOSITIVO_PERDIDO;
        *detalle = DETALLE_ESCRITURA;
        return SONDA_NO_ESCRITA;
    }
    Pruv_Enlace_PeticionEnviada();
    unsigned char r[TAM_BUFFER_MODBUS];
    const double limite = Timer() + tiempos.serieRespuesta;
    for (;;) {
        const double resta = limite - Timer();
        int n = 0;
        if (resta > 0.0) {
            SetComTime(port, resta);
            n = ComRd(port, r, 3);
        }
        if (n == SERIE_DISPOSITIVO_PERDIDO) return SONDA_DISPOSITIVO_PERDIDO;
        if (n < 3) {
            Pruv_ObservarTrama(TRAMA_RECIBIDA, r, n, TRAMA_RTU);
            Pruv_ObservarResultado(RESULTADO_TIEMPO);
            *detalle = n > 0 ? DETALLE_RESPUESTA_CORTADA : DETALLE_SIN_RESPUESTA;
            Pruv_Paso_SinRespuesta(paso, sonda, LARGO_SONDA - 2);
            return SONDA_SIN_RESPUESTA;
        }
        Pruv_Indicador(INDICADOR_RECIBIENDO);
        int largo = 3;
        bool cortada = true;
        if (const int resto = Pruv_RestoDeRespuesta(r[1], r[2], 0); Pruv_RestoValido(resto)) {
            SetComTime(port, tiempos.serieRespuesta);
            const int m = ComRd(port, r + 3, resto);
            if (m > 0) largo += m;
            cortada = m < resto;
        }
        Pruv_ObservarTrama(TRAMA_RECIBIDA, r, largo, TRAMA_RTU);
        if (cortada || Pruv_CRC16(r, static_cast<std::size_t>(largo)) != 0) {
            Pruv_ObservarResultado(RESULTADO_CRC);
            *detalle = detalleDeCrc(port, r, largo, cortada);
            Pruv_Paso_SinRespuesta(paso, sonda, LARGO_SONDA - 2);
            return SONDA_DANADA;
        }
        if (Pruv_Paso_RespondeSonda(paso, sonda, r, largo - 2)) {
            Pruv_ObservarResultado(RESULTADO_EN_PASO);
            Pruv_Paso_EnPaso(paso);
            return SONDA_EN_PASO;
        }
        Pruv_ObservarResultado(RESULTADO_AJENA);  // a late reply, dropped; the wait goes on
    }
}

int caminoSerie(int port, unsigned char* request, int requestLength, unsigned char* reply, int expected,
                int showErrors) {
    if (Pruv_Serie_RecuperarSiPerdida(port, tiempos.reaperturaSerie) < 0) return dispositivoPerdido(port, showErrors);
    Pruv_CalculoCRC_2(request, requestLength);
    const int largoTrama = requestLength + 2;
    // A late reply to an earlier request must not be read as this one's.
    Pruv_Serie_EsperarSilencio(port, tiempos.silencioSerie, tiempos.silencioSerieMaximo);
    FlushInQ(port);
    FlushOutQ(port);
    SetComTime(port, tiempos.serieEscrituraInicial);

    int intentos = tiempos.intentosSerie;
    bool cabecera = false;
    bool cortada = false;      // the rest of the reply did not all come
    bool agotado = false;      // a wait for the reply ran out
    int detalle = DETALLE_SIN_RESPUESTA;
    int largo = 0;
    PasoLinea& paso = pasoSerie[port];
    bool sondaDanada = false;  // a probe's answer came damaged
    // No reply head within the wait: both queues discarded, and the next
    // attempt writes with the shorter time-out.
    auto sinCabecera = [&] {
        agotado = true;
        FlushInQ(port);
        FlushOutQ(port);
        SetComTime(port, tiempos.serieEscrituraReintento);
    };
    while (intentos > 0 && !cabecera) {
        // On a line in doubt a probe takes the request's place; once it is
        // answered the request goes out, with no attempt spent.
        if (paso.enDuda) {
            const ResultadoSonda s = sondaSerie(port, paso, request[0], &detalle);
            if (s == SONDA_DISPOSITIVO_PERDIDO) return dispositivoPerdido(port, showErrors);
            if (s == SONDA_EN_PASO) {
                SetComTime(port, tiempos.serieEscrituraInicial);
                continue;
            }
            if (s == SONDA_DANADA) {
                sondaDanada = true;
                break;
            }
            if (s == SONDA_SIN_RESPUESTA) sinCabecera();
            --intentos;
            destelloDeError();
            continue;
        }
        Pruv_Indicador(INDICADOR_ENVIANDO);
        Pruv_ObservarTrama(TRAMA_ENVIADA, request, largoTrama, TRAMA_RTU);
        if (const int escritos = ComWrt(port, request, largoTrama); escritos != largoTrama) {
            if (escritos == SERIE_DISPOSITIVO_PERDIDO) return dispositivoPerdido(port, showErrors);
            // Queues and time-out stay as they are.
            detalle = DETALLE_ESCRITURA;
            --intentos;
            destelloDeError();
            continue;
        }
        Pruv_Enlace_PeticionEnviada();
        SetComTime(port, tiempos.serieRespuesta);
        if (const int n = ComRd(port, reply, 3); n < 3) {
            if (n == SERIE_DISPOSITIVO_PERDIDO) return dispositivoPerdido(port, showErrors);
            Pruv_ObservarTrama(TRAMA_RECIBIDA, reply, n, TRAMA_RTU);
            Pruv_ObservarResultado(RESULTADO_TIEMPO);
            detalle = n > 0 ? DETALLE_RESPUESTA_CORTADA : DETALLE_SIN_RESPUESTA;
            Pruv_Paso_SinRespuesta(paso, request, requestLength);
            sinCabecera();
            --intentos;
            destelloDeError();
            continue;
        }
        // From here on no further attempt, whatever the rest turns out to be.
        cabecera = true;
        largo = 3;
        const int resto = Pruv_RestoDeRespuesta(reply[1], reply[2], expected);
        Pruv_Indicador(INDICADOR_RECIBIENDO);
        if (Pruv_RestoValido(resto)) {
            const int n = ComRd(port, reply + 3, resto);
            if (n > 0) largo += n;
            cortada = n < resto;
        }
        Pruv_ObservarTrama(TRAMA_RECIBIDA, reply, largo, TRAMA_RTU);
    }
    if (agotado || cortada || sondaDanada) Pruv_Serie_MarcarLinea(port);
    if (sondaDanada) {
        Pruv_FijarDetalleTransaccion(detalle);
        informar(showErrors, TXT_ERROR_CRC, true, "", port);
        return fallo(MODBUS_ERROR_CRC);
    }
    if (!cabecera) {
        Pruv_FijarDetalleTransaccion(detalle);
        informar(showErrors, TXT_NO_RESPONDE, true, "", port);
        return fallo(MODBUS_SIN_RESPUESTA);
    }
    // A reply cut short fails here too: its last two bytes are no CRC.
    if (largo < 5 || Pruv_CRC16(reply, static_cast<std::size_t>(largo)) != 0) {
        Pruv_FijarDetalleTransaccion(detalleDeCrc(port, reply, largo, cortada));
        Pruv_Serie_MarcarLinea(port);
        Pruv_Paso_SinRespuesta(paso, request, requestLength);
        Pruv_ObservarResultado(RESULTADO_CRC);
        informar(showErrors, TXT_ERROR_CRC, true, "", port);
        return fallo(MODBUS_ERROR_CRC);
    }
    switch (Pruv_JuzgarRespuesta(request, reply, largo - 2, &detalle)) {
    case RESPUESTA_VALIDA: Pruv_ObservarResultado(RESULTADO_RESPUESTA); return exito();
    case RESPUESTA_EXCEPCION:
        Pruv_ObservarResultado(RESULTADO_EXCEPCION);
        Pruv_FijarDetalleTransaccion(DETALLE_EXCEPCION);
        informar(showErrors, TXT_ERROR, true, "", port);
        return fallo(MODBUS_EXCEPCION);
    case RESPUESTA_AJENA: Pruv_ObservarResultado(RESULTADO_AJENA); break;
    }
    // An intact frame that answers another request: no message of its own.
    // This request's own answer may still be on its way.
    Pruv_FijarDetalleTransaccion(detalle);
    Pruv_Serie_MarcarLinea(port);
    Pruv_Paso_SinRespuesta(paso, request, requestLength);
    return fallo(MODBUS_ERROR_CRC);
}

// ---- TCP ------------------------------------------------------------------------

RecepcionTCP recepcion;

// Waits up to `pasos` steps for the answer, running TCP events only, and
// judges it as soon as its last byte is in.
int esperarRespuestaTCP(int pasos, const PeticionTCP& p, unsigned char* reply) {
    Pruv_RecepcionIniciar(recepcion);
    const double limite = Timer() + pasos * tiempos.pasoEsperaTCP;
    for (;;) {
        const double resta = limite - Timer();
        if (resta <= 0.0) {
            Pruv_FijarDetalleTransaccion(Pruv_RecepcionDetalle(recepcion));
            return MODBUS_TCP_TIEMPO;
        }
        ProcessTCPEventsWait(std::min(resta, ESPERA_VIVA_PASO));
        EsperaViva_Atender();
        if (EsperaViva_Cancelada()) {
            Pruv_FijarDetalleTransaccion(DETALLE_INTERRUMPIDA);
            return MODBUS_TCP_TIEMPO;
        }
        if (TCP_Rx_Status == 2) {
            Pruv_FijarDetalleTransaccion(DETALLE_CERRADA);
            return MODBUS_TCP_CERRADO;
        }
        if (TCP_Rx_Status < 0) {
            Pruv_FijarDetalleTransaccion(DETALLE_ERROR_LECTURA);
            return TCP_Rx_Status;
        }
        if (TCP_Rx_Status == 1) {
            const int n = std::clamp(TCP_Bytes_Rx, 0, static_cast<int>(sizeof Buffer_Rx_TCP));
            TCP_Rx_Status = 0;
            Pruv_RecepcionAnadir(recepcion, Buffer_Rx_TCP, n);
            Pruv_ObservarTrama(TRAMA_RECIBIDA, Buffer_Rx_TCP, n, p.mbap ? TRAMA_MBAP : TRAMA_RTU);
            const int r = Pruv_RecepcionBuscar(p, recepcion, reply);
            if (r != 0) {
                Pruv_FijarDetalleTransaccion(recepcion.detalle);
                return r;
            }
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

// After the RTU-over-TCP connection was opened anew: what comes on it is
// discarded until it has been quiet for the serial quiet time (since the
// reopening or the last bytes), at most the serial longest wait. A converter
// that keeps its serial side hands a late reply to the new connection too.
void esperarSilencioTCP() {
    const double inicio = Timer();
    double ultimo = inicio;
    for (;;) {
        const double ahora = Timer();
        const double falta = std::min(ultimo + tiempos.silencioSerie, inicio + tiempos.silencioSerieMaximo) - ahora;
        if (falta <= 0.0) return;
        ProcessTCPEventsWait(std::min(falta, ESPERA_VIVA_PASO));
        EsperaViva_Atender();
        if (TCP_Rx_Status == 1) {
            Pruv_ObservarTrama(TRAMA_RECIBIDA, Buffer_Rx_TCP, std::clamp(TCP_Bytes_Rx, 0, static_cast<int>(sizeof Buffer_Rx_TCP)),
                               TRAMA_RTU);
            ultimo = Timer();
            TCP_Rx_Status = 0;
        }
        if (TCP_Rx_Status != 0) return;  // closed or failed: the request finds out
    }
}

// The frame of a request on TCP: with the MBAP header and the next
// transaction identifier (*transaccion), or as an RTU frame with its CRC
// (written into the request's 2 spare bytes too). Its length.
int enmarcarTCP(bool mbap, unsigned char* request, int requestLength, unsigned char* trama, unsigned* transaccion) {
    if (!mbap) {
        Pruv_CalculoCRC_2(request, requestLength);
        std::memcpy(trama, request, static_cast<std::size_t>(requestLength + 2));
        return requestLength + 2;
    }
    *transaccion = static_cast<unsigned>(Contador_TCP) & 0xFFFFu;
    ++Contador_TCP;
    trama[0] = static_cast<unsigned char>(*transaccion >> 8);
    trama[1] = static_cast<unsigned char>(*transaccion);
    trama[2] = 0;
    trama[3] = 0;
    trama[4] = static_cast<unsigned char>(requestLength >> 8);
    trama[5] = static_cast<unsigned char>(requestLength);
    std::memcpy(trama + MBAP_CABECERA, request, static_cast<std::size_t>(requestLength));
    return requestLength + MBAP_CABECERA;
}

// Sends a framed request (or probe) on the TCP connection: indicator to
// sending, the frame to the observers, the write with the path's time-out
// and, on Modbus TCP, the pause after it. false when it did not go out whole
// (detail set; an RTU connection that took part of a frame is renewed).
bool escribirTramaTCP(bool mbap, const unsigned char* trama, int largoTrama) {
    Pruv_Indicador(INDICADOR_ENVIANDO);
    TCP_Rx_Status = 0;
    Pruv_ObservarTrama(TRAMA_ENVIADA, trama, largoTrama, mbap ? TRAMA_MBAP : TRAMA_RTU);
    const int escritos = ClientTCPWrite(TCP_handle, trama, static_cast<std::size_t>(largoTrama),
                                        mbap ? tiempos.escrituraModbusTCPms : tiempos.escrituraRtuTCPms);
    if (mbap) EsperaViva_Pausa(tiempos.pausaTrasEscrituraTCP);
    if (escritos == largoTrama) return true;
    Pruv_FijarDetalleTransaccion(DETALLE_ESCRITURA);
    if (!mbap && escritos > 0) Pruv_TCP_MarcarCaducada();  // part of a frame went out
    return false;
}

// One probe on a TCP link in doubt: MODBUS_OK once its answer came (late
// replies before it were dropped as foreign), else the transaction's failure,
// its detail set. The probe's answer is never a reading.
int sondaTCP(bool mbap, unsigned char unidad) {
    unsigned char sonda[LARGO_SONDA];
    Pruv_Paso_Sonda(pasoTCP, unidad, sonda);
    unsigned char trama[MBAP_CABECERA + LARGO_SONDA];
    unsigned transaccion = 0;
    const int largoTrama = enmarcarTCP(mbap, sonda, LARGO_SONDA - 2, trama, &transaccion);
    Pruv_ObservarResultado(RESULTADO_SONDA);
    if (!escribirTramaTCP(mbap, trama, largoTrama)) return MODBUS_SIN_RESPUESTA;
    Pruv_Indicador(INDICADOR_RECIBIENDO);
    unsigned char r[TAM_BUFFER_MODBUS];
    PeticionTCP p{sonda, mbap, transaccion, 0};
    p.excepcionAjena = !pasoTCP.cuentasPendientes.empty();
    const int res = esperarRespuestaTCP(mbap ? tiempos.pasosModbusTCP : tiempos.pasosRtuTCP, p, r);
    if (res == MODBUS_OK || res == MODBUS_EXCEPCION) {
        Pruv_ObservarResultado(RESULTADO_EN_PASO);
        Pruv_Paso_EnPaso(pasoTCP);
        return MODBUS_OK;
    }
    if (res == MODBUS_TCP_TIEMPO || res == MODBUS_ERROR_CRC) {
        Pruv_Paso_SinRespuesta(pasoTCP, sonda, LARGO_SONDA - 2);
        Pruv_ObservarResultado(res == MODBUS_TCP_TIEMPO ? RESULTADO_TIEMPO : RESULTADO_CRC);
        if (!mbap) Pruv_TCP_MarcarCaducada();
    }
    return res;
}

int caminoTCP(bool mbap, unsigned char* request, int requestLength, unsigned char* reply, int expected,
              int showErrors, int tcpPort, const char* server) {
    if (!server || !*server) {
        Pruv_FijarDetalleTransaccion(DETALLE_SIN_DIRECCION);
        return MODBUS_EXCEPCION;  // no write, no message, indicator idle
    }
    if (mbap && requestLength > MBAP_LONGITUD_MAXIMA) {
        Pruv_FijarDetalleTransaccion(DETALLE_PETICION_INVALIDA);
        return fallo(MODBUS_SIN_RESPUESTA);
    }

    if (!descartarPendientes()) {
        Pruv_FijarDetalleTransaccion(DETALLE_CERRADA);
        return fallo(MODBUS_TCP_CERRADO);
    }
    // RTU frames carry no transaction identifier: after a time-out the reply
    // may still come, so the request goes out on a fresh connection once it
    // has been quiet. That does not keep out a reply that a converter hands
    // to whichever client is connected, nor one that a Modbus TCP gateway
    // stamps with the identifier of the request it is waiting on: on a link
    // in doubt a probe goes first.
    if (!mbap) {
        const int renovada = Pruv_TCP_RenovarSiCaducada();
        if (renovada < 0) {
            Pruv_FijarDetalleTransaccion(DETALLE_RECONEXION);
            return fallo(MODBUS_SIN_RESPUESTA);
        }
        if (renovada == TCP_REABIERTA) esperarSilencioTCP();
    }
    if (pasoTCP.enDuda) {
        if (const int s = sondaTCP(mbap, request[0]); s != MODBUS_OK) return fallo(s);
    }

    unsigned char trama[MBAP_CABECERA + TAM_BUFFER_MODBUS];
    unsigned transaccion = 0;
    const int largoTrama = enmarcarTCP(mbap, request, requestLength, trama, &transaccion);
    if (!escribirTramaTCP(mbap, trama, largoTrama)) return fallo(MODBUS_SIN_RESPUESTA);

    Pruv_Indicador(INDICADOR_RECIBIENDO);
    const PeticionTCP p{request, mbap, transaccion, expected};
    const int r = esperarRespuestaTCP(mbap ? tiempos.pasosModbusTCP : tiempos.pasosRtuTCP, p, reply);
    if (r == MODBUS_OK || r == MODBUS_EXCEPCION || r == MODBUS_ERROR_CRC || r == MODBUS_TCP_TIEMPO)
        Pruv_ObservarResultado(r == MODBUS_OK ? RESULTADO_RESPUESTA
                               : r == MODBUS_EXCEPCION ? RESULTADO_EXCEPCION
                               : r == MODBUS_ERROR_CRC ? RESULTADO_CRC : RESULTADO_TIEMPO);
    if (r == MODBUS_OK) return exito();
    if (r == MODBUS_TCP_TIEMPO || r == MODBUS_ERROR_CRC) {
        if (!mbap) Pruv_TCP_MarcarCaducada();
        Pruv_Paso_SinRespuesta(pasoTCP, request, requestLength);
    }
    if (r == MODBUS_EXCEPCION) informar(showErrors, TXT_ERROR, !mbap, server, tcpPort);
    return fallo(r);
}

}  // namespace

int Pruv_Transmitir_Modbus(int port, unsigned char* request, int requestLength, unsigned char* reply, int expected,
                           int showErrors, const char*, int tcpPort, const char* serverAddress) {
    if (enCurso) {
        Pruv_FijarDetalleTransaccion(DETALLE_OCUPADO);
        return MODBUS_OCUPADO;
    }
    enCurso = true;
    Pruv_FijarDetalleTransaccion(DETALLE_NINGUNO);
    EsperaViva_Inicio();
    if (pausaFinalDiferida) EsperaViva_Pausa(finDeLaPausa - Timer());
    Pruv_Indicador(INDICADOR_REPOSO);
    int r;
    if (!request || !reply || requestLength < 2 || requestLength > TAM_BUFFER_MODBUS - 2) {
        Pruv_FijarDetalleTransaccion(DETALLE_PETICION_INVALIDA);
        r = fallo(MODBUS_SIN_RESPUESTA);
    }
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

void Pruv_Modbus_EnlaceAbierto(int port) {
    if (port < PUERTO_TCP)
        pasoSerie.erase(port);
    else
        pasoTCP = PasoLinea{};
}

void Pruv_Modbus_PausaFinalDiferida(int activa) {
    pausaFinalDiferida = activa != 0;
    finDeLaPausa = 0.0;
}

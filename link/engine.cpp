#include "link/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lang/text_table.h"
#include "link/error_reporter.h"
#include "link/frame_trace.h"
#include "link/frames.h"
#include "link/indicator.h"
#include "link/link.h"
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

namespace {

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

void destelloDeError(Enlace& e) {
    Pruv_Indicador(e, INDICADOR_ERROR);
    EsperaViva_Pausa(e.tiempos.pausa);
    Pruv_Indicador(e, INDICADOR_REPOSO);
}

int fallo(Enlace& e, int resultado) {
    destelloDeError(e);
    return resultado;
}

int exito(Enlace& e) {
    if (e.pausaFinalDiferida)
        e.finDeLaPausa = Timer() + e.tiempos.pausa;
    else
        EsperaViva_Pausa(e.tiempos.pausa);
    Pruv_Indicador(e, INDICADOR_REPOSO);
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
int dispositivoPerdido(Enlace& e, int port, int showErrors) {
    Pruv_Serie_MarcarPerdida(e, port);
    Pruv_FijarDetalleTransaccion(e, DETALLE_DISPOSITIVO_PERDIDO);
    Pruv_ObservarResultado(e, RESULTADO_DISPOSITIVO_PERDIDO);
    informar(showErrors, TXT_NO_RESPONDE, true, "", port);
    return fallo(e, MODBUS_SIN_RESPUESTA);
}

enum ResultadoSonda { SONDA_EN_PASO, SONDA_SIN_RESPUESTA, SONDA_NO_ESCRITA, SONDA_DANADA, SONDA_DISPOSITIVO_PERDIDO };

// One probe on a serial line in doubt: sent, then frames read until its
// answer or the end of the reply wait. Late replies that come first are
// dropped as foreign. The probe's answer goes to a buffer of its own: it is
// never a reading. *detalle says why a probe failed.
ResultadoSonda sondaSerie(Enlace& e, int port, PasoLinea& paso, unsigned char unidad, int* detalle) {
    unsigned char sonda[LARGO_SONDA];
    Pruv_Paso_Sonda(paso, unidad, sonda);
    Pruv_ObservarResultado(e, RESULTADO_SONDA);
    Pruv_Indicador(e, INDICADOR_ENVIANDO);
    Pruv_ObservarTrama(e, TRAMA_ENVIADA, sonda, LARGO_SONDA, TRAMA_RTU);
    if (const int escritos = ComWrt(port, sonda, LARGO_SONDA); escritos != LARGO_SONDA) {
        if (escritos == SERIE_DISPOSITIVO_PERDIDO) return SONDA_DISPOSITIVO_PERDIDO;
        *detalle = DETALLE_ESCRITURA;
        return SONDA_NO_ESCRITA;
    }
    Pruv_Enlace_PeticionEnviada(e);
    unsigned char r[TAM_BUFFER_MODBUS];
    const double limite = Timer() + e.tiempos.serieRespuesta;
    for (;;) {
        const double resta = limite - Timer();
        int n = 0;
        if (resta > 0.0) {
            SetComTime(port, resta);
            n = ComRd(port, r, 3);
        }
        if (n == SERIE_DISPOSITIVO_PERDIDO) return SONDA_DISPOSITIVO_PERDIDO;
        if (n < 3) {
            Pruv_ObservarTrama(e, TRAMA_RECIBIDA, r, n, TRAMA_RTU);
            Pruv_ObservarResultado(e, RESULTADO_TIEMPO);
            *detalle = n > 0 ? DETALLE_RESPUESTA_CORTADA : DETALLE_SIN_RESPUESTA;
            Pruv_Paso_SinRespuesta(paso, sonda, LARGO_SONDA - 2);
            return SONDA_SIN_RESPUESTA;
        }
        Pruv_Indicador(e, INDICADOR_RECIBIENDO);
        int largo = 3;
        bool cortada = true;
        if (const int resto = Pruv_RestoDeRespuesta(r[1], r[2], 0); Pruv_RestoValido(resto)) {
            SetComTime(port, e.tiempos.serieRespuesta);
            const int m = ComRd(port, r + 3, resto);
            if (m > 0) largo += m;
            cortada = m < resto;
        }
        Pruv_ObservarTrama(e, TRAMA_RECIBIDA, r, largo, TRAMA_RTU);
        if (cortada || Pruv_CRC16(r, static_cast<std::size_t>(largo)) != 0) {
            Pruv_ObservarResultado(e, RESULTADO_CRC);
            *detalle = detalleDeCrc(port, r, largo, cortada);
            Pruv_Paso_SinRespuesta(paso, sonda, LARGO_SONDA - 2);
            return SONDA_DANADA;
        }
        if (Pruv_Paso_RespondeSonda(paso, sonda, r, largo - 2)) {
            Pruv_ObservarResultado(e, RESULTADO_EN_PASO);
            Pruv_Paso_EnPaso(paso);
            return SONDA_EN_PASO;
        }
        Pruv_ObservarResultado(e, RESULTADO_AJENA);  // a late reply, dropped; the wait goes on
    }
}

int caminoSerie(Enlace& e, int port, unsigned char* request, int requestLength, unsigned char* reply, int expected,
                int showErrors) {
    if (Pruv_Serie_RecuperarSiPerdida(e, port, e.tiempos.reaperturaSerie) < 0) return dispositivoPerdido(e, port, showErrors);
    Pruv_CalculoCRC_2(request, requestLength);
    const int largoTrama = requestLength + 2;
    // A late reply to an earlier request must not be read as this one's.
    Pruv_Serie_EsperarSilencio(e, port, e.tiempos.silencioSerie, e.tiempos.silencioSerieMaximo);
    FlushInQ(port);
    FlushOutQ(port);
    SetComTime(port, e.tiempos.serieEscrituraInicial);

    int intentos = e.tiempos.intentosSerie;
    bool cabecera = false;
    bool cortada = false;      // the rest of the reply did not all come
    bool agotado = false;      // a wait for the reply ran out
    int detalle = DETALLE_SIN_RESPUESTA;
    int largo = 0;
    PasoLinea& paso = e.pasoSerie[port];
    bool sondaDanada = false;  // a probe's answer came damaged
    // No reply head within the wait: both queues discarded, and the next
    // attempt writes with the shorter time-out.
    auto sinCabecera = [&] {
        agotado = true;
        FlushInQ(port);
        FlushOutQ(port);
        SetComTime(port, e.tiempos.serieEscrituraReintento);
    };
    while (intentos > 0 && !cabecera) {
        // On a line in doubt a probe takes the request's place; once it is
        // answered the request goes out, with no attempt spent.
        if (paso.enDuda) {
            const ResultadoSonda s = sondaSerie(e, port, paso, request[0], &detalle);
            if (s == SONDA_DISPOSITIVO_PERDIDO) return dispositivoPerdido(e, port, showErrors);
            if (s == SONDA_EN_PASO) {
                SetComTime(port, e.tiempos.serieEscrituraInicial);
                continue;
            }
            if (s == SONDA_DANADA) {
                sondaDanada = true;
                break;
            }
            if (s == SONDA_SIN_RESPUESTA) sinCabecera();
            --intentos;
            destelloDeError(e);
            continue;
        }
        Pruv_Indicador(e, INDICADOR_ENVIANDO);
        Pruv_ObservarTrama(e, TRAMA_ENVIADA, request, largoTrama, TRAMA_RTU);
        if (const int escritos = ComWrt(port, request, largoTrama); escritos != largoTrama) {
            if (escritos == SERIE_DISPOSITIVO_PERDIDO) return dispositivoPerdido(e, port, showErrors);
            // Queues and time-out stay as they are.
            detalle = DETALLE_ESCRITURA;
            --intentos;
            destelloDeError(e);
            continue;
        }
        Pruv_Enlace_PeticionEnviada(e);
        SetComTime(port, e.tiempos.serieRespuesta);
        if (const int n = ComRd(port, reply, 3); n < 3) {
            if (n == SERIE_DISPOSITIVO_PERDIDO) return dispositivoPerdido(e, port, showErrors);
            Pruv_ObservarTrama(e, TRAMA_RECIBIDA, reply, n, TRAMA_RTU);
            Pruv_ObservarResultado(e, RESULTADO_TIEMPO);
            detalle = n > 0 ? DETALLE_RESPUESTA_CORTADA : DETALLE_SIN_RESPUESTA;
            Pruv_Paso_SinRespuesta(paso, request, requestLength);
            sinCabecera();
            --intentos;
            destelloDeError(e);
            continue;
        }
        // From here on no further attempt, whatever the rest turns out to be.
        cabecera = true;
        largo = 3;
        const int resto = Pruv_RestoDeRespuesta(reply[1], reply[2], expected);
        Pruv_Indicador(e, INDICADOR_RECIBIENDO);
        if (Pruv_RestoValido(resto)) {
            const int n = ComRd(port, reply + 3, resto);
            if (n > 0) largo += n;
            cortada = n < resto;
        }
        Pruv_ObservarTrama(e, TRAMA_RECIBIDA, reply, largo, TRAMA_RTU);
    }
    if (agotado || cortada || sondaDanada) Pruv_Serie_MarcarLinea(e, port);
    if (sondaDanada) {
        Pruv_FijarDetalleTransaccion(e, detalle);
        informar(showErrors, TXT_ERROR_CRC, true, "", port);
        return fallo(e, MODBUS_ERROR_CRC);
    }
    if (!cabecera) {
        Pruv_FijarDetalleTransaccion(e, detalle);
        informar(showErrors, TXT_NO_RESPONDE, true, "", port);
        return fallo(e, MODBUS_SIN_RESPUESTA);
    }
    // A reply cut short fails here too: its last two bytes are no CRC.
    if (largo < 5 || Pruv_CRC16(reply, static_cast<std::size_t>(largo)) != 0) {
        Pruv_FijarDetalleTransaccion(e, detalleDeCrc(port, reply, largo, cortada));
        Pruv_Serie_MarcarLinea(e, port);
        Pruv_Paso_SinRespuesta(paso, request, requestLength);
        Pruv_ObservarResultado(e, RESULTADO_CRC);
        informar(showErrors, TXT_ERROR_CRC, true, "", port);
        return fallo(e, MODBUS_ERROR_CRC);
    }
    switch (Pruv_JuzgarRespuesta(request, reply, largo - 2, &detalle)) {
    case RESPUESTA_VALIDA: Pruv_ObservarResultado(e, RESULTADO_RESPUESTA); return exito(e);
    case RESPUESTA_EXCEPCION:
        Pruv_ObservarResultado(e, RESULTADO_EXCEPCION);
        Pruv_FijarDetalleTransaccion(e, DETALLE_EXCEPCION);
        informar(showErrors, TXT_ERROR, true, "", port);
        return fallo(e, MODBUS_EXCEPCION);
    case RESPUESTA_AJENA: Pruv_ObservarResultado(e, RESULTADO_AJENA); break;
    }
    // An intact frame that answers another request: no message of its own.
    // This request's own answer may still be on its way.
    Pruv_FijarDetalleTransaccion(e, detalle);
    Pruv_Serie_MarcarLinea(e, port);
    Pruv_Paso_SinRespuesta(paso, request, requestLength);
    return fallo(e, MODBUS_ERROR_CRC);
}

// ---- TCP ------------------------------------------------------------------------

// Waits up to `pasos` steps for the answer, running TCP events only, and
// judges it as soon as its last byte is in.
int esperarRespuestaTCP(Enlace& e, int pasos, const PeticionTCP& p, unsigned char* reply) {
    Pruv_RecepcionIniciar(e.recepcion);
    const double limite = Timer() + pasos * e.tiempos.pasoEsperaTCP;
    for (;;) {
        const double resta = limite - Timer();
        if (resta <= 0.0) {
            Pruv_FijarDetalleTransaccion(e, Pruv_RecepcionDetalle(e.recepcion));
            return MODBUS_TCP_TIEMPO;
        }
        ProcessTCPEventsWait(std::min(resta, ESPERA_VIVA_PASO));
        EsperaViva_Atender();
        if (EsperaViva_Cancelada()) {
            Pruv_FijarDetalleTransaccion(e, DETALLE_INTERRUMPIDA);
            return MODBUS_TCP_TIEMPO;
        }
        if (e.tcp.rxEstado == 2) {
            Pruv_FijarDetalleTransaccion(e, DETALLE_CERRADA);
            return MODBUS_TCP_CERRADO;
        }
        if (e.tcp.rxEstado < 0) {
            Pruv_FijarDetalleTransaccion(e, DETALLE_ERROR_LECTURA);
            return e.tcp.rxEstado;
        }
        if (e.tcp.rxEstado == 1) {
            const int n = std::clamp(e.tcp.bytesRx, 0, static_cast<int>(sizeof e.tcp.bufferRx));
            e.tcp.rxEstado = 0;
            Pruv_RecepcionAnadir(e.recepcion, e.tcp.bufferRx, n);
            Pruv_ObservarTrama(e, TRAMA_RECIBIDA, e.tcp.bufferRx, n, p.mbap ? TRAMA_MBAP : TRAMA_RTU);
            const int r = Pruv_RecepcionBuscar(p, e.recepcion, reply);
            for (; e.recepcion.ajenas > 0; --e.recepcion.ajenas) Pruv_ObservarResultado(e, RESULTADO_AJENA);
            if (r != 0) {
                Pruv_FijarDetalleTransaccion(e, e.recepcion.detalle);
                return r;
            }
        }
    }
}

// Runs the TCP events already due, so that data left over from an earlier
// exchange cannot be taken for this one's answer. 1 unless the server has
// closed the connection.
bool descartarPendientes(Enlace& e) {
    e.tcp.rxEstado = 0;
    for (int i = 0; i < 64 && ProcessTCPEvents() > 0; ++i) {
        if (e.tcp.rxEstado == 2) return false;
        e.tcp.rxEstado = 0;
    }
    return true;
}

// After the RTU-over-TCP connection was opened anew: what comes on it is
// discarded until it has been quiet for the serial quiet time (since the
// reopening or the last bytes), at most the serial longest wait. A converter
// that keeps its serial side hands a late reply to the new connection too.
void esperarSilencioTCP(Enlace& e) {
    const double inicio = Timer();
    double ultimo = inicio;
    for (;;) {
        const double ahora = Timer();
        const double falta = std::min(ultimo + e.tiempos.silencioSerie, inicio + e.tiempos.silencioSerieMaximo) - ahora;
        if (falta <= 0.0) return;
        ProcessTCPEventsWait(std::min(falta, ESPERA_VIVA_PASO));
        EsperaViva_Atender();
        if (e.tcp.rxEstado == 1) {
            Pruv_ObservarTrama(e, TRAMA_RECIBIDA, e.tcp.bufferRx, std::clamp(e.tcp.bytesRx, 0, static_cast<int>(sizeof e.tcp.bufferRx)),
                               TRAMA_RTU);
            ultimo = Timer();
            e.tcp.rxEstado = 0;
        }
        if (e.tcp.rxEstado != 0) return;  // closed or failed: the request finds out
    }
}

// The frame of a request on TCP: with the MBAP header and the next
// transaction identifier (*transaccion), or as an RTU frame with its CRC
// (written into the request's 2 spare bytes too). Its length.
int enmarcarTCP(Enlace& e, bool mbap, unsigned char* request, int requestLength, unsigned char* trama, unsigned* transaccion) {
    if (!mbap) {
        Pruv_CalculoCRC_2(request, requestLength);
        std::memcpy(trama, request, static_cast<std::size_t>(requestLength + 2));
        return requestLength + 2;
    }
    *transaccion = static_cast<unsigned>(e.tcp.contador) & 0xFFFFu;
    ++e.tcp.contador;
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
bool escribirTramaTCP(Enlace& e, bool mbap, const unsigned char* trama, int largoTrama) {
    Pruv_Indicador(e, INDICADOR_ENVIANDO);
    e.tcp.rxEstado = 0;
    Pruv_ObservarTrama(e, TRAMA_ENVIADA, trama, largoTrama, mbap ? TRAMA_MBAP : TRAMA_RTU);
    const int escritos = ClientTCPWrite(e.tcp.handle, trama, static_cast<std::size_t>(largoTrama),
                                        mbap ? e.tiempos.escrituraModbusTCPms : e.tiempos.escrituraRtuTCPms);
    if (mbap) EsperaViva_Pausa(e.tiempos.pausaTrasEscrituraTCP);
    if (escritos == largoTrama) return true;
    Pruv_FijarDetalleTransaccion(e, DETALLE_ESCRITURA);
    if (!mbap && escritos > 0) Pruv_TCP_MarcarCaducada(e);  // part of a frame went out
    return false;
}

// One probe on a TCP link in doubt: MODBUS_OK once its answer came (late
// replies before it were dropped as foreign), else the transaction's failure,
// its detail set. The probe's answer is never a reading.
int sondaTCP(Enlace& e, bool mbap, unsigned char unidad) {
    unsigned char sonda[LARGO_SONDA];
    Pruv_Paso_Sonda(e.pasoTCP, unidad, sonda);
    unsigned char trama[MBAP_CABECERA + LARGO_SONDA];
    unsigned transaccion = 0;
    const int largoTrama = enmarcarTCP(e, mbap, sonda, LARGO_SONDA - 2, trama, &transaccion);
    Pruv_ObservarResultado(e, RESULTADO_SONDA);
    if (!escribirTramaTCP(e, mbap, trama, largoTrama)) return MODBUS_SIN_RESPUESTA;
    Pruv_Indicador(e, INDICADOR_RECIBIENDO);
    unsigned char r[TAM_BUFFER_MODBUS];
    PeticionTCP p{sonda, mbap, transaccion, 0};
    p.excepcionAjena = !e.pasoTCP.cuentasPendientes.empty();
    const int res = esperarRespuestaTCP(e, mbap ? e.tiempos.pasosModbusTCP : e.tiempos.pasosRtuTCP, p, r);
    if (res == MODBUS_OK || res == MODBUS_EXCEPCION) {
        Pruv_ObservarResultado(e, RESULTADO_EN_PASO);
        Pruv_Paso_EnPaso(e.pasoTCP);
        return MODBUS_OK;
    }
    if (res == MODBUS_TCP_TIEMPO || res == MODBUS_ERROR_CRC) {
        Pruv_Paso_SinRespuesta(e.pasoTCP, sonda, LARGO_SONDA - 2);
        Pruv_ObservarResultado(e, res == MODBUS_TCP_TIEMPO ? RESULTADO_TIEMPO : RESULTADO_CRC);
        if (!mbap) Pruv_TCP_MarcarCaducada(e);
    }
    return res;
}

int caminoTCP(Enlace& e, bool mbap, unsigned char* request, int requestLength, unsigned char* reply, int expected,
              int showErrors, int tcpPort, const char* server) {
    if (!server || !*server) {
        Pruv_FijarDetalleTransaccion(e, DETALLE_SIN_DIRECCION);
        return MODBUS_EXCEPCION;  // no write, no message, indicator idle
    }
    if (mbap && requestLength > MBAP_LONGITUD_MAXIMA) {
        Pruv_FijarDetalleTransaccion(e, DETALLE_PETICION_INVALIDA);
        return fallo(e, MODBUS_SIN_RESPUESTA);
    }

    if (!descartarPendientes(e)) {
        Pruv_FijarDetalleTransaccion(e, DETALLE_CERRADA);
        return fallo(e, MODBUS_TCP_CERRADO);
    }
    // RTU frames carry no transaction identifier: after a time-out the reply
    // may still come, so the request goes out on a fresh connection once it
    // has been quiet. That does not keep out a reply that a converter hands
    // to whichever client is connected, nor one that a Modbus TCP gateway
    // stamps with the identifier of the request it is waiting on: on a link
    // in doubt a probe goes first.
    if (!mbap) {
        const int renovada = Pruv_TCP_RenovarSiCaducada(e);
        if (renovada < 0) {
            Pruv_FijarDetalleTransaccion(e, DETALLE_RECONEXION);
            return fallo(e, MODBUS_SIN_RESPUESTA);
        }
        if (renovada == TCP_REABIERTA) esperarSilencioTCP(e);
    }
    if (e.pasoTCP.enDuda) {
        if (const int s = sondaTCP(e, mbap, request[0]); s != MODBUS_OK) return fallo(e, s);
    }

    unsigned char trama[MBAP_CABECERA + TAM_BUFFER_MODBUS];
    unsigned transaccion = 0;
    const int largoTrama = enmarcarTCP(e, mbap, request, requestLength, trama, &transaccion);
    if (!escribirTramaTCP(e, mbap, trama, largoTrama)) return fallo(e, MODBUS_SIN_RESPUESTA);

    Pruv_Indicador(e, INDICADOR_RECIBIENDO);
    const PeticionTCP p{request, mbap, transaccion, expected};
    const int r = esperarRespuestaTCP(e, mbap ? e.tiempos.pasosModbusTCP : e.tiempos.pasosRtuTCP, p, reply);
    if (r == MODBUS_OK || r == MODBUS_EXCEPCION || r == MODBUS_ERROR_CRC || r == MODBUS_TCP_TIEMPO)
        Pruv_ObservarResultado(e, r == MODBUS_OK ? RESULTADO_RESPUESTA
                               : r == MODBUS_EXCEPCION ? RESULTADO_EXCEPCION
                               : r == MODBUS_ERROR_CRC ? RESULTADO_CRC : RESULTADO_TIEMPO);
    if (r == MODBUS_OK) return exito(e);
    if (r == MODBUS_TCP_TIEMPO || r == MODBUS_ERROR_CRC) {
        if (!mbap) Pruv_TCP_MarcarCaducada(e);
        Pruv_Paso_SinRespuesta(e.pasoTCP, request, requestLength);
    }
    if (r == MODBUS_EXCEPCION) informar(showErrors, TXT_ERROR, !mbap, server, tcpPort);
    return fallo(e, r);
}

}  // namespace

int Transmitir(Enlace& e, const DestinoEnlace& d, unsigned char* request, int requestLength, unsigned char* reply,
               int expected, int showErrors) {
    if (e.enCurso) {
        Pruv_FijarDetalleTransaccion(e, DETALLE_OCUPADO);
        return MODBUS_OCUPADO;
    }
    e.enCurso = true;
    const EsperaViva_CancelacionDelEnlace cancelable(e.cancelacion);
    Pruv_FijarDetalleTransaccion(e, DETALLE_NINGUNO);
    EsperaViva_Inicio();
    if (e.pausaFinalDiferida) EsperaViva_Pausa(e.finDeLaPausa - Timer());
    Pruv_Indicador(e, INDICADOR_REPOSO);
    int r;
    if (!request || !reply || requestLength < 2 || requestLength > TAM_BUFFER_MODBUS - 2) {
        Pruv_FijarDetalleTransaccion(e, DETALLE_PETICION_INVALIDA);
        r = fallo(e, MODBUS_SIN_RESPUESTA);
    }
    else if (d.puerto < PUERTO_TCP)
        r = caminoSerie(e, d.puerto, request, requestLength, reply, expected, showErrors);
    else
        r = caminoTCP(e, d.tcpPuerto == TCP_PUERTO_MODBUS, request, requestLength, reply, expected, showErrors,
                      d.tcpPuerto, d.servidor);
    e.ultimo.resultado = r;
    Pruv_Enlace_Resultado(e, r);
    EsperaViva_Fin();
    e.enCurso = false;
    return r;
}

int Transmitir(Enlace& e, unsigned char* request, int requestLength, unsigned char* reply, int expected,
               int showErrors) {
    return Transmitir(e, DestinoDe(e), request, requestLength, reply, expected, showErrors);
}

void Pruv_Modbus_FijarPausas(Enlace& e, double seconds) {
    e.tiempos.pausa = seconds;
    e.tiempos.pausaTrasEscrituraTCP = seconds;
}

void Pruv_Modbus_FijarTiempos(Enlace& e, const TiemposModbus* t) { e.tiempos = t ? *t : TIEMPOS_MODBUS; }

void Pruv_Modbus_EnlaceAbierto(Enlace& e, int port) {
    if (port < PUERTO_TCP)
        e.pasoSerie.erase(port);
    else
        e.pasoTCP = PasoLinea{};
}

void Pruv_Modbus_PausaFinalDiferida(Enlace& e, int activa) {
    e.pausaFinalDiferida = activa != 0;
    e.finDeLaPausa = 0.0;
}

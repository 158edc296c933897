/*
 * Turns what the window link reports into lines of the traffic monitor and keeps a bus summary
 * beside them. Opening the window registers a frame observer, a result observer and the summary's
 * redraw; alCerrar takes them off again. Received bytes collect in a shared buffer that is written
 * out as one line before the next sent frame or result is shown, so the lines keep the order of
 * the exchange.
 */
#include "app/traffic_monitor.h"

#include <chrono>
#include <ctime>
#include <vector>

#include "lang/text_table.h"
#include "link/bus_summary.h"
#include "link/frame_trace.h"
#include "link/link.h"
#include "link/window_link.h"
#include "screens/traffic_monitor_screen.h"

namespace {

// The window, while open.
MonitorTrafico monitor;
// The window link's bus summary, while the window is open, and the observer
// that shows it anew after each outcome.
ResumenBus resumen;
// Token of the redraw observer, needed to take it off again; 0 while none is registered.
int fichaResumen = 0;

// A reply may arrive in pieces: they are joined and shown as one frame when
// the link has judged it (or the next request goes out).
std::vector<unsigned char> recibido;
// Framing of the latest piece received; it is applied to the whole joined frame.
int enmarcadoRecibido = TRAMA_RTU;

std::string horaActual() {
    using namespace std::chrono;
    const auto ahora = system_clock::now();
    const std::time_t t = system_clock::to_time_t(ahora);
    // The part below one second: 1750000000125 ms since the epoch gives 125. std::tm has no field
    // for it, so it is worked out apart.
    const auto ms = duration_cast<milliseconds>(ahora.time_since_epoch()).count() % 1000;
    char texto[32] = "";
    // localtime returns null for a time it cannot convert; the text then stays empty.
    if (const std::tm* local = std::localtime(&t))
        std::snprintf(texto, sizeof texto, "%02d:%02d:%02d.%03d", local->tm_hour, local->tm_min, local->tm_sec,
                      static_cast<int>(ms));
    return texto;
}

// Safe to call at each point where a reply may have ended: with nothing collected it adds no line,
// and clearing the buffer keeps a reply from showing twice. The time shown is that of writing the
// line, not of the first byte's arrival.
void mostrarRecibido() {
    if (recibido.empty()) return;
    MonitorTrafico_Linea(monitor, Pruv_LineaDeTrama(horaActual(), TRAMA_RECIBIDA, recibido.data(), static_cast<int>(recibido.size()),
                                      enmarcadoRecibido)
                        .c_str());
    recibido.clear();
}

// Pieces of a reply are only collected here. A reply of 7 bytes arriving as 3 and 4 gives no line
// until the result or the next sent frame calls mostrarRecibido.
void alVerTrama(int sentido, const unsigned char* bytes, int largo, int enmarcado) {
    if (sentido == TRAMA_RECIBIDA) {
        recibido.insert(recibido.end(), bytes, bytes + largo);
        enmarcadoRecibido = enmarcado;
        return;
    }
    // A reply still waiting belongs to the earlier request, so it goes above the new one.
    mostrarRecibido();
    MonitorTrafico_Linea(monitor, Pruv_LineaDeTrama(horaActual(), sentido, bytes, largo, enmarcado).c_str());
}

void alVerResultado(int resultado) {
    mostrarRecibido();
    // Stands for every result the switch does not name; a new result code needs its own case or it
    // reads as a reply.
    int entrada = TXT_RESULTADO_RESPUESTA;
    switch (resultado) {
    case RESULTADO_EXCEPCION: entrada = TXT_RESULTADO_EXCEPCION; break;
    case RESULTADO_TIEMPO: entrada = TXT_RESULTADO_TIEMPO; break;
    case RESULTADO_CRC: entrada = TXT_RESULTADO_CRC; break;
    case RESULTADO_AJENA: entrada = TXT_RESULTADO_AJENA; break;
    case RESULTADO_DISPOSITIVO_PERDIDO: entrada = TXT_RESULTADO_DISPOSITIVO_PERDIDO; break;
    case RESULTADO_SONDA: entrada = TXT_RESULTADO_SONDA; break;
    case RESULTADO_EN_PASO: entrada = TXT_RESULTADO_EN_PASO; break;
    default: break;
    }
    const std::string linea = horaActual() + "  --  " + TextoEntrada(entrada);
    MonitorTrafico_Linea(monitor, linea.c_str());
}

// The summary in the operator's language.
void mostrarResumen() {
    auto e = [](int n) { return etiqueta[n]; };
    // Filled by position: the order here must match the fields of TextosResumenBus, and the inner
    // braces hold its list of advice texts.
    const TextosResumenBus t{e(TXT_RESUMEN_UNIDAD),        e(TXT_RESUMEN_PEDIDAS),  e(TXT_RESUMEN_RESPUESTAS),
                             e(TXT_RESUMEN_MEDIANA),       e(TXT_RESUMEN_P95),      e(TXT_RESUMEN_MAXIMO),
                             e(TXT_RESUMEN_TIEMPOS),       e(TXT_RESUMEN_CRC),      e(TXT_RESUMEN_EXCEPCIONES),
                             e(TXT_RESUMEN_AJENAS),        e(TXT_RESUMEN_NINGUNA),
                             {e(TXT_CONSEJO_NUNCA_RESPONDE), e(TXT_CONSEJO_NADA_RESPONDE), e(TXT_CONSEJO_CRC_SIEMPRE),
                              e(TXT_CONSEJO_CRC_A_VECES), e(TXT_CONSEJO_LENTA), e(TXT_CONSEJO_A_VECES_CALLA),
                              e(TXT_CONSEJO_EXCEPCIONES), e(TXT_CONSEJO_AJENAS), e(TXT_CONSEJO_DISPOSITIVO)}};
    MonitorTrafico_Resumen(monitor, Pruv_TextoResumenBus(resumen, t).c_str());
}

void alReiniciar() {
    Pruv_ResumenBus_Reiniciar(resumen);
    mostrarResumen();
}

void alCerrar() {
    Pruv_FijarObservadorTramas(nullptr);
    Pruv_FijarObservadorResultados(nullptr);
    Pruv_DejarDeObservar(EnlaceDeLaVentana().observadores, fichaResumen);
    fichaResumen = 0;
    Pruv_ResumenBus_Dejar(resumen);
    // Bytes of an unfinished reply would otherwise head the first frame shown after reopening.
    recibido.clear();
}

}  // namespace

std::string Pruv_LineaDeTrama(const std::string& hora, int sentido, const unsigned char* bytes, int largo,
                              int enmarcado) {
    return hora + (sentido == TRAMA_ENVIADA ? "  TX  " : "  RX  ") + Pruv_DescribirTrama(sentido, bytes, largo, enmarcado) +
           "  |  " + Pruv_TramaHex(bytes, largo);
}

void Pruv_AbrirMonitorTrafico() {
    if (!etiqueta) return;
    const TextosMonitor textos{etiqueta[TXT_MONITOR_TRAFICO], etiqueta[TXT_PAUSA],   etiqueta[TXT_BORRAR],
                               etiqueta[TXT_COPIAR],          etiqueta[TXT_GUARDAR], etiqueta[TXT_CERRAR],
                               etiqueta[TXT_REINICIAR_RESUMEN]};
    // Read before the call below, which works on the same monitor object.
    const bool yaAbierto = monitor.panel > 0;
    if (MonitorTrafico_Abrir(monitor, textos, alCerrar, alReiniciar) < 0) return;
    Pruv_FijarObservadorTramas(alVerTrama);
    Pruv_FijarObservadorResultados(alVerResultado);
    // A second registration of the redraw would overwrite the token of the first, which could then
    // no longer be removed; returning here also keeps the counts gathered so far.
    if (yaAbierto) return;
    // The summary counts from the window's opening.
    Pruv_ResumenBus_Reiniciar(resumen);
    Pruv_ResumenBus_Observar(resumen, EnlaceDeLaVentana());
    fichaResumen = Pruv_ObservarResultados(EnlaceDeLaVentana().observadores, [](int) { mostrarResumen(); });
    mostrarResumen();
}

void Pruv_CerrarMonitorTrafico() { MonitorTrafico_Cerrar(monitor); }

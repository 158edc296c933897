#include "app/traffic_monitor.h"

#include <chrono>
#include <ctime>
#include <vector>

#include "lang/text_table.h"
#include "link/frame_trace.h"
#include "screens/traffic_monitor_screen.h"

namespace {

// The window, while open.
MonitorTrafico monitor;

// A reply may arrive in pieces: they are joined and shown as one frame when
// the link has judged it (or the next request goes out).
std::vector<unsigned char> recibido;
int enmarcadoRecibido = TRAMA_RTU;

std::string horaActual() {
    using namespace std::chrono;
    const auto ahora = system_clock::now();
    const std::time_t t = system_clock::to_time_t(ahora);
    const auto ms = duration_cast<milliseconds>(ahora.time_since_epoch()).count() % 1000;
    char texto[32] = "";
    if (const std::tm* local = std::localtime(&t))
        std::snprintf(texto, sizeof texto, "%02d:%02d:%02d.%03d", local->tm_hour, local->tm_min, local->tm_sec,
                      static_cast<int>(ms));
    return texto;
}

void mostrarRecibido() {
    if (recibido.empty()) return;
    MonitorTrafico_Linea(monitor, Pruv_LineaDeTrama(horaActual(), TRAMA_RECIBIDA, recibido.data(), static_cast<int>(recibido.size()),
                                      enmarcadoRecibido)
                        .c_str());
    recibido.clear();
}

void alVerTrama(int sentido, const unsigned char* bytes, int largo, int enmarcado) {
    if (sentido == TRAMA_RECIBIDA) {
        recibido.insert(recibido.end(), bytes, bytes + largo);
        enmarcadoRecibido = enmarcado;
        return;
    }
    mostrarRecibido();
    MonitorTrafico_Linea(monitor, Pruv_LineaDeTrama(horaActual(), sentido, bytes, largo, enmarcado).c_str());
}

void alVerResultado(int resultado) {
    mostrarRecibido();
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

void alCerrar() {
    Pruv_FijarObservadorTramas(nullptr);
    Pruv_FijarObservadorResultados(nullptr);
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
                               etiqueta[TXT_COPIAR],          etiqueta[TXT_GUARDAR], etiqueta[TXT_CERRAR]};
    if (MonitorTrafico_Abrir(monitor, textos, alCerrar) < 0) return;
    Pruv_FijarObservadorTramas(alVerTrama);
    Pruv_FijarObservadorResultados(alVerResultado);
}

void Pruv_CerrarMonitorTrafico() { MonitorTrafico_Cerrar(monitor); }

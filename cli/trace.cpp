#include "cli/trace.h"

#include <chrono>
#include <ctime>

#include "link/frame_trace.h"
#include "platform/local_time.h"

namespace kavro::cli {
namespace {

bool observando = false;
bool imprimir = false;
bool enTcp = false;
std::FILE* destino = nullptr;
int enmarcadoEnviado = TRAMA_RTU;
int bytesRecibidos = 0;  // since the last frame sent
int bytesDeEstaPeticion = 0;  // since the last frame sent or the last reply judged

std::string Ahora() {
    const auto t = std::chrono::system_clock::now();
    const std::time_t s = std::chrono::system_clock::to_time_t(t);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    const std::tm local = HoraLocal(s);
    char texto[40];
    std::strftime(texto, sizeof texto, "%Y-%m-%dT%H:%M:%S", &local);
    char conMs[48];
    std::snprintf(conMs, sizeof conMs, "%s.%03d", texto, static_cast<int>(ms));
    return conMs;
}

void Observador(int sentido, const unsigned char* bytes, int largo, int enmarcado) {
    if (sentido == TRAMA_ENVIADA) {
        enmarcadoEnviado = enmarcado;
        bytesRecibidos = 0;
        bytesDeEstaPeticion = 0;
    } else {
        bytesRecibidos += largo;
        bytesDeEstaPeticion += largo;
    }
    if (!imprimir) return;
    std::fprintf(destino, "%s %s %s  %s\n", Ahora().c_str(), sentido == TRAMA_ENVIADA ? "->" : "<-",
                 Pruv_TramaHex(bytes, largo).c_str(), Pruv_DescribirTrama(sentido, bytes, largo, enmarcado).c_str());
    std::fflush(destino);
}

// A transaction that fails before its request goes out (the connection found
// closed) must not count the previous transaction's reply as its own.
void AlJuzgar(int) { bytesDeEstaPeticion = 0; }

}  // namespace

void ObservarEnlace(bool conImpresion, std::FILE* d, bool tcp) {
    observando = true;
    imprimir = conImpresion;
    destino = d;
    enTcp = tcp;
    Pruv_FijarObservadorTramas(Observador);
    Pruv_FijarObservadorResultados(AlJuzgar);
}

bool NadaRecibidoDesdeLaPeticion() { return observando && bytesDeEstaPeticion == 0; }

std::string PistaDeEnmarcado() {
    if (!observando) return "";
    const std::string vino = bytesRecibidos == 0 ? "nothing came back"
                                                 : std::to_string(bytesRecibidos) + " bytes came back that form no reply";
    if (!enTcp) {
        return vino + (bytesRecibidos == 0 ? "; check the unit address (--unit), the wiring and --baud"
                                           : "; check --baud and --framing (8N1, 8O1, 8E1, 8N2)");
    }
    if (enmarcadoEnviado == TRAMA_MBAP) return vino + "; if the gateway expects RTU frames over TCP, try --framing rtu";
    return vino + "; if the gateway speaks Modbus TCP, try --framing tcp";
}

}  // namespace kavro::cli

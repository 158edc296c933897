/*
 * Watches the frames of a link, prints them on request and counts the bytes that come back, so
 * that a failed request can be explained. ObservarEnlace registers two callbacks that update one
 * shared Traza: a sent frame resets both counts, a received one adds to both, and a judged result
 * clears only the count of the current request. The query functions read those counts, and give
 * false or an empty text while the link is not watched.
 */
#include "cli/trace.h"

#include <chrono>
#include <ctime>

#include "link/frame_trace.h"
#include "link/link.h"
#include "platform/local_time.h"

namespace kavro::cli {
namespace {

std::string Ahora() {
    const auto t = std::chrono::system_clock::now();
    const std::time_t s = std::chrono::system_clock::to_time_t(t);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    const std::tm local = HoraLocal(s);
    char texto[40];
    std::strftime(texto, sizeof texto, "%Y-%m-%dT%H:%M:%S", &local);
    char conMs[48];
    // Padded to three digits, so 5 ms gives ".005".
    std::snprintf(conMs, sizeof conMs, "%s.%03d", texto, static_cast<int>(ms));
    return conMs;
}

void Observador(Traza& t, int sentido, const unsigned char* bytes, int largo, int enmarcado) {
    if (sentido == TRAMA_ENVIADA) {
        t.enmarcadoEnviado = enmarcado;
        t.bytesRecibidos = 0;
        t.bytesDeEstaPeticion = 0;
    } else {
        t.bytesRecibidos += largo;
        t.bytesDeEstaPeticion += largo;
    }
    // Counting comes first, so the hints work without printing too.
    if (!t.imprimir) return;
    std::fprintf(t.destino, "%s %s %s  %s\n", Ahora().c_str(), sentido == TRAMA_ENVIADA ? "->" : "<-",
                 Pruv_TramaHex(bytes, largo).c_str(), Pruv_DescribirTrama(sentido, bytes, largo, enmarcado).c_str());
    std::fflush(t.destino);
}

// A transaction that fails before its request goes out (the connection found
// closed) must not count the previous transaction's reply as its own.
void AlJuzgar(Traza& t) { t.bytesDeEstaPeticion = 0; }

}  // namespace

void ObservarEnlace(::Enlace& enlace, Traza& t, bool conImpresion, std::FILE* d, bool tcp) {
    t.imprimir = conImpresion;
    t.destino = d;
    t.enTcp = tcp;
    // A second call only changes the settings above; registering again would count each frame
    // twice.
    if (t.observando) return;
    t.observando = true;
    Traza* traza = &t;
    Pruv_ObservarTramas(enlace.observadores, [traza](int sentido, const unsigned char* b, int largo, int enmarcado) {
        Observador(*traza, sentido, b, largo, enmarcado);
    });
    Pruv_ObservarResultados(enlace.observadores, [traza](int) { AlJuzgar(*traza); });
}

bool NadaRecibidoDesdeLaPeticion(const Traza& t) { return t.observando && t.bytesDeEstaPeticion == 0; }

std::string PistaDeEnmarcado(const Traza& t) {
    // This count survives the judging of a result. The other one is cleared by it, and would
    // report that nothing came back even after 5 stray bytes.
    const int bytesRecibidos = t.bytesRecibidos;
    if (!t.observando) return "";
    const std::string vino = bytesRecibidos == 0 ? "nothing came back"
                                                 : std::to_string(bytesRecibidos) + " bytes came back that form no reply";
    if (!t.enTcp) {
        return vino + (bytesRecibidos == 0 ? "; check the unit address (--unit), the wiring and --baud"
                                           : "; check --baud and --framing (8N1, 8O1, 8E1, 8N2)");
    }
    // Over TCP the hint names the framing that the last request did not use.
    if (t.enmarcadoEnviado == TRAMA_MBAP) return vino + "; if the gateway expects RTU frames over TCP, try --framing rtu";
    return vino + "; if the gateway speaks Modbus TCP, try --framing tcp";
}

}  // namespace kavro::cli

#include "memory_link.h"

#include <algorithm>
#include <cstring>

#include "lang/text_table.h"
#include "link/error_reporter.h"
#include "link/indicator.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "platform/clock.h"
#include "platform/live_wait.h"
#include "platform/serial.h"
#include "platform/tcp.h"

char** etiqueta = nullptr;

namespace memory_link {
namespace {

std::vector<Rafaga> rafagas;
std::size_t siguiente = 0;          // the next burst not yet arrived
std::vector<std::uint8_t> llegado;  // serial: bytes of the bursts arrived and not yet read
double reloj = 0.0;
double tiempoSerie = 1.0;
bool reapertura = true;

// Serial: the next burst arrives when the engine waits for more.
bool llegaOtra() {
    while (siguiente < rafagas.size()) {
        const Rafaga& r = rafagas[siguiente++];
        if (r.evento != Evento::DATOS) continue;
        llegado.insert(llegado.end(), r.bytes.begin(), r.bytes.end());
        return true;
    }
    return false;
}

}  // namespace

void Preparar(std::vector<Rafaga> nuevas, bool reaperturaPosible) {
    rafagas = std::move(nuevas);
    siguiente = 0;
    llegado.clear();
    reapertura = reaperturaPosible;
    TCP_Rx_Status = 0;
    TCP_Bytes_Rx = 0;
}

}  // namespace memory_link

using namespace memory_link;

void Delay(double seconds) { reloj += std::max(0.0, seconds); }
double Timer() { return reloj; }

// No interface here: a busy stretch is a plain wait on the same clock.
void EsperaViva_Inicio() {}
void EsperaViva_Fin() {}
bool EsperaViva_Ocupado() { return false; }
void EsperaViva_Atender() {}
void EsperaViva_Pausa(double seconds) { Delay(seconds); }
bool EsperaViva_Cancelada() { return false; }  // nobody presses Ctrl-C here
EsperaViva_CancelacionDelEnlace::EsperaViva_CancelacionDelEnlace(const volatile std::sig_atomic_t*)
    : anterior_(nullptr), puesta_(false) {}
EsperaViva_CancelacionDelEnlace::~EsperaViva_CancelacionDelEnlace() = default;

void Pruv_Indicador(Enlace&, EstadoIndicador) {}
void Pruv_Visualiza_mensaje_de_error(const char* title, const char* message) {
    // Whatever the engine reports must be readable texts.
    (void)std::strlen(title);
    (void)std::strlen(message);
}

int FlushInQ(int) {
    llegado.clear();
    return 0;
}
int FlushOutQ(int) { return 0; }
int SetComTime(int, double seconds) {
    tiempoSerie = seconds;
    return 0;
}
int ComWrt(int, const unsigned char*, int count) { return count; }
int ComRd(int, unsigned char* buffer, int count) {
    int leidos = 0;
    while (leidos < count) {
        if (llegado.empty() && !llegaOtra()) {
            reloj += tiempoSerie;  // the rest never comes: the time-out runs out
            break;
        }
        const int n = std::min(count - leidos, static_cast<int>(llegado.size()));
        if (n == 0) continue;  // an empty burst
        std::memcpy(buffer + leidos, llegado.data(), static_cast<std::size_t>(n));
        llegado.erase(llegado.begin(), llegado.begin() + n);
        leidos += n;
    }
    return leidos;
}

int ClientTCPWrite(unsigned int, const void*, std::size_t count, unsigned int) { return static_cast<int>(count); }
int ProcessTCPEvents() { return 0; }
int ProcessTCPEventsWait(double maxSeconds) {
    if (siguiente >= rafagas.size()) {
        reloj += std::max(0.0, maxSeconds);
        return 0;
    }
    const Rafaga& r = rafagas[siguiente++];
    switch (r.evento) {
    case Evento::DATOS: {
        // One data event delivers at most what one read takes.
        const std::size_t n = std::min(r.bytes.size(), std::size_t{255});
        if (n > 0) std::memcpy(Buffer_Rx_TCP, r.bytes.data(), n);
        TCP_Bytes_Rx = static_cast<int>(n);
        TCP_Rx_Status = 1;
        break;
    }
    case Evento::CIERRE: TCP_Rx_Status = 2; break;
    case Evento::ERROR_LECTURA: TCP_Rx_Status = TCP_ERROR_LECTURA; break;
    }
    return 1;
}

void Pruv_TCP_MarcarCaducada(Enlace&) {}
int Pruv_TCP_RenovarSiCaducada(Enlace&) { return reapertura ? 1 : TCP_ERROR_CONEXION; }
// The in-memory serial line never goes away.
void Pruv_Serie_MarcarPerdida(Enlace&, int) {}
int Pruv_Serie_RecuperarSiPerdida(Enlace&, int, double) { return 1; }
// The in-memory link is always open.
int Pruv_Abrir_Puerto(Enlace&, unsigned int, int, int, int, int, unsigned short, const char*) { return 0; }
int Pruv_Cerrar_Puerto(Enlace&, int) { return 0; }

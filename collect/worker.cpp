#include "collect/worker.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "cli/errors.h"
#include "cli/link_open.h"
#include "collect/log.h"
#include "collect/meter_reads.h"
#include "collect/record.h"

namespace kavro::collect {
namespace {

using Reloj = std::chrono::steady_clock;
constexpr auto PASO = std::chrono::milliseconds(20);
// The result stored for the reads of a link that could not be opened: no
// answer from the meter.
constexpr int SIN_ENLACE = -1;

Reloj::duration Segundos(double s) { return std::chrono::duration_cast<Reloj::duration>(std::chrono::duration<double>(s)); }

// Waits until `momento` or a stop, in short steps. False on a stop.
bool Esperar(Reloj::time_point momento, const volatile std::sig_atomic_t* parar) {
    while (!*parar && Reloj::now() < momento) std::this_thread::sleep_for(std::min<Reloj::duration>(PASO, momento - Reloj::now()));
    return !*parar;
}

// The whole line, or false when the collector has gone.
bool Enviar(int fd, const std::string& s) {
    std::size_t hecho = 0;
    while (hecho < s.size()) {
        const ssize_t n = ::write(fd, s.data() + hecho, s.size() - hecho);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        hecho += static_cast<std::size_t>(n);
    }
    return true;
}

// kavro-cli's explanations suggest its options ("try --framing tcp"); here
// the same choice is a key of the link's section.
std::string ComoClave(std::string texto) {
    const std::string opcion = "--framing ";
    for (auto i = texto.find(opcion); i != std::string::npos; i = texto.find(opcion, i)) texto.replace(i, opcion.size(), "framing = ");
    return texto;
}

}  // namespace

int TrabajarEnlace(const ConfiguracionColector& config, const EnlaceColector& enlace, int primerMedidor, int salida,
                   const volatile std::sig_atomic_t* parar) {
    const char* nombre = enlace.nombre.c_str();
    cli::Conexion c{};
    cli::AjustarEnlace(enlace.opciones, c);
    bool abierto = false;
    double pausa = 0;                         // 0 while the link works
    Reloj::time_point proximoIntento = Reloj::now();
    const Reloj::duration intervalo = Segundos(enlace.intervalo);
    Reloj::time_point tick = Reloj::now();

    while (!*parar) {
        for (std::size_t i = 0; i < enlace.medidores.size() && !*parar; ++i) {
            const MedidorColector& m = enlace.medidores[i];
            LecturaMedidor l;
            l.medidor = primerMedidor + static_cast<int>(i);
            if (!abierto && Reloj::now() >= proximoIntento) {
                std::string motivo;
                cli::Opciones o = enlace.opciones;
                o.unidad = m.unidad;
                if (cli::AbrirEnlace(o, c, motivo) == 1) {
                    abierto = true;
                    if (pausa > 0) Anotar(Nivel::Info, "link %s: open again", nombre);
                    else Anotar(Nivel::Depuracion, "link %s: open (%s)", nombre, enlace.descripcion.c_str());
                } else {
                    pausa = pausa > 0 ? std::min(2 * pausa, config.reaperturaMaxima) : config.reaperturaMinima;
                    proximoIntento = Reloj::now() + Segundos(pausa);
                    Anotar(Nivel::Aviso, "link %s: %s; next try in %g s", nombre, motivo.c_str(), pausa);
                }
            }
            l.tiempoMs = AhoraMs();
            if (abierto) {
                c.unidad = static_cast<std::uint8_t>(m.unidad);
                c.enlace->ajustes.identidad = c.unidad;
                l.resultado = LeerMedidor(enlace.bloques, c, l.muestras);
                if (l.resultado < 0) {
                    Anotar(Nivel::Aviso, "link %s: meter %s (unit %d): %s", nombre, m.nombre.c_str(), m.unidad,
                           ComoClave(cli::ExplicarUltimoFallo(c)).c_str());
                    // The failure may have left the link dead: it is opened afresh
                    // for the next meter, at once the first time.
                    cli::CerrarEnlace(c);
                    abierto = false;
                    if (pausa == 0) proximoIntento = Reloj::now();
                } else {
                    pausa = 0;
                }
            } else {
                l.resultado = SIN_ENLACE;
                MuestrasHueco(enlace.bloques, SIN_ENLACE, l.muestras);
            }
            if (!Enviar(salida, CodificarLectura(l))) return 0;
        }
        // The next tick after now: a round that overran skips what it missed.
        const Reloj::time_point ahora = Reloj::now();
        tick += intervalo;
        if (tick <= ahora) tick += ((ahora - tick) / intervalo + 1) * intervalo;
        if (!Esperar(tick, parar)) break;
    }
    if (abierto) cli::CerrarEnlace(c);
    return 0;
}

}  // namespace kavro::collect

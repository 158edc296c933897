// scan: which unit addresses answer on the link, one short request each.
#include <unistd.h>

#include <string>

#include "cli/commands.h"
#include "cli/errors.h"
#include "cli/link_open.h"
#include "cli/readout.h"
#include "link/engine.h"
#include "link/link.h"
#include "meter/block_io.h"
#include "meter/decode.h"
#include "meter/register_map.h"

namespace kavro::cli {
namespace {

constexpr double ESPERA_POR_UNIDAD = 0.3;  // s, without --timeout
constexpr int INTENTOS_POR_UNIDAD = 1;

// A unit that answers the temperature request is a KAVRO meter; its
// temperature and voltage say which one it is on the bench.
std::string Identidad(const Conexion& c) {
    ::Enlace& e = *c.enlace;
    std::string t = "KAVRO meter";
    if (LeerBloque(e, REG_TEMPERATURA) == 1) t += ", temperature " + NumeroFloat(FloatRespuesta(e.rx, 0)).texto + " degC";
    if (LeerBloque(e, REG_TENSION) == 1) t += ", voltage " + NumeroFloat(FloatRespuesta(e.rx, 0)).texto + " V";
    return t;
}

}  // namespace

int ExplorarUnidades(const Opciones& o, Conexion& c, const volatile std::sig_atomic_t* parar, std::FILE* salida,
                     std::FILE* errores) {
    AjustarEspera(o, c, o.espera.value_or(ESPERA_POR_UNIDAD), INTENTOS_POR_UNIDAD);
    const bool terminal = isatty(fileno(errores)) == 1;
    const int total = o.ultimaUnidad - o.primeraUnidad + 1;
    int encontradas = 0;
    for (int u = o.primeraUnidad; u <= o.ultimaUnidad && !*parar; ++u) {
        if (terminal) {
            std::fprintf(errores, "\rscanning unit %d (%d of %d), %d found ", u, u - o.primeraUnidad + 1, total, encontradas);
            std::fflush(errores);
        }
        const auto unidad = static_cast<std::uint8_t>(u);
        // A gateway that drops a used connection just as this unit is asked
        // must not hide it: the request goes once more on a new connection.
        const int r = LeerConReenvio(o, c, [&] {
            c.enlace->ajustes.identidad = unidad;  // the link reopened keeps the unit of the options
            return LeerBloque(*c.enlace, REG_TEMPERATURA);
        });
        if (r != 1 && *parar) break;  // the wait was cut short: nothing known of this unit
        const UltimaTransaccion t = UltimaTransaccionMedidor(*c.enlace);
        std::string linea;
        if (r == 1) {
            linea = Identidad(c);
        } else if (t.resultado == MODBUS_EXCEPCION || t.respuestaAjena) {
            // Something answers at this address, but not as the meter would.
            linea = "answers, but not as a KAVRO meter: " + ExplicarUltimoFallo(c);
        }
        if (!linea.empty()) {
            ++encontradas;
            if (terminal) std::fputs("\r\033[K", errores);
            std::fprintf(salida, "unit %d: %s\n", u, linea.c_str());
            std::fflush(salida);
        }
        // A gateway that drops the connection for an absent unit (again on
        // the new connection), or during the found unit's identity reads:
        // reconnect and go on, so that the next unit is asked on a live one.
        if (UltimaTransaccionMedidor(*c.enlace).resultado == MODBUS_TCP_CERRADO) {
            std::string error;
            CerrarEnlace(c);
            if (AbrirEnlace(o, c, error) != 1) {
                if (terminal) std::fputs("\n", errores);
                std::fprintf(errores, "kavro-cli: the link was lost at unit %d: %s\n", u, error.c_str());
                return -1;
            }
        }
    }
    if (terminal) std::fputs("\r\033[K", errores);
    std::fprintf(errores, "kavro-cli: scan %s: %d of %d unit addresses answered\n", *parar ? "interrupted" : "done",
                 encontradas, total);
    return encontradas > 0 ? 1 : -1;
}

}  // namespace kavro::cli

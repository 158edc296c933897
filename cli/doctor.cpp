// doctor: asks each unit a few times, prints the bus summary with its advice,
// and on a line where nothing answers well tries the other settings.
#include <initializer_list>
#include <string>

#include "cli/commands.h"
#include "cli/link_open.h"
#include "link/bus_summary.h"
#include "link/engine.h"
#include "link/link.h"
#include "link/link_settings.h"
#include "meter/block_io.h"
#include "meter/register_map.h"

namespace kavro::cli {
namespace {

constexpr double ESPERA_POR_PETICION = 1.0;  // s, without --timeout; one attempt each
constexpr int VECES_POR_UNIDAD = 5;          // without --count
// A unit that let this many waits run out and sent nothing is asked no more
// with the usual wait...
constexpr int SILENCIOS_BASTAN = 2;
// ...but once with this many times the wait, so that a slow unit shows as
// slow (its time beside the wait it missed) and not as silent.
constexpr double FACTOR_ESPERA_LARGA = 4.0;

constexpr int SALIDA_BIEN = 0, SALIDA_HALLAZGO = 1, SALIDA_NADA = 2;

bool NadaVino(const EstadisticaUnidad& u) { return u.respuestas == 0 && u.crc == 0 && u.ajenas == 0; }

// One request to `unidad`; a gateway that drops the connection costs the
// request once more on a new one, and leaves a live connection behind.
int Preguntar(const Opciones& o, Conexion& c, int unidad) {
    const int r = LeerConReenvio(o, c, [&] {
        c.enlace->ajustes.identidad = static_cast<std::uint8_t>(unidad);
        return LeerBloque(*c.enlace, REG_TEMPERATURA);
    });
    if (c.enlace->ultimo.resultado == MODBUS_TCP_CERRADO) {
        std::string error;
        CerrarEnlace(c);
        AbrirEnlace(o, c, error);
    }
    return r;
}

// The settings to try after those given: on TCP the other framing, on a
// serial port the common baud rates and framings.
struct Ajuste {
    Opciones o;
    std::string como;  // the options that select it
};

std::vector<Ajuste> OtrosAjustes(const Opciones& o) {
    std::vector<Ajuste> v;
    if (o.medio == MedioEnlace::Tcp) {
        Ajuste a{o, ""};
        const bool modbusTcp = PuertoDeTrama(o) == TCP_PUERTO_MODBUS;
        a.o.tramaTcp = modbusTcp ? TramaTcp::Rtu : TramaTcp::ModbusTcp;
        a.como = modbusTcp ? "--framing rtu (RTU frames over TCP)" : "--framing tcp (Modbus TCP)";
        v.push_back(a);
        return v;
    }
    struct Modo {
        const char* nombre;
        int modo;
    };
    for (const long baudios : {9600L, 19200L, 38400L, 57600L, 115200L}) {
        for (const Modo m : {Modo{"8N1", 0}, Modo{"8E1", 2}, Modo{"8O1", 1}, Modo{"8N2", 3}}) {
            if (baudios == o.baudios && m.modo == o.modo) continue;
            Ajuste a{o, "--baud " + std::to_string(baudios) + " --framing " + m.nombre};
            a.o.baudios = static_cast<int>(baudios);
            a.o.modo = m.modo;
            Pruv_TramaDeModo(a.o.modo, &a.o.bits, &a.o.paridad, &a.o.stops);
            v.push_back(a);
        }
    }
    return v;
}

// Tries each of the other settings on `unidad` until one gets a good reply;
// the link is left open to the settings given.
void ProbarOtrosAjustes(const Opciones& o, Conexion& c, int unidad, double espera, const volatile std::sig_atomic_t* parar,
                        std::FILE* salida) {
    std::fprintf(salida, "\nNo unit answered well; trying other settings on unit %d:\n", unidad);
    std::fflush(salida);
    std::string hallado;
    for (const Ajuste& a : OtrosAjustes(o)) {
        if (*parar) break;
        std::string error;
        CerrarEnlace(c);
        if (AbrirEnlace(a.o, c, error) != 1) continue;
        AjustarEspera(a.o, c, espera, 1);
        c.enlace->ajustes.identidad = static_cast<std::uint8_t>(unidad);
        if (LeerBloque(*c.enlace, REG_TEMPERATURA) == 1) {
            hallado = a.como;
            break;
        }
    }
    if (!hallado.empty()) std::fprintf(salida, "unit %d answers with %s\n", unidad, hallado.c_str());
    else if (!*parar) std::fprintf(salida, "no other settings got an answer from unit %d\n", unidad);
    std::string error;
    CerrarEnlace(c);
    AbrirEnlace(o, c, error);
}

}  // namespace

int DiagnosticarBus(const Opciones& o, Conexion& c, const volatile std::sig_atomic_t* parar, std::FILE* salida,
                    std::FILE* errores) {
    const double espera = o.espera.value_or(ESPERA_POR_PETICION);
    const long veces = o.cuenta.value_or(VECES_POR_UNIDAD);
    const std::vector<int> unidades = o.unidades.empty() ? std::vector<int>{o.unidad} : o.unidades;
    AjustarEspera(o, c, espera, 1);

    ResumenBus r;
    Pruv_ResumenBus_Observar(r, *c.enlace);
    for (const int u : unidades) {
        for (long i = 0; i < veces && !*parar; ++i) {
            Preguntar(o, c, u);
            const EstadisticaUnidad& s = r.unidades[u];
            if (NadaVino(s) && s.tiempos >= SILENCIOS_BASTAN) break;
        }
        if (*parar) break;
        if (const EstadisticaUnidad& s = r.unidades[u]; NadaVino(s) && s.tiempos > 0) {
            AjustarEspera(o, c, espera * FACTOR_ESPERA_LARGA, 1);
            Preguntar(o, c, u);
            AjustarEspera(o, c, espera, 1);
        }
    }
    Pruv_ResumenBus_Dejar(r);

    std::fputs(Pruv_TextoResumenBus(r).c_str(), salida);
    bool algunaBuena = false, algoVino = false;
    for (const auto& [unidad, s] : r.unidades) {
        algunaBuena = algunaBuena || s.respuestas > s.excepciones;
        algoVino = algoVino || !NadaVino(s);
    }
    if (!algunaBuena && !unidades.empty() && !*parar) ProbarOtrosAjustes(o, c, unidades.front(), espera, parar, salida);
    if (*parar) std::fputs("kavro-cli: doctor interrupted\n", errores);
    if (std::fflush(salida) != 0) return SALIDA_HALLAZGO;
    if (!algoVino) return SALIDA_NADA;
    return Pruv_ConsejosBus(r).empty() && !*parar ? SALIDA_BIEN : SALIDA_HALLAZGO;
}

}  // namespace kavro::cli

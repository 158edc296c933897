#include "cli/link_open.h"

#include <cstdio>
#include <optional>

#include "cli/trace.h"
#include "link/engine.h"
#include "link/frames.h"
#include "link/link.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "link/timing.h"
#include "meter/block_io.h"
#include "platform/live_wait.h"
#include "platform/serial.h"
#include "platform/tcp.h"

namespace kavro::cli {
namespace {
constexpr int COLA_SERIE = 4096;
// A device given by path is opened under this port number; the engine then
// addresses it by number like any other serial port.
constexpr int PUERTO_DISPOSITIVO = 1;

// --pause, on top of the timing table `t`.
void aplicarPausa(const Opciones& o, ::Enlace& e, TiemposModbus& t) {
    if (!o.pausa) return;
    t.pausa = *o.pausa;
    t.pausaTrasEscrituraTCP = *o.pausa;
    // A shortened pause is the user's choice for a faster gateway: then the
    // pause that ends a transaction is only kept before the next one, and a
    // command's last transaction costs none.
    Pruv_Modbus_PausaFinalDiferida(e, *o.pausa < TIEMPOS_MODBUS.pausa ? 1 : 0);
}
}  // namespace

void AjustarEspera(const Opciones& o, Conexion& c, double segundos, int intentos) {
    TiemposModbus t = TIEMPOS_MODBUS;
    t.intentosSerie = intentos;
    t.serieRespuesta = segundos;
    const int pasos = static_cast<int>(segundos / t.pasoEsperaTCP + 0.5);
    t.pasosModbusTCP = pasos;
    t.pasosRtuTCP = pasos;
    aplicarPausa(o, *c.enlace, t);
    Pruv_Modbus_FijarTiempos(*c.enlace, &t);
}

void AjustarEnlace(const Opciones& o, Conexion& c) {
    if (o.espera) {
        AjustarEspera(o, c, *o.espera, TIEMPOS_MODBUS.intentosSerie);
    } else {
        TiemposModbus t = TIEMPOS_MODBUS;
        aplicarPausa(o, *c.enlace, t);
        Pruv_Modbus_FijarTiempos(*c.enlace, &t);
    }
    ObservarEnlace(*c.enlace, *c.traza, o.traza, stderr, o.enlace == Enlace::Tcp);
}

int AbrirEnlace(const Opciones& o, Conexion& c, std::string& error) {
    ::Enlace& e = *c.enlace;
    AjustesEnlace& a = e.ajustes;
    a.identidad = static_cast<std::uint8_t>(o.unidad);
    a.velocidad = o.baudios;
    a.modo = o.modo;
    a.bits = o.bits;
    a.paridad = o.paridad;
    a.stops = o.stops;
    a.telefono[0] = '\0';
    a.puertoDeTrama = 0;
    int r = 0;
    if (o.enlace == Enlace::Tcp) {
        a.puerto = PUERTO_TCP;
        // The address field holds 15 characters; the tool's host may be a
        // longer name or an IPv6 literal, which the connection resolves (and
        // the link keeps whole). A host the field cannot hold is left out of
        // it rather than cut short.
        std::snprintf(a.ip, sizeof a.ip, "%s", o.host.size() < sizeof a.ip ? o.host.c_str() : "");
        a.tcpPuerto = o.puertoTcp;
        a.puertoDeTrama = PuertoDeTrama(o);
        r = Pruv_Abrir_Puerto(e, static_cast<unsigned>(a.puerto), a.velocidad, a.bits, a.paridad, a.stops,
                              static_cast<unsigned short>(a.tcpPuerto), o.host.c_str());
        // An IPv6 address is written in brackets before its port.
        const std::string servidor = o.host.find(':') == std::string::npos ? o.host : "[" + o.host + "]";
        if (r < 0) error = "cannot connect to " + servidor + ":" + std::to_string(o.puertoTcp) + ": " + GetTCPErrorString(r);
    } else {
        a.ip[0] = '\0';
        a.tcpPuerto = 0;
        if (o.dispositivo.empty()) {
            a.puerto = o.puertoSerie;
            r = Pruv_Abrir_Puerto(e, static_cast<unsigned>(a.puerto), a.velocidad, a.bits, a.paridad, a.stops, 0, a.ip);
        } else {
            a.puerto = PUERTO_DISPOSITIVO;
            r = OpenComConfig(a.puerto, o.dispositivo.c_str(), a.velocidad, a.paridad, a.bits, a.stops, COLA_SERIE,
                              COLA_SERIE);
        }
        if (r < 0) {
            const std::string nombre = o.dispositivo.empty() ? "COM" + std::to_string(o.puertoSerie) : o.dispositivo;
            error = "cannot open " + nombre + ": " + GetRS232ErrorString(r);
        }
    }
    if (r < 0) return -1;
    c.puerto = a.puerto;
    c.unidad = a.identidad;
    c.tcpPuerto = o.enlace == Enlace::Tcp ? PuertoDeTrama(o) : 0;
    c.ip = o.enlace == Enlace::Tcp ? o.host : std::string();
    return 1;
}

void CerrarEnlace(const Conexion& c) { Pruv_Cerrar_Puerto(*c.enlace, c.enlace->ajustes.puerto); }

std::string DescribirEnlace(const Opciones& o) {
    if (o.enlace == Enlace::Tcp) return "tcp " + o.host + ":" + std::to_string(o.puertoTcp);
    return "serial " + (o.dispositivo.empty() ? "COM" + std::to_string(o.puertoSerie) : o.dispositivo);
}

bool CerradaAntesDeResponder(const Conexion& c) {
    const UltimaTransaccion& t = UltimaTransaccionMedidor(*c.enlace);
    return t.funcion == FC_LEER_REGISTROS && t.resultado == MODBUS_TCP_CERRADO && NadaRecibidoDesdeLaPeticion(*c.traza);
}

int LeerConReenvio(const Opciones& o, Conexion& c, const std::function<int()>& leer) {
    if (leer() == 1) return 1;
    if (!CerradaAntesDeResponder(c) || Pruv_Enlace_Cancelado(*c.enlace)) return -1;
    // A gateway that closes idle or much-used connections: the request never
    // reached the meter, or its reply never left; a read may go again.
    std::string error;
    CerrarEnlace(c);
    if (AbrirEnlace(o, c, error) != 1) return -1;
    return leer();
}

}  // namespace kavro::cli

#include "cli/link_open.h"

#include <cstdio>
#include <optional>

#include "cli/trace.h"
#include "link/engine.h"
#include "link/frames.h"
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
TiemposModbus tiempos = TIEMPOS_MODBUS;
std::optional<double> pausaElegida;  // --pause, seconds

void aplicarPausa() {
    if (!pausaElegida) return;
    tiempos.pausa = *pausaElegida;
    tiempos.pausaTrasEscrituraTCP = *pausaElegida;
    // A shortened pause is the user's choice for a faster gateway: then the
    // pause that ends a transaction is only kept before the next one, and a
    // command's last transaction costs none.
    Pruv_Modbus_PausaFinalDiferida(*pausaElegida < TIEMPOS_MODBUS.pausa ? 1 : 0);
}
}  // namespace

void AjustarEspera(double segundos, int intentos) {
    tiempos = TIEMPOS_MODBUS;
    tiempos.intentosSerie = intentos;
    tiempos.serieRespuesta = segundos;
    const int pasos = static_cast<int>(segundos / tiempos.pasoEsperaTCP + 0.5);
    tiempos.pasosModbusTCP = pasos;
    tiempos.pasosRtuTCP = pasos;
    aplicarPausa();
    Pruv_Modbus_FijarTiempos(&tiempos);
}

void AjustarEnlace(const Opciones& o) {
    pausaElegida = o.pausa;
    aplicarPausa();
    if (o.espera)
        AjustarEspera(*o.espera, TIEMPOS_MODBUS.intentosSerie);
    else
        Pruv_Modbus_FijarTiempos(&tiempos);
    ObservarEnlace(o.traza, stderr, o.enlace == Enlace::Tcp);
}

int AbrirEnlace(const Opciones& o, Conexion& c, std::string& error) {
    Identidad = static_cast<std::uint8_t>(o.unidad);
    Velocidad = o.baudios;
    Modo = o.modo;
    Bits = o.bits;
    Paridad = o.paridad;
    Stops = o.stops;
    Telefono[0] = '\0';
    int r = 0;
    if (o.enlace == Enlace::Tcp) {
        Puerto = PUERTO_TCP;
        // The window's address field holds 15 characters; the tool's host may
        // be a longer name or an IPv6 literal, which the connection resolves.
        // A host IP cannot hold is left out of it rather than cut short.
        std::snprintf(IP, sizeof IP, "%s", o.host.size() < sizeof IP ? o.host.c_str() : "");
        TCP_Puerto = o.puertoTcp;
        r = Pruv_Abrir_Puerto(static_cast<unsigned>(Puerto), Velocidad, Bits, Paridad, Stops,
                              static_cast<unsigned short>(TCP_Puerto), o.host.c_str());
        // An IPv6 address is written in brackets before its port.
        const std::string servidor = o.host.find(':') == std::string::npos ? o.host : "[" + o.host + "]";
        if (r < 0) error = "cannot connect to " + servidor + ":" + std::to_string(o.puertoTcp) + ": " + GetTCPErrorString(r);
    } else {
        IP[0] = '\0';
        TCP_Puerto = 0;
        if (o.dispositivo.empty()) {
            Puerto = o.puertoSerie;
            r = Pruv_Abrir_Puerto(static_cast<unsigned>(Puerto), Velocidad, Bits, Paridad, Stops, 0, IP);
        } else {
            Puerto = PUERTO_DISPOSITIVO;
            r = OpenComConfig(Puerto, o.dispositivo.c_str(), Velocidad, Paridad, Bits, Stops, COLA_SERIE, COLA_SERIE);
        }
        if (r < 0) {
            const std::string nombre = o.dispositivo.empty() ? "COM" + std::to_string(o.puertoSerie) : o.dispositivo;
            error = "cannot open " + nombre + ": " + GetRS232ErrorString(r);
        }
    }
    if (r < 0) return -1;
    c = Conexion{Puerto, Identidad, o.enlace == Enlace::Tcp ? PuertoDeTrama(o) : 0,
                 o.enlace == Enlace::Tcp ? o.host.c_str() : IP};
    return 1;
}

void CerrarEnlace(const Conexion& c) { Pruv_Cerrar_Puerto(c.puerto); }

std::string DescribirEnlace(const Opciones& o) {
    if (o.enlace == Enlace::Tcp) return "tcp " + o.host + ":" + std::to_string(o.puertoTcp);
    return "serial " + (o.dispositivo.empty() ? "COM" + std::to_string(o.puertoSerie) : o.dispositivo);
}

bool CerradaAntesDeResponder() {
    const UltimaTransaccion& t = UltimaTransaccionMedidor();
    return t.funcion == FC_LEER_REGISTROS && t.resultado == MODBUS_TCP_CERRADO && NadaRecibidoDesdeLaPeticion();
}

int LeerConReenvio(const Opciones& o, Conexion& c, const std::function<int()>& leer) {
    if (leer() == 1) return 1;
    if (!CerradaAntesDeResponder() || EsperaViva_Cancelada()) return -1;
    // A gateway that closes idle or much-used connections: the request never
    // reached the meter, or its reply never left; a read may go again.
    std::string error;
    CerrarEnlace(c);
    if (AbrirEnlace(o, c, error) != 1) return -1;
    return leer();
}

}  // namespace kavro::cli

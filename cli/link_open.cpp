/*
 * Sets the waits on a run's link, opens and closes it from the options, and repeats a read that
 * was lost to a closed connection. AbrirEnlace copies what it opened into the Conexion, while
 * LeerConReenvio looks at the last transaction and the trace before it closes, reopens and reads
 * again. AjustarEnlace ties that trace to the link, so it has to run before the first read.
 */
#include "cli/link_open.h"

#include <cstdio>

#include "cli/trace.h"
#include "link/engine.h"
#include "link/frames.h"
#include "link/link.h"
#include "link/link_control.h"
#include "link/link_open.h"
#include "link/timing.h"
#include "meter/block_io.h"

namespace kavro::cli {

void AjustarEspera(const Opciones& o, Conexion& c, double segundos, int intentos) {
    // The copy lets `segundos` replace the wait for this call alone; the options keep their own.
    DescripcionEnlace d = o;
    d.espera = segundos;
    const TiemposModbus t = TiemposDeDescripcion(d, intentos);
    Pruv_Modbus_PausaFinalDiferida(*c.enlace, PausaDiferida(o) ? 1 : 0);
    Pruv_Modbus_FijarTiempos(*c.enlace, &t);
}

void AjustarEnlace(const Opciones& o, Conexion& c) {
    const TiemposModbus t = TiemposDeDescripcion(o);
    Pruv_Modbus_PausaFinalDiferida(*c.enlace, PausaDiferida(o) ? 1 : 0);
    Pruv_Modbus_FijarTiempos(*c.enlace, &t);
    ObservarEnlace(*c.enlace, *c.traza, o.traza, stderr, o.medio == MedioEnlace::Tcp);
}

int AbrirEnlace(const Opciones& o, Conexion& c, std::string& error) {
    if (AbrirEnlaceDescrito(*c.enlace, o, error) != 1) return -1;
    const AjustesEnlace& a = c.enlace->ajustes;
    c.puerto = a.puerto;
    c.unidad = a.identidad;
    // A serial link gets port 0 and an empty host, so nothing of an earlier TCP opening lingers.
    c.tcpPuerto = o.medio == MedioEnlace::Tcp ? PuertoDeTrama(o) : 0;
    c.ip = o.medio == MedioEnlace::Tcp ? o.host : std::string();
    return 1;
}

void CerrarEnlace(const Conexion& c) { Pruv_Cerrar_Puerto(*c.enlace, c.enlace->ajustes.puerto); }

std::string DescribirEnlace(const Opciones& o) {
    if (o.medio == MedioEnlace::Tcp) return "tcp " + o.host + ":" + std::to_string(o.puertoTcp);
    return "serial " + (o.dispositivo.empty() ? "COM" + std::to_string(o.puertoSerie) : o.dispositivo);
}

bool CerradaAntesDeResponder(const Conexion& c) {
    const UltimaTransaccion& t = UltimaTransaccionMedidor(*c.enlace);
    // The function code keeps writes out: one that was cut off may already have taken effect.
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

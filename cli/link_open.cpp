#include "cli/link_open.h"

#include <cstdio>

#include "cli/trace.h"
#include "link/engine.h"
#include "link/frames.h"
#include "link/timing.h"
#include "meter/block_io.h"
#include "platform/live_wait.h"

namespace kavro::cli {
namespace {
TiemposModbus tiempos = TIEMPOS_MODBUS;
}  // namespace

void AjustarEspera(double segundos, int intentos) {
    DescripcionEnlace d;
    d.espera = segundos;
    d.pausa = tiempos.pausa;
    tiempos = TiemposDeDescripcion(d, intentos);
    Pruv_Modbus_FijarTiempos(&tiempos);
}

void AjustarEnlace(const Opciones& o) {
    tiempos = TiemposDeDescripcion(o);
    Pruv_Modbus_PausaFinalDiferida(PausaDiferida(o) ? 1 : 0);
    Pruv_Modbus_FijarTiempos(&tiempos);
    ObservarEnlace(o.traza, stderr, o.medio == MedioEnlace::Tcp);
}

int AbrirEnlace(const Opciones& o, Conexion& c, std::string& error) { return AbrirEnlaceDescrito(o, c, error); }

void CerrarEnlace(const Conexion& c) { CerrarConexion(c); }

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

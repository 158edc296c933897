// What a link's thread drives: opening the link, reading one meter, closing.
// The collector's threads only know this; the engine-backed driver
// (CrearConductorMotor) is the product's, and tests put drivers of their own
// in its place to make a link hang or fail in ways no real peer can.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collect/config.h"
#include "history/history_store.h"

namespace kavro::collect {

// Not a block of the catalogue: what Plazo is asked for a configuration read.
inline constexpr const char* BLOQUE_CONFIGURACION = "configuration";

class ConductorEnlace {
public:
    virtual ~ConductorEnlace() = default;
    // Opens the link for the meter at `unidad`. 1, or -1 with a one-line reason.
    virtual int Abrir(int unidad, std::string& motivo) = 0;
    // Reads `bloques` from the meter at `unidad` on the open link and appends
    // their samples (collect/meter_reads.h). 1, or the failed transaction's
    // result (negative) with a one-line reason; the link may then be dead.
    virtual int Leer(int unidad, const std::vector<std::string>& bloques, std::vector<MuestraHistorial>& muestras,
                     std::string& motivo) = 0;
    // Moves the reply times (s, from the request sent to its reply taken in)
    // of the transactions the last Leer had answered to the end of `tiempos`.
    virtual void TomarRespuestas(std::vector<double>& tiempos) { (void)tiempos; }
    // Reads the meter's configuration at `unidad` on the open link as
    // collect/config_watch.h's detail. 1, -1 with a one-line reason (the link
    // may then be dead), or 0 when this driver reads none.
    virtual int LeerConfiguracion(int unidad, std::string& detalle, std::string& motivo) {
        (void)unidad, (void)detalle, (void)motivo;
        return 0;
    }
    virtual void Cerrar() = 0;
    // The longest one open or one meter's read can last while the link keeps
    // to its time-outs, in seconds: past it, the link's thread is hung.
    // Plazo({BLOQUE_CONFIGURACION}) is the longest configuration read.
    virtual double Plazo(const std::vector<std::string>& bloques) const = 0;
};

// A driver for link `enlace`, made on the link's own thread.
using FabricaConductor = std::function<std::unique_ptr<ConductorEnlace>(const EnlaceColector& enlace)>;

// The product's driver: the transaction engine over the link's serial port or
// TCP connection, with the link's reply wait and pause.
std::unique_ptr<ConductorEnlace> CrearConductorMotor(const EnlaceColector& enlace);

}  // namespace kavro::collect

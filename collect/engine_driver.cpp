// The product's link driver: the transaction engine with the link's timing.
#include <algorithm>
#include <mutex>

#include "collect/link_driver.h"
#include "collect/meter_reads.h"
#include "link/engine.h"
#include "link/link_open.h"
#include "link/link_settings.h"
#include "meter/failure_text.h"
#include "platform/tcp.h"

namespace kavro::collect {
namespace {

// Transactions (register blocks) each block of a collector's read takes.
int Transacciones(const std::string& bloque) {
    struct Par {
        const char* bloque;
        int transacciones;
    };
    static constexpr Par PARES[] = {{"measurements", 4}, {"energy", 2}, {"demand", 2}, {"temperature", 1}, {"maxmin", 6}, {"status", 2}};
    for (const Par& p : PARES)
        if (bloque == p.bloque) return p.transacciones;
    return 6;
}

// The longest one transaction lasts on this medium with this timing
// (link/timing.h adds the worst cases up), plus what may come before it: a
// quiet-line wait, a new connection or a look for a serial device gone.
double PeorTransaccion(const DescripcionEnlace& d, const TiemposModbus& t) {
    const double conexion = TCP_TIEMPO_CONEXION_MS / 1000.0;
    if (d.medio == MedioEnlace::Serie) {
        const double intento = t.serieEscrituraInicial + 2 * t.serieRespuesta + t.pausa;
        return t.intentosSerie * intento + t.pausa + t.silencioSerieMaximo + t.reaperturaSerie;
    }
    if (PuertoDeTrama(d) == TCP_PUERTO_MODBUS) {
        const double escritura = (t.escrituraModbusTCPms ? t.escrituraModbusTCPms : TCP_TIEMPO_ESCRITURA_MS) / 1000.0;
        return escritura + t.pausaTrasEscrituraTCP + t.pasosModbusTCP * t.pasoEsperaTCP + t.pausa + conexion;
    }
    const double escritura = (t.escrituraRtuTCPms ? t.escrituraRtuTCPms : TCP_TIEMPO_ESCRITURA_MS) / 1000.0;
    return conexion + t.silencioSerieMaximo + escritura + t.pasosRtuTCP * t.pasoEsperaTCP + t.pausa;
}

// Until each link holds a link value of its own, the engine's link state is
// the process's: a link takes its turn for a whole open, read and close.
std::mutex& TurnoMotor() {
    static std::mutex m;
    return m;
}

class ConductorMotor : public ConductorEnlace {
public:
    explicit ConductorMotor(const EnlaceColector& enlace) : enlace_(enlace), tiempos_(TiemposDeDescripcion(enlace.opciones)) {}

    int Abrir(int unidad, std::string& motivo) override {
        unidad_ = unidad;
        // The connection is made inside the read's turn; opening here only
        // checks that the link can be opened at all.
        std::lock_guard<std::mutex> turno(TurnoMotor());
        if (AbrirEnTurno(motivo) != 1) return -1;
        CerrarConexion(c_);
        return 1;
    }

    int Leer(int unidad, const std::vector<std::string>& bloques, std::vector<MuestraHistorial>& muestras,
             std::string& motivo) override {
        unidad_ = unidad;
        std::lock_guard<std::mutex> turno(TurnoMotor());
        if (AbrirEnTurno(motivo) != 1) {
            MuestrasHueco(bloques, MODBUS_SIN_RESPUESTA, muestras);
            return MODBUS_SIN_RESPUESTA;
        }
        const int r = LeerMedidor(bloques, c_, muestras);
        if (r < 0) motivo = TextoUltimoFallo();
        CerrarConexion(c_);
        return r;
    }

    void Cerrar() override {}

    double Plazo(const std::vector<std::string>& bloques) const override {
        int n = 0;
        for (const std::string& b : bloques) n += Transacciones(b);
        return TCP_TIEMPO_CONEXION_MS / 1000.0 + n * PeorTransaccion(enlace_.opciones, tiempos_);
    }

private:
    int AbrirEnTurno(std::string& motivo) {
        Pruv_Modbus_FijarTiempos(&tiempos_);
        Pruv_Modbus_PausaFinalDiferida(PausaDiferida(enlace_.opciones) ? 1 : 0);
        DescripcionEnlace d = enlace_.opciones;
        d.unidad = unidad_;
        return AbrirEnlaceDescrito(d, c_, motivo, enlace_.puertoSerie);
    }

    const EnlaceColector& enlace_;
    TiemposModbus tiempos_;
    Conexion c_{};
    int unidad_ = 1;
};

}  // namespace

std::unique_ptr<ConductorEnlace> CrearConductorMotor(const EnlaceColector& enlace) {
    return std::make_unique<ConductorMotor>(enlace);
}

}  // namespace kavro::collect

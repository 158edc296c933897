// The product's link driver: the transaction engine with the link's timing.
#include <chrono>
#include <cstdint>

#include "collect/config_watch.h"
#include "collect/link_driver.h"
#include "collect/meter_reads.h"
#include "link/engine.h"
#include "link/frame_trace.h"
#include "link/link.h"
#include "link/link_observers.h"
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
    static constexpr Par PARES[] = {{"measurements", 4}, {"energy", 2}, {"demand", 2}, {"temperature", 1}, {"maxmin", 6}, {"status", 2},
                                    {BLOQUE_CONFIGURACION, TRANSACCIONES_CONFIGURACION}};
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

// The link's own link value: its thread alone uses it, side by side with
// the other links' threads.
class ConductorMotor : public ConductorEnlace {
public:
    explicit ConductorMotor(const EnlaceColector& enlace) : enlace_(enlace), tiempos_(TiemposDeDescripcion(enlace.opciones)) {
        Pruv_Modbus_FijarTiempos(motor_, &tiempos_);
        Pruv_Modbus_PausaFinalDiferida(motor_, PausaDiferida(enlace.opciones) ? 1 : 0);
        // A reply time runs from the last frame sent (a serial retry sends
        // again) to the engine taking in its reply or exception reply; on
        // Modbus TCP it holds the engine's pause after the write.
        Pruv_ObservarTramas(motor_.observadores, [this](int sentido, const unsigned char*, int, int) {
            if (sentido == TRAMA_ENVIADA) envio_ = Reloj::now();
        });
        Pruv_ObservarResultados(motor_.observadores, [this](int resultado) {
            if ((resultado == RESULTADO_RESPUESTA || resultado == RESULTADO_EXCEPCION) && envio_ != Reloj::time_point{})
                respuestas_.push_back(std::chrono::duration<double>(Reloj::now() - envio_).count());
            // A probe's answer on a line in doubt is no reading: not timed.
            if (resultado != RESULTADO_AJENA && resultado != RESULTADO_SONDA) envio_ = {};
        });
    }
    ~ConductorMotor() override { Cerrar(); }

    int Abrir(int unidad, std::string& motivo) override {
        DescripcionEnlace d = enlace_.opciones;
        d.unidad = unidad;
        if (AbrirEnlaceDescrito(motor_, d, motivo, enlace_.puertoSerie) != 1) return -1;
        abierto_ = true;
        return 1;
    }

    int Leer(int unidad, const std::vector<std::string>& bloques, std::vector<MuestraHistorial>& muestras,
             std::string& motivo) override {
        motor_.ajustes.identidad = static_cast<std::uint8_t>(unidad);
        const int r = LeerMedidor(bloques, motor_, muestras);
        if (r < 0) motivo = TextoUltimoFallo(motor_);
        return r;
    }

    int LeerConfiguracion(int unidad, std::string& detalle, std::string& motivo) override {
        motor_.ajustes.identidad = static_cast<std::uint8_t>(unidad);
        const int r = LeerConfiguracionMedidor(motor_, detalle);
        if (r < 0) motivo = TextoUltimoFallo(motor_);
        return r;
    }

    void TomarRespuestas(std::vector<double>& tiempos) override {
        tiempos.insert(tiempos.end(), respuestas_.begin(), respuestas_.end());
        respuestas_.clear();
    }

    void Cerrar() override {
        if (abierto_) CerrarEnlaceDescrito(motor_);
        abierto_ = false;
    }

    double Plazo(const std::vector<std::string>& bloques) const override {
        int n = 0;
        for (const std::string& b : bloques) n += Transacciones(b);
        return TCP_TIEMPO_CONEXION_MS / 1000.0 + n * PeorTransaccion(enlace_.opciones, tiempos_);
    }

private:
    const EnlaceColector& enlace_;
    TiemposModbus tiempos_;
    Enlace motor_;
    bool abierto_ = false;
    using Reloj = std::chrono::steady_clock;
    Reloj::time_point envio_{};        // the last frame sent whose reply is awaited
    std::vector<double> respuestas_;   // s, since the last TomarRespuestas
};

}  // namespace

std::unique_ptr<ConductorEnlace> CrearConductorMotor(const EnlaceColector& enlace) {
    return std::make_unique<ConductorMotor>(enlace);
}

}  // namespace kavro::collect

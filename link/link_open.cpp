#include "link/link_open.h"

#include <cstdio>

#include "link/link_control.h"
#include "link/link_settings.h"
#include "platform/serial.h"
#include "platform/tcp.h"

namespace {
constexpr int COLA_SERIE = 4096;
}  // namespace

TiemposModbus TiemposDeDescripcion(const DescripcionEnlace& d, int intentos) {
    TiemposModbus t = TIEMPOS_MODBUS;
    t.intentosSerie = intentos;
    if (d.espera) {
        t.serieRespuesta = *d.espera;
        const int pasos = static_cast<int>(*d.espera / t.pasoEsperaTCP + 0.5);
        t.pasosModbusTCP = pasos;
        t.pasosRtuTCP = pasos;
    }
    if (d.pausa) {
        t.pausa = *d.pausa;
        t.pausaTrasEscrituraTCP = *d.pausa;
    }
    return t;
}

TiemposModbus TiemposDeDescripcion(const DescripcionEnlace& d) { return TiemposDeDescripcion(d, TIEMPOS_MODBUS.intentosSerie); }

// A shortened pause is the user's choice for a faster gateway: then the pause
// that ends a transaction is only kept before the next one, and a command's
// last transaction costs none.
bool PausaDiferida(const DescripcionEnlace& d) { return d.pausa && *d.pausa < TIEMPOS_MODBUS.pausa; }

int AbrirEnlaceDescrito(const DescripcionEnlace& d, Conexion& c, std::string& error, int puertoDispositivo) {
    Identidad = static_cast<std::uint8_t>(d.unidad);
    Velocidad = d.baudios;
    Modo = d.modo;
    Bits = d.bits;
    Paridad = d.paridad;
    Stops = d.stops;
    Telefono[0] = '\0';
    int r = 0;
    if (d.medio == MedioEnlace::Tcp) {
        Puerto = PUERTO_TCP;
        // The window's address field holds 15 characters; a host may be a
        // longer name or an IPv6 literal, which the connection resolves. A
        // host IP cannot hold is left out of it rather than cut short.
        std::snprintf(IP, sizeof IP, "%s", d.host.size() < sizeof IP ? d.host.c_str() : "");
        TCP_Puerto = d.puertoTcp;
        r = Pruv_Abrir_Puerto(static_cast<unsigned>(Puerto), Velocidad, Bits, Paridad, Stops,
                              static_cast<unsigned short>(TCP_Puerto), d.host.c_str());
        // An IPv6 address is written in brackets before its port.
        const std::string servidor = d.host.find(':') == std::string::npos ? d.host : "[" + d.host + "]";
        if (r < 0) error = "cannot connect to " + servidor + ":" + std::to_string(d.puertoTcp) + ": " + GetTCPErrorString(r);
    } else {
        IP[0] = '\0';
        TCP_Puerto = 0;
        if (d.dispositivo.empty()) {
            Puerto = d.puertoSerie;
            r = Pruv_Abrir_Puerto(static_cast<unsigned>(Puerto), Velocidad, Bits, Paridad, Stops, 0, IP);
        } else {
            Puerto = puertoDispositivo;
            r = OpenComConfig(Puerto, d.dispositivo.c_str(), Velocidad, Paridad, Bits, Stops, COLA_SERIE, COLA_SERIE);
        }
        if (r < 0) {
            const std::string nombre = d.dispositivo.empty() ? "COM" + std::to_string(d.puertoSerie) : d.dispositivo;
            error = "cannot open " + nombre + ": " + GetRS232ErrorString(r);
        }
    }
    if (r < 0) return -1;
    const bool tcp = d.medio == MedioEnlace::Tcp;
    c = Conexion{Puerto, Identidad, tcp ? PuertoDeTrama(d) : 0, tcp ? d.host : std::string(IP)};
    return 1;
}

void CerrarConexion(const Conexion& c) { Pruv_Cerrar_Puerto(c.puerto); }

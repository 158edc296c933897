#include "link/link_open.h"

#include <cstdio>

#include "link/link.h"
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

int AbrirEnlaceDescrito(Enlace& e, const DescripcionEnlace& d, std::string& error, int puertoDispositivo) {
    AjustesEnlace& a = e.ajustes;
    a.identidad = static_cast<std::uint8_t>(d.unidad);
    a.velocidad = d.baudios;
    a.modo = d.modo;
    a.bits = d.bits;
    a.paridad = d.paridad;
    a.stops = d.stops;
    a.telefono[0] = '\0';
    a.puertoDeTrama = 0;
    int r = 0;
    if (d.medio == MedioEnlace::Tcp) {
        a.puerto = PUERTO_TCP;
        // The address field holds 15 characters; a host may be a longer name
        // or an IPv6 literal, which the connection resolves (and the link
        // keeps whole). A host the field cannot hold is left out of it rather
        // than cut short.
        std::snprintf(a.ip, sizeof a.ip, "%s", d.host.size() < sizeof a.ip ? d.host.c_str() : "");
        a.tcpPuerto = d.puertoTcp;
        a.puertoDeTrama = PuertoDeTrama(d);
        r = Pruv_Abrir_Puerto(e, static_cast<unsigned>(a.puerto), a.velocidad, a.bits, a.paridad, a.stops,
                              static_cast<unsigned short>(a.tcpPuerto), d.host.c_str());
        // An IPv6 address is written in brackets before its port.
        const std::string servidor = d.host.find(':') == std::string::npos ? d.host : "[" + d.host + "]";
        if (r < 0) error = "cannot connect to " + servidor + ":" + std::to_string(d.puertoTcp) + ": " + GetTCPErrorString(r);
    } else {
        a.ip[0] = '\0';
        a.tcpPuerto = 0;
        if (d.dispositivo.empty()) {
            a.puerto = d.puertoSerie;
            r = Pruv_Abrir_Puerto(e, static_cast<unsigned>(a.puerto), a.velocidad, a.bits, a.paridad, a.stops, 0, a.ip);
        } else {
            a.puerto = puertoDispositivo;
            r = OpenComConfig(a.puerto, d.dispositivo.c_str(), a.velocidad, a.paridad, a.bits, a.stops, COLA_SERIE, COLA_SERIE);
        }
        if (r < 0) {
            const std::string nombre = d.dispositivo.empty() ? "COM" + std::to_string(d.puertoSerie) : d.dispositivo;
            error = "cannot open " + nombre + ": " + GetRS232ErrorString(r);
        }
    }
    return r < 0 ? -1 : 1;
}

void CerrarEnlaceDescrito(Enlace& e) { Pruv_Cerrar_Puerto(e, e.ajustes.puerto); }

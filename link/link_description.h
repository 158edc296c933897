// A link to the meter as a person describes it: the medium with its address,
// the serial framing, the unit address, the reply wait and the pause. One
// parser for every program that is told a link: the window's --connect
// option, kavro-cli's options and the collector's link sections. Each caller
// names the fields its own way (an option, a key of a file), and the errors
// name them as the caller does. No toolkit code.
#pragma once

#include <optional>
#include <string>

enum class MedioEnlace { Ninguno, Tcp, Serie };
// Framing on TCP: by the port rule (502 Modbus TCP, any other RTU over TCP) or forced.
enum class TramaTcp { PorPuerto, ModbusTcp, Rtu };

struct DescripcionEnlace {
    MedioEnlace medio = MedioEnlace::Ninguno;
    std::string host;               // TCP: a name, an IPv4 address or an IPv6 literal (no brackets)
    int puertoTcp = 502;
    TramaTcp tramaTcp = TramaTcp::PorPuerto;
    std::string dispositivo;        // serial: a device path, empty for COMn
    int puertoSerie = 0;            // serial: n of COMn
    int baudios = 9600;
    int modo = 0;                   // serial framing: 0 8N1, 1 8O1, 2 8E1, 3 8N2
    int bits = 8, paridad = 0, stops = 1;  // from modo; paridad 0 none, 1 odd, 2 even
    int unidad = 1;                 // Modbus unit address 0-255
    std::optional<double> espera;   // s, reply wait per request; none: the engine's own waits
    std::optional<double> pausa;    // s, quiet time between transactions; none: the meter's own
};

// How the caller calls each field, as its error texts name it.
struct NombresCampos {
    const char* tcp;
    const char* serie;
    const char* baudios;
    const char* trama;
    const char* unidad;
    const char* espera;
    const char* pausa;
};
inline constexpr NombresCampos CAMPOS_OPCIONES{"--tcp", "--serial", "--baud", "--framing", "--unit", "--timeout", "--pause"};
inline constexpr NombresCampos CAMPOS_CLAVES{"tcp", "serial", "baud", "framing", "unit", "timeout", "pause_ms"};

// The fields as given, unparsed; a field not given is empty. Values:
//   tcp      HOST, HOST:PORT, an IPv6 literal (no port) or [IPV6]:PORT
//   serie    a device path, or COMn (n 1-98, any case)
//   baudios  1-4000000 (serial only)
//   trama    serial 8N1, 8O1, 8E1 or 8N2; TCP tcp or rtu (overriding the port rule)
//   unidad   0-255
//   espera   seconds, 0.05-60
//   pausa    milliseconds, 0-10000
struct TextosEnlace {
    std::optional<std::string> tcp, serie, baudios, trama, unidad, espera, pausa;
};

// The field a refusal is about, for callers that point at where it was given
// (a file's line); Ninguno when it is about no one field (none given).
enum class CampoEnlace { Ninguno, Tcp, Serie, Baudios, Trama, Unidad, Espera, Pausa };

// Parses `t` into `d` (which keeps its defaults for fields not given). 1, or
// -1 with a one-line reason naming the field as `n` does ("bad --baud fast",
// "bad baud fast"), and that field in *campo when given. Exactly one of tcp
// and serie must be given.
int AnalizarEnlace(const TextosEnlace& t, const NombresCampos& n, DescripcionEnlace& d, std::string& error,
                   CampoEnlace* campo = nullptr);

// One field alone, for callers with a form of their own; true when good.
// HOST[:PORT] as above (puerto "" when not given; the host is checked for
// form only, the connection resolves it).
bool PartirServidor(const std::string& texto, std::string& host, std::string& puerto);
// "COM3" / "com3" -> 3; 0 when the text is not a COM port name (1-98).
int NumeroCom(const std::string& texto);
// 0-255.
bool AnalizarUnidad(const std::string& texto, int& unidad);

// The window's --connect form: "tcp://HOST:PORT" (the port required, the host
// at most as long as the window's address field) or "COMn". 1, or -1.
int AnalizarDestino(const std::string& destino, DescripcionEnlace& d);

// TCP port whose framing the engine should apply: the engine chooses Modbus
// TCP for 502 and RTU over TCP for any other port.
int PuertoDeTrama(const DescripcionEnlace& d);

// For logs and the history's link column: "tcp 192.0.2.10:502 modbus-tcp",
// "tcp 192.0.2.10:4001 rtu", "serial COM3 19200 8E1", "serial /dev/ttyUSB0 9600 8N1".
std::string TextoEnlace(const DescripcionEnlace& d);

// The configuration file: everything the Configuration screen reads from the
// meter (output, demand, basic and alarm settings and the rated current of
// every circuit), as a versioned, human-readable text that kavro-cli's
// `config export` writes and `config import` reads, and that the window can
// use the same way. docs/config-file.md describes the format.
//
// A configuration is held in register form, one value per field; the file
// shows each field in engineering units with its register values beside it.
// No toolkit code: plain text in, plain text out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavro {

constexpr int VERSION_ARCHIVO_CONFIG = 1;

// The settings written together, in the Configuration screen's save order;
// the rated currents are saved on their own by the screen and come last.
enum GrupoConfig { GRUPO_SALIDAS, GRUPO_DEMANDA, GRUPO_ALARMAS, GRUPO_BASICA, GRUPO_CORRIENTES, NUM_GRUPOS_CONFIG };

enum FormaCampo {
    CAMPO_ENTERO,     // a whole register, 0-65535
    CAMPO_BYTE_ALTO,  // the high byte of a register, 0-255
    CAMPO_BYTE_BAJO,  // the low byte of a register, 0-255
    CAMPO_DECIMAS,    // a register in tenths, shown 0.0-6553.5
    CAMPO_CORRIENTE,  // rated current: digits (0-9999) and decimal places (0-3)
};

struct CampoConfig {
    const char* seccion;  // "output_1"
    const char* clave;    // "setpoint"
    GrupoConfig grupo;
    FormaCampo forma;
    int registro;         // CAMPO_CORRIENTE: the digits register
    const char* unidad;   // "V", "A" or ""
};

constexpr int NUM_CAMPOS_CONFIG = 2 * 6 + 6 + 2 + 3 + 33;
const CampoConfig& CampoConfiguracion(int i);
const char* NombreGrupoConfig(GrupoConfig g);  // "digital outputs", ...

// Values in register form, by field. CAMPO_CORRIENTE holds the digits in the
// low 16 bits and the decimal places above them (ValorCorriente).
struct ConfigMedidor {
    std::uint32_t valores[NUM_CAMPOS_CONFIG] = {};
};
constexpr std::uint32_t ValorCorriente(unsigned digitos, unsigned decimales) { return (decimales << 16) | (digitos & 0xFFFFu); }

// From the records the configuration reads return (meter/configuration.h).
void ConfigDeRegistros(const float* salidas, const float* demanda, const float* basica, const float* alarma,
                       const float* ct, ConfigMedidor& c);
// Back to those records, as the reads would return them (the alarm record's
// register 2050, not part of a configuration, as 0).
void RegistrosDeConfig(const ConfigMedidor& c, float* salidas, float* demanda, float* basica, float* alarma, float* ct);
// Index of a field by section and name ("demand", "register_2126"), -1 if none.
int IndiceCampoConfig(const char* seccion, const char* clave);
// Index of circuit n's (1-33) rated current.
int IndiceCorrienteConfig(int circuito);
// Whether two configurations differ in a group's fields.
bool GrupoDifiere(const ConfigMedidor& a, const ConfigMedidor& b, GrupoConfig g);

// Write forms of meter/configuration.h's writes (sizes in register_map.h).
void FormaSalidas(const ConfigMedidor& c, unsigned char* forma);
void FormaDemanda(const ConfigMedidor& c, unsigned char* forma);
void FormaAlarma(const ConfigMedidor& c, unsigned char* forma);
void FormaBasica(const ConfigMedidor& c, unsigned char* forma);
void FormaCT(const ConfigMedidor& c, int circuito, unsigned char* forma);
void FormaCTTotal(const ConfigMedidor& c, unsigned char* forma);
// The other way: a group's fields from its write form (outputs, demand,
// alarms or basic settings; the rated currents have none of one piece).
void ConfigDeForma(GrupoConfig g, const unsigned char* forma, ConfigMedidor& c);
// Copies a group's fields from one configuration to another.
void CopiarGrupoConfig(const ConfigMedidor& desde, GrupoConfig g, ConfigMedidor& hacia);

// "output_1.setpoint", "rated_current.circuit_1".
std::string NombreCampoConfig(const CampoConfig& campo);
// The value as the file shows it: "12.5", "230.0 V", "150.0 A", "15".
std::string TextoCampoConfig(const CampoConfig& campo, std::uint32_t valor);
// Its register values: "register 2131 = 125", "registers 2058 = 1500 (digits),
// 2092 = 1 (decimal places)".
std::string RegistrosCampoConfig(const CampoConfig& campo, std::uint32_t valor);
// Where it lives: "register 2131", "register 2125 high byte", "registers 2058, 2092".
std::string DireccionCampoConfig(const CampoConfig& campo);
// Its register value alone: "125"; a rated current's "1500, 1" (digits, places).
std::string ValorRegistroCampoConfig(const CampoConfig& campo, std::uint32_t valor);

// One line per field that differs: "output_1.setpoint: 250.0 -> 12.5  (register 2131: 2500 -> 125)".
std::vector<std::string> DiferenciasConfig(const ConfigMedidor& antes, const ConfigMedidor& despues);

// The comment lines a file starts with: where and when it was read.
// "KAVRO meter configuration", "Read 2026-05-01T12:00:05+02:00 from unit 1 on tcp 192.0.2.10:502".
std::vector<std::string> CabeceraArchivoConfig(const std::string& marcaTiempo, int unidad, const std::string& enlace);

// The whole file. `cabecera`: comment lines to put first (each without "# ").
std::string EscribirArchivoConfig(const ConfigMedidor& c, const std::vector<std::string>& cabecera);
// Reads a file. 1 with every field set, or -1 with one line per problem in
// `errores` ("line 12: output_1.setpoint = 12.55: at most one decimal"),
// every problem of the file listed, not only the first.
int LeerArchivoConfig(const std::string& texto, ConfigMedidor& c, std::vector<std::string>& errores);

}  // namespace kavro

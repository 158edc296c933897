/*
 * Converts a meter configuration between the float records of the reads, the byte forms of the
 * writes and the text of a file, with the register values in ConfigMedidor as the common middle.
 * One table fixes the order of the fields, and the same index selects a field's description and
 * its value. The record and byte conversions rely on that order by position, so a change to the
 * table must be matched in them. Values become text in TextoCampoConfig and come back through
 * Interpretar. LeerArchivoConfig gathers problems instead of stopping and accepts a file only when
 * every field is valid and given once.
 */
#include "meter/config_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <sstream>

#include "meter/register_map.h"

namespace kavro {
namespace {

constexpr const char* FORMATO = "kavro-config";
constexpr unsigned DIGITOS_MAXIMOS = 9999;  // the rated current's four-digit form
constexpr unsigned DECIMALES_MAXIMOS = 3;
constexpr int COLUMNA_COMENTARIO = 28;

// Holds the field descriptions in file order. The clave pointers of the rated currents point into
// this object's own strings, so a copied or moved Tabla could be left with dangling pointers; use
// it in place, as LaTabla does.
struct Tabla {
    std::array<CampoConfig, NUM_CAMPOS_CONFIG> campos{};
    std::array<std::string, CIRCUITOS> circuitos;
    Tabla() {
        int i = 0;
        // Each call fills the next slot, so the order of the calls is the field index: outputs
        // 0-11, demand 12-17, alarms 18-19, basic 20-22, rated currents 23-55. ConfigDeRegistros,
        // RegistrosDeConfig and the write forms repeat this order by position.
        auto poner = [&](const char* s, const char* k, GrupoConfig g, FormaCampo f, int r, const char* u) {
            campos[static_cast<std::size_t>(i++)] = {s, k, g, f, r, u};
        };
        // Names after the screen's labels: Mode, Setpoint, Item, Value 1-3.
        for (int n = 0; n < 2; ++n) {
            const char* s = n == 0 ? "output_1" : "output_2";
            const int r = REG_CONF_SALIDAS.inicio + n * SALIDA_AJUSTES;
            poner(s, "mode", GRUPO_SALIDAS, CAMPO_ENTERO, r, "");
            poner(s, "setpoint", GRUPO_SALIDAS, CAMPO_DECIMAS, r + 1, "");
            poner(s, "item", GRUPO_SALIDAS, CAMPO_ENTERO, r + 2, "");
            poner(s, "value_1", GRUPO_SALIDAS, CAMPO_DECIMAS, r + 3, "");
            poner(s, "value_2", GRUPO_SALIDAS, CAMPO_DECIMAS, r + 4, "");
            poner(s, "value_3", GRUPO_SALIDAS, CAMPO_DECIMAS, r + 5, "");
        }
        // Two fields share register 2125, one byte each: demand_1 = 3 and demand_2 = 4 make the
        // register 3 x 256 + 4 = 772.
        poner("demand", "demand_1", GRUPO_DEMANDA, CAMPO_BYTE_ALTO, 2125, "");
        poner("demand", "demand_2", GRUPO_DEMANDA, CAMPO_BYTE_BAJO, 2125, "");
        poner("demand", "demand_3", GRUPO_DEMANDA, CAMPO_ENTERO, 2127, "");
        poner("demand", "demand_4", GRUPO_DEMANDA, CAMPO_ENTERO, 2128, "");
        poner("demand", "demand_5", GRUPO_DEMANDA, CAMPO_ENTERO, 2129, "");
        // Shown on no screen, but written with the demand settings.
        poner("demand", "register_2126", GRUPO_DEMANDA, CAMPO_ENTERO, 2126, "");
        poner("alarms", "alarm_1", GRUPO_ALARMAS, CAMPO_DECIMAS, REG_ALARMA_1, "V");
        poner("alarms", "alarm_2", GRUPO_ALARMAS, CAMPO_DECIMAS, REG_ALARMA_2, "V");
        poner("basic", "basic_1", GRUPO_BASICA, CAMPO_BYTE_ALTO, 2052, "");
        poner("basic", "basic_2", GRUPO_BASICA, CAMPO_BYTE_BAJO, 2052, "");
        poner("basic", "basic_3", GRUPO_BASICA, CAMPO_ENTERO, 2053, "");
        for (int c = 1; c <= CIRCUITOS; ++c) {
            std::string& k = circuitos[static_cast<std::size_t>(c - 1)];
            k = "circuit_" + std::to_string(c);
            poner("rated_current", k.c_str(), GRUPO_CORRIENTES, CAMPO_CORRIENTE, RegistroDigitosCT(c), "A");
        }
    }
};

const Tabla& LaTabla() {
    // Built once, on the first call, and kept until the program ends, so references and key
    // pointers taken from it stay valid.
    static const Tabla t;
    return t;
}

// Index of the first field of a group (fields of a group are consecutive).
int PrimerCampo(GrupoConfig g) {
    for (int i = 0; i < NUM_CAMPOS_CONFIG; ++i)
        if (CampoConfiguracion(i).grupo == g) return i;
    return NUM_CAMPOS_CONFIG;
}

unsigned Slot(float v) { return static_cast<unsigned>(v); }  // the reads hold unsigned integers exactly

// High byte first, the register byte order of the wire: 2500 (0x09C4) becomes 09 C4. Bits above
// the low 16 are dropped.
void Palabra(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>((v >> 8) & 0xFF);
    p[1] = static_cast<unsigned char>(v & 0xFF);
}

// Carriage return counts as blank, so files with Windows line ends read the same as others; text
// of blanks alone gives an empty string.
std::string Recortar(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool SoloDigitos(const std::string& s) {
    // Signs, inner blanks and an empty part all fail here, which is why Decimal refuses "-5",
    // "12." and ".5".
    if (s.empty() || s.size() > 9) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}

// A decimal number "123" or "12.345": its digits without the point and the
// number of decimals; false for anything else.
bool Decimal(const std::string& s, unsigned long& digitos, unsigned& decimales) {
    const auto punto = s.find('.');
    const std::string entero = s.substr(0, punto);
    const std::string fraccion = punto == std::string::npos ? "" : s.substr(punto + 1);
    if (!SoloDigitos(entero) || (punto != std::string::npos && !SoloDigitos(fraccion))) return false;
    // Whole and fractional digits are joined: "12.5" gives 125 with one decimal, "12.50" gives
    // 1250 with two.
    digitos = std::stoul(entero + fraccion);
    decimales = static_cast<unsigned>(fraccion.size());
    return true;
}

// The value of a field from its text. Empty result: fine; otherwise why not.
std::string Interpretar(const CampoConfig& campo, std::string texto, std::uint32_t& valor) {
    // The unit is optional but needs a blank before it: "230.0 V" and "230.0" are both read,
    // "230.0V" is refused as not a number. valor is written only when the text is accepted.
    if (*campo.unidad) {
        const std::string sufijo = std::string(" ") + campo.unidad;
        if (texto.size() > sufijo.size() && texto.compare(texto.size() - sufijo.size(), sufijo.size(), sufijo) == 0) {
            texto = Recortar(texto.substr(0, texto.size() - sufijo.size()));
        }
    }
    unsigned long digitos = 0;
    unsigned decimales = 0;
    if (!Decimal(texto, digitos, decimales)) {
        return std::string("not a number") + (*campo.unidad ? std::string(" (optionally followed by ") + campo.unidad + ")" : "");
    }
    switch (campo.forma) {
    case CAMPO_ENTERO:
    case CAMPO_BYTE_ALTO:
    case CAMPO_BYTE_BAJO: {
        const unsigned long maximo = campo.forma == CAMPO_ENTERO ? 65535 : 255;
        if (decimales > 0) return "a whole number is needed";
        if (digitos > maximo) return "out of range (0 to " + std::to_string(maximo) + ")";
        valor = static_cast<std::uint32_t>(digitos);
        return "";
    }
    case CAMPO_DECIMAS:
        if (decimales > 1) return "at most one decimal (the meter keeps tenths)";
        // The register holds tenths, so "12" is scaled to 120, while "12.5" already arrives as
        // 125.
        if (decimales == 0) digitos *= 10;
        if (digitos > 65535) return "out of range (0.0 to 6553.5)";
        valor = static_cast<std::uint32_t>(digitos);
        return "";
    case CAMPO_CORRIENTE:
        if (decimales > DECIMALES_MAXIMOS) return "at most three decimals";
        // The limit is on the digits kept, not on the current: "150.0" is 1500 with one place and
        // fits, while "150.00" is 15000 and is refused.
        if (digitos > DIGITOS_MAXIMOS) return "more than four digits (the meter keeps 0-9999 with 0-3 decimals)";
        valor = ValorCorriente(static_cast<unsigned>(digitos), decimales);
        return "";
    }
    return "unknown field";
}

}  // namespace

const CampoConfig& CampoConfiguracion(int i) { return LaTabla().campos[static_cast<std::size_t>(i)]; }

const char* NombreGrupoConfig(GrupoConfig g) {
    switch (g) {
    case GRUPO_SALIDAS: return "digital outputs";
    case GRUPO_DEMANDA: return "demand settings";
    case GRUPO_ALARMAS: return "alarms";
    case GRUPO_BASICA: return "basic settings";
    case GRUPO_CORRIENTES: return "rated currents";
    case NUM_GRUPOS_CONFIG: break;
    }
    return "";
}

void ConfigDeRegistros(const float* salidas, const float* demanda, const float* basica, const float* alarma,
                       const float* ct, ConfigMedidor& c) {
    int i = 0;
    for (int k = 0; k < LEN_CONF_SALIDAS; ++k) c.valores[i++] = Slot(salidas[k]);
    // Record slot 2 is register 2126, which the table lists after demand_5, so it is taken last;
    // RegistrosDeConfig uses the same list to undo this.
    for (int k : {0, 1, 3, 4, 5, 2}) c.valores[i++] = Slot(demanda[k]);
    c.valores[i++] = Slot(alarma[0]);
    c.valores[i++] = Slot(alarma[2]);
    for (int k = 0; k < LEN_CONF_BASICA; ++k) c.valores[i++] = Slot(basica[k]);
    // In ct the digits take slots 0-32 and the decimal places 34-66; slot 33 is skipped. Circuit 1
    // comes from ct[0] and ct[34].
    for (int k = 1; k <= CIRCUITOS; ++k) c.valores[i++] = ValorCorriente(Slot(ct[k - 1]), Slot(ct[CIRCUITOS + k]));
}

void RegistrosDeConfig(const ConfigMedidor& c, float* salidas, float* demanda, float* basica, float* alarma, float* ct) {
    auto slot = [&](int i) { return static_cast<float>(c.valores[i]); };
    std::fill(ct, ct + LEN_CONF_CT, 0.0f);  // registers 2091 and 2125 are not part of it
    int i = 0;
    for (int k = 0; k < LEN_CONF_SALIDAS; ++k) salidas[k] = slot(i++);
    for (int k : {0, 1, 3, 4, 5, 2}) demanda[k] = slot(i++);
    alarma[0] = slot(i++);
    alarma[1] = 0.0f;
    alarma[2] = slot(i++);
    for (int k = 0; k < LEN_CONF_BASICA; ++k) basica[k] = slot(i++);
    for (int k = 1; k <= CIRCUITOS; ++k, ++i) {
        // Splits what ValorCorriente packed: 150.0 A is stored as (1 << 16) | 1500, giving digits
        // 1500 here and 1 decimal place on the next line.
        ct[k - 1] = static_cast<float>(c.valores[i] & 0xFFFF);
        ct[CIRCUITOS + k] = static_cast<float>(c.valores[i] >> 16);
    }
}

int IndiceCampoConfig(const char* seccion, const char* clave) {
    for (int i = 0; i < NUM_CAMPOS_CONFIG; ++i) {
        const CampoConfig& campo = CampoConfiguracion(i);
        if (std::string(campo.seccion) == seccion && std::string(campo.clave) == clave) return i;
    }
    return -1;
}

// Circuit 1 gives 23 and circuit 33 gives 55. circuito is not checked, and 0 would land on the
// last basic setting.
int IndiceCorrienteConfig(int circuito) { return PrimerCampo(GRUPO_CORRIENTES) + circuito - 1; }

bool GrupoDifiere(const ConfigMedidor& a, const ConfigMedidor& b, GrupoConfig g) {
    // Stops at the first field of another group, which is enough only while the table keeps a
    // group's fields together.
    for (int i = PrimerCampo(g); i < NUM_CAMPOS_CONFIG && CampoConfiguracion(i).grupo == g; ++i)
        if (a.valores[i] != b.valores[i]) return true;
    return false;
}

void FormaSalidas(const ConfigMedidor& c, unsigned char* forma) {
    const int p = PrimerCampo(GRUPO_SALIDAS);
    for (int k = 0; k < LEN_CONF_SALIDAS; ++k) Palabra(forma + 2 * k, c.valores[p + k]);
}

void FormaDemanda(const ConfigMedidor& c, unsigned char* forma) {
    const std::uint32_t* v = c.valores + PrimerCampo(GRUPO_DEMANDA);  // 1, 2, 3, 4, 5, register 2126
    forma[0] = static_cast<unsigned char>(v[0]);
    forma[1] = static_cast<unsigned char>(v[1]);
    // Bytes follow register order 2125 to 2129 rather than field order, so register 2126 (v[5])
    // goes right after the two demand bytes.
    Palabra(forma + 2, v[5]);
    Palabra(forma + 4, v[2]);
    Palabra(forma + 6, v[3]);
    Palabra(forma + 8, v[4]);
}

void FormaAlarma(const ConfigMedidor& c, unsigned char* forma) {
    const int p = PrimerCampo(GRUPO_ALARMAS);
    Palabra(forma, c.valores[p]);
    Palabra(forma + 2, c.valores[p + 1]);
}

void FormaBasica(const ConfigMedidor& c, unsigned char* forma) {
    const int p = PrimerCampo(GRUPO_BASICA);
    forma[0] = static_cast<unsigned char>(c.valores[p]);
    forma[1] = static_cast<unsigned char>(c.valores[p + 1]);
    Palabra(forma + 2, c.valores[p + 2]);
}

void FormaCT(const ConfigMedidor& c, int circuito, unsigned char* forma) {
    const std::uint32_t v = c.valores[PrimerCampo(GRUPO_CORRIENTES) + circuito - 1];
    Palabra(forma, v & 0xFFFF);
    Palabra(forma + 2, v >> 16);
    // Five bytes in all: circuit 1 at 150.0 A gives 05 DC 00 01 01, the last byte being the
    // circuit number.
    forma[4] = static_cast<unsigned char>(circuito);
}

void FormaCTTotal(const ConfigMedidor& c, unsigned char* forma) {
    // 66 digit bytes, one byte not sent, 66 decimal-place bytes.
    const int p = PrimerCampo(GRUPO_CORRIENTES);
    // The gap byte, index 66, is set so the caller's buffer holds no leftover value there; the
    // decimal places start at index 67 and the form ends at 132.
    forma[2 * CIRCUITOS] = 0;
    for (int k = 0; k < CIRCUITOS; ++k) {
        Palabra(forma + 2 * k, c.valores[p + k] & 0xFFFF);
        Palabra(forma + 2 * CIRCUITOS + 1 + 2 * k, c.valores[p + k] >> 16);
    }
}

void ConfigDeForma(GrupoConfig g, const unsigned char* forma, ConfigMedidor& c) {
    auto palabra = [forma](int byte) { return static_cast<std::uint32_t>((forma[byte] << 8) | forma[byte + 1]); };
    // v points at the group's first field, so the indexes below are positions inside the group and
    // must mirror the Forma functions.
    std::uint32_t* v = c.valores + PrimerCampo(g);
    switch (g) {
    case GRUPO_SALIDAS:
        for (int k = 0; k < LEN_CONF_SALIDAS; ++k) v[k] = palabra(2 * k);
        break;
    case GRUPO_DEMANDA:  // demand 1-5, then register 2126 (bytes 2-3)
        v[0] = forma[0];
        v[1] = forma[1];
        v[5] = palabra(2);
        v[2] = palabra(4);
        v[3] = palabra(6);
        v[4] = palabra(8);
        break;
    case GRUPO_ALARMAS:
        v[0] = palabra(0);
        v[1] = palabra(2);
        break;
    case GRUPO_BASICA:
        v[0] = forma[0];
        v[1] = forma[1];
        v[2] = palabra(2);
        break;
    // Nothing is copied for the rated currents; c keeps the values it had.
    case GRUPO_CORRIENTES:
    case NUM_GRUPOS_CONFIG: break;
    }
}

void CopiarGrupoConfig(const ConfigMedidor& desde, GrupoConfig g, ConfigMedidor& hacia) {
    for (int i = PrimerCampo(g); i < NUM_CAMPOS_CONFIG && CampoConfiguracion(i).grupo == g; ++i)
        hacia.valores[i] = desde.valores[i];
}

std::vector<std::string> DiferenciasConfig(const ConfigMedidor& antes, const ConfigMedidor& despues) {
    std::vector<std::string> v;
    for (int i = 0; i < NUM_CAMPOS_CONFIG; ++i) {
        // Register values are compared, not amounts: a rated current going from 150 A (150, 0
        // places) to 150.0 A (1500, 1 place) is listed as a difference.
        if (antes.valores[i] == despues.valores[i]) continue;
        const CampoConfig& campo = CampoConfiguracion(i);
        v.push_back(NombreCampoConfig(campo) + ": " + TextoCampoConfig(campo, antes.valores[i]) + " -> " +
                    TextoCampoConfig(campo, despues.valores[i]) + "  (" + DireccionCampoConfig(campo) + ": " +
                    ValorRegistroCampoConfig(campo, antes.valores[i]) + " -> " + ValorRegistroCampoConfig(campo, despues.valores[i]) + ")");
    }
    return v;
}

std::vector<std::string> CabeceraArchivoConfig(const std::string& marcaTiempo, int unidad, const std::string& enlace) {
    return {"KAVRO meter configuration", "Read " + marcaTiempo + " from unit " + std::to_string(unidad) + " on " + enlace};
}

// This name is also the lookup key of LeerArchivoConfig, so it must differ for each field.
std::string NombreCampoConfig(const CampoConfig& campo) { return std::string(campo.seccion) + "." + campo.clave; }

std::string TextoCampoConfig(const CampoConfig& campo, std::uint32_t valor) {
    std::string t;
    if (campo.forma == CAMPO_DECIMAS) {
        t = std::to_string(valor / 10) + "." + std::to_string(valor % 10);
    } else if (campo.forma == CAMPO_CORRIENTE) {
        const unsigned digitos = valor & 0xFFFF, decimales = valor >> 16;
        t = std::to_string(digitos);
        // Any other number of places shows the digits unchanged.
        if (decimales >= 1 && decimales <= DECIMALES_MAXIMOS) {
            // Zeros are added until one digit stands before the point, which Decimal needs to read
            // it back: digits 5 with 3 places become 0005, then 0.005. Digits 1500 with 1 place
            // need none and give 150.0.
            t.insert(0, decimales + 1 > t.size() ? decimales + 1 - t.size() : 0, '0');
            t.insert(t.size() - decimales, ".");
        }
    } else {
        t = std::to_string(valor);
    }
    return *campo.unidad ? t + " " + campo.unidad : t;
}

std::string RegistrosCampoConfig(const CampoConfig& campo, std::uint32_t valor) {
    const std::string r = std::to_string(campo.registro);
    switch (campo.forma) {
    case CAMPO_BYTE_ALTO: return "register " + r + " high byte = " + std::to_string(valor);
    case CAMPO_BYTE_BAJO: return "register " + r + " low byte = " + std::to_string(valor);
    case CAMPO_CORRIENTE:
        // The decimal places register lies CIRCUITOS + 1 = 34 above the digits register: 2058
        // pairs with 2092.
        return "registers " + r + " = " + std::to_string(valor & 0xFFFF) + " (digits), " +
               std::to_string(campo.registro + CIRCUITOS + 1) + " = " + std::to_string(valor >> 16) + " (decimal places)";
    case CAMPO_ENTERO:
    case CAMPO_DECIMAS: break;
    }
    return "register " + r + " = " + std::to_string(valor);
}

std::string DireccionCampoConfig(const CampoConfig& campo) {
    const std::string r = std::to_string(campo.registro);
    switch (campo.forma) {
    case CAMPO_BYTE_ALTO: return "register " + r + " high byte";
    case CAMPO_BYTE_BAJO: return "register " + r + " low byte";
    case CAMPO_CORRIENTE: return "registers " + r + ", " + std::to_string(campo.registro + CIRCUITOS + 1);
    case CAMPO_ENTERO:
    case CAMPO_DECIMAS: break;
    }
    return "register " + r;
}

std::string ValorRegistroCampoConfig(const CampoConfig& campo, std::uint32_t valor) {
    if (campo.forma == CAMPO_CORRIENTE) return std::to_string(valor & 0xFFFF) + ", " + std::to_string(valor >> 16);
    return std::to_string(valor);
}

std::string EscribirArchivoConfig(const ConfigMedidor& c, const std::vector<std::string>& cabecera) {
    std::string s;
    for (const std::string& l : cabecera) s += "# " + l + "\n";
    s += "# Values in engineering units; the register values after \";\" are for\n"
         "# reference only and are not read back.\n"
         "format = " + std::string(FORMATO) + "\nversion = " + std::to_string(VERSION_ARCHIVO_CONFIG) + "\n";
    const char* seccion = "";
    for (int i = 0; i < NUM_CAMPOS_CONFIG; ++i) {
        const CampoConfig& campo = CampoConfiguracion(i);
        // A heading is written when the section differs from the previous field's, so a section's
        // fields must be consecutive in the table or its heading would repeat.
        if (std::string(seccion) != campo.seccion) {
            seccion = campo.seccion;
            s += std::string("\n[") + seccion + "]\n";
        }
        std::string linea = std::string(campo.clave) + " = " + TextoCampoConfig(campo, c.valores[i]);
        // Pads short lines so the comments line up; without the size test, resize would cut long
        // ones.
        if (linea.size() < COLUMNA_COMENTARIO) linea.resize(COLUMNA_COMENTARIO, ' ');
        s += linea + " ; " + RegistrosCampoConfig(campo, c.valores[i]) + "\n";
    }
    return s;
}

int LeerArchivoConfig(const std::string& texto, ConfigMedidor& c, std::vector<std::string>& errores) {
    std::map<std::string, int> porNombre;
    for (int i = 0; i < NUM_CAMPOS_CONFIG; ++i) porNombre[NombreCampoConfig(CampoConfiguracion(i))] = i;
    // Line on which each field was given, 0 for not yet; line numbers start at 1, so 0 is free for
    // this.
    std::vector<int> lineaDe(NUM_CAMPOS_CONFIG, 0);
    std::string seccion, formato, version;
    // A byte-order mark, as some Windows editors write one, is not content.
    const std::string bom = "\xEF\xBB\xBF";
    std::istringstream in(texto.rfind(bom, 0) == 0 ? texto.substr(bom.size()) : texto);
    int numero = 0;
    auto error = [&](const std::string& m) { errores.push_back("line " + std::to_string(numero) + ": " + m); };
    for (std::string linea; std::getline(in, linea);) {
        ++numero;
        linea = Recortar(linea);
        if (linea.empty() || linea[0] == '#' || linea[0] == ';') continue;
        if (linea[0] == '[') {
            if (linea.back() != ']') {
                error("bad section line " + linea);
                continue;
            }
            seccion = Recortar(linea.substr(1, linea.size() - 2));
            continue;
        }
        const auto igual = linea.find('=');
        if (igual == std::string::npos) {
            error("expected NAME = VALUE, got " + linea);
            continue;
        }
        const std::string clave = Recortar(linea.substr(0, igual));
        // The value runs from the first "=" to the next ";", so the "=" in a register comment does
        // no harm. Without a ";" the count becomes huge and substr stops at the end of the line.
        const std::string valor = Recortar(linea.substr(igual + 1, linea.find(';', igual) - igual - 1));
        if (seccion.empty()) {
            if (clave == "format") formato = valor;
            else if (clave == "version") version = valor;
            else error("unknown setting " + clave + " before the first section");
            continue;
        }
        const std::string nombre = seccion + "." + clave;
        const auto it = porNombre.find(nombre);
        if (it == porNombre.end()) {
            error("unknown field " + nombre);
            continue;
        }
        const int i = it->second;
        if (lineaDe[static_cast<std::size_t>(i)] != 0) {
            error(nombre + " given twice (first on line " + std::to_string(lineaDe[static_cast<std::size_t>(i)]) + ")");
            continue;
        }
        // Recorded before the value is read, so a field with a bad value is not also reported as
        // missing.
        lineaDe[static_cast<std::size_t>(i)] = numero;
        const std::string motivo = Interpretar(CampoConfiguracion(i), valor, c.valores[i]);
        if (!motivo.empty()) error(nombre + " = " + valor + ": " + motivo);
    }
    numero = 0;
    // Put in front of the field errors, since a wrong kind of file explains the rest. The version
    // is judged only when the format matches.
    if (formato != FORMATO) errores.insert(errores.begin(), std::string("not a KAVRO configuration file (no \"format = ") + FORMATO + "\")");
    else if (version != std::to_string(VERSION_ARCHIVO_CONFIG))
        errores.insert(errores.begin(), "file version " + version + " is not one this program reads (" +
                                            std::to_string(VERSION_ARCHIVO_CONFIG) + ")");
    for (int i = 0; i < NUM_CAMPOS_CONFIG; ++i)
        if (lineaDe[static_cast<std::size_t>(i)] == 0) errores.push_back(NombreCampoConfig(CampoConfiguracion(i)) + " is missing");
    // Accepted values are already in c at this point, so after -1 it may be partly changed; use it
    // only after 1.
    return errores.empty() ? 1 : -1;
}

}  // namespace kavro

// Saving the Configuration screen's output, demand, alarm and basic settings:
// one confirmation question, then four writes in a fixed order. Only records
// that were read from the meter when the screen opened are written back, and
// nothing is sent while any value lies outside what its register holds.
#include <cstdint>
#include <ctime>
#include <string>

#include "kavro_uir.h"
#include "lang/text_table.h"
#include "link/link_settings.h"
#include "meter/register_map.h"
#include "platform/ui.h"
#include "screens/config_messages.h"
#include "screens/configuration_screen.h"

namespace {

constexpr const char* TITULO = "SAVE CHANGES";
constexpr const char* PREGUNTA = "Are you sure you want to save changes?";

// How a control's value becomes register form.
enum Forma {
    BYTE,     // a one-byte field, 0-255
    PALABRA,  // a whole register, 0-65535
    DECIMAS,  // shown in units, stored in tenths: 0.0-6553.5
};

struct Campo {
    int control;
    Forma forma;
    int posicion;       // first byte in the write form
    int grupo;          // heading of its group on screen, put before its label; 0 none
};

using Escritura = int (*)(int, std::uint8_t, const unsigned char*, const char*, int, const char*);

struct Registro {
    kavro::GrupoConfig grupo;
    const bool* leido;
    const Campo* campos;
    int cantidad;
    int largo;  // bytes of the write form
    Escritura escribir;
};

constexpr int SALIDA_1 = CONFIG_TITULO_S1;
constexpr int SALIDA_2 = CONFIG_TITULO_S2;

constexpr Campo CAMPOS_SALIDAS[] = {
    {CONFIG_S1_AJUSTE_0, PALABRA, 0, SALIDA_1},  {CONFIG_S1_AJUSTE_1, DECIMAS, 2, SALIDA_1},
    {CONFIG_S1_ITEM, PALABRA, 4, SALIDA_1},      {CONFIG_S1_AJUSTE_3, DECIMAS, 6, SALIDA_1},
    {CONFIG_S1_AJUSTE_4, DECIMAS, 8, SALIDA_1},  {CONFIG_S1_AJUSTE_5, DECIMAS, 10, SALIDA_1},
    {CONFIG_S2_AJUSTE_0, PALABRA, 12, SALIDA_2}, {CONFIG_S2_AJUSTE_1, DECIMAS, 14, SALIDA_2},
    {CONFIG_S2_ITEM, PALABRA, 16, SALIDA_2},     {CONFIG_S2_AJUSTE_3, DECIMAS, 18, SALIDA_2},
    {CONFIG_S2_AJUSTE_4, DECIMAS, 20, SALIDA_2}, {CONFIG_S2_AJUSTE_5, DECIMAS, 22, SALIDA_2},
};
// Bytes 2-3 (register 2126) are shown nowhere: the value read at opening.
constexpr Campo CAMPOS_DEMANDA[] = {
    {CONFIG_DEMANDA_0, BYTE, 0, 0},    {CONFIG_DEMANDA_1, BYTE, 1, 0},    {CONFIG_DEMANDA_3, PALABRA, 4, 0},
    {CONFIG_DEMANDA_4, PALABRA, 6, 0}, {CONFIG_DEMANDA_5, PALABRA, 8, 0},
};
constexpr Campo CAMPOS_ALARMA[] = {
    {CONFIG_ALARMA_1, DECIMAS, 0, 0},
    {CONFIG_ALARMA_2, DECIMAS, 2, 0},
};
constexpr Campo CAMPOS_BASICA[] = {
    {CONFIG_BASICA_0, BYTE, 0, 0},
    {CONFIG_BASICA_1, BYTE, 1, 0},
    {CONFIG_BASICA_2, PALABRA, 2, 0},
};

// In the order they are written.
const Registro REGISTROS[] = {
    {kavro::GRUPO_SALIDAS, &Leida_ConfSalidas, CAMPOS_SALIDAS, 12, kavro::LEN_ESCRITURA_SALIDAS,
     Pruv_KAVRO_Escribir_Config},
    {kavro::GRUPO_DEMANDA, &Leida_ConfDemanda, CAMPOS_DEMANDA, 5, kavro::LEN_ESCRITURA_DEMANDA,
     Pruv_KAVRO_Guardar_Demanda},
    {kavro::GRUPO_ALARMAS, &Leida_ConfAlarma, CAMPOS_ALARMA, 2, kavro::LEN_ESCRITURA_ALARMA, Pruv_KAVRO_Guardar_Alarma},
    {kavro::GRUPO_BASICA, &Leida_ConfBasica, CAMPOS_BASICA, 3, kavro::LEN_ESCRITURA_BASICA, Pruv_KAVRO_Guardar_Config},
};
constexpr int NUM_REGISTROS = 4;
constexpr int LARGO_MAXIMO = kavro::LEN_ESCRITURA_SALIDAS;

// Register form of a control value, or -1 when the field cannot hold it.
long ValorRegistro(double v, Forma forma) {
    if (!(v >= 0.0)) return -1;
    if (forma == DECIMAS) {
        // 2.5 -> 25; the product is kept in single precision before the
        // truncation, so 0.7 gives 7 and not 6.
        const float decimas = static_cast<float>(v * 10.0);
        return decimas < 65536.0f ? static_cast<long>(decimas) : -1;
    }
    const long maximo = forma == BYTE ? 255 : 65535;
    return v < static_cast<double>(maximo + 1) ? static_cast<long>(v) : -1;
}

const char* Rango(Forma forma) {
    return forma == BYTE ? "0-255" : forma == PALABRA ? "0-65535" : "0.0-6553.5";
}

std::string NombreCampo(int panel, const Campo& campo) {
    char etiquetaControl[128] = "";
    GetCtrlAttribute(panel, campo.control, ATTR_LABEL_TEXT, etiquetaControl, sizeof etiquetaControl);
    if (campo.grupo == 0) return etiquetaControl;
    char grupo[128] = "";
    GetCtrlAttribute(panel, campo.grupo, ATTR_LABEL_TEXT, grupo, sizeof grupo);
    return std::string(grupo) + ", " + etiquetaControl;
}

// Fills the write form from the controls; lists every value out of range.
void ConstruirForma(int panel, const Registro& registro, unsigned char* forma, std::string& fueraDeRango) {
    for (int i = 0; i < registro.cantidad; ++i) {
        const Campo& campo = registro.campos[i];
        double v = 0.0;
        GetCtrlVal(panel, campo.control, &v);
        const long valor = ValorRegistro(v, campo.forma);
        if (valor < 0) {
            fueraDeRango += LineaFueraDeRango(NombreCampo(panel, campo), v, Rango(campo.forma)) + "\n";
            continue;
        }
        if (campo.forma == BYTE) {
            forma[campo.posicion] = static_cast<unsigned char>(valor);
        } else {
            forma[campo.posicion] = static_cast<unsigned char>(valor >> 8);
            forma[campo.posicion + 1] = static_cast<unsigned char>(valor & 0xFF);
        }
    }
}

void Agregar(std::string& lista, const std::string& nombre) {
    if (!lista.empty()) lista += ", ";
    lista += nombre;
}

}  // namespace

int KAVRO_Validar_Config_Reles(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    if (ConfirmPopup(TITULO, PREGUNTA) != 1) return 0;

    unsigned char formas[NUM_REGISTROS][LARGO_MAXIMO]{};
    std::string fueraDeRango;
    for (int r = 0; r < NUM_REGISTROS; ++r)
        if (*REGISTROS[r].leido) ConstruirForma(panel, REGISTROS[r], formas[r], fueraDeRango);
    if (!fueraDeRango.empty()) {
        MessagePopup("Error", (TextoConValores(TXT_VALORES_NO_CABEN, {}) + "\n" + fueraDeRango +
                               TextoConValores(TXT_NADA_ESCRITO, {}))
                                  .c_str());
        return 0;
    }
    // Register 2126: as read at opening, or as an imported file gives it.
    const unsigned registro2126 = Importacion_Pendiente
                                      ? Config_Importada.valores[kavro::IndiceCampoConfig("demand", "register_2126")]
                                      : Demanda_Registro_2126;
    formas[1][2] = static_cast<unsigned char>((registro2126 >> 8) & 0xFF);
    formas[1][3] = static_cast<unsigned char>(registro2126 & 0xFF);
    if (Importacion_Pendiente) {
        kavro::ConfigMedidor nueva = Config_Importada;  // with the file's rated currents
        for (int r = 0; r < NUM_REGISTROS; ++r) kavro::ConfigDeForma(REGISTROS[r].grupo, formas[r], nueva);
        GuardarConfigImportada(panel, nueva);
        return 0;
    }

    // Every record is tried even after a failure, as each stands alone.
    std::string fallidos;
    std::string omitidos;
    for (int r = 0; r < NUM_REGISTROS; ++r) {
        const Registro& registro = REGISTROS[r];
        if (!*registro.leido) {
            Agregar(omitidos, TextoGrupoConfig(registro.grupo));
            continue;
        }
        if (registro.escribir(Puerto, Identidad, formas[r], Telefono, TCP_Puerto, IP) != 1) {
            Agregar(fallidos, TextoGrupoConfig(registro.grupo));
            continue;
        }
        kavro::ConfigDeForma(registro.grupo, formas[r], Config_Leida);  // what the meter now holds
        Hora_Config_Leida = std::time(nullptr);
    }

    if (fallidos.empty() && omitidos.empty()) return 0;
    std::string texto;
    if (!fallidos.empty()) texto += TextoConValores(TXT_ESCRITURA_FALLIDA, {fallidos}) + "\n";
    if (!omitidos.empty()) texto += TextoConValores(TXT_NO_GUARDADOS_SIN_LEER, {omitidos});
    MessagePopup(fallidos.empty() ? TITULO : "Error", texto.c_str());
    return 0;
}
UI_CALLBACK(KAVRO_Validar_Config_Reles);

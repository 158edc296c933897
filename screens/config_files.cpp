// Configuration files on the Configuration screen, in the format of
// kavro-cli's config commands (meter/config_file.h): export of what the meter
// holds as the screen read it, import of a file into the fields, and the save
// that follows an import, which writes only the groups that differ and reads
// everything back.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "kavro_uir.h"
#include "lang/text_table.h"
#include "link/link.h"
#include "link/link_settings.h"
#include "link/window_link.h"
#include "meter/config_file.h"
#include "meter/config_transfer.h"
#include "meter/register_map.h"
#include "platform/local_time.h"
#include "platform/ui.h"
#include "platform/whole_file.h"
#include "screens/config_messages.h"
#include "screens/configuration_screen.h"
#include "screens/status_line.h"

namespace {

constexpr const char* TITULO_ERROR = "Error";
constexpr const char* NOMBRE_PROPUESTO = "kavro-config.conf";
constexpr const char* FILTRO_GUARDAR = "KAVRO (*.conf)";
constexpr const char* FILTRO_ABRIR = "KAVRO (*.conf);;* (*)";
constexpr std::size_t LARGO_RUTA = 1024;

std::string Texto(int entrada) { return TextoConValores(entrada, {}); }

std::string Unir(const std::vector<std::string>& lineas) {
    std::string texto;
    for (const std::string& l : lineas) texto += "\n" + l;
    return texto;
}

// Where the configuration was read.
std::string TextoDelEnlace() { return Pruv_TextoAjustes(EnlaceDeLaVentana().ajustes); }

// Both need the whole configuration as read: a file from part of it would be
// incomplete, and an import is compared with it when saved.
bool AvisarSiNoLeida() {
    if (ConfiguracionLeida()) return false;
    MessagePopup(TITULO_ERROR, Texto(TXT_CONFIG_NO_LEIDA).c_str());
    return true;
}

void GuardarCorrientesEnCache(const kavro::ConfigMedidor& c) {
    for (int n = 1; n <= kavro::CIRCUITOS; ++n) {
        const std::uint32_t v = c.valores[kavro::IndiceCorrienteConfig(n)];
        tabla_CT[n - 1] = static_cast<float>(v & 0xFFFFu);
        tabla_CT[33 + n] = static_cast<float>(v >> 16);
    }
}

// What the meter now holds, as read back: the screen's record of it.
void TomarLeida(const kavro::ConfigMedidor& leida) {
    Config_Leida = leida;
    Hora_Config_Leida = std::time(nullptr);
    GuardarCorrientesEnCache(leida);
    Demanda_Registro_2126 = leida.valores[kavro::IndiceCampoConfig("demand", "register_2126")];
}

int CircuitoElegido(int panel) {
    int circuito = 1;
    GetCtrlVal(panel, CONFIG_CIRCUITO, &circuito);
    return circuito >= 1 && circuito <= kavro::CIRCUITOS ? circuito : 1;
}

}  // namespace

int KAVRO_Exportar_Config(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    if (AvisarSiNoLeida()) return 0;
    char ruta[LARGO_RUTA] = "";
    const int elegido =
        FileSelectPopup(NOMBRE_PROPUESTO, FILTRO_GUARDAR, Texto(TXT_EXPORTAR_CONFIG).c_str(), 1, ruta, sizeof ruta);
    if (elegido == 0) return 0;
    std::string motivo = "the name is too long";
    const std::string texto = kavro::EscribirArchivoConfig(
        ConfigDelMedidor(),
        kavro::CabeceraArchivoConfig(MarcaTiempo(std::chrono::system_clock::from_time_t(Hora_Config_Leida)),
                                     Identidad, TextoDelEnlace()));
    if (elegido != 1 || EscribirArchivoEntero(ruta, texto, motivo) != 1)
        MessagePopup(TITULO_ERROR, (Texto(TXT_ARCHIVO_NO_ESCRIBE) + ":\n" + ruta + "\n" + motivo).c_str());
    return 0;
}
UI_CALLBACK(KAVRO_Exportar_Config);

int KAVRO_Importar_Config(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    if (AvisarSiNoLeida()) return 0;
    char ruta[LARGO_RUTA] = "";
    const int elegido = FileSelectPopup("", FILTRO_ABRIR, Texto(TXT_IMPORTAR_CONFIG).c_str(), 0, ruta, sizeof ruta);
    if (elegido == 0) return 0;
    std::string texto, motivo = "the name is too long";
    if (elegido != 1 || LeerArchivoEntero(ruta, texto, motivo) != 1) {
        MessagePopup(TITULO_ERROR, (Texto(TXT_ARCHIVO_NO_LEE) + ":\n" + ruta + "\n" + motivo).c_str());
        return 0;
    }
    kavro::ConfigMedidor importada;
    std::vector<std::string> problemas;
    if (kavro::LeerArchivoConfig(texto, importada, problemas) != 1) {
        MessagePopup(TITULO_ERROR, (TextoConValores(TXT_ARCHIVO_CONFIG_INVALIDO, {ruta}) + Unir(problemas)).c_str());
        return 0;
    }
    // Into the fields only: the operator reviews them and saves.
    Config_Importada = importada;
    Importacion_Pendiente = true;
    MostrarConfiguracion(panel, importada);
    MostrarCorrienteCircuito(panel, CircuitoElegido(panel));
    return 0;
}
UI_CALLBACK(KAVRO_Importar_Config);

void GuardarConfigImportada(int panel, const kavro::ConfigMedidor& nueva) {
    const kavro::ConfigMedidor actual = ConfigDelMedidor();
    std::string escritos;
    std::string fallido;
    for (int g = 0; g < kavro::NUM_GRUPOS_CONFIG; ++g) {
        const auto grupo = static_cast<kavro::GrupoConfig>(g);
        if (!kavro::GrupoDifiere(actual, nueva, grupo)) continue;
        // A failed write stops the rest: the file is one configuration.
        if (kavro::EscribirGrupoConfig(Puerto, Identidad, actual, nueva, grupo, Telefono, TCP_Puerto, IP) != 1) {
            fallido = TextoGrupoConfig(grupo);
            break;
        }
        escritos += std::string(escritos.empty() ? "" : ", ") + TextoGrupoConfig(grupo);
        // Acknowledged by the meter: kept so even if the read back fails.
        kavro::CopiarGrupoConfig(nueva, grupo, Config_Leida);
        if (grupo == kavro::GRUPO_CORRIENTES) GuardarCorrientesEnCache(nueva);
    }

    kavro::ConfigMedidor leida;
    const bool releida = kavro::LeerConfigMedidor(Puerto, Identidad, leida, Telefono, TCP_Puerto, IP) == 1;
    if (releida) {
        TomarLeida(leida);
        LineaDeEstado_LecturaCorrecta(panel);
    }
    if (fallido.empty()) {
        // Done: the fields show what the meter holds now.
        Importacion_Pendiente = false;
        if (releida) {
            MostrarConfiguracion(panel, leida);
            MostrarCorrienteCircuito(panel, CircuitoElegido(panel));
        }
    }

    std::string mensaje;
    if (!fallido.empty()) {
        mensaje = TextoConValores(TXT_ESCRITURA_FALLIDA, {fallido}) + "\n" +
                  (escritos.empty() ? Texto(TXT_NADA_ESCRITO) : TextoConValores(TXT_ESCRITOS, {escritos})) + "\n" +
                  Texto(TXT_CAMPOS_CONSERVAN_IMPORTADOS);
    }
    if (!releida) {
        mensaje += std::string(mensaje.empty() ? "" : "\n") + Texto(TXT_CONFIG_NO_RELEIDA);
    } else {
        const std::vector<std::string> resto = kavro::DiferenciasConfig(leida, nueva);
        if (fallido.empty() && !resto.empty())
            mensaje += Texto(TXT_CONFIG_LEIDA_DIFIERE) + Unir(resto);
    }
    if (!mensaje.empty()) MessagePopup(TITULO_ERROR, mensaje.c_str());
}

// The Status screen: a read-only snapshot of the meter's two digital outputs
// (their six settings and whether each contact is closed) and four digital
// inputs, read once per opening, with the PC's running date and time. What
// a failed read left unread looks unread (a dash, a hollow lamp, no marker),
// never like an open contact or an inactive input.
#include "screens/status_screen.h"

#include <ctime>

#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "link/link_settings.h"
#include "meter/configuration.h"
#include "meter/register_map.h"
#include "platform/program_name.h"
#include "platform/ui.h"
#include "screens/navigation.h"
#include "screens/output_settings.h"
#include "screens/status_line.h"

int Panel_Estado = 0;

namespace {

constexpr const char* VERSION_PROGRAMA = "1";

constexpr ControlesSalida SALIDAS[2] = {
    {ESTADO_S1_AJUSTE_0, ESTADO_S1_MARCA, ESTADO_S1_AJUSTE_1, {ESTADO_S1_ITEM, ESTADO_S1_ITEM_B, ESTADO_S1_ITEM_C},
     {ESTADO_S1_AJUSTE_3, ESTADO_S1_AJUSTE_4, ESTADO_S1_AJUSTE_5}},
    {ESTADO_S2_AJUSTE_0, ESTADO_S2_MARCA, ESTADO_S2_AJUSTE_1, {ESTADO_S2_ITEM, ESTADO_S2_ITEM_B, ESTADO_S2_ITEM_C},
     {ESTADO_S2_AJUSTE_3, ESTADO_S2_AJUSTE_4, ESTADO_S2_AJUSTE_5}},
};
constexpr int ENTRADAS[4] = {ESTADO_ENTRADA_1, ESTADO_ENTRADA_2, ESTADO_ENTRADA_3, ESTADO_ENTRADA_4};

}  // namespace

void KAVRO_Tiempo(int panel) {
    const std::time_t ahora = std::time(nullptr);
    const std::tm* local = std::localtime(&ahora);
    if (local == nullptr) return;
    char fecha[64];
    char hora[16];
    if (std::strftime(fecha, sizeof fecha, "%x", local) == 0) fecha[0] = '\0';
    if (std::strftime(hora, sizeof hora, "%H:%M:%S", local) == 0) hora[0] = '\0';
    SetCtrlVal(panel, ESTADO_FECHA, fecha);
    SetCtrlVal(panel, ESTADO_HORA, hora);
}

namespace {

int LecturaFallida(int panel) {
    LineaDeEstado_LecturaFallida(panel);
    return 0;
}

}  // namespace

int KAVRO_ESTADO(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    Panel_Llamante = panel;
    const int nuevo = AbrirPanel(Panel_Llamante, PANEL_ESTADO);
    if (nuevo < 0) return 0;  // the calling window is back and the fault shown
    Panel_Estado = nuevo;
    KAVRO_Poner_Etiquetas_ESTADO(Panel_Estado, etiqueta);
    SetCtrlAttribute(Panel_Estado, ESTADO_TIMER, ATTR_ENABLED, 1);
    DisplayPanel(Panel_Estado);
    return 0;
}
UI_CALLBACK(KAVRO_ESTADO);

int KAVRO_Ver_Estado_timeloop(int panel, int, int event, void*, int, int) {
    if (event != EVENT_TIMER_TICK) return 0;
    // One read per opening: nothing enables the timer again.
    SetCtrlAttribute(panel, ESTADO_TIMER, ATTR_ENABLED, 0);

    ConfSalidas salidas{};
    if (Pruv_KAVRO_Leer_Salidas(Puerto, Identidad, salidas, Telefono, TCP_Puerto, IP) != 1) return LecturaFallida(panel);
    for (int n = 0; n < 2; ++n) MostrarAjustesSalida(panel, SALIDAS[n], salidas + n * kavro::SALIDA_AJUSTES);

    EstadoDigital entradas{};
    if (Pruv_KAVRO_LeerEstado_DI(Puerto, Identidad, entradas, Telefono, TCP_Puerto, IP) != 1) return LecturaFallida(panel);
    for (int i = 0; i < 4; ++i) SetCtrlVal(panel, ENTRADAS[i], (entradas[0] >> i) & 1);

    EstadoDigital contactos{};
    if (Pruv_KAVRO_LeerEstado_D0(Puerto, Identidad, contactos, Telefono, TCP_Puerto, IP) != 1) return LecturaFallida(panel);
    const int imagenes[2] = {ESTADO_SALIDA_1, ESTADO_SALIDA_2};
    bool algunaCerrada = false;
    for (int n = 0; n < 2; ++n) {
        const bool cerrada = ((contactos[0] >> n) & 1) != 0;
        SetCtrlAttribute(panel, imagenes[n], ATTR_IMAGE_FILE, cerrada ? IMAGEN_CERRADA : IMAGEN_ABIERTA);
        algunaCerrada = algunaCerrada || cerrada;
    }
    // Off as a reading, not left looking never read.
    SetCtrlVal(panel, ESTADO_SALIDA_CERRADA, algunaCerrada ? 1 : 0);

    SetCtrlVal(panel, ESTADO_MODELO, NOMBRE_PROGRAMA);
    SetCtrlVal(panel, ESTADO_VERSION, VERSION_PROGRAMA);
    LineaDeEstado_LecturaCorrecta(panel);
    return 0;
}
UI_CALLBACK(KAVRO_Ver_Estado_timeloop);

int KAVRO_Estado_timeloop(int panel, int, int event, void*, int, int) {
    if (event == EVENT_TIMER_TICK) KAVRO_Tiempo(panel);
    return 0;
}
UI_CALLBACK(KAVRO_Estado_timeloop);

int KAVRO_Terminar_programa_estado(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    CerrarPanel(panel, Panel_Llamante);
    if (panel == Panel_Estado) Panel_Estado = 0;
    return 0;
}
UI_CALLBACK(KAVRO_Terminar_programa_estado);

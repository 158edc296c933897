#include "screens/maxmin_screen.h"

#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "link/link_settings.h"
#include "meter/measurements.h"
#include "meter/register_map.h"
#include "platform/ui.h"
#include "screens/navigation.h"
#include "screens/status_line.h"

int Panel_MaxMin = 0;
int Panel_Mes_Anterior = 0;
int Panel_Mes_Anterior_2 = 0;

int KAVRO_MAXMIN(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;
    Panel_Llamante = panel;
    const int nuevo = AbrirPanel(Panel_Llamante, PANEL_MAXMIN);
    if (nuevo < 0) return 0;
    Panel_MaxMin = nuevo;
    KAVRO_Poner_Etiquetas_MAXMIN(Panel_MaxMin, etiqueta);
    ReanudarTemporizador(Panel_MaxMin, MAXMIN_TIMER);
    DisplayPanel(Panel_MaxMin);
    return 0;
}
UI_CALLBACK(KAVRO_MAXMIN);

int KAVRo_timeloop_maxmin(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                          int /*eventData2*/) {
    if (event != EVENT_TIMER_TICK) return 0;
    DetenerTemporizador(panel, MAXMIN_TIMER);
    float valores[kavro::LEN_MAXMIN];
    if (Pruv_KAVRO_LeerMaximosMinimos_Total(Puerto, Identidad, valores, Telefono, TCP_Puerto, IP) != 1) {
        LineaDeEstado_LecturaFallida(panel);
        return 0;  // polling stops here until the screen is reopened
    }
    if (panel != Panel_MaxMin) return 0;  // closed while a message box held the read
    LineaDeEstado_LecturaCorrecta(panel);

    SetCtrlVal(panel, MAXMIN_TENSION_MAX, static_cast<double>(valores[kavro::IDX_TENSION_MAX]));
    SetCtrlVal(panel, MAXMIN_TENSION_MIN, static_cast<double>(valores[kavro::IDX_TENSION_MIN]));
    // Circuit c: maximum current at c, minimum at 67+c; maximum power at
    // 33+c, minimum at 100+c. Index 67 itself is the minimum voltage.
    LlenarTablaCircuitos(panel, MAXMIN_TAB_CORRIENTE, MAXMIN_TABLA, valores, kavro::IdxCorrienteMax(0),
                         kavro::IdxCorrienteMin(0));
    LlenarTablaCircuitos(panel, MAXMIN_TAB_POTENCIA, MAXMIN_TABLA, valores, kavro::IdxPotenciaMax(0),
                         kavro::IdxPotenciaMin(0));
    ReanudarTemporizador(panel, MAXMIN_TIMER);
    return 0;
}
UI_CALLBACK(KAVRo_timeloop_maxmin);

int KAVRO_Terminar_programa_max(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                                int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;
    if (panel == Panel_MaxMin) Panel_MaxMin = 0;
    CerrarPanel(panel, Panel_Llamante);
    return 0;
}
UI_CALLBACK(KAVRO_Terminar_programa_max);

namespace {

// A previous-month panel: no labels, no timer, no read. The Maximum and
// minimum panel is hidden underneath and its timer goes on.
int AbrirMesAnterior(int panel, int resource) {
    Panel_MaxMin = panel;
    const int nuevo = AbrirPanel(Panel_MaxMin, resource);
    if (nuevo < 0) return 0;
    DisplayPanel(nuevo);
    return nuevo;
}

}  // namespace

int KAVRO_mes_anterior(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                       int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;
    Panel_Mes_Anterior = AbrirMesAnterior(panel, PANEL_MES_ANTERIOR);
    return 0;
}
UI_CALLBACK(KAVRO_mes_anterior);

int KAVRO_mes_anterior_2(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                         int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;
    Panel_Mes_Anterior_2 = AbrirMesAnterior(panel, PANEL_MES_ANTERIOR_2);
    return 0;
}
UI_CALLBACK(KAVRO_mes_anterior_2);

int KAVRO_Terminar_programa_max_1(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                                  int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;
    if (panel == Panel_Mes_Anterior) Panel_Mes_Anterior = 0;
    if (panel == Panel_Mes_Anterior_2) Panel_Mes_Anterior_2 = 0;
    CerrarPanel(panel, Panel_MaxMin);
    return 0;
}
UI_CALLBACK(KAVRO_Terminar_programa_max_1);

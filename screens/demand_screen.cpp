#include "screens/demand_screen.h"

#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "link/link_settings.h"
#include "meter/measurements.h"
#include "meter/register_map.h"
#include "platform/ui.h"
#include "screens/energy_screen.h"
#include "screens/navigation.h"
#include "screens/status_line.h"

int Panel_Demanda = 0;

int KAVRO_demanda(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
    if (event == EVENT_RIGHT_CLICK) {
        // Built in, in this wording in every language; the second line ends with a blank.
        MessagePopup("WARNING",
                     "To configure demand you must go to configure menu\n"
                     "To reset demand or energy you must do it from the measuring device ");
        return 0;
    }
    if (event != EVENT_COMMIT) return 0;
    // The Energy panel is the calling panel; its timer is left alone, so a
    // polling Energy screen goes on polling while hidden.
    Panel_Energia = panel;
    const int nuevo = AbrirPanel(Panel_Energia, PANEL_DEMANDA);
    if (nuevo < 0) return 0;
    Panel_Demanda = nuevo;
    KAVRO_Poner_Etiquetas_DEMANDA(Panel_Demanda, etiqueta);
    ReanudarTemporizador(Panel_Demanda, DEMANDA_TIMER);
    DisplayPanel(Panel_Demanda);
    return 0;
}
UI_CALLBACK(KAVRO_demanda);

int Demanda_timeloop(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
    if (event != EVENT_TIMER_TICK) return 0;
    DetenerTemporizador(panel, DEMANDA_TIMER);
    float valores[kavro::LEN_DEMANDA];
    if (Pruv_KAVRO_Demanda_Actual(Puerto, Identidad, valores, Telefono, TCP_Puerto, IP) != 1) {
        LineaDeEstado_LecturaFallida(panel);
        return 0;  // polling stops here until the screen is reopened
    }
    if (panel != Panel_Demanda) return 0;  // closed while a message box held the read
    LineaDeEstado_LecturaCorrecta(panel);

    // Circuit c: first block at c-1, second block at 32+c.
    LlenarTablaCircuitos(panel, DEMANDA_TAB, DEMANDA_TABLA, valores, kavro::IdxBloque1(0), kavro::IdxBloque2(0));
    ReanudarTemporizador(panel, DEMANDA_TIMER);
    return 0;
}
UI_CALLBACK(Demanda_timeloop);

int KAVRO_Terminar_programa_demanda(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                                    int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;
    if (panel == Panel_Demanda) Panel_Demanda = 0;
    CerrarPanel(panel, Panel_Energia);
    return 0;
}
UI_CALLBACK(KAVRO_Terminar_programa_demanda);

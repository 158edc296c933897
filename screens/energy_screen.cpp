#include "screens/energy_screen.h"

#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "link/link_settings.h"
#include "meter/measurements.h"
#include "meter/register_map.h"
#include "platform/ui.h"
#include "screens/navigation.h"
#include "screens/status_line.h"

int Panel_Energia = 0;

int KAVRO_ENERGIA(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;
    Panel_Llamante = panel;
    const int nuevo = AbrirPanel(Panel_Llamante, PANEL_ENERGIA);
    if (nuevo < 0) return 0;  // the main window is back and the fault reported
    Panel_Energia = nuevo;
    KAVRO_Poner_Etiquetas_ENERGIAS(Panel_Energia, etiqueta);
    // The first poll comes one timer interval after opening.
    ReanudarTemporizador(Panel_Energia, ENERGIA_TIMER);
    DisplayPanel(Panel_Energia);
    return 0;
}
UI_CALLBACK(KAVRO_ENERGIA);

int Energia_timeloop(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
    if (event != EVENT_TIMER_TICK) return 0;
    DetenerTemporizador(panel, ENERGIA_TIMER);
    float valores[kavro::LEN_ENERGIA];
    if (Pruv_KAVRO_Energia(Puerto, Identidad, valores, Telefono, TCP_Puerto, IP) != 1) {
        LineaDeEstado_LecturaFallida(panel);
        return 0;  // polling stops here until the screen is reopened
    }
    if (panel != Panel_Energia) return 0;  // closed while a message box held the read
    LineaDeEstado_LecturaCorrecta(panel);

    // Circuit c: first block at c-1, second block at 32+c.
    LlenarTablaCircuitos(panel, ENERGIA_TAB, ENERGIA_TABLA, valores, kavro::IdxBloque1(0), kavro::IdxBloque2(0));
    // Single-precision running sums in circuit order 1 to 33: every addition
    // is rounded to float, as the totals have always been computed.
    float total1 = 0.0f;
    float total2 = 0.0f;
    for (int c = 1; c <= kavro::CIRCUITOS; ++c) {
        total1 = total1 + valores[kavro::IdxBloque1(c)];
        total2 = total2 + valores[kavro::IdxBloque2(c)];
    }
    SetCtrlVal(panel, ENERGIA_TOTAL_1, static_cast<double>(total1));
    SetCtrlVal(panel, ENERGIA_TOTAL_2, static_cast<double>(total2));
    ReanudarTemporizador(panel, ENERGIA_TIMER);
    return 0;
}
UI_CALLBACK(Energia_timeloop);

int KAVRO_Terminar_programa_energia(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                                    int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;
    if (panel == Panel_Energia) Panel_Energia = 0;
    CerrarPanel(panel, Panel_Llamante);
    return 0;
}
UI_CALLBACK(KAVRO_Terminar_programa_energia);

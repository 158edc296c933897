#include "screens/temperature_screen.h"

#include <cmath>

#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "link/link_settings.h"
#include "meter/measurements.h"
#include "meter/register_map.h"
#include "platform/ui.h"
#include "screens/navigation.h"
#include "screens/status_line.h"

namespace {
// Both fields show hundredths. The kelvin value is taken from the Celsius
// value as shown, so the two always agree: 36.625 degC shows as 36.63 degC
// and 309.78 K, not 309.77 K.
constexpr double CENTESIMAS = 100.0;
constexpr double CERO_ABSOLUTO_CENTESIMAS = 27315.0;  // 0 K: -273.15 degC
}

int Panel_Temperatura = 0;

int KAVRO_TEMP(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
    if (event == EVENT_RIGHT_CLICK) {
        // Built in, in this wording in every language. The meter's model is
        // never asked for: the screen opens on every model.
        MessagePopup("WARNING", "Only aviable in VADURU model");
        return 0;
    }
    if (event != EVENT_COMMIT) return 0;
    Panel_Llamante = panel;
    const int nuevo = AbrirPanel(Panel_Llamante, PANEL_TEMPERATURA);
    if (nuevo < 0) return 0;
    Panel_Temperatura = nuevo;
    KAVRO_Poner_Etiquetas_TEMPERATURA(Panel_Temperatura, etiqueta);
    ReanudarTemporizador(Panel_Temperatura, TEMPERATURA_TIMER);
    DisplayPanel(Panel_Temperatura);
    return 0;
}
UI_CALLBACK(KAVRO_TEMP);

int Temperatura_timeloop(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                         int /*eventData2*/) {
    if (event != EVENT_TIMER_TICK) return 0;
    DetenerTemporizador(panel, TEMPERATURA_TIMER);
    float valores[kavro::LEN_TEMPERATURA];
    if (Pruv_KAVRO_Leer_Temperatura(Puerto, Identidad, valores, Telefono, TCP_Puerto, IP) != 1) {
        LineaDeEstado_LecturaFallida(panel);
        return 0;  // polling stops here until the screen is reopened
    }
    if (panel != Panel_Temperatura) return 0;  // closed while a message box held the read
    LineaDeEstado_LecturaCorrecta(panel);

    const double centesimas = std::round(static_cast<double>(valores[0]) * CENTESIMAS);
    SetCtrlVal(panel, TEMPERATURA_CELSIUS, centesimas / CENTESIMAS);
    // 25.0 degC -> 298.15 K
    SetCtrlVal(panel, TEMPERATURA_KELVIN, (centesimas + CERO_ABSOLUTO_CENTESIMAS) / CENTESIMAS);
    ReanudarTemporizador(panel, TEMPERATURA_TIMER);
    return 0;
}
UI_CALLBACK(Temperatura_timeloop);

int KAVRO_Terminar_programa_Temp(int panel, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
                                 int /*eventData2*/) {
    if (event != EVENT_COMMIT) return 0;
    if (panel == Panel_Temperatura) Panel_Temperatura = 0;
    CerrarPanel(panel, Panel_Llamante);
    return 0;
}
UI_CALLBACK(KAVRO_Terminar_programa_Temp);

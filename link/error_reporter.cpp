#include "link/error_reporter.h"

#include <cstring>

#include "lang/text_table.h"
#include "platform/clock.h"
#include "platform/ui.h"

int PRUV_Visualiza_errores_comunicacion = 0;
int PRUV_Loggea_errores_comunicacion = 0;

namespace {

// Set by the OK button; cleared when a pop-up is built.
int aceptado = 0;

// Pop-up geometry: text at (18, 20); panel w + 40 by 95, w at least 90;
// OK button 75 x 25 at top 55, centred.
constexpr int TEXTO_ARRIBA = 18;
constexpr int TEXTO_IZQUIERDA = 20;
constexpr int ANCHO_MINIMO_TEXTO = 90;
constexpr int MARGEN_PANEL = 40;
constexpr int ALTO_PANEL = 95;
constexpr int BOTON_ARRIBA = 55;
constexpr int BOTON_ANCHO = 75;
constexpr int BOTON_ALTO = 25;
// How often the wait looks at the interface while the message is up.
constexpr double PASO_ESPERA = 0.01;

bool contieneEntrada(const char* message, int entrada) {
    if (!etiqueta) return false;
    const char* texto = etiqueta[entrada];
    // An empty entry would match every message.
    return texto && *texto && std::strstr(message, texto) != nullptr;
}

}  // namespace

void Pruv_Visualiza_mensaje_de_error(const char* title, const char* message) {
    if (!title) title = "";
    if (!message) message = "";
    ProcessSystemEvents();
    if (PRUV_Visualiza_errores_comunicacion == 0 &&
        (contieneEntrada(message, TXT_NO_RESPONDE) || contieneEntrada(message, TXT_ERROR_CRC) ||
         contieneEntrada(message, TXT_ERROR_PUERTO_COM) || contieneEntrada(message, TXT_ERROR_ESCRITURA_PUERTO))) {
        SetMouseCursor(VAL_DEFAULT_CURSOR);
        return;
    }

    const int panel = NewPanel(0, title, VAL_AUTO_CENTER, VAL_AUTO_CENTER, ALTO_PANEL, ANCHO_MINIMO_TEXTO + MARGEN_PANEL);
    if (panel <= 0) {
        SetMouseCursor(VAL_DEFAULT_CURSOR);
        return;
    }
    aceptado = 0;
    const int texto = NewCtrl(panel, CTRL_TEXT_MSG, "", TEXTO_ARRIBA, TEXTO_IZQUIERDA);
    SetCtrlVal(panel, texto, message);
    int w = 0;
    GetCtrlAttribute(panel, texto, ATTR_WIDTH, &w);
    if (w < ANCHO_MINIMO_TEXTO) w = ANCHO_MINIMO_TEXTO;
    const int anchoPanel = w + MARGEN_PANEL;
    SetPanelAttribute(panel, ATTR_WIDTH, anchoPanel);
    SetPanelAttribute(panel, ATTR_HEIGHT, ALTO_PANEL);

    // Half the panel width on integers, less half the button: 130 -> 65 - 37.5 -> 27.
    const int izquierdaBoton = static_cast<int>(anchoPanel / 2 - BOTON_ANCHO / 2.0);
    const int boton = NewCtrl(panel, CTRL_COMMAND_BUTTON, "OK", BOTON_ARRIBA, izquierdaBoton);
    SetCtrlAttribute(panel, boton, ATTR_WIDTH, BOTON_ANCHO);
    SetCtrlAttribute(panel, boton, ATTR_HEIGHT, BOTON_ALTO);
    InstallCtrlCallback(panel, boton, valida_error_COM, nullptr);
    SetPanelAttribute(panel, ATTR_CLOSE_CTRL, boton);  // the close box answers like OK

    SetMouseCursor(VAL_DEFAULT_CURSOR);
    InstallPopup(panel);
    const double inicio = Timer();
    while (!aceptado && Timer() - inicio < PRUV_TIEMPO_MENSAJE_ERROR) {
        ProcessSystemEvents();
        if (!aceptado) Delay(PASO_ESPERA);
    }
    RemovePopup(0);
    DiscardPanel(panel);
}

int valida_error_COM(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) aceptado = 1;
    return 0;
}
UI_CALLBACK(valida_error_COM);

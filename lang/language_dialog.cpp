#include "lang/language_dialog.h"

#include <algorithm>

#include "lang/language_file.h"
#include "lang/text_table.h"
#include "platform/ui.h"

namespace {

// The dialog lists at most this many languages, one 100-byte name slot each.
constexpr int kMaxIdiomas = 20;
constexpr int kTamanoNombre = 100;

int panelIdioma = 0;   // the dialog while it is open
int anilloIdioma = 0;  // its language ring

}  // namespace

int Pruv_SeleccionarIdioma(int* choice) {
    char nombres[kMaxIdiomas * kTamanoNombre] = {};
    Pruv_ObtenerIdiomasHasta(nombres, kMaxIdiomas);
    int idiomas = 0;
    Pruv_NumeroDeIdiomas(&idiomas);
    idiomas = std::min(idiomas, kMaxIdiomas);

    int panel = NewPanel(0, "Idioma / Language", VAL_AUTO_CENTER, VAL_AUTO_CENTER, 120, 220);
    if (panel <= 0) {
        *choice = -1;
        return -1;
    }
    int anillo = NewCtrl(panel, CTRL_RING, "", 25, 35);
    int aceptar = NewCtrl(panel, CTRL_COMMAND_BUTTON, "OK", 80, 25);
    int salir = NewCtrl(panel, CTRL_COMMAND_BUTTON, "Quit", 80, 120);
    InstallCtrlCallback(panel, aceptar, AceptarIdioma, nullptr);
    InstallCtrlCallback(panel, salir, Salir_de_Instalacion, nullptr);
    SetCtrlAttribute(panel, anillo, ATTR_WIDTH, 150);
    SetCtrlAttribute(panel, aceptar, ATTR_WIDTH, 75);
    SetCtrlAttribute(panel, salir, ATTR_WIDTH, 75);
    SetPanelAttribute(panel, ATTR_CAN_MINIMIZE, 0);
    SetPanelAttribute(panel, ATTR_CAN_MAXIMIZE, 0);
    SetPanelAttribute(panel, ATTR_SIZABLE, 0);
    // Closing the window is leaving the dialog, as Quit.
    SetPanelAttribute(panel, ATTR_CLOSE_CTRL, salir);
    SetCtrlAttribute(panel, anillo, ATTR_RING_ARROWS, 0);
    panelIdioma = panel;
    anilloIdioma = anillo;
    DisplayPanel(panel);

    for (int k = 0; k < idiomas; ++k) InsertListItem(panel, anillo, -1, nombres + k * kTamanoNombre, k + 1);

    SetMouseCursor(VAL_DEFAULT_CURSOR);
    DisplayPanel(panel);
    int elegido = RunUserInterface();
    // Quit leaves the dialog up; it goes with the loop that ran it.
    if (panelIdioma > 0) DiscardPanel(panelIdioma);
    panelIdioma = 0;
    *choice = elegido;
    return elegido;
}

int AceptarIdioma(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int idioma = 0;  // an empty list gives no language: 0
    GetCtrlVal(panel, anilloIdioma, &idioma);
    DiscardPanel(panel);
    if (panel == panelIdioma) panelIdioma = 0;
    QuitUserInterface(idioma);
    return 0;
}
UI_CALLBACK(AceptarIdioma);

int Salir_de_Instalacion(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    QuitUserInterface(-1);
    return 0;
}
UI_CALLBACK(Salir_de_Instalacion);

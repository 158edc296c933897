#include "app/info_screen.h"

#include <cstdio>

#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "platform/program_name.h"
#include "platform/ui.h"

const char* const TEXTO_FABRICANTE = "KAVRO Metering - energy meters for 33 circuits";
const char* const TEXTO_DERECHOS = "\xA9 2026 KAVRO Metering. All rights reserved.";

namespace {
int panelInfo = 0;
int ventanaLlamante = 0;  // the window the information menu was chosen on
}  // namespace

void KAVRO_info(int, int, void*, int panel) {
    ventanaLlamante = panel;
    HidePanel(panel);
    KAVRO_Visualiza_Pantalla_Info();
}
UI_CALLBACK(KAVRO_info);

void KAVRO_Visualiza_Pantalla_Info() {
    panelInfo = LoadPanel(0, "KAVRO.uir", PANEL_INFO);
    if (panelInfo < 0) {
        // The main window is hidden by now: bring it back, or the operator
        // is left without any window.
        std::fprintf(stderr, "%s\n", UI_LastError());
        MessagePopup("Error", UI_LastError());
        panelInfo = 0;
        if (ventanaLlamante > 0) DisplayPanel(ventanaLlamante);
        return;
    }
    if (etiqueta != nullptr) KAVRO_Poner_Etiquetas_INFO(panelInfo, etiqueta);
    SetCtrlVal(panelInfo, INFO_PROGRAMA, NOMBRE_PROGRAMA);
    SetCtrlVal(panelInfo, INFO_FABRICANTE, TEXTO_FABRICANTE);
    SetCtrlVal(panelInfo, INFO_DERECHOS, TEXTO_DERECHOS);
    InstallPopup(panelInfo);
}

void KAVRO_Terminar_Visualizar_Info() { RemovePopup(0); }

// The information panel is loaded anew on each opening, so it is discarded
// when it closes.
int KAVRO_Terminar_programa_info(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    KAVRO_Terminar_Visualizar_Info();
    DiscardPanel(panel);
    if (panel == panelInfo) panelInfo = 0;
    if (ventanaLlamante > 0) DisplayPanel(ventanaLlamante);
    return 0;
}
UI_CALLBACK(KAVRO_Terminar_programa_info);

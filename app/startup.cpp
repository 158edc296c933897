#include "app/startup.h"

#include <cstdio>

#include "app/main_window.h"
#include "app/tools_menu.h"
#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "link/indicator.h"
#include "link/link_control.h"
#include "platform/ui.h"
#include "screens/status_line.h"

int KAVRO_Arranque(int argc, char* argv[]) {
    if (InitUserInterface(argc, argv) == 0) return 0;

    panelPrincipal = LoadPanel(0, "KAVRO.uir", PANEL_PRINCIPAL);
    if (panelPrincipal < 0) {
        // The operator must see why nothing opens.
        std::fprintf(stderr, "%s\n", UI_LastError());
        MessagePopup("Error", UI_LastError());
        return 0;
    }
    SetCtrlVal(panelPrincipal, PRINCIPAL_ON_OFF, 0);  // the link starts closed

    if (Pruv_AsignarIdioma() == nullptr) return -1;  // the operator has been told why, or quit
    KAVRO_Poner_Etiquetas_PRINCIPAL(panelPrincipal, etiqueta);
    Pruv_MostrarDispositivosEnSelector(panelPrincipal);
    LineaDeEstado_Agregar(panelPrincipal, LINEA_ENLACE);
    Pruv_GEN_Presenta_iconos_comunicaciones_solo_semaforo();

    if (DisplayPanel(panelPrincipal) >= 0) {
        KAVRO_Opcion_Conectar(panelPrincipal, argc, argv);
        RunUserInterface();
        WT_RemoveSysTrayIcon(icono_comunicaciones_barra_tareas);
        icono_comunicaciones_barra_tareas = 0;
    }
    // The link is not closed here: the end of the process releases it.
    DiscardPanel(panelPrincipal);
    panelPrincipal = 0;
    return 0;
}

#include "app/main_window.h"

#include "link/indicator.h"
#include "platform/program_name.h"
#include "platform/ui.h"

int panelPrincipal = 0;

int KAVRO_panelCB(int, int event, void*, int, int) {
    if (event == EVENT_CLOSE) QuitUserInterface(0);
    return 0;
}
UI_CALLBACK(KAVRO_panelCB);

int KAVRO_Terminar_programa(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) QuitUserInterface(0);
    return 0;
}
UI_CALLBACK(KAVRO_Terminar_programa);

void Pruv_GEN_Presenta_iconos_comunicaciones_solo_semaforo() {
    // Where the desktop has no tray this fails; the handle stays 0 and the
    // indicator's state changes then show nowhere.
    WT_InstallSysTrayIcon(ICONO_REPOSO, NOMBRE_PROGRAMA, Hace_nada_con_el_icono_de_tareas,
                          &icono_comunicaciones_barra_tareas);
}

int Hace_nada_con_el_icono_de_tareas(int, int, int) { return 0; }

// The main window (link settings, screen buttons, language and information
// menu) and the tray link indicator's installation.
#pragma once

// The main window's handle, kept for the whole run.
extern int panelPrincipal;

// Panel callback of the main window: its close box ends the program.
int KAVRO_panelCB(int panel, int event, void* callbackData, int eventData1, int eventData2);
// The exit button: a commit ends the program; every other event is ignored.
int KAVRO_Terminar_programa(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Installs the tray link indicator showing idle, with the program's name as
// tool tip; its handle goes to icono_comunicaciones_barra_tareas.
void Pruv_GEN_Presenta_iconos_comunicaciones_solo_semaforo();
// The indicator's event callback: clicks on the icon do nothing.
int Hace_nada_con_el_icono_de_tareas(int iconHandle, int event, int eventData);

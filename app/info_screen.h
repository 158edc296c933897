// The information screen: the program's name and its maker, shown as a
// modal pop-up from the main window's information menu item.
#pragma once

// The fixed maker texts of controls 5 and 3 (Windows-1252).
extern const char* const TEXTO_FABRICANTE;
extern const char* const TEXTO_DERECHOS;

void KAVRO_info(int menuBar, int menuItem, void* callbackData, int panel);
void KAVRO_Visualiza_Pantalla_Info();
void KAVRO_Terminar_Visualizar_Info();
int KAVRO_Terminar_programa_info(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

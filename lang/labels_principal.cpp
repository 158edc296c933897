/*
 * Puts the operator's language on the main window's controls and menus, and on the title of the
 * information pop-up. Controls are addressed through the panel, menu entries through the menu bar
 * taken from that panel. Both functions index the table directly, so it must be a built one, long
 * enough for the TXT_ entries used here.
 */
#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "platform/ui.h"

// The main window is labelled once, at start-up; its title keeps the
// resource's text.
void KAVRO_Poner_Etiquetas_PRINCIPAL(int panel, char** textos) {
    SetCtrlAttribute(panel, PRINCIPAL_PUERTO, ATTR_LABEL_TEXT, textos[TXT_PUERTO]);
    SetCtrlAttribute(panel, PRINCIPAL_IDENTIDAD, ATTR_LABEL_TEXT, textos[TXT_IDENTIDAD]);
    SetCtrlAttribute(panel, PRINCIPAL_IP, ATTR_LABEL_TEXT, textos[TXT_IP_SERVIDOR]);
    SetCtrlAttribute(panel, PRINCIPAL_TCP_PUERTO, ATTR_LABEL_TEXT, textos[TXT_PUERTO_TCP]);
    // This entry, like those for data capture, energy, temperature and status below, is also the
    // title of the matching screen, so the two always read alike.
    SetCtrlAttribute(panel, PRINCIPAL_CONFIGURACION, ATTR_LABEL_TEXT, textos[TXT_CONFIGURACION]);
    SetCtrlAttribute(panel, PRINCIPAL_TOMADATOS, ATTR_LABEL_TEXT, textos[TXT_TOMA_DATOS]);
    SetCtrlAttribute(panel, PRINCIPAL_ENERGIA, ATTR_LABEL_TEXT, textos[TXT_ENERGIA]);
    SetCtrlAttribute(panel, PRINCIPAL_TEMPERATURA, ATTR_LABEL_TEXT, textos[TXT_TEMPERATURA]);
    SetCtrlAttribute(panel, PRINCIPAL_VELOCIDAD, ATTR_LABEL_TEXT, textos[TXT_VELOCIDAD]);
    SetCtrlAttribute(panel, PRINCIPAL_MODO, ATTR_LABEL_TEXT, textos[TXT_MODO_SERIE]);
    SetCtrlAttribute(panel, PRINCIPAL_ESTADO, ATTR_LABEL_TEXT, textos[TXT_ESTADO]);
    // Menu names belong to the bar, not to the panel, so the bar must already be attached to the
    // panel when this runs.
    const int barra = GetPanelMenuBar(panel);
    SetMenuBarAttribute(barra, MENU_IDIOMA, ATTR_MENU_NAME, textos[TXT_IDIOMA]);
    SetMenuBarAttribute(barra, MENU_INFO, ATTR_MENU_NAME, textos[TXT_INFORMACION]);
    SetMenuBarAttribute(barra, MENU_HERRAMIENTAS, ATTR_MENU_NAME, textos[TXT_HERRAMIENTAS]);
    SetMenuBarAttribute(barra, MENU_TENDENCIAS, ATTR_MENU_NAME, textos[TXT_TENDENCIAS]);
    SetMenuBarAttribute(barra, MENU_HERRAMIENTAS_PUERTOS, ATTR_MENU_NAME, textos[TXT_PUERTOS_SERIE]);
    SetMenuBarAttribute(barra, MENU_HERRAMIENTAS_MONITOR, ATTR_MENU_NAME, textos[TXT_MONITOR_TRAFICO]);
    SetMenuBarAttribute(barra, MENU_HERRAMIENTAS_COMPROBACION, ATTR_MENU_NAME, textos[TXT_COMPROBACION]);
}

// Given the information screen itself, so that the information pop-up, not
// the main window, carries the entry as its title.
void KAVRO_Poner_Etiquetas_INFO(int panel, char** textos) {
    SetPanelAttribute(panel, ATTR_TITLE, textos[TXT_INFORMACION]);
}

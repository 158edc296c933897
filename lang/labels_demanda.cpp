// Demand screen: the title and the heading carry the same text.
#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "platform/ui.h"

void KAVRO_Poner_Etiquetas_DEMANDA(int panel, char** textos) {
    SetPanelAttribute(panel, ATTR_TITLE, textos[TXT_MAXIMA_DEMANDA]);
    SetCtrlAttribute(panel, DEMANDA_TITULO, ATTR_CTRL_VAL, textos[TXT_MAXIMA_DEMANDA]);
}

// Data capture screen: title and the voltage label.
#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "platform/ui.h"

void KAVRO_Poner_Etiquetas_TOMADATOS(int panel, char** textos) {
    SetPanelAttribute(panel, ATTR_TITLE, textos[TXT_TOMA_DATOS]);
    PonerEtiquetaFormateada(panel, TOMADATOS_TENSION, "%s =", textos[TXT_TENSION]);
}

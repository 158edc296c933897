// Maximum and minimum screen: title and the two voltage labels.
#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "platform/ui.h"

void KAVRO_Poner_Etiquetas_MAXMIN(int panel, char** textos) {
    SetPanelAttribute(panel, ATTR_TITLE, textos[TXT_MAXIMOS_MINIMOS]);
    PonerEtiquetaFormateada(panel, MAXMIN_TENSION_MAX, "MAX. %s =", textos[TXT_TENSION]);
    PonerEtiquetaFormateada(panel, MAXMIN_TENSION_MIN, "MIN. %s =", textos[TXT_TENSION]);
}

// Energy screen: title, the demand button and the two totals.
#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "platform/ui.h"

void KAVRO_Poner_Etiquetas_ENERGIAS(int panel, char** textos) {
    SetPanelAttribute(panel, ATTR_TITLE, textos[TXT_ENERGIA]);
    SetCtrlAttribute(panel, ENERGIA_DEMANDA, ATTR_LABEL_TEXT, textos[TXT_MAXIMA_DEMANDA]);
    PonerEtiquetaFormateada(panel, ENERGIA_TOTAL_1, "%s =", textos[TXT_TOTAL_ENERGIA_1]);
    PonerEtiquetaFormateada(panel, ENERGIA_TOTAL_2, "%s =", textos[TXT_TOTAL_ENERGIA_2]);
}

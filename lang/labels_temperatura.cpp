// Temperature screen: title and the kelvin label.
#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "platform/ui.h"

void KAVRO_Poner_Etiquetas_TEMPERATURA(int panel, char** textos) {
    SetPanelAttribute(panel, ATTR_TITLE, textos[TXT_TEMPERATURA]);
    PonerEtiquetaFormateada(panel, TEMPERATURA_KELVIN, "%s =", textos[TXT_TEMPERATURA_KELVIN]);
}

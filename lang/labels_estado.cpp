// Texts of the Status screen in the operator's language.
#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "platform/ui.h"

// The title takes TXT_ESTADO, the same entry that labels the main window's status control and the
// Configuration indicators, so rewording it in the language file changes all of them.
void KAVRO_Poner_Etiquetas_ESTADO(int panel, char** textos) {
    SetPanelAttribute(panel, ATTR_TITLE, textos[TXT_ESTADO]);
    SetCtrlAttribute(panel, ESTADO_FECHA, ATTR_LABEL_TEXT, textos[TXT_FECHA]);
    SetCtrlAttribute(panel, ESTADO_HORA, ATTR_LABEL_TEXT, textos[TXT_HORA]);
    SetCtrlAttribute(panel, ESTADO_MODELO, ATTR_LABEL_TEXT, textos[TXT_MODELO]);
    SetCtrlAttribute(panel, ESTADO_VERSION, ATTR_LABEL_TEXT, textos[TXT_VERSION]);
}

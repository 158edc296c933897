// Texts of the Configuration screen in the operator's language: the title,
// two headings and the labels of the state indicators, the all-circuits
// switch, the alarm values, the circuit selector and the configuration file
// buttons.
#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "platform/ui.h"

void KAVRO_Poner_Etiquetas_CONFIGURACION(int panel, char** textos) {
    SetPanelAttribute(panel, ATTR_TITLE, textos[TXT_CONFIGURACION]);
    SetCtrlVal(panel, CONFIG_TITULO_DEMANDA, textos[TXT_MAXIMA_DEMANDA]);
    const int indicadores[] = {CONFIG_ENTRADA_1, CONFIG_ENTRADA_2, CONFIG_ENTRADA_3, CONFIG_ENTRADA_4,
                               CONFIG_SALIDA_1,  CONFIG_SALIDA_2};
    for (const int control : indicadores) SetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, textos[TXT_ESTADO]);
    SetCtrlAttribute(panel, CONFIG_BOTON_446, ATTR_LABEL_TEXT, textos[TXT_BOTON_446]);
    SetCtrlAttribute(panel, CONFIG_ALL_CIRCUITS, ATTR_LABEL_TEXT, textos[TXT_TODOS]);
    SetCtrlAttribute(panel, CONFIG_ALARMA_2, ATTR_LABEL_TEXT, textos[TXT_ALARMA_2]);
    SetCtrlAttribute(panel, CONFIG_ALARMA_1, ATTR_LABEL_TEXT, textos[TXT_ALARMA_1]);
    SetCtrlAttribute(panel, CONFIG_CIRCUITO, ATTR_LABEL_TEXT, textos[TXT_CIRCUITO]);
    SetCtrlVal(panel, CONFIG_TITULO_ENTRADA, textos[TXT_ENTRADA]);
    SetCtrlAttribute(panel, CONFIG_EXPORTAR, ATTR_LABEL_TEXT, textos[TXT_EXPORTAR_CONFIG]);
    SetCtrlAttribute(panel, CONFIG_IMPORTAR, ATTR_LABEL_TEXT, textos[TXT_IMPORTAR_CONFIG]);
}

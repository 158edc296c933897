// Trends window: title, quantity switches, fields and buttons.
#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "platform/ui.h"

void KAVRO_Poner_Etiquetas_TENDENCIAS(int panel, char** textos) {
    SetPanelAttribute(panel, ATTR_TITLE, textos[TXT_TENDENCIAS]);
    // Pairs a control with the index of its entry in the table, not with the text itself, so the
    // rows hold nothing that depends on the language. A new label needs one more row here and no
    // other change in this function.
    const struct {
        int control;
        int entrada;
    } etiquetas[] = {
        {TENDENCIAS_TENSION, TXT_TENSION},
        {TENDENCIAS_POTENCIA_TOTAL, TXT_POTENCIA_TOTAL},
        {TENDENCIAS_CORRIENTE, TXT_CORRIENTE},
        {TENDENCIAS_POTENCIA, TXT_POTENCIA},
        {TENDENCIAS_ENERGIA, TXT_ENERGIA},
        {TENDENCIAS_CIRCUITOS, TXT_CIRCUITOS_ELEGIDOS},
        {TENDENCIAS_INTERVALO, TXT_INTERVALO},
        {TENDENCIAS_EN_VIVO, TXT_LECTURA_EN_VIVO},
        {TENDENCIAS_ABRIR, TXT_ABRIR_HISTORIAL},
        {TENDENCIAS_DESDE, TXT_DESDE},
        {TENDENCIAS_HASTA, TXT_HASTA},
        {TENDENCIAS_MOSTRAR, TXT_MOSTRAR_PERIODO},
        {TENDENCIAS_EXPORTAR_PNG, TXT_EXPORTAR_PNG},
        {TENDENCIAS_EXPORTAR_CSV, TXT_EXPORTAR_CSV},
    };
    // The row {TENDENCIAS_DESDE, TXT_DESDE}, for instance, gives that control the label
    // textos[TXT_DESDE].
    for (const auto& e : etiquetas) SetCtrlAttribute(panel, e.control, ATTR_LABEL_TEXT, textos[e.entrada]);
}

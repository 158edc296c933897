#include <string>

#include "lang/labels.h"
#include "platform/ui.h"

// The label is built to its full length, whatever the entry's: a long entry
// makes a long label, never an overrun.
void PonerEtiquetaFormateada(int panel, int control, const char* format, const char* texto) {
    const std::string plantilla = format != nullptr ? format : "";
    std::string etiquetaFinal;
    const std::size_t hueco = plantilla.find("%s");
    if (hueco == std::string::npos) {
        etiquetaFinal = plantilla;
    } else {
        etiquetaFinal = plantilla.substr(0, hueco);
        etiquetaFinal += texto != nullptr ? texto : "";
        etiquetaFinal += plantilla.substr(hueco + 2);
    }
    SetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, etiquetaFinal.c_str());
}

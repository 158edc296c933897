/*
 * Turns a settings store's failure code into an entry of the text table in force and shows it in a
 * message box.
 */
#include "lang/settings_failure.h"

#include "lang/text_table.h"
#include "platform/registry.h"
#include "platform/ui.h"

std::string MotivoAjusteNoGuardado(int resultado) {
    switch (resultado) {
    case REG_ERROR_LINEA_AJENA: return TextoEntrada(TXT_AJUSTES_LINEA_LARGA);
    case -1: return TextoEntrada(TXT_AJUSTE_DEMASIADO_LARGO);
    case -2: return TextoEntrada(TXT_AJUSTES_NO_LEE);
    // Any other code lands here, so a new one reads as a failed write.
    default: return TextoEntrada(TXT_AJUSTES_NO_ESCRIBE);
    }
}

void AvisarAjusteNoGuardado(int resultado) {
    if (resultado >= 0) return;
    MessagePopup(TextoEntrada(TXT_AJUSTE_NO_GUARDADO).c_str(), MotivoAjusteNoGuardado(resultado).c_str());
}

#include "lang/language_menu.h"

#include "lang/language_file.h"
#include "lang/settings_failure.h"
#include "lang/text_table.h"
#include "platform/callbacks.h"
#include "platform/ui.h"

namespace {

// The switch to one language. The number is stored before the file's sections
// are looked at, so a missing section still leaves the new number for the
// next start. When no new table can be built, the one in force stays. A
// number the settings store refuses is no choice for the next start: the
// operator is told why, and nothing changes.
void CambiarIdioma(int idioma, const char* titulo, const char* texto) {
    if (Pruv_ComprobarFuentes()) return;
    if (Pruv_ArchivoIdiomasFalta()) return;
    if (const int guardado = Pruv_GuardarIdioma(idioma); guardado < 0) {
        AvisarAjusteNoGuardado(guardado);
        return;
    }
    char** tabla = nullptr;
    if (Pruv_ConstruirTablaIdioma(idioma, &tabla) != 1) return;
    Pruv_PonerTablaEnVigor(tabla, idioma);
    MessagePopup(titulo, texto);
}

}  // namespace

// The restart requests are fixed texts in their own language (Windows-1252).
void KAVRO_Selecciona_Idioma_ESP() {
    CambiarIdioma(1, "Advertencia!!!", "Reiniciar el programa para aplicar los cambios");
}

void KAVRO_Selecciona_Idioma_ENG() {
    CambiarIdioma(2, "Warning!!!", "Please, Restart the software to apply the changes");
}

void KAVRO_Selecciona_Idioma_ALE() {
    CambiarIdioma(3, "Warning!!!", "Bitte, Starten Sie die Software, um die \xC4nderungen zu \xFC" "bernehmen");
}

void KAVRO_Selecciona_Idioma_POR() {
    CambiarIdioma(4, "Aten\xE7\xE3o!!!", "Por favor, Reinicie o software para aplicar as altera\xE7\xF5" "es");
}

void KAVRO_Selecciona_Idioma_ITA() {
    CambiarIdioma(5, "Avvertenza!!!", "Per favore, Riavviare il software per applicare le modifiche");
}

void KAVRO_Cambia_Idioma_ESP(int, int, void*, int) { KAVRO_Selecciona_Idioma_ESP(); }
UI_CALLBACK(KAVRO_Cambia_Idioma_ESP);
void KAVRO_Cambia_Idioma_ENG(int, int, void*, int) { KAVRO_Selecciona_Idioma_ENG(); }
UI_CALLBACK(KAVRO_Cambia_Idioma_ENG);
void KAVRO_Cambia_Idioma_ALE(int, int, void*, int) { KAVRO_Selecciona_Idioma_ALE(); }
UI_CALLBACK(KAVRO_Cambia_Idioma_ALE);
void KAVRO_Cambia_Idioma_POR(int, int, void*, int) { KAVRO_Selecciona_Idioma_POR(); }
UI_CALLBACK(KAVRO_Cambia_Idioma_POR);
void KAVRO_Cambia_Idioma_ITA(int, int, void*, int) { KAVRO_Selecciona_Idioma_ITA(); }
UI_CALLBACK(KAVRO_Cambia_Idioma_ITA);

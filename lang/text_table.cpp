#include "lang/text_table.h"

#include <climits>

#include "lang/language_dialog.h"
#include "lang/language_file.h"
#include "lang/settings_failure.h"
#include "platform/ini.h"

namespace {
char textoNoDefinido[] = "NO DEF";
}  // namespace

const char* const TEXTO_NO_DEFINIDO = textoNoDefinido;

// Tables replaced by a language switch are kept: texts taken from them may
// still be in use.
char** etiqueta = nullptr;

int Pruv_NumeroDeIdiomas(int* count) {
    IniText ini = Ini_New(0);
    *count = 0;
    if (ini == nullptr) return 0;
    Ini_ReadFromFile(ini, Pruv_RutaArchivoIdiomas().c_str());
    *count = Ini_NumberOfSections(ini);
    Ini_Dispose(ini);
    return 0;
}

int Pruv_ObtenerIdiomas(char* names) { return Pruv_ObtenerIdiomasHasta(names, INT_MAX); }

char** Pruv_AsignarIdioma() {
    if (Pruv_ComprobarFuentes()) return nullptr;
    if (Pruv_ArchivoIdiomasFalta()) return nullptr;

    int idiomas = 0;
    Pruv_NumeroDeIdiomas(&idiomas);
    int idioma = 0;
    int guardado = 0;
    if (Pruv_LeerIdioma(&idioma) < 0 || idioma < 1 || idioma > idiomas) {
        if (Pruv_SeleccionarIdioma(&idioma) == -1) return nullptr;
        guardado = Pruv_GuardarIdioma(idioma);
    }

    char** tabla = nullptr;
    if (Pruv_ConstruirTablaIdioma(idioma, &tabla) != 1) return nullptr;
    Pruv_PonerTablaEnVigor(tabla, idioma);
    // A choice the store refused is asked for again at the next start: say
    // why, in the language just chosen.
    AvisarAjusteNoGuardado(guardado);
    return tabla;
}

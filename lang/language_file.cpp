/*
 * Turns one section of language.ini into the table of texts that labels the screens, and keeps the
 * chosen language number in the registry. The stored number is the position of a section, counted
 * from 1: it is read back, given to the table builder, and the finished table is then put in force
 * through the global etiqueta. The functions that touch the file share one path, so another
 * directory must be set before they are called.
 */
#include "lang/language_file.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lang/text_table.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/program_name.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace {

#ifdef _WIN32
constexpr const char* kSeparador = "\\";
#else
constexpr const char* kSeparador = "/";
#endif

constexpr int kTamanoRegistro = 300;
// Must equal the slot size of the language dialog, which steps through the same buffer by its own
// constant.
constexpr int kTamanoNombre = 100;

// The run-time engine's font settings. When "DialogFontName" is set, the
// engine draws its dialogs, messages, menus and editor in another font; the
// five values are cleared together and the program restarted.
constexpr const char* kClaveFuentes = "SOFTWARE\\National Instruments\\CVI Run-Time Engine\\cvirte";
constexpr const char* kValoresFuentes[] = {"MessageBoxFontName", "AppFontName", "DialogFontName", "MenuFontName",
                                           "EditorFontName"};

std::string directorioIdiomas;  // empty: the program's directory

std::string ClaveIdioma() { return std::string("SOFTWARE\\") + NOMBRE_PROGRAMA + "\\Language"; }

// A message built around a text that is never used as a format itself.
void MensajeErrorCon(const char* formato, const char* texto) {
    // The first call only measures: "File not found : " with a 10-character path gives 27, so 28
    // bytes are taken to hold the final null.
    int n = std::snprintf(nullptr, 0, formato, texto);
    if (n < 0) return;
    std::vector<char> mensaje(static_cast<std::size_t>(n) + 1);
    std::snprintf(mensaje.data(), mensaje.size(), formato, texto);
    Pruv_MensajeErrorIdioma(mensaje.data());
}

}  // namespace

std::string Pruv_DirectorioIdiomas() {
    return directorioIdiomas.empty() ? DataDirectory() : directorioIdiomas;
}

void Pruv_FijarDirectorioIdiomas(const char* dir) { directorioIdiomas = dir == nullptr ? "" : dir; }

std::string Pruv_RutaArchivoIdiomas() { return Pruv_DirectorioIdiomas() + kSeparador + "language.ini"; }

// The caller provides slots * 100 bytes, zeroed beforehand, since slots without a name are left as
// they were. The result is not the number of names.
int Pruv_ObtenerIdiomasHasta(char* names, int slots) {
    IniText ini = Ini_New(0);
    if (ini == nullptr) return 0;
    Ini_ReadFromFile(ini, Pruv_RutaArchivoIdiomas().c_str());
    int n = std::min(Ini_NumberOfSections(ini), slots);
    for (int k = 1; k <= n; ++k) {
        char* name = nullptr;
        if (Ini_NthSectionName(ini, k, &name) == 1) {
            char* slot = names + (k - 1) * kTamanoNombre;
            // Section 3 fills bytes 200 to 299. A longer name is cut to 99 characters, and strncpy
            // then adds no null, hence the next line.
            std::strncpy(slot, name, kTamanoNombre - 1);
            slot[kTamanoNombre - 1] = '\0';
        }
    }
    Ini_Dispose(ini);
    return 0;
}

int Pruv_ComprobarFuentes() {
    char fuente[kTamanoRegistro];
    // Emptied before the read, whose result is not looked at: a value that cannot be read counts
    // as not set.
    fuente[0] = '\0';
    int longitud = 0;
    WT_RegReadString(REGKEY_HKLM, kClaveFuentes, "DialogFontName", fuente, kTamanoRegistro, &longitud);
    if (fuente[0] == '\0') return 0;
    for (const char* valor : kValoresFuentes) WT_RegWriteString(REGKEY_HKLM, kClaveFuentes, valor, "");
    SetMouseCursor(VAL_DEFAULT_CURSOR);
    MessagePopup("Restart", "You must restart your software\nto apply language configuration");
    return 1;
}

int Pruv_GuardarIdioma(int idioma) {
    char texto[16];
    std::snprintf(texto, sizeof texto, "%i", idioma);
    return WT_RegWriteString(REGKEY_HKLM, ClaveIdioma().c_str(), "Language", texto);
}

int Pruv_LeerIdioma(int* idioma) {
    char texto[kTamanoRegistro];
    texto[0] = '\0';
    int longitud = 0;
    int rc = WT_RegReadString(REGKEY_HKLM, ClaveIdioma().c_str(), "Language", texto, kTamanoRegistro, &longitud);
    // On failure *idioma keeps the caller's value. On success the number is not compared with the
    // sections in the file; the table builder finds out whether it exists.
    if (rc < 0) return rc;
    // Leading digits ("5abc" is 5), 0 when there are none; out-of-range
    // numbers are clamped rather than overflowing.
    long n = std::strtol(texto, nullptr, 10);
    *idioma = static_cast<int>(std::clamp(n, static_cast<long>(INT_MIN), static_cast<long>(INT_MAX)));
    return 0;
}

// Gives 1 on success, -2 when the section does not exist and -3 without memory. *tabla is written
// only on success, so after a failure the caller still has its earlier table.
int Pruv_ConstruirTablaIdioma(int idioma, char*** tabla) {
    IniText ini = Ini_New(0);
    if (ini == nullptr) {
        Pruv_MensajeErrorIdioma("Not enough memory");
        return -3;
    }
    Ini_ReadFromFile(ini, Pruv_RutaArchivoIdiomas().c_str());
    char* seccion = nullptr;
    if (Ini_NthSectionName(ini, idioma, &seccion) != 1) {
        Ini_Dispose(ini);
        std::string formato = std::string("Language section not found at : %s") + kSeparador + "language.ini";
        MensajeErrorCon(formato.c_str(), Pruv_DirectorioIdiomas().c_str());
        return -2;
    }
    // Never shorter than ETIQUETAS_MINIMO, so indexes below it are valid even when the section has
    // fewer items.
    int tamano = std::max(ETIQUETAS_MINIMO, Ini_NumberOfItems(ini, seccion));
    auto** nueva = static_cast<char**>(std::malloc(static_cast<std::size_t>(tamano) * sizeof(char*)));
    if (nueva == nullptr) {
        Ini_Dispose(ini);
        Pruv_MensajeErrorIdioma("Not enough memory");
        return -3;
    }
    // Every slot starts on the shared constant, so none is null when loading stops early. These
    // slots must never be freed or written through.
    for (int i = 0; i < tamano; ++i) nueva[i] = const_cast<char*>(TEXTO_NO_DEFINIDO);
    // Entries load in key order and stop at the first missing key: keys after
    // a gap in the numbering are not loaded.
    for (int i = 0; i < tamano; ++i) {
        char clave[16];
        // Index 7 looks for key "0007". With keys 0000, 0001 and 0003, slots 0 and 1 are loaded
        // and slot 3 stays undefined.
        std::snprintf(clave, sizeof clave, "%04d", i);
        char* texto = nullptr;
        if (Ini_GetStringCopy(ini, seccion, clave, &texto) != 1) break;
        nueva[i] = texto;
    }
    Ini_Dispose(ini);
    *tabla = nueva;
    return 1;
}

void Pruv_PonerTablaEnVigor(char** tabla, int idioma) {
    etiqueta = tabla;
    UI_SetResourceLanguage(idioma);
    // With a null table, etiqueta and the resource language have already changed, but the number
    // fields keep their earlier texts.
    if (tabla == nullptr) return;
    // What the number fields refuse, in the same language as their marks.
    UI_SetNumberEntryTexts({tabla[TXT_ERROR], tabla[TXT_NUMERO_NO_ES], tabla[TXT_NUMERO_AMBIGUO],
                            tabla[TXT_NUMERO_NO_ENTERO], tabla[TXT_NUMERO_DEMASIADOS_DECIMALES],
                            tabla[TXT_NUMERO_FUERA_DE_RANGO], tabla[TXT_NUMERO_CAMPO_CONSERVA]});
}

void Pruv_MensajeErrorIdioma(const char* texto) {
    SetMouseCursor(VAL_DEFAULT_CURSOR);
    MessagePopup("Error", texto);
}

// Gives 1, after telling the operator the path, when the file is missing, and 0 when it is there.
int Pruv_ArchivoIdiomasFalta() {
    std::string ruta = Pruv_RutaArchivoIdiomas();
    if (FileExists(ruta.c_str(), nullptr)) return 0;
    MensajeErrorCon("File not found : %s", ruta.c_str());
    return 1;
}

// Steps shared by start-up's text table and the language menu: where the
// language file is, the run-time font check, building a table from one
// section, putting a table in force, storing the language number, and the
// "Error" messages.
#pragma once

#include <string>

// Folder holding "language.ini": the program's directory, or the folder set
// with Pruv_FijarDirectorioIdiomas. No trailing separator.
std::string Pruv_DirectorioIdiomas();
// For tests only: look for the language file in dir instead of the program's
// directory; nullptr or "" returns to the program's directory.
void Pruv_FijarDirectorioIdiomas(const char* dir);
// Full path of the language file, with the native separator.
std::string Pruv_RutaArchivoIdiomas();

// Copies the names of the first `slots` sections (file order) to
// names + k * 100, each cut to 99 bytes and zero-terminated. Result 0.
int Pruv_ObtenerIdiomasHasta(char* names, int slots);

// When the run-time engine's dialog font is set: clears the five font values,
// shows the restart request and returns 1 (the caller stops). Otherwise 0.
int Pruv_ComprobarFuentes();

// Stores the language number (decimal) under SOFTWARE\KAVRO\Language. The
// result is the store's (0 or negative); callers do not rely on it.
int Pruv_GuardarIdioma(int idioma);
// Reads the stored language number: the leading decimal digits of the value,
// 0 when there are none. Negative when the value cannot be read.
int Pruv_LeerIdioma(int* idioma);

// Builds a new text table from section `idioma` (from 1) of the language
// file: max(ETIQUETAS_MINIMO, items) entries, all "NO DEF", then entries 0, 1, 2, ...
// from keys "0000", "0001", ... up to the first missing key. 1 and *tabla on
// success; otherwise the "Error" message has been shown (section not found,
// not enough memory), *tabla is untouched and the result is negative.
int Pruv_ConstruirTablaIdioma(int idioma, char*** tabla);
// Makes `tabla`, built from section `idioma`, the table in force (etiqueta)
// and has panels loaded from now on show the resource file's own texts in
// that language.
void Pruv_PonerTablaEnVigor(char** tabla, int idioma);

// Restores the cursor and shows the message titled "Error".
void Pruv_MensajeErrorIdioma(const char* texto);
// "File not found : <path>" when the language file is missing: 1 when the
// message was shown, 0 when the file exists.
int Pruv_ArchivoIdiomasFalta();

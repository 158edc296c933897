// Where the program lives and whether files exist, free of any toolkit.
//
// Paths are UTF-8 texts in the program on every system. On Windows the C
// library's narrow calls, and std::filesystem::path made from a narrow text,
// read the ANSI code page instead: a path goes to the system through
// RutaDeTexto and comes back through TextoDeRuta, never through a narrow
// path, which would turn "Medición" into "MediciÃ³n" on the way.
#pragma once

#include <filesystem>
#include <string>

std::filesystem::path RutaDeTexto(const std::string& texto);
std::string TextoDeRuta(const std::filesystem::path& ruta);

// The directory of the running executable, without a trailing separator.
// The resource file, the language file and the icons sit there.
std::string ProgramDirectory();
// Copies ProgramDirectory() into dir (at least 260 bytes). Result 0.
int GetProjectDir(char* dir);
// 1 when the path names an existing regular file (its size into *size when
// size is not null), 0 otherwise.
int FileExists(const char* path, long* size);
// Where a run-time file named without a directory is found: beside the
// executable when it is there (the build folder, a Windows installation),
// otherwise in the installed data folder, share/kavro beside the executable's
// bin folder (found relative to the executable, so a moved prefix keeps
// working). A name with a directory is returned as it is; a file found in
// neither place is named beside the executable.
std::string ProgramFile(const char* name);
// The folder holding the run-time files: the program directory when it holds
// language.ini, otherwise the installed data folder when that holds it,
// otherwise the program directory.
std::string DataDirectory();

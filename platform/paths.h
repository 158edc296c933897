// Where the program lives and whether files exist, free of any toolkit.
#pragma once

#include <string>

// The directory of the running executable, without a trailing separator.
// The resource file, the language file and the icons sit there.
std::string ProgramDirectory();
// Copies ProgramDirectory() into dir (at least 260 bytes). Result 0.
int GetProjectDir(char* dir);
// 1 when the path names an existing regular file (its size into *size when
// size is not null), 0 otherwise.
int FileExists(const char* path, long* size);
// The directory part of the path: the program directory for run-time files
// named without a directory.
std::string ProgramFile(const char* name);

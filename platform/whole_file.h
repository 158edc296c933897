// Files read and written in one piece. A write puts the text into a temporary
// file beside the target, which then takes the target's name: the target
// holds either the whole new text or what it held before, and no temporary
// file stays behind. The temporary file is created exclusively under a name
// not known in advance, so a link or file put there beforehand is never
// written through. Paths are UTF-8 (platform/paths.h). Free of any toolkit.
#pragma once

#include <string>

// 1 with every byte of the file in `text`; -1 when it cannot be opened, -2
// when reading fails. `reason` says why.
int LeerArchivoEntero(const std::string& path, std::string& text, std::string& reason);
// 1; -1 when the temporary file cannot be created, -2 when writing it or the
// rename fails. `reason` says why.
int EscribirArchivoEntero(const std::string& path, const std::string& text, std::string& reason);

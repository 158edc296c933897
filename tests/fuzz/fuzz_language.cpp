// The language file as the program reads it: the languages it names and the
// text table built from each of its first sections. Any file gives a table of
// at least 500 entries, each a readable text ("NO DEF" where the file has
// none), or a refusal with its message.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lang/language_file.h"
#include "lang/text_table.h"
#include "platform/ini.h"
#include "platform/ui.h"
#include "temp_folder.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

int silent(int, const char*, const char*) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    static const bool ready = [] {
        UI_SetPopupHook(silent);  // "Error" messages of a refused file
        Pruv_FijarDirectorioIdiomas(fuzz::TempFolder().c_str());
        return true;
    }();
    (void)ready;
    std::ofstream(fuzz::TempFolder() + "/language.ini", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    int count = -1;
    Pruv_NumeroDeIdiomas(&count);
    check(count >= 0);
    const int slots = count < 8 ? count : 8;
    std::vector<char> names(static_cast<std::size_t>(slots) * 100 + 1, '\x7F');
    Pruv_ObtenerIdiomasHasta(names.data(), slots);
    for (int k = 0; k < slots; ++k) check(std::memchr(names.data() + k * 100, '\0', 100) != nullptr);
    IniText ini = Ini_New(0);
    Ini_ReadFromText(ini, reinterpret_cast<const char*>(data), static_cast<int>(size));
    for (int idioma = 1; idioma <= slots && idioma <= 2; ++idioma) {
        char* section = nullptr;
        Ini_NthSectionName(ini, idioma, &section);
        const int entries = std::max(ETIQUETAS_MINIMO, Ini_NumberOfItems(ini, section));
        char** table = nullptr;
        if (Pruv_ConstruirTablaIdioma(idioma, &table) != 1) continue;
        for (int i = 0; i < entries; ++i) check(table[i] != nullptr && std::strlen(table[i]) < 256);
        // The program keeps its tables for good; here each one goes at once.
        for (int i = 0; i < entries && table[i] != TEXTO_NO_DEFINIDO; ++i) std::free(table[i]);
        std::free(table);
    }
    Ini_Dispose(ini);
    return 0;
}

// The INI reader and writer (the language file and the settings store are
// both INI text): any text reads without fault; every value read that the
// setter accepts is written to a file and reads back unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ini.h"
#include "temp_folder.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// A few keys that the input itself may well hold.
const char* const KEYS[] = {"0000", "0001", "0024", "Language", "COM1", "k", "a"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    static const std::string file = fuzz::TempFolder() + "/round-trip.ini";
    IniText read = Ini_New(0);
    IniText written = Ini_New(0);
    check(Ini_ReadFromText(read, reinterpret_cast<const char*>(data), static_cast<int>(size)) == 0);
    const int sections = Ini_NumberOfSections(read);
    int put = 0;
    for (int s = 1; s <= sections && s <= 8; ++s) {
        char* name = nullptr;
        check(Ini_NthSectionName(read, s, &name) == 1 && name != nullptr);
        check(Ini_NumberOfItems(read, name) >= 0);
        for (const char* key : KEYS) {
            char* value = nullptr;
            if (Ini_GetStringCopy(read, name, key, &value) != 1) continue;
            if (Ini_PutString(written, name, key, value) == 0) ++put;
            std::free(value);
        }
    }
    if (put > 0 && Ini_WriteToFile(written, file.c_str()) == 0) {
        IniText again = Ini_New(0);
        check(Ini_ReadFromFile(again, file.c_str()) == 0);
        for (int s = 1; s <= Ini_NumberOfSections(written); ++s) {
            char* name = nullptr;
            Ini_NthSectionName(written, s, &name);
            for (const char* key : KEYS) {
                char* a = nullptr;
                char* b = nullptr;
                if (Ini_GetStringCopy(written, name, key, &a) == 1) {
                    check(Ini_GetStringCopy(again, name, key, &b) == 1 && std::strcmp(a, b) == 0);
                }
                std::free(a);
                std::free(b);
            }
        }
        Ini_Dispose(again);
    }
    Ini_Dispose(read);
    Ini_Dispose(written);
    return 0;
}

// The settings store on its file: any registry.ini reads without fault, and a
// write either stores its value so that it reads back whole, or fails and
// leaves the file exactly as it was.
//
// Input: byte 0 picks the value written (its length and bytes follow from
// it); the rest is the store file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/registry.h"
#include "temp_folder.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* const KEYS[] = {"SOFTWARE\\KAVRO\\Language", "SOFTWARE\\KAVRO\\Ports"};
const char* const NAMES[] = {"Language", "COM1", "COM2"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 1 << 16) return 0;
    static const std::string store = [] {
        setenv("XDG_CONFIG_HOME", fuzz::TempFolder().c_str(), 1);
        std::filesystem::create_directories(fuzz::TempFolder() + "/KAVRO");
        return fuzz::TempFolder() + "/KAVRO/registry.ini";
    }();
    std::ofstream(store, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data + 1),
                                                                   static_cast<std::streamsize>(size - 1));
    for (const char* key : KEYS)
        for (const char* name : NAMES) {
            char value[300];
            int length = -1;
            if (WT_RegReadString(REGKEY_HKLM, key, name, value, sizeof value, &length) == 0)
                check(length >= 0 && value[length] == '\0');
        }

    // A value of 0 to 255 bytes: printable, or with line ends and spaces.
    std::string text(data[0], (data[0] & 1) ? '\n' : 'x');
    for (std::size_t i = 0; i < text.size(); i += 7) text[i] = ' ';
    const std::string before = fileText(store);
    if (WT_RegWriteString(REGKEY_HKLM, KEYS[1], NAMES[1], text.c_str()) == 0) {
        char value[300] = "";
        check(WT_RegReadString(REGKEY_HKLM, KEYS[1], NAMES[1], value, sizeof value, nullptr) == 0);
        check(text == value);
    } else {
        check(fileText(store) == before);
    }
    return 0;
}

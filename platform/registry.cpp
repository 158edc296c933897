#include "platform/registry.h"

#include <cstdlib>
#include <cstring>
#include <string>

#ifndef _WIN32
// On Windows the store is the registry itself: platform/registry_windows.cpp.
#include <filesystem>
#include <system_error>

#include "platform/ini.h"
#include "platform/program_name.h"

namespace {

namespace fs = std::filesystem;

const char* RootName(int root) {
    switch (root) {
        case REGKEY_HKCU: return "HKEY_CURRENT_USER";
        case REGKEY_HKLM: return "HKEY_LOCAL_MACHINE";
        default: return nullptr;
    }
}

// The store file; empty when neither XDG_CONFIG_HOME nor HOME is set.
fs::path StorePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (config != nullptr && config[0] != '\0') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') return {};
        base = fs::path(home) / ".config";
    }
    return base / NOMBRE_PROGRAMA / "registry.ini";
}

std::string SectionName(const char* rootName, const char* key) {
    return std::string(rootName) + '\\' + key;
}

}  // namespace

int WT_RegReadString(int root, const char* key, const char* valueName, char* buffer, int size, int* length) {
    const char* rootName = RootName(root);
    if (rootName == nullptr || key == nullptr || valueName == nullptr || buffer == nullptr || size < 1) return -1;
    fs::path path = StorePath();
    if (path.empty()) return -2;
    IniText ini = Ini_New(0);
    if (ini == nullptr) return -4;
    char* value = nullptr;
    int found = 0;
    if (Ini_ReadFromFile(ini, path.string().c_str()) == 0) {
        found = Ini_GetStringCopy(ini, SectionName(rootName, key).c_str(), valueName, &value);
    }
    Ini_Dispose(ini);
    if (found != 1) return found < 0 ? -4 : -2;
    std::size_t n = std::strlen(value);
    int result = 0;
    if (n + 1 > static_cast<std::size_t>(size)) {
        buffer[0] = '\0';
        result = -3;
    } else {
        std::memcpy(buffer, value, n + 1);
        if (length != nullptr) *length = static_cast<int>(n);
    }
    std::free(value);
    return result;
}

int WT_RegWriteString(int root, const char* key, const char* valueName, const char* text) {
    const char* rootName = RootName(root);
    if (rootName == nullptr || key == nullptr || valueName == nullptr || text == nullptr) return -1;
    fs::path path = StorePath();
    if (path.empty()) return -2;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return -3;
    IniText ini = Ini_New(0);
    if (ini == nullptr) return -4;
    int result = 0;
    // A store that exists but cannot be read is not overwritten: that would
    // lose every other value in it.
    if (fs::exists(path, ec) && Ini_ReadFromFile(ini, path.string().c_str()) != 0) result = -2;
    if (result == 0 && Ini_PutString(ini, SectionName(rootName, key).c_str(), valueName, text) != 0) result = -1;
    if (result == 0) {
        const int written = Ini_WriteToFile(ini, path.string().c_str());
        // -4: a line of the file (an item edited by hand) cannot be written
        // back within the rule; every write fails until it is put right.
        if (written != 0) result = written == -4 ? REG_ERROR_LINEA_AJENA : -3;
    }
    Ini_Dispose(ini);
    return result;
}

#endif

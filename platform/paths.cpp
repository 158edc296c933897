/*
 * Finds the executable's folder and looks for run-time files from there. Every lookup builds on
 * ProgramDirectory, and DataDirectory relies on the search order of ProgramFile. Paths pass
 * between text and system form through the two conversions at the top.
 */
#include "platform/paths.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

// The char8_t string makes the path constructor read the bytes as UTF-8 on every system.
fs::path RutaDeTexto(const std::string& texto) { return fs::path(std::u8string(texto.begin(), texto.end())); }

std::string TextoDeRuta(const fs::path& ruta) {
    const std::u8string u = ruta.u8string();
    return std::string(u.begin(), u.end());
}

std::string ProgramDirectory() {
#ifdef _WIN32
    wchar_t buffer[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return TextoDeRuta(fs::path(std::wstring(buffer, n)).parent_path());
#else
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the current directory stands in for the program's.
    if (ec) return TextoDeRuta(fs::current_path(ec));
    return TextoDeRuta(exe.parent_path());
#endif
}

int GetProjectDir(char* dir) {
    std::string d = ProgramDirectory();
    std::strncpy(dir, d.c_str(), 259);
    // strncpy writes no terminator when the text fills all 259 bytes.
    dir[259] = '\0';
    return 0;
}

int FileExists(const char* path, long* size) {
    std::error_code ec;
    // With the error code a failed lookup counts as not a regular file instead of throwing; *size
    // is then left alone.
    if (path == nullptr || !fs::is_regular_file(RutaDeTexto(path), ec)) return 0;
    if (size != nullptr) *size = static_cast<long>(fs::file_size(RutaDeTexto(path), ec));
    return 1;
}

namespace {

// <prefix>/share/kavro for an executable in <prefix>/bin.
fs::path InstalledDataDirectory() { return RutaDeTexto(ProgramDirectory()).parent_path() / "share" / "kavro"; }

}  // namespace

std::string ProgramFile(const char* name) {
    const fs::path p = RutaDeTexto(name);
    if (p.has_parent_path()) return name;
    const fs::path beside = RutaDeTexto(ProgramDirectory()) / p;
    std::error_code ec;
    if (fs::is_regular_file(beside, ec)) return TextoDeRuta(beside);
    const fs::path installed = InstalledDataDirectory() / p;
    if (fs::is_regular_file(installed, ec)) return TextoDeRuta(installed);
    return TextoDeRuta(beside);
}

std::string DataDirectory() {
    // When the file is in neither place, ProgramFile still names it beside the executable, so the
    // parent is the program directory.
    return TextoDeRuta(RutaDeTexto(ProgramFile("language.ini")).parent_path());
}

#include "platform/paths.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

std::string ProgramDirectory() {
#ifdef _WIN32
    wchar_t buffer[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return fs::path(std::wstring(buffer, n)).parent_path().string();
#else
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec).string();
    return exe.parent_path().string();
#endif
}

int GetProjectDir(char* dir) {
    std::string d = ProgramDirectory();
    std::strncpy(dir, d.c_str(), 259);
    dir[259] = '\0';
    return 0;
}

int FileExists(const char* path, long* size) {
    std::error_code ec;
    if (path == nullptr || !fs::is_regular_file(path, ec)) return 0;
    if (size != nullptr) *size = static_cast<long>(fs::file_size(path, ec));
    return 1;
}

namespace {

// <prefix>/share/kavro for an executable in <prefix>/bin.
fs::path InstalledDataDirectory() { return fs::path(ProgramDirectory()).parent_path() / "share" / "kavro"; }

}  // namespace

std::string ProgramFile(const char* name) {
    fs::path p(name);
    if (p.has_parent_path()) return p.string();
    const fs::path beside = fs::path(ProgramDirectory()) / p;
    std::error_code ec;
    if (fs::is_regular_file(beside, ec)) return beside.string();
    const fs::path installed = InstalledDataDirectory() / p;
    if (fs::is_regular_file(installed, ec)) return installed.string();
    return beside.string();
}

std::string DataDirectory() {
    return fs::path(ProgramFile("language.ini")).parent_path().string();
}

/*
 * Appends one tab-separated line per request to a single process-wide stream, which LogOpen sets
 * and LogClose clears. While no stream is open, LogRequest returns at once, so callers need not
 * check.
 */
#include "sim/request_log.h"

#include <cstdio>

#ifdef _WIN32
#include "platform/paths.h"
#endif

namespace sim {

namespace {
std::FILE* g_log = nullptr;
}

bool LogOpen(const std::string& path) {
    // A second open replaces the first stream instead of leaking it; if the new open fails,
    // logging stays off.
    LogClose();
    // Append mode: a test may truncate the file between its steps.
#ifdef _WIN32
    g_log = _wfopen(RutaDeTexto(path).c_str(), L"a");
#else
    g_log = std::fopen(path.c_str(), "a");
#endif
    return g_log != nullptr;
}

void LogClose() {
    if (g_log != nullptr) std::fclose(g_log);
    g_log = nullptr;
}

void LogRequest(double seconds, const char* link, int unit, int function, int address, int count,
                const std::vector<std::uint16_t>& written, const std::string& outcome) {
    if (g_log == nullptr) return;
    std::string line;
    char field[64];
    std::snprintf(field, sizeof field, "%.3f\t%s\t%d\t%d\t", seconds, link, unit, function);
    line += field;
    // Negative means absent; 0 is a real address and is printed.
    line += address >= 0 ? std::to_string(address) : "-";
    line += '\t';
    line += count >= 0 ? std::to_string(count) : "-";
    line += '\t';
    // An empty list still fills its column, keeping the field count constant.
    if (written.empty()) line += '-';
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (i > 0) line += ',';
        line += std::to_string(written[i]);
    }
    line += '\t';
    line += outcome;
    line += '\n';
    std::fputs(line.c_str(), g_log);
    std::fflush(g_log);
}

}  // namespace sim

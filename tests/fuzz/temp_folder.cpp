/*
 * Makes one scratch folder for the process, gives every caller the same path, and deletes it with
 * its contents when static objects are destroyed.
 */
#include "temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fuzz {
namespace {

struct Folder {
    std::string path;
    Folder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kavro-fuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable copy ending in a null.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) path = buffer.data();
    }
    ~Folder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const std::string& TempFolder() {
    static Folder folder;
    return folder.path;
}

}  // namespace fuzz

#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fuzz {

// A folder of the harness's own under the temporary folder, made on first
// use and removed at exit. Its name is kept in a trivially destructible
// array, so that the clean-up at exit never reads a destroyed string.
inline const char* Folder()
{
    static char folder[4096];
    if (!folder[0]) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-fuzz-XXXXXX").string();
        if (pattern.size() >= sizeof folder || !::mkdtemp(pattern.data()))
            std::abort();
        std::memcpy(folder, pattern.c_str(), pattern.size() + 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
    }
    return folder;
}

} // namespace fuzz

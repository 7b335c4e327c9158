#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Writes one seed input into the folder that QUORVEL_FUZZ_SEEDS names (the
// run's corpus), so that the run starts from the project's own fixtures.
// Does nothing when the variable is unset, as when a crash is replayed.
inline void Seed(const std::string& name, std::string_view bytes)
{
    const char* folder = std::getenv("QUORVEL_FUZZ_SEEDS");
    if (!folder || !*folder)
        return;
    std::ofstream(std::string(folder) + "/seed-" + name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void Seed(const std::string& name, const std::vector<uint8_t>& bytes)
{
    Seed(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A seed from a file of the source tree.
inline void SeedFile(const std::string& name, const std::string& relativePath)
{
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
    if (!in)
        std::abort(); // a seed that went missing must not pass unnoticed
    Seed(name, std::string(std::istreambuf_iterator<char>(in), {}));
}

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

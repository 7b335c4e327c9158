// Opens, walks, reads and converts arbitrary bytes as a recorder file.
#include "datafiles/QzFile.h"

#include "tests/fuzz/FuzzFolder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

// Writes the whole input to a file, then has one CQzFile open it, step through its profiles, read
// its last records and convert it to a text file in the same folder. The first three bytes double
// as options and as file content, and a failed open ends the run before any reading.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the edition, so that every type's rules are reached.
    static const char* const kExtensions[] = {".qbd", ".qvf", ".qsv", ".qdn", ".qmo", ".qtp", ".qrw", ".qrb"};
    // Taken modulo 8, so a first byte of 10 gives index 2, ".qsv"; empty input falls back to
    // ".qbd".
    const char* extension = kExtensions[size ? data[0] % 8 : 0];
    std::string path = std::string(fuzz::Folder()) + "/in" + extension;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    datafiles::CQzFile file;
    file.m_bShowMessages = false;
    if (!file.Open(path, size > 1 && (data[1] & 1), false))
        return 0;
    int64_t position = 0;
    double time = 0;
    bool waveHeader = false;
    // Each returned position is where the next search starts, and zero ends the walk. The cap of
    // 64 bounds it if the positions never reach zero.
    for (int i = 0; i < 64 && (position = file.FindNextProfile(&position, &time, &waveHeader)) != 0; ++i) {
    }
    file.ReadLastRecords();

    std::string output = std::string(fuzz::Folder()) + "/out.txt";
    base::OleDateTime from{0, false};
    base::OleDateTime to{0, false};
    const datafiles::ExportFileTypes all = 0x1FFFF & ~datafiles::kExportOption;
    file.Convert(output, &from, &to, all, size > 2 && (data[2] & 1), true, true, true, false, false, true, ";",
                 nullptr);
    return 0;
}

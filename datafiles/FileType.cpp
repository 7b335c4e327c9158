/*
 * Tells the kind of a recording from its path alone, without opening the file. The two type
 * queries cut off the folders with FileNameOf, lower the case and search what is left for a
 * recorder extension, while BaseNameOf keeps the folders in its result.
 */
#include "datafiles/FileType.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace datafiles {
namespace {

struct Extension {
    std::string_view text;
    int type;
};

// Tested in this order: the first that occurs anywhere in the name wins.
constexpr Extension kExtensions[] = {
    {".qbd", kTypeSinglePoint},    {".qvf", kTypeProfiler},     {".qsv", kTypeVelocimeter},
    {".qdn", kTypeLabVelocimeter}, {".qmo", kTypeMirlo},        {".qmu", kTypeMirlo},
    {".qtp", kTypeLongRange},      {".qrw", kTypeWaveProfiler}, {".qrb", kTypeWaveProfiler},
};

std::string Lower(std::string_view path)
{
    std::string lower(path);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

} // namespace

int FileTypeFromPath(std::string_view path)
{
    // Only the file's own name: a folder named like a data file says nothing.
    const std::string lower = Lower(FileNameOf(path));
    for (const Extension& e : kExtensions) {
        // Not a test for the end of the name: "a.qvf.bak" still counts as a profiler. With two
        // extensions the table's order decides, so "x.qmo.qbd" is a single-point file.
        if (lower.find(e.text) != std::string::npos)
            return e.type;
    }
    return -1;
}

bool TypeFromConfiguration(std::string_view path)
{
    return Lower(FileNameOf(path)).find(".qrb") != std::string::npos;
}

std::string_view FileNameOf(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view BaseNameOf(std::string_view path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "run.1/data" comes back whole.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

} // namespace datafiles

/*
 * Converts file table entries between their 16 raw bytes and a struct, and works out download
 * names: an extension by file kind and a numbered path for a piece of a split file.
 */
#include "link/RecorderFile.h"

#include "instrument/DataStructure.h"

#include <cstring>

namespace devlink {

std::string RecorderFileEntry::Name() const
{
    return instrument::FixedText(reinterpret_cast<const uint8_t*>(name.data()), name.size());
}

RecorderFileEntry RecorderFileEntry::FromBytes(const uint8_t* bytes)
{
    RecorderFileEntry entry;
    std::memcpy(entry.name.data(), bytes, entry.name.size());
    entry.attributes = bytes[6];
    entry.flags = bytes[7];
    entry.start = instrument::ReadU32(bytes + 8);
    entry.end = instrument::ReadU32(bytes + 12);
    return entry;
}

void RecorderFileEntry::ToBytes(uint8_t* bytes) const
{
    std::memcpy(bytes, name.data(), name.size());
    bytes[6] = attributes;
    bytes[7] = flags;
    instrument::WriteU32(bytes + 8, start);
    instrument::WriteU32(bytes + 12, end);
}

const char* RecorderKindExtension(int kind)
{
    static constexpr const char* kExtensions[] = {"", ".TXT", ".QRW", ".QBD", ".QVF", ".QRB"};
    // Kinds 6 and above share .QSV; 0 and negative kinds get an empty string.
    return kind < 0 ? "" : kind < 6 ? kExtensions[kind] : ".QSV";
}

std::string PiecePath(const std::string& path, int piece)
{
    const std::string suffix = "_" + std::to_string(piece);
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: for piece 2, "/a.b/log" becomes
    // "/a.b/log_2", while "/a/log.QSV" becomes "/a/log_2.QSV".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

} // namespace devlink

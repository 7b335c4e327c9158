#pragma once

#include <string_view>

namespace datafiles {

// Instrument type codes that a recorder file's extension stands for.
enum FileTypeCode : int {
    kTypeSinglePoint = 0,
    kTypeVelocimeter = 1,
    kTypeProfiler = 2,
    kTypeWaveProfiler = 3,
    kTypeMirlo = 4,
    kTypeLongRange = 5,
    kTypeLabVelocimeter = 6,
};

// The type of the first recorder extension, in a fixed order, that occurs
// anywhere in the lower-cased path; -1 when none does (an online recording
// among them).
int FileTypeFromPath(std::string_view path);

// True when the path names a ".qrb" file, whose type the configuration decides.
bool TypeFromConfiguration(std::string_view path);

// The name behind the last folder separator; both separators count, because
// names come from files written on other systems too.
std::string_view FileNameOf(std::string_view path);

// The path up to its last '.', or the whole path when its name has none.
std::string_view BaseNameOf(std::string_view path);

} // namespace datafiles

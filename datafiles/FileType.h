#pragma once

#include "planning/Config.h"

#include <string_view>

namespace datafiles {

// The instrument type codes of the plan, under the names of the editions
// whose extensions stand for them.
using planning::kTypeLabVelocimeter;
using planning::kTypeLongRange;
using planning::kTypeProfiler;
using planning::kTypeSinglePoint;
using planning::kTypeVelocimeter;
using planning::kTypeWaveProfiler;
constexpr int kTypeMirlo = planning::kTypeSingleBeam;

// The type of the first recorder extension, in a fixed order, that occurs
// anywhere in the lower-cased name of the file (its folders do not count);
// -1 when none does (an online recording among them).
int FileTypeFromPath(std::string_view path);

// True when the file's name holds ".qrb": its type the configuration decides.
bool TypeFromConfiguration(std::string_view path);

// The name behind the last folder separator; both separators count, because
// names come from files written on other systems too.
std::string_view FileNameOf(std::string_view path);

// The path up to its last '.', or the whole path when its name has none.
std::string_view BaseNameOf(std::string_view path);

} // namespace datafiles

#pragma once

#include <cstdint>
#include <string>

namespace resources {

// The program's numbered texts. Empty when the table has no such entry.
std::string LoadString(uint32_t id);
bool HasString(uint32_t id);

} // namespace resources

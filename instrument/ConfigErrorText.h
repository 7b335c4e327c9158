#pragma once

#include <cstdint>
#include <string>

namespace instrument {

// The reason code the instrument gives for refusing a configuration or a
// start; only its low 16 bits count, as a signed number.
using ConfigErrorCode = int32_t;

// The string-table hints that callers pass for unknown codes.
constexpr uint32_t kHintInvalidConfiguration = 2305;
constexpr uint32_t kHintAcknowledgeNotReceived = 2133;

// Empty for code 0; else "\r[code] " and the code's text. An unknown code
// gives "Unkown error." followed by the string-table text of `hintId` when
// that is not 0.
std::string GetConfigErrorText(ConfigErrorCode code, uint32_t hintId = 0);

} // namespace instrument

#pragma once

#include <cstdint>

// String-table numbers of the link's failure texts, as last-error ids.
namespace instrument::strings {

constexpr int32_t kIdNoAcknowledge = 2133;
constexpr int32_t kIdCommandFailed = 2134;
constexpr int32_t kIdNotCommandMode = 2137;
constexpr int32_t kIdNotUpgradeMode = 2138;
constexpr int32_t kIdNotMeasuringMode = 2142;
constexpr int32_t kIdNoAcquisitionMode = 2188;
constexpr int32_t kIdNoDistanceMode = 2324;

} // namespace instrument::strings

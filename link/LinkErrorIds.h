/*
 * Gives names to the link's error numbers, so that code setting an id and code testing it agree on
 * the value. The constants have internal linkage, and the header can be included in many source
 * files without clashing definitions.
 */
#pragma once

#include <cstdint>

// The string numbers the instrument link leaves as its last-error id; each
// is also the number of the text that says it.
namespace devlink::linkerror {

// Since each value also selects a text, changing a number here without its text makes the link
// report the wrong message. Values must stay distinct, or two errors could not be told apart. The
// numbering has gaps, such as 2136, so an id cannot be found by counting on from its neighbour.
constexpr int32_t kBreakFailed = 2132;
constexpr int32_t kNoAcknowledge = 2133;
constexpr int32_t kCommandFailed = 2134;
constexpr int32_t kUnknownState = 2135;
constexpr int32_t kNotCommandMode = 2137;
constexpr int32_t kNotCommandOrUpgrade = 2138;
constexpr int32_t kBadHeader = 2139;
constexpr int32_t kChecksum = 2140;
constexpr int32_t kFileNotFound = 2141;
constexpr int32_t kNotCommandOrMeasuring = 2142;
constexpr int32_t kAutoConnectFailed = 2143;
constexpr int32_t kNoIdentification = 2144;
constexpr int32_t kPortNotOpened = 2150;
constexpr int32_t kPortNotConfigured = 2151;
constexpr int32_t kNoBaudRate = 2152;
constexpr int32_t kReadBackDiffers = 2181;
constexpr int32_t kBadFile = 2182;
constexpr int32_t kConnectCancelled = 2185;
constexpr int32_t kUpgradeCancelled = 2186;
constexpr int32_t kReadCancelled = 2187;
constexpr int32_t kNoAcquisitionMode = 2188;
constexpr int32_t kBadIndex = 2193;
constexpr int32_t kWriteFailed = 2194;
constexpr int32_t kReadFailed = 2195;
constexpr int32_t kShortRead = 2196;
constexpr int32_t kCrcDiffers = 2197;
constexpr int32_t kDownloadFailed = 2198;
constexpr int32_t kNoTempName = 2199;
constexpr int32_t kNoTempFile = 2200;
constexpr int32_t kReadFirmwareTimedOut = 2201;
constexpr int32_t kFirmwareReadBackDiffers = 2202;
constexpr int32_t kNotStavikFile = 2219;
constexpr int32_t kNotCompatible = 2220;
constexpr int32_t kCheckConnection = 2221;
constexpr int32_t kNotDorvanelFile = 2224;
constexpr int32_t kInvalidConfiguration = 2305;
constexpr int32_t kConnectionFailed = 2306;
constexpr int32_t kNoDistanceMode = 2324;
constexpr int32_t kDeepWater = 2330;

} // namespace devlink::linkerror

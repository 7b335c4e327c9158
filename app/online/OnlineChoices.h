#pragma once

#include <cstdint>
#include <string>

namespace app {

// What dialog 160 edits; its result says how it was closed.
struct DiskRecordingChoice {
    std::string diskFile; // base name with folder
    int32_t binaryFormat = 1, asciiFormat = 0, autoName = 0, maxSize = 0, maxLength = 0, maxSizeUnit = 0;
    int32_t onMaxSize = 0, append = 0, fileMark = 0;
    bool start = false; // closed with its "Start" button
};

// What dialog 158 shows and returns.
struct ClockChoice {
    double shown = 0.0; // the pickers' start value (OLE date)
    bool forDeployment = false;
    bool usePcTime = true;
    double typed = 0.0; // date and time of the pickers when usePcTime is off
};

} // namespace app

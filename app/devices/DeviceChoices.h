#pragma once

#include "app/DeploySettings.h"
#include "records/ZunData.h"

#include <cstdint>
#include <string>

namespace app {

// What dialog 227 edits: the cell as the dialog shows it (stored + 1, at
// most the plan's cells) and the plan's cells as its arrows' end.
struct ZunChoice {
    records::ZunProcessing processing;
    int32_t cells = 1;
};

// What dialog 176 edits, and the plan's figures its checks read.
struct ModemChoice {
    bool autoDownload = false;
    int32_t interval = 0, redials = 0, timeout = 0, wait = 0, address = 0;
    std::string number, config, dataFolder, asciiFolder;
    bool exportAscii = false;
    ExportOptions exportOptions;
    int32_t instrumentType = 2;
    int64_t profileInterval = 0, averageInterval = 0, beams = 0, cells = 0;
    bool waveBursts = false;
    int64_t waveInterval = 0, waveSamples = 0;
    double headFrequency = 0;
    int32_t waveRateCode = 0;
    int64_t serialBaudRate = 0;
};

} // namespace app

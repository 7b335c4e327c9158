#pragma once

#include "instrument/ConfigTypes.h"

#include <cstdint>

namespace instrument {

class CQzConf;

// What the head of another instrument's recording says of its settings: the
// plan values from which a replay builds the user block of its configuration.
struct ForeignPlan {
    double frequencyHz = 0;
    int beams = 4;
    int32_t type = kTypeQuorvel;
    int cells = 1;
    int profileInterval = 1; // s
    double cellSize = 0;     // m along the beam
    int averageInterval = 1; // s
    double blanking = 0;     // cm along the beam
    int compassRate = 1;     // s
    int coordinates = kCoordBEAM;
    bool fixedSoundSpeed = true;
    double soundSpeed = 1500.0; // m/s, when fixed
    double salinity = 35.0;     // ppt
    int programVersion = 0;
    // Switched on; off leaves the variant as the type's defaults have it.
    bool longRangeVariant = false;
};

} // namespace instrument

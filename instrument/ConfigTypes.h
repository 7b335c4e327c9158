#pragma once

#include <cstdint>

namespace instrument {

// The instrument family, shared by the configuration image, the plan and the
// records.
enum InstrumentType : int32_t {
    kTypeBrantoll = 0,    // single-point current meter
    kTypeStavik = 1,      // velocimeter
    kTypeQuorvel = 2,     // current profiler
    kTypeRavk = 3,        // wave and current profiler
    kTypeMirlo = 4,       // single-beam profiler
    kTypeTessalmoran = 5, // long-range profiler
    kTypeDorvanel = 6,    // laboratory velocimeter
};

// User word 32 of the configuration, also used by the records and transforms.
enum CoordinateSystem : int32_t {
    kCoordENU = 0,
    kCoordXYZ = 1,
    kCoordBEAM = 2,
};

// User word 464: how a measurement is started.
enum StartCommand : uint16_t {
    kStartSensorsOnly = 0,
    kStartSerialOutput = 1,
    kStartSerialOutputWithRecorder = 2,
    kStartRecorderDeployment = 3,
    kStartAppend = 4,
    kStartTest = 5,
    kStartProbeCheck = 6,
    kStartRangeCheck = 7,
    kStartStageCheck = 8,
    kStartSdi12 = 9,
    kStartSingleWaveBurst = 10,
    kStartNone = 20,
};

} // namespace instrument

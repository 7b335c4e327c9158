#pragma once

#include "base/SystemTime.h"
#include "records/DataRecord.h"

#include <array>
#include <cstdint>
#include <list>
#include <string>

namespace records {

// One result element of the Zun edition: 104 bytes of result values.
class CZunRes {
public:
    virtual ~CZunRes() = default;
    std::array<double, 13> m_values{};
};

// The processing parameters of the Zun results, as the user sets them.
struct ZunProcessing {
    int32_t cell = 0;              // index of the cell giving the water speed
    double normWaterSpeed = 0.0;   // knots
    int32_t averageInterval = 60; // s
    int32_t warningLevel = 0;      // percent
    double loadFactor = 1.0;       // tension = factor * counts + offset
    double loadOffset = 0.0;
    int32_t speedSource = 0; // 0 deflector sensor, 1 SW sensor
    int32_t tiltCompensate = 0;
    int32_t twoBeams = 0;
};

// The Zun edition's result record, which writes one result line per record
// to its own file.
class CZunData : public CDataRecord {
public:
    enum Value {
        kTension,
        kLift,
        kDrag,
        kLiftDrag,
        kNormalisedLift,
        kNormalisedDrag,
        kNormalisedLiftDrag,
        kDragSpeed,
        kSurfaceWaterSpeed,
        kFleet,
        kAttack,
        kExtra,
        kValueCount
    };

    // The column header before the first line of a file, then the line;
    // bytes written.
    size_t WriteLine() override;
    // The column header and the line of the present values, "\r\n" ended.
    static std::string FormatHeader();
    std::string FormatLine() const;
    // Takes the parameters; the averaging counts the profiles of one average
    // interval, at least one (also when the plan has no profile interval).
    void SetProcessing(const ZunProcessing& processing, uint32_t profileInterval);

    ZunProcessing m_processing;
    uint32_t m_averageCount = 1;

    std::array<CZunRes, 2> m_results{};
    std::list<CZunRes> m_resultList;
    base::SYSTEMTIME m_time{};
    std::array<double, kValueCount> m_values{};
};

} // namespace records

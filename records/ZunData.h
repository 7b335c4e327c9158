#pragma once

#include "records/DataRecord.h"
#include "base/SystemTime.h"

#include <array>
#include <list>
#include <string>

namespace records {

// One result element of the Zun edition: 104 bytes of result values.
class CZunRes {
public:
    virtual ~CZunRes() = default;
    std::array<double, 13> m_values{};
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

    std::array<CZunRes, 2> m_results{};
    std::list<CZunRes> m_resultList;
    base::SYSTEMTIME m_time{};
    std::array<double, kValueCount> m_values{};
};

} // namespace records

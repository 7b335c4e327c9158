/*
 * Turns the values of one result record into a comma-separated text line and appends it to the
 * record's own file. WriteLine drives the two formatters and uses m_headerWritten to put the
 * column names before the first line and not again. SetProcessing stands apart from this path: it
 * keeps the user's parameters and derives from them the number of profiles in one average.
 */
#include "records/ZunData.h"

#include "base/TextFormat.h"

#include <algorithm>

namespace records {

namespace {
constexpr double kKnotsPerMeterPerSecond = 1.9438444444;
} // namespace

std::string CZunData::FormatHeader()
{
    // One name per value column: the twelfth value has a column of its own.
    return "Time,        Tension,   Lift,   Drag,   L/D, N.Lift, N.Drag, N.L/D, D.Spd, SWSpd, Fleet,Attack, Extra\r\n";
}

std::string CZunData::FormatLine() const
{
    const base::SYSTEMTIME& t = m_time;
    const auto& v = m_values;
    const char* sep = ",";
    // The speeds are held in m/s and converted here, so 2.0 prints as 3.89 knots.
    return base::FormatText(
        "%s %2.2d:%2.2d:%2.2d.%2.2d%s%7.2lf%s%7.2lf%s%7.2lf%s%6.2lf%s%7.2lf%s%7.2lf%s%6.2lf%s%6.2lf%s"
        "%6.2lf%s%6.1lf%s%6.1lf%s%6.1lf\r\n",
        base::GetLocaleFormat().ShortDate(t).c_str(), t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 10, sep,
        v[kTension], sep, v[kLift], sep, v[kDrag], sep, v[kLiftDrag], sep, v[kNormalisedLift], sep, v[kNormalisedDrag],
        sep, v[kNormalisedLiftDrag], sep, v[kDragSpeed] * kKnotsPerMeterPerSecond, sep,
        v[kSurfaceWaterSpeed] * kKnotsPerMeterPerSecond, sep, v[kFleet], sep, v[kAttack], sep, v[kExtra]);
}

size_t CZunData::WriteLine()
{
    if (!IsFileOpen())
        return 0;
    if (!m_headerWritten) {
        WriteText(FormatHeader());
        m_headerWritten = true;
    }
    return WriteText(FormatLine());
}

void CZunData::SetProcessing(const ZunProcessing& processing, uint32_t profileInterval)
{
    m_processing = processing;
    // The clamp to 0 comes before the unsigned cast, which would turn a negative interval into a
    // huge count. 60 s over 25 s profiles gives 2.
    m_averageCount = profileInterval == 0 ? 1 : std::max<uint32_t>(static_cast<uint32_t>(std::max(processing.averageInterval, 0)) / profileInterval, 1);
}

} // namespace records

/*
 * Holds a deployment plan as one block of bytes, reached through typed fields, and fills it with
 * defaults per instrument type. Init clears the option flags, lets SetDefaults run over the range
 * of types and ends on the single-point one; SetDefaults writes common values, then those of the
 * type, and finishes with the derived settings and Recalculate. Text and checksum methods work on
 * the same bytes, so a change to the fields makes a stored checksum stale until UpdateChecksum
 * runs.
 */
#include "planning/Config.h"

#include "instrument/BeamGeometry.h"
#include "instrument/DataStructure.h"
#include "base/SystemTime.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace planning {

CConfig::CConfig() : m_clock(&platform::SystemClock::Instance())
{
}

// The first four bytes are not taken over, as in the assignment below. Both objects then use the
// same clock and prompt.
CConfig::CConfig(const CConfig& other) : m_clock(other.m_clock), m_prompt(other.m_prompt)
{
    std::copy(other.m_image.begin() + 4, other.m_image.end(), m_image.begin() + 4);
    m_bMemoryCard = other.m_bMemoryCard;
}

// The record tag stays with its object; everything after it is copied.
CConfig& CConfig::operator=(const CConfig& other)
{
    // Copying a range onto itself is not allowed for std::copy, so assigning an object to itself
    // must do nothing.
    if (this != &other) {
        std::copy(other.m_image.begin() + 4, other.m_image.end(), m_image.begin() + 4);
        m_clock = other.m_clock;
        m_prompt = other.m_prompt;
        m_bMemoryCard = other.m_bMemoryCard;
    }
    return *this;
}

// Null brings back the system clock, so NowOle can use the pointer unchecked. A clock passed in
// must outlive its use here.
void CConfig::SetClock(platform::Clock* clock)
{
    m_clock = clock ? clock : &platform::SystemClock::Instance();
}

double CConfig::NowOle() const
{
    const platform::CivilTime t = m_clock->LocalTime();
    // The values are given by position, and the day of the week stands between month and day.
    // Milliseconds are set to zero, so the time is in whole seconds.
    const base::SYSTEMTIME st{static_cast<uint16_t>(t.year),      static_cast<uint16_t>(t.month),
                                    static_cast<uint16_t>(t.dayOfWeek), static_cast<uint16_t>(t.day),
                                    static_cast<uint16_t>(t.hour),      static_cast<uint16_t>(t.minute),
                                    static_cast<uint16_t>(t.second),    0};
    double date = 0;
    base::SystemTimeToOleDate(st, date);
    return date;
}

// Fixed text fields stay zero-terminated within their arrays.
std::string CConfig::GetText(size_t offset, size_t size) const
{
    const char* p = reinterpret_cast<const char*>(m_image.data() + offset);
    // Reads at most size - 1 characters, so a field without a terminator cannot run into the next
    // one. The size must be at least 1.
    return std::string(p, strnlen(p, size - 1));
}

// Text that is too long is cut: a field of 6 bytes keeps 5 characters. Clearing the field first
// removes the rest of a longer old text and leaves the terminator in place.
void CConfig::SetText(size_t offset, size_t size, const std::string& text)
{
    uint8_t* p = m_image.data() + offset;
    std::fill(p, p + size, 0);
    std::copy_n(text.begin(), std::min(text.size(), size - 1), p);
}

std::string CConfig::GetName() const
{
    return GetText(kNameOffset, kNameSize);
}
void CConfig::SetName(const std::string& name)
{
    SetText(kNameOffset, kNameSize, name);
}
std::string CConfig::GetComment() const
{
    return GetText(kCommentOffset, kCommentSize);
}
void CConfig::SetComment(const std::string& comment)
{
    SetText(kCommentOffset, kCommentSize, comment);
}

uint16_t CConfig::CalcChecksum() const
{
    return instrument::CalcChecksum(m_image.data(), kChecksumWords);
}
void CConfig::UpdateChecksum()
{
    Set(kChecksum, CalcChecksum());
}
// Compares the stored value with a fresh calculation and changes nothing.
bool CConfig::IsChecksumValid() const
{
    return Get(kChecksum) == CalcChecksum();
}

void CConfig::Init(int)
{
    auto& c = *this;
    c[kPower] = 0.0;
    c[kEnergy] = 0.0;
    // The flags must be cleared before SetDefaults runs, because it reads kSecondGenFormat,
    // kVariantFlag and kLongRangeVariant to choose its values.
    for (auto field : {kSecondGenInstrument,
                       kHeadVariant,
                       kVariantFlag,
                       kLongRangeVariant,
                       kWaveSampleOption,
                       kSecondGenProfilerWord,
                       kLoggerModuleOption,
                       kHasLogger,
                       kFourBeams,
                       kDistanceMeasurement,
                       kSubVariant,
                       kSecondGenFormat,
                       kCustomWaveSamples,
                       kModemEnabled,
                       kModemDeviceId,
                       kModemTxPower,
                       kModemDataFormat,
                       kSlowSampling,
                       kRawMagnetometer,
                       kOnboardWave,
                       kWp1454,
                       kWp1482,
                       kWpOut1462,
                       kWpOut1466,
                       kWpOut1470,
                       kWpOut1474,
                       kWpMinBuffer})
        c[field] = 0;
    c[kWp1438] = 0.5;
    c[kWp1446] = 0.2;
    c[kWpOut1458] = 1;
    SetWaveProcessingDefaults();
    // Going through the types leaves the fields that belong to one type filled even when another
    // is chosen later. Shared fields hold the values of the last call, so the single-point type is
    // set again afterwards.
    for (int type = kTypeSinglePoint; type <= kTypeLabVelocimeter; ++type)
        SetDefaults(2000000, 3, type, 0);
    SetDefaults(2000000, 3, kTypeSinglePoint, 0);
}

// Common values come first, because the cases override some of them, and the derived settings come
// last. The frequency f is ignored for the velocimeters and in the default case, which use fixed
// ones. The result is that of Recalculate.
int CConfig::SetDefaults(double f, int beams, int type, int option)
{
    auto& c = *this;
    c[kInstrumentType] = type;
    c[kVersion] = kConfigVersion;
    const int minimum = Get(kSecondGenFormat) ? 1 : 3;
    // At least 3 beams are stored, or 1 with the second-generation format, while kRequestedBeams
    // keeps the number asked for: a request for 2 normally gives 3 and 2.
    c[kBeams] = static_cast<int16_t>(beams > minimum ? beams : minimum);
    c[kConfigWord380] = uint16_t{42};
    c[kRequestedBeams] = static_cast<int16_t>(beams);

    c[kBatteryCapacity] = 50.0;
    c[kCells] = int16_t{1};
    c[kCellSize] = 1.0;
    c[kSpare660] = 0.0;
    c[kShortBurst] = 0;
    c[kWaveBursts] = 0;
    c[kBatteryPack] = 0;
    c[kVelPrecision1] = 100.0;
    c[kVelPrecision2] = 100.0;
    c[kDuration] = 30.0;

    switch (type) {
    case kTypeVelocimeter:
        c[kFrequency] = 6000000.0;
        c[kProfileInterval] = uint16_t{600};
        c[kRateSetting] = 3;
        c[kVelocityRange] = 4;
        c[kBurst] = 0;
        c[kSamplesPerBurst] = uint16_t{10};
        c[kCoordinates] = 0;
        c[kSoundSpeedFixed] = 0;
        c[kSoundSpeed] = 1525.0;
        c[kSalinity] = 35.0;
        c[kStandardSelector] = 0;
        c[kVelOption1254] = 0;
        c[kHeadChoice] = 3;
        c[kDuration] = 1.0;
        break;
    case kTypeLabVelocimeter:
        c[kFrequency] = 10000000.0;
        c[kRateSetting] = 25;
        c[kVelocityRange] = 3;
        c[kExtendedRangePulse] = 0;
        c[kCoordinates] = 1;
        c[kSoundSpeedFixed] = 0;
        c[kSoundSpeed] = 1525.0;
        c[kSalinity] = 0.0;
        c[kT1Dist] = T1Distance(6);
        c[kT3Dist] = RangeFromCounts(7);
        // Sum of the two distances stored just above, so they must be set first.
        c[kSamplingVolume] = Get(kT1Dist) + Get(kT3Dist);
        c[kProfileInterval] = uint16_t{600};
        c[kPowerLevel] = 0;
        c[kLabOption1238] = 1;
        c[kLabOption1234] = 1;
        c[kVelOption1158] = c[kVelOption1162] = c[kVelOption1166] = 0;
        c[kAnalogOutMode] = 0;
        c[kAnalogOutRange] = 3;
        c[kBurst] = 0;
        c[kSamplesPerBurst] = uint16_t{10};
        c[kStandardSelector] = 0;
        c[kDuration] = 1.0;
        break;
    case kTypeProfiler: {
        c[kFrequency] = f;
        c[kZCell] = option;
        c[kSubVariant] = 0;
        c[kProfileInterval] = uint16_t{600};
        c[kCells] = int16_t{20};
        // DefaultCellSize takes no arguments and works from the record, so type and frequency are
        // stored before it is called.
        c[kCellSize] = DefaultCellSize();
        const double vertical = instrument::BeamToVertical(Get(kCellSize));
        // Scales the vertical cell size by the frequency relative to 2000000 and keeps it between
        // 0.4 and 2.0: a vertical size of 2 at 1000000 gives 1.0.
        c[kZCellSize] = std::clamp(vertical * f / 2000000, 0.4, 2.0);
        c[kMounting] = 2;
        c[kSubVariantNumber] = 13;
        c[kEnvironment] = 0;
        break;
    }
    case kTypeWaveProfiler: {
        c[kFrequency] = f;
        const bool low = f < 410000;
        c[kCells] = low ? 40 : 20;
        c[kProfileInterval] = low ? 900 : 600;
        c[kCellSize] = DefaultCellSize();
        c[kWaveBursts] = 1;
        c[kWaveRate] = low ? 2 : 0;
        // With the second-generation format the rate sent is 1 whatever kWaveRate says.
        c[kWaveRateSent] = Get(kSecondGenFormat) ? 1 : Get(kWaveRate);
        c[kWaveSamples] = 1024;
        c[kWaveParameter] = 10.0;
        // Six profile intervals per burst, 5400 seconds at low frequency and 3600 otherwise; the
        // interval must already be set.
        c[kWaveBurstInterval] = 6 * Get(kProfileInterval);
        c[kEstimatedDepth] = low ? 80.0 : f < 610000 ? 40.0 : 20.0;
        c[kWaveAst] = 0;
        c[kWaveMethod] = 0;
        c[kBatteryCapacity] = 540.0;
        break;
    }
    case kTypeSingleBeam:
        c[kFrequency] = f;
        c[kCells] = int16_t{3};
        // This type gets 2 beams whatever was requested, replacing the count stored above.
        c[kBeams] = int16_t{2};
        c[kProfileInterval] = uint16_t{300};
        c[kAverageInterval] = uint16_t{120};
        c[kCellSize] = DefaultCellSize();
        c[kBlanking] = MinBlanking();
        c[kType4Value1] = 0.0;
        c[kType4Value2] = 0.0;
        c[kWaveBursts] = 1;
        c[kType4Param1] = uint16_t{60};
        c[kType4Param2] = uint16_t{150};
        c[kType4ExpectedRange] = 10.0;
        c[kType4Mode] = 0;
        break;
    case kTypeLongRange:
        c[kFrequency] = f;
        c[kBatteryCapacity] = 540.0;
        if (Get(kLongRangeVariant)) {
            c[kProfileInterval] = uint16_t{1};
            c[kShortBurst] = 1;
            c[kCells] = int16_t{40};
            c[kCellSize] = DefaultCellSize();
            c[kLrCells2] = int16_t{25};
            c[kLrCellSize2] = 10.0;
        } else {
            c[kProfileInterval] = uint16_t{600};
            c[kCells] = f < 210000 ? 30 : 40;
            c[kCellSize] = DefaultCellSize();
            c[kMounting] = 2;
            c[kEnvironment] = 0;
        }
        break;
    default:
        c[kFrequency] = 2000000.0;
        c[kProfileInterval] = uint16_t{600};
        if (Get(kVariantFlag)) {
            // The 600 passed here and to CompassRate is the profile interval set above; the values
            // must change together.
            c[kAverageInterval] = MaxAverageInterval(600);
            c[kLoadAuto] = 1;
            c[kBlanking] = MinBlanking();
            c[kCompassRate] = CompassRate(Get(kMounting), 600);
            c[kSoundSpeedFixed] = 0;
            c[kSoundSpeed] = 1525.0;
            c[kSalinity] = 35.0;
            c[kPowerLevel] = 0;
            c[kDiagSamples] = uint16_t{20};
            c[kWrapMode] = uint16_t{0};
            c[kRawMagnetometer] = 0;
            c[kCoordinates] = 0;
            c[kDiagnostics] = uint16_t{1};
            c[kDiagInterval] = 43200;
            c[kAnalogIn1] = c[kAnalogIn2] = c[kAnalogPower] = 0;
            c[kSerialCt] = 0;
        } else {
            c[kMounting] = 1;
            c[kEnvironment] = 1;
            c[kStandardSelector] = 1;
        }
        break;
    }

    c[kUseAdvanced] = 0;
    c[kUseHardware] = 0;
    // StandardMode and DeriveTiming take no arguments and work from the record, so the values of
    // the type have to be in place by now.
    StandardMode();
    DeriveTiming();
    c[kStartTime] = NowOle();
    // Zero bytes make GetName return an empty string.
    std::fill(m_image.begin() + kNameOffset, m_image.begin() + kNameOffset + 88, 0);
    // Comes last so that it sees the finished settings, including the new start time.
    return Recalculate();
}

} // namespace planning

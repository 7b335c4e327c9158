/*
 * Adjusts a deployment configuration so that its intervals fit together, then tests it against
 * instrument limits that depend on the head frequency. Validate repairs a few basic values,
 * refuses a setup later steps could not divide by, and hands over to one of two routines by
 * instrument type. Those write corrected values straight back into the configuration, so order
 * matters: intervals are fitted first and range checks read the result. The outcome is 0, a
 * warning (1) or an error (-1), with the text in g_strConfigMessage and, for some errors, the
 * field's offset in g_nConfigRejectedField.
 */
#include "planning/Config.h"

#include "base/Codecs.h"
#include "instrument/BeamGeometry.h"
#include "platform/Prompt.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace planning {

std::string g_strConfigMessage;
// Offset of the field that caused the last error. Validate resets it to 0, and errors raised
// without a field leave it there.
size_t g_nConfigRejectedField = 0;

namespace {

// The arguments go through C varargs, so their types must match the conversions in the text: a
// double for %lf, an int for %d. Results longer than 511 characters are cut.
template <class... Args> std::string Format(const std::string& format, Args... args)
{
    // Without arguments the text is returned as it stands, so a percent sign in it is not read as
    // a conversion.
    if constexpr (sizeof...(Args) == 0) {
        return format;
    } else {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, format.c_str(), args...);
        return buffer;
    }
}

// A string-table text with its "%" fields filled in.
template <class... Args> std::string Text(uint32_t id, Args... args)
{
    return Format(resources::LoadString(id), args...);
}

const char* const kIntervalNotice = "Please note that the measurement interval will be\r";
const char* const kIntervalMinimum = "changed to its minimum allowed value.";
constexpr uint32_t kInvalidConfigurationId = 2104; // "Invalid configuration!\r\r"
const char* const kZeroTiming = "The head frequency and the ping and burst intervals\rmust not be zero.";

int RoundUpToMultiple(int value, int step)
{
    if (step <= 0)
        return value;
    // The sum is done in 64 bits because value + step - 1 can exceed an int, and the result is
    // saturated on the way back. With value 1094 and step 600, 1693 / 600 gives 2, hence 1200.
    return Saturate<int>(static_cast<double>((int64_t{value} + step - 1) / step * step));
}

double VerticalBlanking(double cm)
{
    return Round(instrument::BeamToVertical(cm * 0.01) * 20) * 0.05;
}

// The range tests count a value that is no number as outside.
bool Outside(double value, double lo, double hi)
{
    // The negated form matters: comparisons with NaN are false, so testing value < lo || value >
    // hi instead would let NaN through.
    return !(value >= lo && value <= hi);
}

bool Above(double value, double max)
{
    return !(value <= max);
}

// Together with 0 for no complaint, these are the values Validate returns.
constexpr int kWarning = 1;
constexpr int kError = -1;

// What one check ends with: its last message stands in g_strConfigMessage.
struct CheckOutcome {
    int result = 0;
    // Checking goes on after a warning. A later warning or error replaces the text, so only the
    // last message is seen.
    void Warn(std::string text)
    {
        g_strConfigMessage = std::move(text);
        result = kWarning;
    }
    // Does not touch result; it only hands back kError. The caller has to return that value or its
    // own kError, otherwise the check would end as a mere warning or as 0.
    template <class T> int Fail(std::string text, Field<T> field)
    {
        g_nConfigRejectedField = field.offset;
        return Fail(std::move(text));
    }
    int Fail(std::string text)
    {
        g_strConfigMessage = std::move(text);
        return kError;
    }
};

} // namespace

// Stores the text even when no prompt is attached. The planning checks clear g_strConfigMessage
// afterwards, so there a notice reaches the user through the prompt alone.
void CConfig::Notify(const std::string& text)
{
    g_strConfigMessage = text;
    if (m_prompt)
        m_prompt->Ask(text, platform::Buttons::Ok, platform::Icon::Information);
}

// Serial modem transfer needs a minute after each average.
void CConfig::FitModemInterval()
{
    auto& c = *this;
    if (!Get(kModemEnabled))
        return;
    // The profile interval must hold the average plus 60 s. An average of 580 in a profile
    // interval of 600 needs 640.
    int needed = std::max<int>(Get(kProfileInterval), Get(kAverageInterval) + 60);
    // Outside advanced use the average is derived from the interval, so the needed interval has to
    // be worked out again from the new average.
    if (!Get(kUseAdvanced)) {
        c[kAverageInterval] = MaxAverageInterval(needed);
        needed = std::max<int>(needed, Get(kAverageInterval) + 60);
    }
    if (needed > Get(kProfileInterval)) {
        c[kProfileInterval] = needed;
        Notify(Text(2154));
    }
}

bool CConfig::HasHeadFrequency() const
{
    // Refuses zero, negative, infinite and NaN frequencies alike.
    const double f = Get(kFrequency);
    return std::isfinite(f) && f > 0;
}

int CConfig::Validate()
{
    auto& c = *this;
    g_nConfigRejectedField = 0;
    c[kLoad] = std::min<int16_t>(Get(kLoad), 100);
    // NaN needs its own test because NaN <= 0.0001 is false.
    if (Get(kBatteryCapacity) <= 0.0001 || std::isnan(Get(kBatteryCapacity)))
        c[kBatteryCapacity] = 1.0;
    if (Get(kSalinity) < 0)
        c[kSalinity] = 0.0;
    // Every later step divides by these; a damaged file or image must not turn them into infinities.
    if (!HasHeadFrequency() || (Get(kUseHardware) && (Get(kT4) == 0 || Get(kT5) == 0))) {
        g_strConfigMessage = base::ComposeMessage(kInvalidConfigurationId, kZeroTiming);
        return kError;
    }
    if (Type() == kTypeProfiler || Type() == kTypeWaveProfiler)
        return ValidateProfiler();
    return ValidateOther();
}

int CConfig::ValidateProfiler()
{
    auto& c = *this;
    const double f = Get(kFrequency);
    // Index into the per-frequency limit tables below: 400 kHz gives 0, 600 kHz gives 1, 1 MHz
    // gives 2, and anything from 1.01 MHz up gives 3.
    const int band = f < 410000 ? 0 : f < 610000 ? 1 : f < 1010000 ? 2 : 3;
    const bool wave = Type() == kTypeWaveProfiler;
    const bool secondGen = Get(kSecondGenInstrument) != 0;

    if (Get(kZCell))
        c[kCells] = std::max<int16_t>(Get(kCells), 2);

    // Intervals
    if (Get(kLoggerModuleOption)) {
        // With the logger module, 60 s must stay free after the average. A profile interval of 600
        // caps the average at 540; one of 30 forces the average down to 1 and then lifts the
        // interval to 61.
        const int pi = Get(kProfileInterval);
        const int limit = pi > 61 ? pi - 60 : 1;
        c[kAverageInterval] = std::min<int>(Get(kAverageInterval), limit);
        c[kProfileInterval] = std::max<int>(pi, Get(kAverageInterval) + 60);
    } else {
        // The average is cut to the profile interval before the modem fit, which may then lengthen
        // that interval.
        c[kAverageInterval] = std::min(Get(kAverageInterval), Get(kProfileInterval));
        FitModemInterval();
    }
    c[kCompassRate] = std::min(Get(kCompassRate), Get(kProfileInterval));

    // Wave bursts
    if (Get(kWaveBursts)) {
        // Kept so that the user is told only if the burst rules really change the profile
        // interval.
        const int before = Get(kProfileInterval);
        // With no samples there is no burst length to fit, so both intervals simply follow the
        // average. The planning checks warn about this case later.
        if (Get(kWaveSamples) == 0) {
            c[kProfileInterval] = Get(kAverageInterval) + 10;
            c[kWaveBurstInterval] = Get(kAverageInterval) + 10;
        } else {
            c[kProfileInterval] = std::max<int>(Get(kProfileInterval), 60);
            c[kWaveSamples] = std::min(Get(kWaveSamples), 65535);
            const int extra = Get(kOnboardWave) ? 110 : Get(kLoggerModuleOption) ? 60 : 10;
            // Samples per second: 0.75 for the wave type below 410 kHz whatever the setting, or
            // for setting 2; 2 for setting 1; otherwise 1.
            const double rate = (wave && f < 410000) || Get(kWaveRate) == 2 ? 0.75 : Get(kWaveRate) == 1 ? 2 : 1;
            // Time for one burst plus one average plus a margin. 1024 samples at 1 Hz with an
            // average of 60 and the margin of 10 need 1094; at 0.75 Hz the burst part is 1365.
            const int required = Saturate<int>(std::trunc(Get(kWaveSamples) / rate)) + Get(kAverageInterval) + extra;
            if (Get(kWaveBurstInterval) <= required)
                c[kWaveBurstInterval] = required;
            c[kWaveBurstInterval] = std::max<int>(Get(kWaveBurstInterval), Get(kProfileInterval));
            // Bursts must start on a profile boundary, so 1094 becomes 1200 with a profile
            // interval of 600. This has to come after the profile interval has been raised to at
            // least 60, which also keeps the step positive.
            c[kWaveBurstInterval] = RoundUpToMultiple(Get(kWaveBurstInterval), Get(kProfileInterval));
        }
        if (Get(kProfileInterval) != before)
            Notify(std::string(kIntervalNotice) + kIntervalMinimum);
    } else {
        c[kOnboardWave] = 0;
    }
    // Clears analog inputs set to 2 or 3, so the conflict test on those inputs near the end cannot
    // fail while this option is on.
    if (Get(kWaveAst)) {
        c[kCoordinates] = 0;
        for (auto field : {kAnalogIn1, kAnalogIn2})
            if (Get(field) == 2 || Get(field) == 3)
                c[field] = 0;
    }

    CheckOutcome outcome;
    const auto warn = [&](std::string text) { outcome.Warn(std::move(text)); };
    const auto fail = [&](std::string text, auto field) { return outcome.Fail(std::move(text), field); };

    // The range checks run only for planning. With hardware in use or a sub-variant set, the
    // interval fitting above still applies but the result is 0.
    if (!Get(kUseHardware) && !Get(kSubVariant)) {
        g_strConfigMessage.clear();
        if (Get(kModemEnabled) && Get(kModemTxPower) == 1)
            warn(Text(2155));
        const double vb = VerticalBlanking(Get(kBlanking));
        const double vcs = instrument::BeamToVertical(Get(kCellSize));
        const double vr = Get(kCells) * vcs;

        // Two tiers of limits follow. These thresholds only warn, while the ranges further down
        // refuse. At 1 MHz a vertical cell of 0.4 warns for being under 0.5 but is accepted, since
        // the hard range is 0.25 to 4.
        static constexpr double kMinBlanking[] = {1.0, 0.5, 0.4, 0.1};
        const double minBlanking = band == 3 && Get(kVariantFlag) ? 0.5 : kMinBlanking[band];
        if (vb < minBlanking)
            warn(Text(2109, minBlanking) + Text(2110));
        static constexpr double kMinCell[] = {1.0, 1.0, 0.5, 0.1};
        if (vcs < kMinCell[band])
            warn(Text(2130, kMinCell[band]) + Text(2110));
        // Not static, unlike its neighbours, because the first entry depends on the instrument
        // type.
        const double maxRangeWarn[] = {wave ? 100.0 : 70.0, 40, 25, 10};
        if (vr > maxRangeWarn[band])
            warn(Text(2111, maxRangeWarn[band]) + Text(2110));
        if (Get(kCells) > 96)
            return fail(Text(2131, 96), kCells);
        static constexpr double kBlankLo[] = {1.0, 0.3, 0.2, 0.05}, kBlankHi[] = {40, 40, 15, 8};
        if (Outside(vb, kBlankLo[band], kBlankHi[band]))
            return fail(Text(2112, kBlankLo[band], kBlankHi[band]), kBlanking);
        static constexpr double kCellLo[] = {1.0, 0.5, 0.25, 0.1}, kCellHi[] = {8.0, 8.0, 4.0, 2.0};
        if (Outside(vcs, kCellLo[band], kCellHi[band]))
            return fail(Text(2113, kCellLo[band], kCellHi[band]), kCellSize);
        const double maxRange[] = {wave ? 120.0 : 100.0, 70, 40, 20};
        if (Above(vr, maxRange[band]))
            return fail(Text(2114, maxRange[band]) + Text(2115), kCells);
        if (Get(kZCell)) {
            const double z = Get(kZCellSize);
            if (Outside(z, 0.4, 1.5))
                return fail(Format("Invalid Z-cell size.\r\rValid range is %.1lf - %.1lf m.\r", 0.4, 1.5), kZCellSize);
            // Stored in hundredths of a metre, while the limits are in metres.
            const double zb = Get(kZBlanking) * 0.01;
            if (Outside(zb, 0.1, 2.5))
                return fail(Format("Invalid Z-cell blanking distance.\r\rValid range is %.2lf - %.1lf m.\r", 0.1, 2.5),
                            kZBlanking);
        }
        if (Get(kWaveBursts)) {
            const double depth = Get(kEstimatedDepth);
            const bool manual = Get(kWavePlacement) == 0;
            const double waveCell = Get(kWaveCellSize);
            if (wave) {
                if (Get(kAverageInterval) < 55)
                    warn(Text(secondGen ? 2320 : 2319, 55));
                // Softer than the hard depth range below: at band 0 a depth of 110 warns here and
                // still passes the limit of 120.
                const double hi = band == 0 ? 100 : band == 1 ? 55 : 35;
                if (depth > hi || depth < kCellLo[band])
                    warn(Text(2321, hi));
            }
            // Only a warning. For the wave type a hard minimum of 50 follows, so 60 warns and 45
            // is refused.
            if (secondGen && manual && Get(kWaveWindowMode) && (Get(kAstPercent) < 70 || Get(kAstPercent) > 110))
                warn(Text(2322) + Text(2311, 70, 110));
            if (!secondGen && wave && manual) {
                const double limit = f < 610000 ? 45 : 25;
                if (Get(kWaveBlanking) * 0.01 > limit)
                    warn(Text(2309, limit) + Text(2308));
            }
            if (Get(kWaveSamples) == 0)
                warn(Text(2327));
            if (wave) {
                static constexpr double kDepthLo[] = {20, 5, 2, 2}, kDepthHi[] = {120, 70, 40, 40};
                if (Outside(depth, kDepthLo[band], kDepthHi[band]))
                    return fail(Text(2315, kDepthLo[band], kDepthHi[band]), kEstimatedDepth);
                if (manual) {
                    const double lo = f < 610000 ? 1.0 : 0.5, hi = f < 410000 ? 4.4 : f < 610000 ? 8.0 : 4.0;
                    if (Outside(waveCell, lo, hi))
                        return fail(Text(2116, lo, hi), kWaveCellSize);
                }
                if (secondGen) {
                    // The window start must leave one wave cell free at either end. At 600 kHz
                    // with a cell of 2 it may lie from 2.1 to 58.
                    const double start = Get(kAstWindowStart), size = Get(kWaveWindowSize);
                    const double l = band == 0 ? 100.5 : band == 1 ? 60 : 40;
                    if (Outside(start, waveCell + 0.1, l - waveCell))
                        return fail(Text(2317, waveCell + 0.1, l - waveCell), kAstWindowStart);
                    const double lo = band == 0 ? 4.0 : band == 1 ? 2.0 : 1.0;
                    // The largest window shrinks as the start moves out, and never exceeds 47. At
                    // 600 kHz a start of 30 gives 60, cut to 47, while a start of 50 gives 20. The
                    // start was checked first, which in manual placement keeps hi from falling
                    // below lo.
                    const double hi = std::min(band == 0   ? 120 - start
                                               : band == 1 ? 2 * (60 - start)
                                                           : 2 * (42 - start),
                                               47.0);
                    if (Outside(size, lo, hi))
                        return fail(Text(2316, lo, hi), kWaveWindowSize);
                    if (Get(kWaveWindowMode) && Get(kAstPercent) < 50)
                        return fail(Text(2318, 50), kAstPercent);
                } else {
                    const double lo = waveCell + (f < 610000 ? 0.5 : 0.3), hi = f < 610000 ? 70 : 40;
                    const double position = Get(kWaveBlanking) * 0.01;
                    if (Outside(position, lo, hi))
                        return fail(Text(2117, lo, hi), kWaveBlanking);
                }
            } else {
                // Without the sample option the wave cell may not be smaller than the vertical
                // profile cell: at 1 MHz a profile cell of 2 raises the lower limit from 1 to 2.
                double lo, hi;
                if (Get(kWaveSampleOption)) {
                    lo = kCellLo[band];
                    hi = band == 0 ? 4.4 : kCellHi[band];
                } else {
                    static constexpr double kLo[] = {2.0, 2.0, 1.0, 0.5}, kHi[] = {4.4, 8.0, 4.0, 2.0};
                    lo = std::max(kLo[band], vcs);
                    hi = kHi[band];
                }
                if (Outside(waveCell, lo, hi))
                    return fail(Text(2116, lo, hi), kWaveCellSize);
            }
            // Tested last because the burst rules above may have changed the profile interval; it
            // must exceed the average by at least 2.
            if (Get(kAverageInterval) + 2 > Get(kProfileInterval))
                return fail(base::ComposeMessage(kInvalidConfigurationId, nullptr, 2121), kAverageInterval);
        }
        const auto waveInput = [&](Field<int32_t> field) { return Get(field) == 2 || Get(field) == 3; };
        // Either input may carry setting 2 or 3, but not both at once.
        if (waveInput(kAnalogIn1) && waveInput(kAnalogIn2))
            return fail(base::ComposeMessage(2122, nullptr, 2120), kAnalogIn2);
    }
    // Continuous operation can stand only when the average fills the whole profile interval.
    if (Get(kUseHardware) && Get(kProfileInterval) != Get(kAverageInterval))
        c[kContinuous] = 0;
    return outcome.result;
}

int CConfig::ValidateOther()
{
    auto& c = *this;
    const double f = Get(kFrequency);
    const bool hardware = Get(kUseHardware) != 0;
    CheckOutcome outcome;
    const auto warn = [&](std::string text) { outcome.Warn(std::move(text)); };
    // Records no field, so g_nConfigRejectedField stays 0. Checks that can name the culprit call
    // outcome.Fail directly.
    const auto fail = [&](std::string text) { return outcome.Fail(std::move(text)); };
    const auto fitAverage = [&] { c[kAverageInterval] = std::min(Get(kAverageInterval), Get(kProfileInterval)); };
    const auto fitDiagnostics = [&] {
        if (!Get(kDiagnostics))
            return;
        const int pi = Get(kProfileInterval);
        // Long enough for an average, the diagnostic samples and 5 s, and no shorter than a
        // profile interval, then rounded up to whole profile intervals: 1000 becomes 1200 when the
        // profile interval is 600. A profile interval of 0 leaves the value unrounded.
        const int wanted = std::max({Get(kDiagInterval), Get(kAverageInterval) + Get(kDiagSamples) + 5, pi});
        c[kDiagInterval] = RoundUpToMultiple(wanted, pi);
    };
    // On false the error is already recorded and the caller must return kError.
    const auto checkDiagnostics = [&]() -> bool {
        if (!Get(kDiagnostics))
            return true;
        // Samples have to fit between the end of the average and the next profile: 600 - 60 - 5
        // leaves room for 535.
        int room = Get(kProfileInterval) - Get(kAverageInterval) - 5;
        if (room < 1)
            room = 0;
        if (Get(kDiagSamples) > room) {
            fail(Text(2128, int(Get(kProfileInterval)), int(Get(kAverageInterval)), room));
            return false;
        }
        // Not implied by fitDiagnostics, because the default case can still raise the average
        // after the diagnostics interval was set.
        const int fit = Get(kDiagInterval) - Get(kAverageInterval) - 5;
        if (Get(kDiagSamples) > fit) {
            fail(Text(2335, Get(kDiagInterval), std::max(fit, 0)));
            return false;
        }
        return true;
    };
    struct Limits {
        // The limit tables below are filled by position, so their numbers must keep this order:
        // three warning thresholds, then the hard ranges, then the largest total range.
        double warnBlank, warnCell, warnRange, blankLo, blankHi, cellLo, cellHi, range;
    };
    // Range checks on the vertical quantities, shared by the profilers below.
    const auto checkGeometry = [&](const Limits& l) -> bool {
        const double vb = VerticalBlanking(Get(kBlanking));
        const double vcs = instrument::BeamToVertical(Get(kCellSize));
        const double vr = Get(kCells) * vcs;
        if (vb < l.warnBlank)
            warn(Text(2109, l.warnBlank) + Text(2110));
        if (vcs < l.warnCell)
            warn(Text(2130, l.warnCell) + Text(2110));
        if (vr > l.warnRange)
            warn(Text(2111, l.warnRange) + Text(2110));
        if (Outside(vb, l.blankLo, l.blankHi)) {
            outcome.Fail(Text(2112, l.blankLo, l.blankHi), kBlanking);
            return false;
        }
        if (Outside(vcs, l.cellLo, l.cellHi)) {
            outcome.Fail(Text(2113, l.cellLo, l.cellHi), kCellSize);
            return false;
        }
        if (Above(vr, l.range)) {
            outcome.Fail(Text(2114, l.range) + Text(2115), kCells);
            return false;
        }
        return true;
    };

    switch (Type()) {
    case kTypeVelocimeter: {
        const int lag2 = Get(kLag2);
        // Halving can reach 0, so the load calculation is given at least 1. Its result is capped
        // at 100, the same ceiling Validate puts on the load.
        const int t3 = lag2 ? Get(kT3) / 2 : Get(kT3);
        const int required = std::min(VelocimeterLoad(std::max(t3, 1), Get(kVelocityRange)), 100);
        c[kProfileInterval] = std::min<int>(Get(kProfileInterval), 32400);
        g_strConfigMessage.clear();
        // Too low a load is an error in simple planning, but advanced users and real hardware get
        // it raised with a warning.
        if (required > Get(kLoad)) {
            if (!Get(kUseAdvanced) && !hardware)
                return fail(base::ComposeMessage(kInvalidConfigurationId, nullptr, 2105));
            c[kLoad] = required;
            warn(Text(2106));
        }
        c[kT4] = std::min<uint16_t>(Get(kT4), 200);
        const double rate = Get(kSamplingRate);
        // The rate is tested first to avoid dividing by zero. 1024 samples at 8 Hz take 128 s, so
        // with the 5 s margin the profile interval must be at least 133.
        if (Get(kBurst) && (rate <= 0 || Get(kSamplesPerBurst) / rate + 5 > Get(kProfileInterval)))
            return fail(Text(2107));
        if (Get(kAnalogIn1) == 1 && Get(kAnalogIn2) == 1)
            return fail(Text(2108));
        return outcome.result;
    }
    case kTypeSingleBeam: {
        fitAverage();
        c[kType4Param1] = std::min<uint16_t>(Get(kType4Param1), 120);
        if (!hardware) {
            g_strConfigMessage.clear();
            const int band = f < 610000 ? 0 : f < 1010000 ? 1 : 2;
            static constexpr Limits kLimits[] = {{0.5, 1.0, 40, 0.3, 40, 0.5, 8, 70},
                                                 {0.4, 0.2, 25, 0.2, 15, 0.2, 8, 40},
                                                 {0.1, 0.1, 10, 0.05, 8, 0.1, 4, 20}};
            if (!checkGeometry(kLimits[band]))
                return kError;
        }
        // Average, burst and diagnostics share one profile interval. An average of 60 with a burst
        // setting of 20 and 20 diagnostic samples needs 60 + 25 + 22 = 107. This holds for real
        // hardware too.
        const int needed = Get(kAverageInterval) + (Get(kWaveBursts) ? Get(kType4Param1) + 5 : 0) +
                           (Get(kDiagnostics) ? Get(kDiagSamples) + 2 : 0);
        if (Get(kProfileInterval) < needed)
            return fail(base::ComposeMessage(kInvalidConfigurationId, nullptr, 2123));
        return outcome.result;
    }
    case kTypeLongRange: {
        fitAverage();
        c[kCompassRate] = std::min(Get(kCompassRate), Get(kProfileInterval));
        fitDiagnostics();
        // Both schedule intervals are overwritten with the profile interval, so values set
        // separately do not survive validation.
        c[kScheduleInInterval] = Get(kProfileInterval);
        c[kScheduleOutInterval] = Get(kProfileInterval);
        if (!hardware) {
            g_strConfigMessage.clear();
            static constexpr Limits kLow{2.0, 2.0, 200, 1.0, 80, 2.0, 20, 350};
            static constexpr Limits kHigh{1.0, 1.0, 100, 1.0, 30, 1.0, 10, 200};
            if (!checkGeometry(f < 210000 ? kLow : kHigh))
                return kError;
            const auto waveInput = [&](Field<int32_t> field) { return Get(field) == 2 || Get(field) == 3; };
            if (waveInput(kAnalogIn1) && waveInput(kAnalogIn2))
                return fail(base::ComposeMessage(2122, nullptr, 2120));
            if (!checkDiagnostics())
                return kError;
        }
        return outcome.result;
    }
    case kTypeLabVelocimeter: {
        // The clamp keeps the division below away from zero and its result between 2000 (rate 25)
        // and 50000 (rate 1), which still fits 16 bits.
        const int rate = std::clamp(Get(kRateSetting), 1, 25);
        c[kRateSetting] = rate;
        c[kSamplingRate] = static_cast<double>(rate);
        c[kAverageInterval] = 50000 / rate;
        if (!Get(kLabOption1234))
            c[kVelOption1162] = 1;
        g_strConfigMessage.clear();
        return 0;
    }
    default: {
        fitAverage();
        fitDiagnostics();
        FitModemInterval();
        if (Get(kSerialCt)) {
            // The average is raised first because the profile interval is then fitted to it: 10
            // and 10 become 15 and 17, with a notice for each change.
            if (Get(kAverageInterval) < 15) {
                c[kAverageInterval] = uint16_t{15};
                Notify(Text(2314));
            }
            if (Get(kProfileInterval) < Get(kAverageInterval) + 2) {
                c[kProfileInterval] = Get(kAverageInterval) + 2;
                Notify(Text(2314));
            }
        }
        c[kCompassRate] = std::min(Get(kCompassRate), Get(kProfileInterval));
        // Must follow the compass cap, since it sets the rate to a fixed 1. Intervals of 50 and 50
        // become 58 and 60.
        if (Get(kSlowSampling)) {
            c[kAverageInterval] = std::max<uint16_t>(Get(kAverageInterval), 58);
            c[kProfileInterval] = std::max<int>(Get(kProfileInterval), Get(kAverageInterval) + 2);
            c[kCompassRate] = uint16_t{1};
        }
        if (!hardware) {
            g_strConfigMessage.clear();
            if (Get(kModemEnabled) && Get(kModemTxPower) == 1)
                warn(Text(2155));
            const double lo = Get(kVariantFlag) ? 0.5 : 0.35;
            // Compared as set along the beam, without the vertical conversion the profilers use.
            const double blanking = Get(kBlanking) * 0.01;
            if (Outside(blanking, lo, 5))
                return outcome.Fail(Text(2112, lo, 5.0), kBlanking);
            // At least one beam, because the count is a divisor below.
            const int beams = std::max<int>(Get(kBeams), 1);
            if (Get(kPings) * Get(kT4Dist) * beams > 69000)
                return fail(base::ComposeMessage(kInvalidConfigurationId, nullptr, 2126));
            // The smallest allowed value falls as beams are added: with 3 beams and kT1Dist at
            // 100, 100 / 0.198 requires about 505.
            if (Get(kT4Dist) < Get(kT1Dist) / (beams * 0.066))
                return fail(base::ComposeMessage(kInvalidConfigurationId, nullptr, 2127));
            if (!checkDiagnostics())
                return kError;
        }
        return outcome.result;
    }
    }
}

} // namespace planning

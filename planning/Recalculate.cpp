/*
 * Works out the dependent settings of a measurement plan from the ones the user chose, with
 * Recalculate as the entry point. Unless advanced mode is on, StandardMode first writes default
 * settings. Data then flows one of two ways: in hardware mode the stored counts rule and distances
 * are computed from them; otherwise DeriveTiming goes from cell size and blanking to distances,
 * then counts, then pings. The methods hand results to each other through the plan's fields, read
 * with Get and written with c[...], so a field has to be stored before the step that reads it.
 * Validation and Budget come last.
 */
#include "planning/Config.h"

#include <algorithm>
#include <cmath>

namespace planning {

namespace {
// Index of the frequency band: below 410 kHz, 610 kHz, 1010 kHz, above.
int Band(double f)
{
    // A frequency exactly on a limit belongs to the upper band, so 610000 gives 2. The result also
    // indexes four-element tables, so it has to stay within 0 to 3.
    return f < 410000 ? 0 : f < 610000 ? 1 : f < 1010000 ? 2 : 3;
}
// Lowers m until n beams, each with m pings spaced d apart, fit within limit. With n = 3 and d =
// 1000, floor(74000 / 3000) = 24, so 30 pings become 24. The result is 0 when a single round is
// already too long; the callers raise that to 1 afterwards. Both n and d must be non-zero.
double CapPings(double m, int n, double d, double limit = 74000)
{
    return std::min(m, std::floor(limit / (n * d)));
}
// The loops that copy these two tables into kFilter, and the one that clears it, run to a literal
// 12, so table length and loops must change together.
constexpr int16_t kDistanceFilter[12] = {-92, -92, -92, -92, -61, -31, 0, 31, 62, 92, 123, 153};
constexpr int16_t kSingleBeamFilter[12] = {0, 0, 0, 0, -246, -51, 139, 229, 238, 11, -124, -195};
} // namespace

// Finds the spacing between pings from the profile length, with a minimum that depends on type and
// frequency. For a profiler at 1000000 with 20 cells of size 1, blanking 50, t = 100 and 3 beams,
// r is 2150 and l about 2612, so the band's floor of 3100 wins.
double CConfig::PingIntervalDistance(int c, int n, double b, double s, double t) const
{
    const double f = Get(kFrequency);
    // Cell size is on a scale 100 times coarser than t and b, hence the factor before they are
    // added.
    const double r = c * s * 100 + t + b;
    switch (Type()) {
    case kTypeProfiler:
    case kTypeWaveProfiler:
    case kTypeSingleBeam: {
        static constexpr double kExtra[] = {160, 80, 40, 20};
        static constexpr double kFloor[] = {8000, 6000, 3100, 1000};
        const double l = 750 / (f * 4 / 255) * 1500 + r + 350 + kExtra[Band(f)];
        // The largest of three lower bounds wins: profile length, band floor, and a term that
        // grows with t and shrinks as beams are added. The inner max keeps zero beams from
        // dividing by zero.
        return std::max(std::max(l, kFloor[Band(f)]), (t + 5) * 15 / std::max(n, 1));
    }
    case kTypeLongRange:
        return f < 210000 ? 37000 : std::max(12000.0, r + 1000);
    default:
        return 1000;
    }
}

// Converts a load percentage into a ping count; LoadOfPings is the reverse. In band 2 with 3
// beams, a load of 50 gives 50 * 8 / 100 * 3 / 3 = 4 pings, and LoadOfPings turns 4 back into 50.
// The caps apply in this direction only, so a capped count maps back to a lower load.
int CConfig::PingsOfLoad(double p, int n, int sb, double t, double d) const
{
    const double f = Get(kFrequency);
    n = std::max(n, 1);
    double m;
    switch (Type()) {
    case kTypeProfiler:
    case kTypeWaveProfiler: {
        const int band = Band(f);
        // LoadOfPings repeats these factors, and AutomaticPings holds three times their value.
        // Changing one place alone breaks the conversion between load and pings.
        const double k = band == 0 ? (Type() == kTypeWaveProfiler ? 2 : 3) : band == 1 ? 4 : band == 2 ? 8 : 23;
        m = CapPings(std::min(25000 / (t + d), p * k / 100 * 3 / n), n, d);
        break;
    }
    case kTypeSingleBeam: {
        const double k = f < 610000 ? 4 : f < 1010000 ? 8 : 24;
        m = CapPings(p * k / 100 * 2 / n, n, d);
        break;
    }
    case kTypeLongRange:
        m = std::min(75000 / (t + d), p * (f < 210000 ? 2 : 6) / 100);
        // The minimum of 2 is applied after both caps, so it holds even when d is so large that
        // the cap alone would give 1 or 0. The beam count plays no part for this type.
        m = std::max(std::min(m, std::floor(74000 / d)), 2.0);
        break;
    default:
        m = CapPings(p * (sb ? 6 : 23) / 100 * 3 / n, n, d);
        break;
    }
    // Lifts a count that a cap or a small load pushed below one, so the result is at least 1 ping.
    return Saturate<int>(Round(std::max(m, 1.0)));
}

// Computes the load a given ping count stands for, with no caps and no limit at 100. Recalculate
// calls it after the pings are settled, so the stored load matches the rounded count rather than
// the percentage asked for.
int CConfig::LoadOfPings(int pings, int beams, int sb) const
{
    // Copied to double so that the products and divisions below keep their fractions until the
    // final rounding.
    const double p = pings, n = beams;
    const double f = Get(kFrequency);
    double load;
    switch (Type()) {
    case kTypeProfiler:
    case kTypeWaveProfiler: {
        const int band = Band(f);
        const double k = band == 0 ? (Type() == kTypeWaveProfiler ? 2 : 3) : band == 1 ? 4 : band == 2 ? 8 : 23;
        load = p * n * 100 / 3 / k;
        break;
    }
    case kTypeSingleBeam:
        // The 0.5 undoes the factor 2 that PingsOfLoad applies for this type.
        load = p * n * 100 * 0.5 / (f < 610000 ? 4 : f < 1010000 ? 8 : 24);
        break;
    case kTypeLongRange:
        load = p * 100 / (f < 210000 ? 2 : 6);
        break;
    default:
        load = p * n * 100 / 3 / (sb ? 6 : 23);
        break;
    }
    return Saturate<int>(Round(load));
}

// Chooses a ping count from the averaging interval a instead of a load. For the profilers the
// wanted count l grows with the square of kRef / t and shrinks with a longer interval, while h is
// the most the beams allow. In band 2 with a = 60, n = 3 and t = 100, l = trunc(2.25 * 1.5) + 1 =
// 4 and h = 8, so 4 is taken unless CapPings lowers it.
int CConfig::AutomaticPings(double a, int n, int sb, double t, double d) const
{
    const double f = Get(kFrequency);
    a = std::max(a, 1.0);
    n = std::max(n, 1);
    const double o = 90 / a;
    double m;
    switch (Type()) {
    case kTypeProfiler:
    case kTypeWaveProfiler: {
        static constexpr double kRef[] = {375, 250, 150, 75};
        const int band = Band(f);
        const int hNum = band == 0 ? (Type() == kTypeWaveProfiler ? 6 : 9) : band == 1 ? 12 : band == 2 ? 24 : 69;
        // Integer division: 69 over 4 beams gives 17. More beams than hNum gives 0, which the last
        // line of the method raises to 1.
        const double h = hNum / n;
        const double l = std::trunc(std::pow(kRef[band] / t, 2) * o) + 1;
        const bool wide = Type() == kTypeWaveProfiler && band == 0;
        m = CapPings(std::min(l, h), n, d, wide ? 74951 : 74000);
        break;
    }
    case kTypeSingleBeam: {
        const int k = f < 610000 ? 8 : f < 1010000 ? 16 : 48;
        // The wanted count is 6 at a = 10 and falls to 1 once a exceeds 50. The other side, k / n,
        // is again a whole-number division.
        m = CapPings(std::min(static_cast<int>(50 / a) + 1, k / n), n, d);
        break;
    }
    case kTypeLongRange: {
        if (f < 210000) {
            const double u = std::trunc(std::pow(750 / t, 2) * o);
            m = u >= 1 ? u + 1 : 2;
        } else {
            const double u = std::trunc(std::pow(300 / t, 2) * o);
            // The wanted count starts at 6 in this band and exceeds it only from u = 6 on; the
            // lower band starts at 2 in the same way. The cap below may still reduce it, though
            // not under 2.
            m = u >= 5 ? u + 1 : 6;
        }
        m = std::max(std::min(m, std::floor(74000 / d)), 2.0);
        break;
    }
    default: {
        const double l = static_cast<int>(50 / a) + 1;
        // 18 and 69 are three times the 6 and 23 that PingsOfLoad uses for the same choice of sb,
        // so this limit matches full load.
        const double h = (sb ? 18 : 69) / n;
        m = CapPings(std::min(l, h), n, d);
        break;
    }
    }
    return Saturate<int>(Round(std::max(m, 1.0)));
}

// Looks up the ping count for wave measurement, where rate setting 1 gets half the pings of the
// others in the two profiler types. It reads kT4Dist, so the ping spacing must be stored before
// this is called.
int CConfig::WavePings(int r, int n) const
{
    const double f = Get(kFrequency);
    const double d = Get(kT4Dist);
    const bool secondGen = Get(kSecondGenFormat) != 0;
    double v;
    if (Type() == kTypeProfiler) {
        const int band = f < 610000 ? 0 : f < 1010000 ? 1 : 2;
        static constexpr double kFast[] = {2, 4, 12}, kSlow[] = {4, 8, 24};
        v = r == 1 ? kFast[band] : kSlow[band];
    } else if (Type() == kTypeWaveProfiler) {
        v = secondGen ? (r == 1 ? 2 : 4) : (r == 1 ? 3 : 6);
    } else {
        v = 4;
    }
    // Rate 1 also halves the room available. With 4 beams and a spacing of 3100, floor(37000 /
    // 12400) = 2, so a table value of 4 drops to 2.
    if (!secondGen)
        v = CapPings(v, std::max(n, 1), d, r == 1 ? 37000 : 74000);
    return Saturate<int>(Round(std::max(v, 1.0)));
}

// Grades the plan from 3 for a short range down to 0 for a long one, using cells, cell size and
// blanking from the plan. At 1000000 with 10 cells of size 1 and blanking 50, r is 10.5: e = 1
// gives level 2, while e = 3 adds 4 and gives 1. The meaning of index depends on the type, and
// callers pass different fields for it.
int CConfig::PowerLevelByRange(int e, int selector, int index) const
{
    const double f = Get(kFrequency);
    const double size = Get(kCellSize);
    const double r = Get(kCells) * size + Get(kBlanking) * 0.01;
    const double F = f / 1000000;
    // Larger cells reduce the range that is graded: size 1 takes off nothing, size 2 at 1000000
    // about 3. The logarithm needs a positive cell size.
    const double c = std::log10(size) * 10 / F;
    // The comparisons are strict, so a value exactly on a limit gets the next lower level.
    const auto level = [](double g, double a, double b, double d) { return g < a ? 3 : g < b ? 2 : g < d ? 1 : 0; };
    const auto lifted = [&] { return e == 0 ? r + 2 / F : e == 3 ? r + 4 / F : r; };
    switch (Type()) {
    case kTypeProfiler: {
        if (Get(kSubVariant)) {
            if (f >= 1010000)
                return 2;
            const double b = Get(kBlanking);
            // This variant goes by blanking alone, so the cell count and cell size don't affect
            // its level.
            return b < 500 ? 3 : b < 1000 ? 2 : b < 1700 ? 1 : 0;
        }
        if (e == 2)
            return 0;
        const double g = lifted() - c;
        switch (Band(f)) {
        case 0:
            return level(g, 25, 30, 40);
        case 1:
            return level(g, 20, 25, 30);
        case 2:
            return level(g, 10, 13, 15);
        default:
            return level(g, 4, 5.5, 7);
        }
    }
    case kTypeWaveProfiler:
        return r - c < 15 ? 1 : 0;
    case kTypeSingleBeam: {
        if (index == 1)
            return 0;
        const double g = r - c;
        return f < 610000 ? level(g, 20, 25, 30) : f < 1010000 ? level(g, 10, 13, 15) : level(g, 4, 5.5, 7);
    }
    case kTypeLongRange: {
        if (e == 2)
            return 0;
        const double g = lifted() - c;
        return f < 210000 ? level(g, 50, 80, 100) : level(g, 30, 40, 50);
    }
    case kTypeVelocimeter:
        return index == 5 || index == 6 || selector == 2 || selector == 3 ? 2 : 0;
    case kTypeLabVelocimeter:
        return index == 5 ? 3 : 0;
    default:
        if (e == 0)
            return 0;
        return selector == 0 ? 3 : selector == 1 || selector == 2 ? 2 : 0;
    }
}

// Distance measurement makes a profiler count as four beams whatever kBeams says. Ping count and
// load both go through here for profilers, which keeps the two consistent.
int CConfig::BeamsUsed() const
{
    if (Type() == kTypeProfiler && Get(kDistanceMeasurement))
        return 4;
    return Get(kBeams);
}

// Resets the wave processing settings. DeriveTimingOther calls it only outside advanced mode, so
// values entered by an advanced user survive a recalculation.
void CConfig::SetWaveProcessingDefaults()
{
    auto& c = *this;
    c[kWp1486] = 0.0;
    c[kWp1494] = 0.0;
    c[kWp1502] = 0.02;
    c[kWp1510] = 0.01;
    c[kWp1518] = Get(kFrequency) < 410000 ? 0.37 : 0.49;
    // Recalculate reads this mapping backwards in hardware mode, where method 2 sets kWaveAst to 1
    // and other methods set it to 0. The two places must agree.
    c[kWpMethod] = Get(kWaveAst) == 0 ? 4 : 2;
    c[kWp1530] = 2;
    c[kWp1534] = 64;
    c[kWp1538] = 15;
}

// Treats the counts as the master values and overwrites the distances with what they stand for.
// Recalculate uses it in hardware mode, and the lab velocimeter branch of DeriveTimingOther uses
// it once its own counts are set.
void CConfig::DistancesFromCounts()
{
    auto& c = *this;
    c[kT1Dist] = T1Distance(Get(kT1));
    if (Type() != kTypeProfiler && Type() != kTypeWaveProfiler)
        c[kT1bDist] = T1Distance(Get(kT1b));
    c[kBlanking] = BlankingFromCounts(Get(kT1), Get(kT2));
    c[kT3Dist] = RangeFromCounts(Get(kT3));
    c[kT4Dist] = T4Distance(Get(kT4));
    c[kT5Value] = T5Value(Get(kT5));
}

// Places the wave cell and the window around the estimated depth. For a depth of 20 at 600000 the
// cell is 2.4, the blanking 1560, the start 18 - 2.4 - 0.5 = 15.1 and the window 9.8 long.
void CConfig::WaveWindowFromDepth()
{
    auto& c = *this;
    const double f = Get(kFrequency);
    const double d = Get(kEstimatedDepth);
    c[kWaveWindowMode] = 0;
    const double lo = f < 610000 ? 1.0 : 0.5;
    const double hi = f < 410000 ? 4.0 : f < 610000 ? 8.0 : 4.0;
    const double size = std::clamp(d * 0.12, lo, hi);
    c[kWaveCellSize] = size;
    // In hardware mode Recalculate gets the depth back by dividing by the same 0.78, so both
    // factors must change together.
    c[kWaveBlanking] = d * 0.78 * 100;
    c[kAstWindowStart] = d * 0.9 - size - 0.5;
    // Uses the start stored just above. Doubling its distance to the depth centres the window
    // there: 15.1 to 24.9 around 20.
    c[kWaveWindowSize] = 2 * (d - Get(kAstWindowStart));
}

// Overwrites settings with the defaults for the current type and leaves unlisted fields as they
// are. Recalculate runs it before deriving timing and only when advanced mode is off. Within a
// case, blanking is stored before the power level, because PowerLevelByRange counts blanking as
// part of the range.
void CConfig::StandardMode()
{
    auto& c = *this;
    const double f = Get(kFrequency);
    const int pi = Get(kProfileInterval);
    switch (Type()) {
    case kTypeProfiler:
        c[kAverageInterval] = MaxAverageInterval(pi);
        if (!Get(kSubVariant)) {
            c[kCoordinates] = 0;
            c[kBlanking] = MinBlanking();
            c[kSalinity] = DefaultSalinity(Get(kEnvironment), Get(kStandardSelector));
            c[kWrapMode] = 0;
        } else {
            // This variant gets a fixed cell size but keeps the user's blanking, which
            // PowerLevelByRange then uses to pick the level.
            c[kCellSize] = f < 1010000 ? (Get(kSubVariantNumber) >= 26 ? 0.3825 : 0.19125) : 0.2;
            if (Get(kEnvironment) != 0)
                c[kSalinity] = 35.0;
        }
        c[kZBlanking] = 40.0;
        c[kLoadAuto] = 1;
        c[kSoundSpeedFixed] = 0;
        c[kSoundSpeed] = 1525.0;
        c[kAnalogIn1] = 0;
        c[kAnalogIn2] = 0;
        c[kAnalogPower] = 0;
        c[kCompassRate] = CompassRate(Get(kMounting), pi);
        c[kPowerLevel] = PowerLevelByRange(Get(kEnvironment), Get(kStandardSelector), Get(kVelocityRange));
        c[kWaveBursts] = 0;
        c[kWaveCellSize] = f < 610000 ? 4.0 : f < 1010000 ? 2.0 : 1.0;
        c[kWaveRate] = 0;
        c[kWaveSamples] = 1024;
        c[kWaveBurstInterval] = 6 * pi;
        break;
    case kTypeWaveProfiler:
        // With wave bursts on, the interval passed in is 5 shorter: 600 becomes 595.
        c[kAverageInterval] = MaxAverageInterval(Get(kWaveBursts) ? pi - 5 : pi);
        c[kBlanking] = MinBlanking();
        c[kLoadAuto] = 1;
        c[kCompassRate] = Get(kWaveAst) ? 1 : CompassRate(2, pi);
        // The arguments are plain zeros because the branch for this type reads only the plan's
        // fields.
        c[kPowerLevel] = PowerLevelByRange(0, 0, 0);
        c[kSoundSpeedFixed] = 0;
        c[kSoundSpeed] = 1525.0;
        c[kSalinity] = 35.0;
        c[kWrapMode] = 0;
        c[kAstOption] = 0;
        c[kAstWindow1] = 90;
        c[kAstWindow2] = f < 410000 ? 95 : 90;
        c[kCoordinates] = 0;
        c[kWavePlacement] = 2;
        // The placement of 2 set just above makes Recalculate call WaveWindowFromDepth when
        // hardware mode is off, and that replaces this start and the window size below. In
        // hardware mode these values stay.
        c[kAstWindowStart] = 10.0;
        c[kWaveWindowSize] = 4.0;
        c[kWaveWindowMode] = 0;
        c[kAstPercent] = 100;
        c[kAnalogIn1] = 0;
        c[kAnalogIn2] = 0;
        break;
    case kTypeSingleBeam: {
        c[kLoadAuto] = 1;
        c[kCoordinates] = 1;
        c[kPowerLevel] = PowerLevelByRange(Get(kEnvironment), Get(kStandardSelector), Get(kType4Mode));
        const double r = Get(kType4ExpectedRange);
        // Limits are inclusive here: 5 still gives class 3, 8 gives 2 and 10 gives 1.
        c[kRangeClass] = r <= 5 ? 3 : r <= 8 ? 2 : r <= 10 ? 1 : 0;
        c[kSalinity] = 0.0;
        c[kSoundSpeedFixed] = 0;
        c[kSoundSpeed] = 1525.0;
        c[kDiagnostics] = 0;
        c[kDiagInterval] = 86400;
        c[kDiagSamples] = 10;
        c[kWrapMode] = 0;
        c[kAnalogIn1] = 0;
        c[kAnalogIn2] = 0;
        break;
    }
    case kTypeLongRange: {
        c[kAverageInterval] = MaxAverageInterval(pi);
        c[kBlanking] = MinBlanking();
        c[kPowerLevel] = PowerLevelByRange(Get(kEnvironment), Get(kStandardSelector), 0);
        c[kDiagSamples] = 20;
        c[kWrapMode] = 0;
        c[kDiagnostics] = 0;
        c[kDiagInterval] = 43200;
        c[kAnalogIn1] = 0;
        c[kAnalogIn2] = 0;
        c[kSchedule2076] = 0;
        c[kSchedule2080] = 10;
        c[kScheduleOn] = 0;
        c[kScheduleStart] = NowOle() + 1;
        // Counted from the start stored just above. As the start comes from the current time, each
        // recalculation in standard mode moves the whole schedule.
        c[kScheduleEnd] = Get(kScheduleStart) + 120;
        c[kScheduleInInterval] = pi;
        c[kScheduleOutInterval] = pi;
        if (!Get(kLongRangeVariant)) {
            c[kCompassRate] = CompassRate(Get(kMounting), pi);
            c[kLoadAuto] = 1;
            c[kSalinity] = DefaultSalinity(Get(kEnvironment), Get(kStandardSelector));
        } else {
            // Feeds the second ping spacing and count that DeriveTimingOther works out for this
            // variant.
            c[kLrBlanking2] = 500.0;
            c[kSalinity] = 35.0;
            c[kCompassRate] = 1;
            c[kLoadAuto] = 0;
            c[kLr1830] = 0;
        }
        c[kCoordinates] = 0;
        c[kSoundSpeedFixed] = 0;
        c[kSoundSpeed] = 1525.0;
        break;
    }
    case kTypeVelocimeter:
        c[kT1Dist] = T1Distance(2);
        c[kT3Dist] = RangeFromCounts(7);
        // These two distances are inputs to DeriveTimingOther, which converts them to counts for
        // this type without setting them again.
        c[kSamplingVolume] = Get(kT1Dist) + Get(kT3Dist);
        c[kLoadAuto] = 1;
        c[kPowerLevel] = PowerLevelByRange(0, Get(kStandardSelector), Get(kVelocityRange));
        c[kCompassRate] = 1;
        c[kAnalogOutMode] = 0;
        c[kAnalogOutRange] = 3;
        c[kVelOption1158] = 0;
        c[kVelOption1162] = 0;
        c[kVelOption1166] = 0;
        c[kWrapMode] = 0;
        c[kAnalogIn1] = 0;
        c[kAnalogIn2] = 0;
        break;
    case kTypeLabVelocimeter:
        c[kLoadAuto] = 1;
        c[kCompassRate] = 1;
        c[kWrapMode] = 0;
        c[kAnalogIn1] = 0;
        c[kAnalogIn2] = 0;
        break;
    default: {
        // With this flag set, the plan keeps its settings as entered.
        if (Get(kVariantFlag))
            break;
        c[kAverageInterval] = MaxAverageInterval(pi);
        c[kLoadAuto] = 1;
        c[kBlanking] = MinBlanking();
        c[kCompassRate] = CompassRate(Get(kMounting), pi);
        c[kSoundSpeedFixed] = 0;
        c[kSoundSpeed] = 1525.0;
        c[kSalinity] = DefaultSalinity(Get(kEnvironment), Get(kStandardSelector));
        c[kPowerLevel] = PowerLevelByRange(Get(kEnvironment), Get(kStandardSelector), 0);
        c[kDiagSamples] = 20;
        c[kWrapMode] = 0;
        c[kRawMagnetometer] = 0;
        c[kCoordinates] = 0;
        c[kDiagInterval] = 43200;
        // Enabled only if at least 20 is left after averaging and a margin of 5: 600 with an
        // average of 60 leaves 535, while 80 leaves 15 and turns it off. The average interval
        // therefore has to be set first.
        c[kDiagnostics] = std::max(pi - Get(kAverageInterval) - 5, 0) >= 20 ? 1 : 0;
        c[kAnalogIn1] = 0;
        c[kAnalogIn2] = 0;
        c[kSerialCt] = 0;
        c[kSlowSampling] = 0;
        break;
    }
    }
}

// Clears fields that only some types fill, so a plan switched to another type doesn't keep the
// earlier type's filter or lab values, then hands over to the method for the type.
void CConfig::DeriveTiming()
{
    auto& c = *this;
    c[k1880] = 0;
    for (size_t i = 0; i < 12; ++i)
        c.At(kFilter, i) = int16_t{0};
    c[kLab1938] = 0u;
    c[kLab1942] = 0u;
    c[kMode2048] = 1;
    if (Type() == kTypeProfiler)
        DeriveTimingProfiler();
    else
        DeriveTimingOther();
}

// Derives a profiler's timing in dependency order: cell size gives the distances, these give the
// ping spacing and counts, and the ping counts come after because they read the spacing. The Z
// cell and the wave measurement get their own sets of distances and counts.
void CConfig::DeriveTimingProfiler()
{
    auto& c = *this;
    const double f = Get(kFrequency);
    c[kCorrThreshold] = uint16_t{0};
    const int n = BeamsUsed();
    const double size = Get(kCellSize);
    const double blanking = Get(kBlanking);
    c[kT1Dist] = size * 100;
    c[kT3Dist] = size * 100;
    c[kT4Dist] = PingIntervalDistance(Get(kCells), n, blanking, size, Get(kT1Dist));
    c[kT5Value] = 512.0;
    c[kT1] = T1FromDistance(Get(kT1Dist));
    c[kT2] = T2FromDistance(Get(kT1Dist) + blanking);
    c[kT3] = T3FromDistance(Get(kT3Dist));
    c[kT4] = T4FromDistance(Get(kT4Dist));
    c[kT5] = uint16_t{512};
    c[kContinuous] = Get(kProfileInterval) == Get(kAverageInterval) ? 1 : 0;

    c[kTiming1682] = 1;
    c[kZT1Dist] = Get(kZCellSize) * 100;
    c[kZT3Dist] = Get(kZCellSize) * 100;
    // The Z conversions pass 2000000 explicitly instead of relying on the plan's frequency.
    // Recalculate uses the same value in the other direction, so a round trip stays consistent.
    c[kZT1] = T1FromDistance(Get(kZT1Dist), 2000000);
    c[kZT2] = T2FromDistance(Get(kZT1Dist) + Get(kZBlanking), 2000000);
    c[kZT3] = T3FromDistance(Get(kZT3Dist), 2000000);
    c[kZT4] = uint16_t{437};
    c[kZT4Dist] = T4Distance(437);
    // One level above the main setting, held at 3: 0 becomes 1 and 3 stays 3.
    c[kZCellPower] = std::min(Get(kPowerLevel) + 1, 3);

    // The Z cell adds 1000 to the spacing, which can lower the ping cap: with 3 beams, 3100 allows
    // 7 pings and 4100 only 6. The stored kT4Dist is left unchanged.
    const double d = Get(kT4Dist) + (Get(kZCell) ? 1000 : 0);
    c[kPings] = Get(kLoadAuto) ? AutomaticPings(Get(kAverageInterval), n, Get(kShortBurst), Get(kT1Dist), d)
                               : PingsOfLoad(Get(kLoad), n, Get(kShortBurst), Get(kT1Dist), d);

    c[kDistCount] = uint16_t{1};
    c[kDistDistance] = T1Distance(1);
    c[kDistThreshold] = f < 1010000 ? 50 : 30;
    for (size_t i = 0; i < 12; ++i)
        c.At(kFilter, i) = kDistanceFilter[i];
    c[kDistSerialOut] = 0;

    c[kDiagPings] = WavePings(Get(kWaveRate), n);
    c[kWaveT1Dist] = Get(kWaveCellSize) * 100;
    c[kWaveT3Dist] = Get(kWaveCellSize) * 100;
    c[kWaveBlanking] = f < 410000 ? 200.0 : f < 610000 ? 100.0 : f < 1010000 ? 50.0 : 20.0;
    c[kWavePowerLevel] = 3;
    c[kWaveT1] = T1FromDistance(Get(kWaveT1Dist));
    c[kWaveT2] = T2FromDistance(Get(kWaveT1Dist) + Get(kWaveBlanking));
    // The count covers 256 wave cells; Recalculate divides by 256 when it converts back.
    c[kWaveT3] = T3FromDistance(256 * Get(kWaveT3Dist));

    for (auto field : {kWaveA1, kWaveB0, kWaveB1, kTimingWord24, kTimingWord26, kTimingWord28, kLag1, kLag2})
        c[field] = uint16_t{0};
    c[kDiagBeams] = uint16_t{1};
}

// Does the same derivation for the remaining types. The two lambdas read the plan's fields when
// called, so each case must store its distances before counts, and T1 and T4 distances before
// pings.
void CConfig::DeriveTimingOther()
{
    auto& c = *this;
    const double f = Get(kFrequency);
    const int requested = Get(kRequestedBeams);
    const auto pings = [&](int n) {
        const double t = Get(kT1Dist), d = Get(kT4Dist);
        c[kPings] = Get(kLoadAuto) ? AutomaticPings(Get(kAverageInterval), n, Get(kShortBurst), t, d)
                                   : PingsOfLoad(Get(kLoad), n, Get(kShortBurst), t, d);
    };
    const auto counts = [&] {
        c[kT1] = T1FromDistance(Get(kT1Dist));
        c[kT2] = T2FromDistance(Get(kT1Dist) + Get(kBlanking));
        c[kT3] = T3FromDistance(Get(kT3Dist));
        c[kT4] = T4FromDistance(Get(kT4Dist));
        c[kT5] = Saturate<uint16_t>(Get(kT5Value));
    };
    switch (Type()) {
    case kTypeVelocimeter: {
        static constexpr uint16_t kAveraging[] = {512, 256, 128, 64, 32, 16, 8};
        const int code = Get(kRateSetting);
        const int r = Get(kVelocityRange);
        c[kBeams] = requested;
        c[kLag1] = FirstLag(r);
        c[kLag2] = SecondLag(r);
        // Codes 0 to 6 pick a table entry and anything else falls back to 512. Code 3 gives 64,
        // and so a sampling rate of 512 / 64 = 8 below.
        c[kAverageInterval] = code >= 0 && code <= 6 ? kAveraging[code] : uint16_t{512};
        c[kPings] = uint16_t{1};
        c[kCorrThreshold] = uint16_t{0};
        c[kByteOption1262] = 17;
        c[kByteOption1266] = 15;
        c[kT1] = T1FromDistance(Get(kT1Dist));
        c[kT1b] = uint16_t{2};
        c[kT2] = uint16_t{16};
        c[kT3] = T3FromDistance(Get(kT3Dist));
        const int b = r >= 0 && r <= 2 ? 16 : r == 5 ? 36 : r == 6 ? 140 : 26;
        // A lower load stretches the interval: 26 at load 50 gives 52. Recalculate must therefore
        // set kLoad before deriving the timing; the max guards against a load of zero.
        c[kT4] = Round(b * 100.0 / std::max<int>(Get(kLoad), 1));
        c[kT5] = uint16_t{512};
        c[kT1bDist] = T1Distance(2);
        // Computed back from the counts, so the plan shows what the whole-number counts really
        // give.
        c[kBlanking] = BlankingFromCounts(Get(kT1), 16);
        c[kT4Dist] = T4Distance(Get(kT4));
        c[kT5Value] = T5Value(Get(kT5));
        c[kContinuous] = 1;
        c[kDiagInterval] = 43200;
        c[kTimingWord24] = c[kTimingWord26] = c[kTimingWord28] = uint16_t{0};
        c[kDiagnostics] = uint16_t{0};
        c[kDiagSamples] = uint16_t{20};
        c[kSamplingRate] = 512.0 / Get(kAverageInterval);
        break;
    }
    case kTypeWaveProfiler: {
        const bool secondGen = Get(kSecondGenFormat) != 0;
        const double size = Get(kCellSize);
        c[kT1Dist] = size * 100;
        c[kT3Dist] = size * 100;
        c[kBeams] = requested;
        c[kT4Dist] = PingIntervalDistance(Get(kCells), requested, Get(kBlanking), size, Get(kT1Dist));
        c[kT5Value] = 512.0;
        counts();
        // Second-generation wave bursts need fixed long ping intervals per band.
        if (secondGen && Get(kWaveBursts)) {
            if (f >= 410000) {
                c[kT4] = f >= 610000 ? 2047 : 4095;
            } else if (Get(kT4) < 5112) {
                // A longer count is left alone. The distance is refreshed with it because pings
                // reads kT4Dist, not the count.
                c[kT4] = uint16_t{5112};
                c[kT4Dist] = T4Distance(Get(kT4));
            }
        }
        c[kT5] = uint16_t{512};
        pings(requested);
        c[kContinuous] = !Get(kWaveBursts) && Get(kProfileInterval) == Get(kAverageInterval) ? 1 : 0;
        c[kTiming1682] = 1;
        c[kWaveFlag1] = c[kWaveFlag2] = 0;
        c[kTimingWord24] = c[kTimingWord26] = c[kTimingWord28] = uint16_t{0};
        c[kDiagPings] = secondGen && f < 610000 ? 2 : WavePings(Get(kWaveRate), 4);
        const double wave = Get(kWaveCellSize);
        c[kWaveT1Dist] = wave * 100;
        c[kWaveT3Dist] = wave * 100;
        c[kWavePowerLevel] = 0;
        c[kWaveT1] = T1FromDistance(Get(kWaveT1Dist));
        // For placement 0 the blanking ends one wave cell before the window: start 10 with cell 2
        // gives 800. For other placements WaveWindowFromDepth has already set it.
        if (Get(kWavePlacement) == 0)
            c[kWaveBlanking] = (Get(kAstWindowStart) - wave) * 100;
        c[kWaveT2] = T2FromDistance(Get(kWaveT1Dist) + Get(kWaveBlanking));
        c[kWaveT3] = T3FromDistance(256 * Get(kWaveT3Dist));
        // Rounds up so a partly filled cell still counts; a wave parameter of 10 with cell 2 gives
        // 20 / 2 = 10. A cell size of zero or less gives 1 instead of a division by zero.
        c[kWaveWindowCells] = wave > 0 ? std::max(1.0, std::ceil((Get(kWaveParameter) + 8 + wave) / wave)) : 1.0;
        c[kWaveA1] = c[kWaveB0] = uint16_t{0};
        c[kWaveB1] = std::trunc(Get(kWaveWindowSize) / 0.02390625);
        c[kLag1] = c[kLag2] = uint16_t{0};
        c[kDiagBeams] = uint16_t{0};
        if (!Get(kUseAdvanced))
            SetWaveProcessingDefaults();
        break;
    }
    case kTypeSingleBeam: {
        c[kBeams] = requested;
        // The largest cell a 16-bit count can express. Both distances are held to it so their
        // counts stay in range.
        const double largest = CellSizeFromCounts(65535) * 100;
        c[kT3Dist] = std::min(Get(kCellSize) * 100, largest);
        c[kT1Dist] = std::min(Get(kCellSize) * 100 / 2, largest);
        c[kT4Dist] = PingIntervalDistance(Get(kCells), requested, Get(kBlanking), Get(kCellSize), Get(kT1Dist));
        c[kT5Value] = 512.0;
        counts();
        pings(requested);
        c[kContinuous] = Get(kProfileInterval) == Get(kAverageInterval) ? 1 : 0;
        c[kDiagBeams] = uint16_t{4};
        c[kTiming1682] = 1;
        c[kSetT1] = uint16_t{12};
        c[kSetT2] = uint16_t{5};
        c[kSetT3] = uint16_t{416};
        c[kSetT5] = uint16_t{512};
        c[kSetT4] = uint16_t{40};
        // The distances here repeat the literal counts stored above, so a change to one of those
        // counts must be made here too.
        c[kSetT1Dist] = T1Distance(12);
        c[kSetBlanking] = BlankingFromCounts(12, 5);
        c[kSetT3Dist] = RangeFromCounts(416);
        c[kSetT5Value] = T5Value(512);
        c[kDiagPings] = PingsOfLoad(100, 4, Get(kShortBurst), Get(kT1Dist), Get(kT4Dist));
        for (size_t i = 0; i < 12; ++i)
            c.At(kFilter, i) = kSingleBeamFilter[i];
        break;
    }
    case kTypeLongRange: {
        const bool variant = Get(kLongRangeVariant) != 0;
        const double size = Get(kCellSize);
        c[kT1Dist] = size * 100;
        c[kT3Dist] = size * 100;
        c[kBeams] = requested;
        c[kT4Dist] = PingIntervalDistance(Get(kCells), requested, Get(kBlanking), size, Get(kT1Dist));
        c[kT5Value] = variant ? 256.0 : 512.0;
        counts();
        if (variant) {
            c[kLrVariantOn] = 1;
            for (size_t i = 0; i < 9; ++i)
                c.At(kLrFlags, i) = 0;
            c[kLr1834] = 10.0;
            c[kLr1842] = 10.0;
            c[kLr2CellSize] = Get(kLrCellSize2) * 100;
            // The cell size goes in twice on different scales: kLrCellSize2 as entered, and
            // kLr2CellSize, which holds it times 100 and has to be stored first.
            c[kLr2T4Dist] = PingIntervalDistance(Get(kLrCells2), requested, Get(kLrBlanking2), Get(kLrCellSize2),
                                                 Get(kLr2CellSize));
            c[kLr2T1] = T1FromDistance(Get(kLr2CellSize));
            c[kLr2T2] = T2FromDistance(Get(kLr2CellSize) + Get(kLrBlanking2));
            c[kLr2T4] = T4FromDistance(Get(kLr2T4Dist));
            c[kPings] = uint16_t{1};
        } else {
            pings(requested);
        }
        c[kContinuous] = Get(kProfileInterval) == Get(kAverageInterval) ? 1 : 0;
        c[kDiagBeams] = uint16_t{1};
        c[kDiagPings] = uint16_t{2};
        c[kTiming1682] = 1;
        break;
    }
    case kTypeLabVelocimeter: {
        struct LagPair {
            uint16_t a, b;
        };
        static constexpr LagPair kPairs[] = {{35, 60}, {55, 150}, {55, 140}, {155, 320}, {325, 625}, {550, 1050}};
        const int r = Get(kVelocityRange);
        c[kBeams] = requested;
        c[kLag1] = FirstLag(r);
        c[kLag2] = SecondLag(r);
        // A range outside the table takes the fixed pair 150 and 320, which keeps the index within
        // bounds.
        const LagPair pair = r >= 0 && r <= 5 ? kPairs[r] : LagPair{150, 320};
        c[kLagValue1] = pair.a;
        c[kLagValue2] = pair.b;
        const int rate = std::max(Get(kRateSetting), 1);
        // A rate of 25 gives 2000, and Recalculate's hardware mode divides 50000 by 2000 to get 25
        // again. Raising the rate to at least 1 avoids dividing by zero.
        c[kAverageInterval] = 50000 / rate;
        c[kSamplingRate] = static_cast<double>(Get(kRateSetting));
        c[kPings] = uint16_t{1};
        c[kCorrThreshold] = uint16_t{0};
        c[kT1] = T1FromDistance(Get(kT1Dist));
        c[kT1b] = Get(kT1);
        c[kT2] = uint16_t{50};
        c[kT3] = T3FromDistance(Get(kT3Dist));
        const int longest = std::max({Get(kLag1), Get(kLag2), Get(kLagValue1), Get(kLagValue2)});
        // Keeps the interval longer than the longest of the four lags: 320 gives 445, or 505 with
        // the extended pulse.
        c[kT4] = longest + (Get(kExtendedRangePulse) ? 185 : 125);
        c[kT5] = uint16_t{512};
        DistancesFromCounts();
        c[kLab1938] = 0x00C800C8u;
        c[kLab1942] = 0x00C800C8u;
        c[kLab1954] = uint16_t{6};
        for (auto field : {kLab1930, kLab1934, kLab1946, kLab1950})
            c[field] = 0;
        c[kContinuous] = 1;
        c[kTiming1682] = 1;
        c[kDiagInterval] = 43200;
        c[kDiagSamples] = uint16_t{20};
        c[kDiagBeams] = uint16_t{1};
        c[kDiagPings] = uint16_t{20};
        c[kProbeSetting] = Get(kLabOption1238) ? 2 : 3;
        for (auto field : {kLab1960, kLab1964, kLab1968, kLab1972})
            c[field] = 0;
        break;
    }
    default:
        // Distances are fixed for this type, so cell size and blanking don't change the ping
        // spacing.
        c[kT1Dist] = 75.0;
        c[kT3Dist] = 75.0;
        c[kT4Dist] = 1000.0;
        c[kT5Value] = Get(kShortBurst) ? 128.0 : 512.0;
        counts();
        c[kBeams] = requested;
        pings(requested);
        c[kContinuous] = Get(kProfileInterval) == Get(kAverageInterval) ? 1 : 0;
        for (auto field : {kTimingWord24, kTimingWord26, kTimingWord28, kLag1, kLag2})
            c[field] = uint16_t{0};
        c[kDiagBeams] = uint16_t{1};
        c[kDiagPings] = uint16_t{20};
        c[kTiming1682] = 1;
        break;
    }
}

// Brings the whole plan up to date after a change and returns the validation result. Settings and
// timing are settled first, then the load, and only then validation and Budget, which run on the
// finished values.
int CConfig::Recalculate()
{
    auto& c = *this;
    c[kHeadVariant] = 0;
    // Every conversion divides by the frequency: a plan without one gets the
    // validation's error and no figures instead of infinities.
    if (!HasHeadFrequency()) {
        // This exit comes before Budget, so the figures are zeroed here rather than left at their
        // earlier values.
        for (auto field : {kUtilization, kEnergy, kPower, kMemory, kPrecisionH, kPrecisionV, kZPrecision})
            c[field] = 0.0;
        return Validate();
    }
    const bool advanced = Get(kUseAdvanced) != 0;
    const bool hardware = Get(kUseHardware) != 0;
    const int type = Type();
    switch (type) {
    case kTypeVelocimeter:
    case kTypeLabVelocimeter:
        if (advanced) {
            c[kT1Dist] = T1Distance(Get(kT1));
            c[kT3Dist] = RangeFromCounts(Get(kT3));
            c[kSamplingVolume] = Get(kT1Dist) + Get(kT3Dist);
        } else {
            StandardMode();
        }
        if (hardware) {
            DistancesFromCounts();
            const int a = std::max<int>(Get(kAverageInterval), 1);
            if (type == kTypeVelocimeter) {
                c[kSamplingRate] = 512.0 / a;
                c[kRateSetting] = VelocimeterRateCode(a);
            } else {
                c[kRateSetting] = 50000 / a;
                // Taken from the whole-number rate just stored, so an interval of 3000 gives 16
                // rather than 16.67.
                c[kSamplingRate] = static_cast<double>(Get(kRateSetting));
            }
            // The load formula below takes the velocity range, so the range must be recovered from
            // the lag first.
            c[kVelocityRange] = RangeIndexFromLag(Get(kLag1));
            c[kSamplingVolume] = Get(kT1Dist) + Get(kT3Dist);
            if (type == kTypeVelocimeter)
                c[kLoad] = VelocimeterLoad(Get(kT4), Get(kVelocityRange));
        } else {
            if (type == kTypeVelocimeter) {
                const int r = Get(kVelocityRange);
                // Has to precede DeriveTiming, which divides by this load to get the ping
                // interval.
                c[kLoad] = VelocimeterLoad(r <= 5 ? 44 : r == 6 ? 200 : 110, r);
            }
            DeriveTiming();
        }
        break;
    case kTypeProfiler:
    case kTypeWaveProfiler: {
        if (!advanced)
            StandardMode();
        if (type == kTypeProfiler && Get(kZCell) && Get(kBeams) > 3)
            c[kBeams] = int16_t{3};
        // Comes after the Z cell limit of three beams, so the four-beam setting wins when both are
        // on.
        if (type == kTypeProfiler && Get(kFourBeams))
            c[kBeams] = int16_t{4};
        if (hardware) {
            DistancesFromCounts();
            c[kZT1Dist] = T1Distance(Get(kZT1), 2000000);
            c[kZBlanking] = BlankingFromCounts(Get(kZT1), Get(kZT2), 2000000);
            c[kZT3Dist] = RangeFromCounts(Get(kZT3), 2000000);
            c[kZCellSize] = Round(Get(kZT1Dist)) * 0.01;
            c[kDistDistance] = T1Distance(Get(kDistCount));
            c[kWaveT1Dist] = T1Distance(Get(kWaveT1));
            c[kWaveBlanking] = BlankingFromCounts(Get(kWaveT1), Get(kWaveT2));
            c[kWaveT3Dist] = Round(RangeFromCounts(Get(kWaveT3)) / 256);
            if (type == kTypeWaveProfiler)
                c[kWavePowerLevel] = 0;
            c[kLoad] = LoadOfPings(Get(kPings), BeamsUsed(), Get(kShortBurst));
            if (Get(kOnboardWave))
                c[kWaveAst] = Get(kWpMethod) == 2 ? 1 : 0;
            c[kEstimatedDepth] = Round(Get(kWaveBlanking) * 0.01 / 0.78);
        } else {
            // Must run before DeriveTiming, which turns the wave cell size and blanking set here
            // into counts.
            if (type == kTypeWaveProfiler && Get(kWavePlacement) != 0)
                WaveWindowFromDepth();
            DeriveTiming();
            // Replaces the requested load with the one the chosen pings amount to. In band 2 with
            // 3 beams, 55 leads to 4.4, rounded to 4 pings, and is stored as 50.
            c[kLoad] = LoadOfPings(Get(kPings), BeamsUsed(), Get(kShortBurst));
        }
        break;
    }
    case kTypeLongRange:
        if (!advanced)
            StandardMode();
        if (hardware) {
            DistancesFromCounts();
            c[kWaveT1Dist] = T1Distance(Get(kWaveT1));
            c[kWaveBlanking] = BlankingFromCounts(Get(kWaveT1), Get(kWaveT2));
            c[kWaveT3Dist] = Round(RangeFromCounts(Get(kWaveT3)) / 256);
        } else {
            DeriveTiming();
        }
        c[kLoad] = LoadOfPings(Get(kPings), Get(kBeams), Get(kShortBurst));
        break;
    case kTypeSingleBeam:
        if (!advanced)
            StandardMode();
        if (hardware) {
            DistancesFromCounts();
            c[kSetT1Dist] = T1Distance(Get(kSetT1));
            c[kSetBlanking] = BlankingFromCounts(Get(kSetT1), Get(kSetT2));
            c[kSetT3Dist] = RangeFromCounts(Get(kSetT3));
            c[kSetT5Value] = T5Value(Get(kSetT5));
        } else {
            DeriveTiming();
        }
        c[kLoad] = LoadOfPings(Get(kPings), Get(kBeams), Get(kShortBurst));
        break;
    default:
        if (!advanced)
            StandardMode();
        if (hardware)
            DistancesFromCounts();
        else
            DeriveTiming();
        c[kLoad] = LoadOfPings(Get(kPings), Get(kBeams), Get(kShortBurst));
        break;
    }
    int result = 0;
    // Plans in the second-generation format skip this check and return 0. Budget runs in both
    // cases, even when validation reports an error.
    if (!Get(kSecondGenFormat))
        result = Validate();
    Budget();
    return result;
}

} // namespace planning

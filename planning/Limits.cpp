/*
 * Converts between physical distances and the timing counts of each instrument type, and supplies
 * default values, limits and code tables for a plan. The distance functions come in pairs: one
 * rounds a length to a count, the other gives the length that a count stands for. Blanking is the
 * T2 distance less the T1 distance. Results depend on the type, frequency and variant fields held
 * in CConfig, so those must be set before a conversion is called.
 */
#include "planning/Config.h"

#include "instrument/BeamGeometry.h"

#include <algorithm>
#include <cmath>

namespace planning {

namespace {
constexpr double kDegToRad = 57.29577951308232;
// Exactly 750 / 32768.
constexpr double kT2Unit = 0.02288818359375; // m per T2/T4 count
} // namespace

double BeamCos()
{
    return std::cos(instrument::BeamAngle / kDegToRad);
}

double CConfig::VerticalRange(int cells, double size)
{
    return instrument::BeamToVertical(size) * cells;
}

uint16_t CConfig::T1FromDistance(double cm, double f) const
{
    f = Freq(f);
    const double m = cm * 0.01;
    switch (Type()) {
    case kTypeVelocimeter:
        return Saturate<uint16_t>(std::ceil(m * 6000000 / 12000));
    case kTypeLongRange:
        return Saturate<uint16_t>(std::ceil(m / kT2Unit));
    case kTypeLabVelocimeter:
        return Saturate<uint16_t>(std::ceil(m * 10000000 / 3000));
    default: {
        // At 600 kHz one count is 750 / 37500 = 0.02 m, so 51 cm gives 25.5 and becomes 26. Below
        // 410 kHz the nearest count is taken instead: at 400 kHz a count is 0.03 m and 40 cm gives
        // 13, not 14.
        const double u = 750 / (f * 0.0625);
        return Saturate<uint16_t>(f < 410000 ? Round(m / u) : std::ceil(m / u));
    }
    }
}

uint16_t CConfig::T2FromDistance(double cm, double f) const
{
    f = Freq(f);
    const double m = cm * 0.01;
    // This type counts T2 and T4 in 0.75 mm steps: 100 cm is 1333.3 steps, hence 1334.
    if (Type() == kTypeLabVelocimeter)
        return Saturate<uint16_t>(std::ceil(m / 0.00075));
    return Saturate<uint16_t>(f < 410000 ? Round(m / kT2Unit) : std::ceil(m / kT2Unit));
}

uint16_t CConfig::T3FromDistance(double cm, double f) const
{
    f = Freq(f);
    const double m = cm * 0.01;
    switch (Type()) {
    case kTypeVelocimeter:
        return Saturate<uint16_t>(std::ceil(m * 480000 / 750));
    case kTypeLongRange:
        return Saturate<uint16_t>(std::ceil(m / (f < 210000 ? 0.2220625 : 0.09075)));
    case kTypeLabVelocimeter:
        return Saturate<uint16_t>(std::ceil(m * 1000000 / 750));
    case kTypeSingleBeam:
        return Saturate<uint16_t>(std::floor(m / (750 / (f * 4 / 255))));
    default:
        // A count is 0.0796875 m at 600 kHz, so 200 cm is 25.1 counts: 26 here, but 25 for the
        // single beam type, which rounds down.
        return Saturate<uint16_t>(std::ceil(m / (750 / (f * 4 / 255))));
    }
}

uint16_t CConfig::T4FromDistance(double cm, double) const
{
    const double m = cm * 0.01;
    if (Type() == kTypeLabVelocimeter)
        return Saturate<uint16_t>(std::ceil(m / 0.00075));
    return Saturate<uint16_t>(std::ceil(m / kT2Unit));
}

// Goes back from T1 counts to centimetres, rounding down, so a round trip is not exact: at 600 kHz
// 51 cm becomes 26 counts and returns as 52 cm. The two velocimeter types keep hundredths of a
// centimetre, the others whole centimetres.
double CConfig::T1Distance(int16_t n, double f) const
{
    f = Freq(f);
    switch (Type()) {
    case kTypeVelocimeter:
        return std::floor(n * 100.0 * 16 * 750 / 6000000 * 100) * 0.01;
    case kTypeLongRange:
        return std::floor(n * 100.0 * kT2Unit);
    case kTypeLabVelocimeter:
        return std::floor(n * 100.0 * 4 * 750 / 10000000 * 100) * 0.01;
    default:
        return std::floor(n * 100.0 * 750 / (f * 0.0625));
    }
}

// Blanking is what T2 leaves after T1: at 600 kHz, 44 counts of T2 are 100.7 cm and 26 of T1 are
// 52 cm, which gives 48 cm. Nothing clamps the result, so it is negative when T1 reaches further.
double CConfig::BlankingFromCounts(int16_t t1, int16_t t2, double f) const
{
    const double t1d = T1Distance(t1, f);
    switch (Type()) {
    case kTypeVelocimeter:
        return std::floor((t2 * 100.0 * kT2Unit - t1d) * 100) * 0.01;
    case kTypeLabVelocimeter:
        return std::floor((t2 * 100.0 * 0.00075 - t1d) * 100) * 0.01;
    default:
        return std::floor(t2 * 100.0 * kT2Unit - t1d);
    }
}

double CConfig::RangeFromCounts(int16_t n, double f) const
{
    f = Freq(f);
    switch (Type()) {
    case kTypeVelocimeter:
        return std::floor(n * 100.0 * 750 / 480000 * 100) * 0.01;
    case kTypeLongRange:
        return std::floor(n * 100.0 * (f < 210000 ? 0.2220625 : 0.09075));
    case kTypeLabVelocimeter:
        return std::floor(n * 100.0 * 750 / 1000000 * 100) * 0.01;
    default:
        return std::floor(750 / (f * 4 / 255) * n * 100);
    }
}

double CConfig::T4Distance(int16_t n, double) const
{
    switch (Type()) {
    case kTypeVelocimeter:
        return std::floor(n * 100.0 * kT2Unit * 100) * 0.01;
    case kTypeLabVelocimeter:
        return std::floor(n * 100.0 * 0.00075 * 100) * 0.01;
    default:
        return std::floor(n * 100.0 * kT2Unit);
    }
}

double CConfig::T5Value(int16_t n) const
{
    if (Type() == kTypeVelocimeter || Type() == kTypeLabVelocimeter)
        return std::floor(n * 100.0) * 0.01;
    return n;
}

double CConfig::CellSizeFromCounts(uint16_t word) const
{
    const double f = Get(kFrequency);
    // The word holds 1/256ths of a T3 count: 3213 at 600 kHz is 12.55 counts, or 1.00 m.
    const double d = word / 256.0;
    if (Type() == kTypeSingleBeam)
        return std::floor(750 / (f * 4 / 255) * d * 100) * 0.01;
    // The head variant keeps its cell size to 0.1 mm.
    const double step = Get(kHeadVariant) ? 0.0001 : 0.01;
    if (Type() == kTypeLongRange)
        return RoundTo(d * (f < 210000 ? 0.2220625 : 0.09075), step);
    if (Get(kHeadVariant))
        return RoundTo(word / 6.144e9 * (f < 1010000 ? 324000 : 162000), step);
    return RoundTo(750 / (f * 4 / 255) * d, 0.01);
}

uint16_t CConfig::CellSizeToCounts(double metres) const
{
    const double f = Get(kFrequency);
    const double c = metres * 256;
    if (Type() == kTypeLongRange)
        return Saturate<uint16_t>(Round(c / (f < 210000 ? 0.2220625 : 0.09075)));
    // 1 m at 600 kHz is 3212.5 and stored as 3213; lengths beyond about 20.4 m saturate at 65535.
    return Saturate<uint16_t>(Round(c / (750 / (f * 4 / 255))));
}

int CConfig::MaxAverageInterval(int wanted) const
{
    const double f = Get(kFrequency);
    // The kSubVariant cap of 10 holds only for types that neither branch below replaces. The
    // result is a ceiling, so zero and negative requests pass unchanged.
    int cap = Get(kSubVariant) ? 10 : 60;
    if (Type() == kTypeWaveProfiler)
        cap = f < 410000 ? 90 : 60;
    else if (Type() == kTypeLongRange)
        cap = f < 210000 ? 100 : 60;
    return std::min(wanted, cap);
}

double CConfig::MinBlanking() const
{
    const double f = Get(kFrequency);
    double x;
    switch (Type()) {
    case kTypeProfiler:
    case kTypeWaveProfiler:
        x = f < 410000 ? 1.0 : f < 610000 ? 0.5 : f < 1010000 ? 0.4 : Get(kVariantFlag) ? 0.5 : 0.2;
        break;
    case kTypeSingleBeam:
        x = f < 610000 ? 2.0 : f < 1010000 ? 1.0 : 0.5;
        break;
    case kTypeLongRange:
        x = f < 210000 ? 2.0 : 1.0;
        break;
    default:
        return Get(kVariantFlag) ? 50 : 35;
    }
    // x is a vertical distance in metres; the result is the matching length along the beam in
    // centimetres.
    return RoundTo(x / BeamCos(), 0.01) * 100;
}

double CConfig::DefaultCellSize() const
{
    const double f = Get(kFrequency);
    const double c = BeamCos();
    switch (Type()) {
    case kTypeProfiler:
    case kTypeWaveProfiler:
        // Thresholds lie a little above round frequencies, so 400 kHz falls in the band below 410
        // kHz and 1000 kHz in the one below 1010 kHz. The size is stretched along the beam to keep
        // a round vertical cell.
        return RoundTo((f < 410000 ? 2.5 : f < 610000 ? 2.0 : f < 1010000 ? 1.0 : 0.5) / c, 0.00001);
    case kTypeSingleBeam:
        return RoundTo((f < 610000 ? 2.0 : 1.0) / c, 0.01);
    case kTypeLongRange:
        return RoundTo((f < 210000 ? 5.0 : 2.0) / c, 0.01);
    default:
        return 1.0;
    }
}

int CConfig::CompassRate(int mounting, int interval) const
{
    switch (mounting) {
    case 0:
        return Type() == kTypeSinglePoint || Type() == kTypeProfiler || Type() == kTypeLongRange ? 1 : interval;
    case 1:
        return std::min(2, interval);
    default:
        return interval;
    }
}

double CConfig::DefaultSalinity(int environment, int selector) const
{
    switch (Type()) {
    case kTypeSinglePoint:
    case kTypeLongRange:
        return selector == 0 ? 0 : 35;
    case kTypeVelocimeter:
    case kTypeLabVelocimeter:
        return selector == 1 || selector == 3 ? 0 : 35;
    case kTypeProfiler:
        // The environment counts only for the profiler, and kSubVariant turns its meaning round: 0
        // then selects zero salinity, where otherwise 1 does.
        if (Get(kSubVariant))
            return environment == 0 ? 0 : 35;
        return environment == 1 ? 0 : 35;
    case kTypeWaveProfiler:
    case kTypeSingleBeam:
        return 35;
    default:
        return selector == 0 ? 0 : 35;
    }
}

const char* CConfig::PowerLevelName(int level)
{
    switch (level) {
    case 0:
        return "HIGH";
    case 1:
        return "HIGH -";
    case 2:
        return "LOW +";
    default:
        return "LOW";
    }
}

int CConfig::WaveSamplesByChoice(int index) const
{
    static constexpr int kSamples[] = {512, 1024, 1200, 2048, 2400};
    if (index >= 0 && index < 5)
        return kSamples[index];
    if (index == 5 && Get(kCustomWaveSamples) > 0)
        return Get(kCustomWaveSamples);
    return 512;
}

int CConfig::ChoiceOfWaveSamples(int samples)
{
    static constexpr int kSamples[] = {512, 1024, 1200, 2048, 2400};
    for (int i = 0; i < 5; ++i)
        if (kSamples[i] == samples)
            return i;
    // A count outside the table maps to choice 5, which WaveSamplesByChoice resolves through
    // kCustomWaveSamples, so the caller must keep the count there.
    return samples > 0 ? 5 : 0;
}

int CConfig::GetRateDivisor(int code)
{
    return code >= 1 && code <= 6 ? 1 << code : 1;
}

int CConfig::VelocimeterRateCode(int a)
{
    // Each code matches 512 / a as GetRateDivisor gives it: a = 64 is code 3, divisor 8. Values
    // between two steps take the next larger step, so 10 is code 5.
    return a <= 8 ? 6 : a <= 16 ? 5 : a <= 32 ? 4 : a <= 64 ? 3 : a <= 128 ? 2 : a <= 256 ? 1 : 0;
}

int CConfig::FirstLag(int r) const
{
    if (Type() == kTypeLabVelocimeter) {
        static constexpr int kLags[] = {25, 40, 70, 140, 300, 500};
        return r >= 0 && r <= 5 ? kLags[r] : 140;
    }
    static constexpr int kLags[] = {12, 20, 30, 50, 130, 300, 2000};
    return r >= 0 && r <= 6 ? kLags[r] : 130;
}

int CConfig::SecondLag(int r) const
{
    if (Type() == kTypeLabVelocimeter) {
        static constexpr int kLags[] = {70, 140, 160, 300, 600, 1000};
        return r >= 0 && r <= 5 ? kLags[r] : 140;
    }
    static constexpr int kLags[] = {24, 40, 60, 130};
    return r >= 0 && r <= 3 ? kLags[r] : 0;
}

int CConfig::RangeIndexFromLag(int lag) const
{
    if (Type() == kTypeLabVelocimeter) {
        if (lag < 26)
            return 0;
        if (lag <= 40)
            return 1;
        if (lag <= 70)
            return 2;
        if (lag >= 141 && lag <= 300)
            return 4;
        if (lag >= 301 && lag <= 500)
            return 5;
        return 3;
    }
    return lag <= 12     ? 0
           : lag <= 20   ? 1
           : lag <= 30   ? 2
           : lag <= 50   ? 3
           : lag <= 130  ? 4
           : lag <= 300  ? 5
           : lag <= 2000 ? 6
                         : 4;
}

int CConfig::VelocimeterLoad(int t4, int r)
{
    // Nothing caps the result: r = 3 with t4 = 52 gives 50, with t4 = 13 it gives 200.
    const int b = r >= 0 && r <= 2 ? 16 : r == 5 ? 36 : r == 6 ? 140 : 26;
    return t4 > 0 ? Saturate<int>(Round(b * 100.0 / t4)) : 100;
}

namespace {
// The index ranges must match those that WriteTypeWords calls wide; for them the scale is a tenth.
double ScaleNumerator(int type, int velocityRange)
{
    if (type == kTypeLabVelocimeter)
        return velocityRange >= 3 && velocityRange <= 5 ? 838860.8 : 8388608;
    return velocityRange >= 4 && velocityRange <= 6 ? 3355443.2 : 33554432;
}
} // namespace

int CConfig::AnalogScaleWord(int k, int velocityRange) const
{
    static constexpr double kNominal[] = {7.0, 2.5, 1.0, 0.3};
    const double v = k >= 0 && k <= 3 ? kNominal[k] : 0.3;
    return std::min(Saturate<int>(Round(ScaleNumerator(Type(), velocityRange) / (v * 1000))), 65535);
}

int CConfig::AnalogRangeFromScale(int word, int velocityRange) const
{
    if (word <= 0)
        return 0;
    // Rounding puts a stored value back on its limit: 33554432 / 33554 is 1000.01, which would
    // otherwise miss the 1000 step and read as index 1.
    const double x = Round(ScaleNumerator(Type(), velocityRange) / word);
    return x <= 300 ? 3 : x <= 1000 ? 2 : x <= 2500 ? 1 : 0;
}

} // namespace planning

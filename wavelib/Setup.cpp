/*
 * Loads configuration, processing parameters and burst headers into a CWaveBurst, and packs its
 * spectra into 16-bit values. SetInstrumentConfig has to come first, because SetProcPar picks its
 * limits from the sampling code and instrument type, and SetWaveHeader needs the type, frequency
 * and blanking for the cell geometry. SetProcPar and SetWaveHeader also write the values they
 * settled on back into the caller's record. SetWaveHeader starts a burst by clearing its counters
 * and flags, leaving configuration and frequency grids in place.
 */
#include "wavelib/Setup.h"

#include "wavelib/WaveRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wave {

namespace {

constexpr char kVersion[] = "3.38";

bool InOpen(double x, double low, double high)
{
    return x > low && x < high; // false for NaN
}

// Grid size from its limits; never below one point, never beyond the array.
int GridSize(double low, double high, double step, int limit)
{
    // Counts both end points: from 0.02 to 0.495 in steps of 0.01 there are 47 whole steps, so 48
    // points. The negated test below also turns NaN into one point.
    const double count = std::trunc((high - low) / step) + 1.0;
    if (!(count >= 1.0))
        return 1;
    // Compared as double before the cast, since converting a value too large for int is undefined.
    return count > limit ? limit : static_cast<int>(count);
}

// Scaling of one spectrum into 16-bit values: value x multiplier / (65535 x 10000)
// gives the spectrum back. A calm or empty spectrum has multiplier 0 and zeros.
template <class Real> uint32_t Scale(const float* spectrum, int n, uint16_t* out, Real cap)
{
    // The largest value times 10000 becomes the multiplier and maps to full scale. With a maximum
    // of 2.0 the multiplier is 20000, and a value of 1.0 is stored as 32767, which reads back as
    // about 0.99998. A NaN entry never wins the comparison, so it cannot spoil the maximum.
    Real top = 0;
    for (int i = 0; i < n; ++i)
        top = std::max(top, static_cast<Real>(spectrum[i]) * static_cast<Real>(10000));
    if (!(top > 0)) {
        std::fill(out, out + n, uint16_t{0});
        return 0;
    }
    for (int i = 0; i < n; ++i) {
        Real v = std::trunc(static_cast<Real>(spectrum[i]) * static_cast<Real>(65535) * static_cast<Real>(10000) / top);
        if (!(v > 0))
            v = 0; // negative or not a number
        // The cap must fit 16 bits, or the cast would not preserve the value.
        out[i] = static_cast<uint16_t>(std::min(v, cap));
    }
    // In double: the largest multiplier, 2^32 - 1, has no float of its own.
    const double limit = std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(std::min(static_cast<double>(std::trunc(top)), limit));
}

} // namespace

void SetInstrumentConfig(CWaveBurst& b, const void* rec)
{
    using R = WaveInstrumentConfig;
    b.pings = Load<int32_t>(rec, offsetof(R, pings));
    b.samplingCode = Load<int32_t>(rec, offsetof(R, samplingCode));
    b.configuredSamples = Load<int32_t>(rec, offsetof(R, samples));
    b.frequency = Load<float>(rec, offsetof(R, frequency));
    b.slantAngle = Load<float>(rec, offsetof(R, slantAngle));
    b.instrumentType = Load<int32_t>(rec, offsetof(R, instrumentType));
    b.coordinateSystem = Load<int32_t>(rec, offsetof(R, coordinateSystem));
    for (int i = 0; i < 16; ++i)
        b.matrix[i] = LoadAt<int16_t>(rec, offsetof(R, matrix), i);
    b.blanking = Load<int16_t>(rec, offsetof(R, blanking));
    b.options = Load<uint16_t>(rec, offsetof(R, options));
    // Holds only until SetWaveHeader replaces it with the burst's own sample count.
    b.expectedCount = b.configuredSamples;
    const double blanking = b.blanking;
    // Both branches are the same formula, as 16 is 1 / 0.0625: type 1 puts a fixed 6000000 where
    // the others use their configured frequency. A blanking of 10 gives 2 for type 1.
    if (b.instrumentType == 1)
        b.blankDistance = static_cast<float>(blanking * 100 * 16 * 750 / 6000000);
    else
        b.blankDistance = static_cast<float>(750 / (b.frequency * 0.0625) * blanking * 100);
}

void SetProcPar(CWaveBurst& b, void* rec)
{
    using R = WaveProcPar;
    int32_t method = Load<int32_t>(rec, offsetof(R, method));
    double fmin = Load<float>(rec, offsetof(R, fmin));
    double fmax = Load<float>(rec, offsetof(R, fmax));
    double fmin2 = Load<float>(rec, offsetof(R, fmin2));
    double fmax2 = Load<float>(rec, offsetof(R, fmax2));
    double df = Load<float>(rec, offsetof(R, df));
    int32_t band1 = Load<int32_t>(rec, offsetof(R, bandWidth1));
    int32_t band2 = Load<int32_t>(rec, offsetof(R, bandWidth2));
    int32_t mask = Load<int32_t>(rec, offsetof(R, channelMask));
    int32_t bins = Load<int32_t>(rec, offsetof(R, directionBins));

    // Writing the tests as negations makes NaN fall back to the default too. The defaults come
    // before the sampling caps, so they are capped like any other input.
    if (!(fmax > 0))
        fmax = 1.0;
    if (!(fmax2 > 0))
        fmax2 = 2.0;
    if (!InOpen(fmin, 0, 1))
        fmin = 0.02;
    if (!InOpen(fmin2, 0, 2))
        fmin2 = 0.02;
    if (!(df > 0 && df <= 0.1))
        df = 0.01;
    if (band1 < 1 || band1 > 512)
        band1 = 32;
    if (band2 < 1 || band2 > 512)
        band2 = 32;
    if (fmax < fmin)
        fmax = fmin + df;
    // The cap on both upper frequencies follows the sampling code set by SetInstrumentConfig; a
    // negative code applies none. A cap can leave the upper limit below the lower one, in which
    // case GridSize returns a single point.
    if (b.samplingCode == 1) {
        if (fmax >= 0.5)
            fmax = 0.49;
        if (fmax2 >= 1)
            fmax2 = 0.99;
    } else if (b.samplingCode > 1) {
        if (fmax >= 1)
            fmax = 0.99;
        if (fmax2 >= 2)
            fmax2 = 1.99;
    } else if (b.samplingCode == 0) {
        if (fmax >= 0.375)
            fmax = 0.375;
        if (fmax2 >= 0.75)
            fmax2 = 0.75;
    }
    if (fmin <= 0)
        fmin = 0.01;
    if (fmin2 <= 0)
        fmin2 = 0.01;
    // For this instrument type the second grid ends where the first does, so this has to follow
    // the caps on fmax.
    if (b.instrumentType == 16)
        fmax2 = fmax;
    // The directional arrays hold 90 bins; a negative count means none.
    bins = std::clamp(bins, 0, kMaxDirections);

    b.nf = GridSize(fmin, fmax, df, kMaxGrid1);
    // If the requested range needed more points than the array holds, the upper limit is pulled
    // down to the last point kept, so the reported fmax agrees with the grid.
    if (b.nf == kMaxGrid1 && std::trunc((fmax - fmin) / df) + 1.0 > kMaxGrid1)
        fmax = fmin + (kMaxGrid1 - 1) * df;
    b.nf2 = GridSize(fmin2, fmax2, df, kMaxGrid2);
    if (b.nf2 == kMaxGrid2 && std::trunc((fmax2 - fmin2) / df) + 1.0 > kMaxGrid2)
        fmax2 = fmin2 + (kMaxGrid2 - 1) * df;
    // Each point is computed from its index rather than by repeated addition, so rounding does not
    // build up; unused entries are cleared of an earlier, longer grid.
    for (int i = 0; i < kMaxGrid1; ++i)
        b.grid1[i] = i < b.nf ? static_cast<float>(fmin + i * df) : 0.0f;
    for (int i = 0; i < kMaxGrid2; ++i)
        b.grid2[i] = i < b.nf2 ? static_cast<float>(fmin2 + i * df) : 0.0f;

    // Method 4 needs a channel mask of at least 8, or 7 for type 16; below that it becomes method
    // 3 with the three lowest channel bits. Mask 7 thus keeps method 4 on type 16 but turns into
    // method 3 elsewhere.
    if (method == 4 && mask < (b.instrumentType == 16 ? 7 : 8)) {
        method = 3;
        mask = 7;
    }

    b.method = method;
    b.fmin = fmin;
    b.fmax = fmax;
    b.fmin2 = fmin2;
    b.fmax2 = fmax2;
    b.df = df;
    b.sensorHeight = Load<float>(rec, offsetof(R, sensorHeight));
    b.declination = Load<float>(rec, offsetof(R, declination));
    b.bandWidth1 = band1;
    b.bandWidth2 = band2;
    b.selection = Load<int32_t>(rec, offsetof(R, selection));
    b.channelMask = mask;
    b.directionBins = bins;
    b.pressureOffset = Load<float>(rec, offsetof(R, pressureOffset));
    b.convention = Load<uint8_t>(rec, offsetof(R, convention));

    // The caller gets back the values in force after defaults and caps, so the record must be
    // writable and may differ from what was passed in.
    Store<int32_t>(rec, offsetof(R, method), method);
    Store<float>(rec, offsetof(R, fmin), static_cast<float>(fmin));
    Store<float>(rec, offsetof(R, fmax), static_cast<float>(fmax));
    Store<float>(rec, offsetof(R, fmin2), static_cast<float>(fmin2));
    Store<float>(rec, offsetof(R, fmax2), static_cast<float>(fmax2));
    Store<float>(rec, offsetof(R, df), static_cast<float>(df));
    Store<float>(rec, offsetof(R, sensorHeight), static_cast<float>(b.sensorHeight));
    Store<float>(rec, offsetof(R, declination), static_cast<float>(b.declination));
    Store<int32_t>(rec, offsetof(R, bandWidth1), band1);
    Store<int32_t>(rec, offsetof(R, bandWidth2), band2);
    Store<int32_t>(rec, offsetof(R, selection), b.selection);
    Store<int32_t>(rec, offsetof(R, channelMask), mask);
    Store<int32_t>(rec, offsetof(R, directionBins), bins);
    Store<float>(rec, offsetof(R, pressureOffset), b.pressureOffset);
    Store<uint8_t>(rec, offsetof(R, convention), b.convention);
}

void SetWaveHeader(CWaveBurst& b, void* rec)
{
    using R = WaveHeader;
    int n = Load<uint16_t>(rec, offsetof(R, samples));
    b.cellDistanceCount = Load<int16_t>(rec, offsetof(R, cellDistance));
    b.headerReserved[0] = Load<float>(rec, offsetof(R, reserved4));
    b.headerReserved[1] = Load<float>(rec, offsetof(R, reserved8));
    b.headerReserved[2] = Load<float>(rec, offsetof(R, reserved24));
    b.heading = Load<float>(rec, offsetof(R, heading));
    b.pitch = Load<float>(rec, offsetof(R, pitch));
    b.roll = Load<float>(rec, offsetof(R, roll));
    b.cellSizeCount = Load<int16_t>(rec, offsetof(R, cellSize));
    // The exact float comparison works because 400000 is representable without rounding.
    const bool offsetUsed = b.instrumentType == 3 && b.frequency == 400000.0f;
    b.surfaceOffset = offsetUsed ? Load<float>(rec, offsetof(R, surfaceOffset)) : 0.0f;

    const double f = b.frequency;
    const double c28 = b.cellSizeCount;
    const double d = b.cellDistanceCount * 100 * 0.02288818359375;
    const double blank = b.blanking;
    double cellSize;
    double cellDistance;
    // The floors cut intermediate results to fixed decimals, so regrouping the factors can change
    // the outcome. For type 1 a cellSizeCount of 25600 gives 4000, then 40 after the two factors
    // of 0.01, and 0.15625 after the division by 256.
    if (b.instrumentType == 1) {
        cellSize = std::floor(c28 * 100 * 750 / 480000 * 100) * 0.01 * 0.01 / 256;
        cellDistance = std::floor((d - std::floor(blank * 100 * 16 * 750 / 6000000 * 100) * 0.01) * 100) * 0.0001;
    } else {
        cellSize = std::floor(750 / (f * 4 / 255) * c28 * 100) * 0.01 / 256;
        // Type 3 subtracts the cell size where the others subtract the blanking, so cellSize has
        // to be computed first.
        if (b.instrumentType == 3)
            cellDistance = std::floor(d - static_cast<float>(cellSize) * 100) * 0.01;
        else
            cellDistance = std::floor(d - std::floor(750 / (f * 0.0625) * blank * 100)) * 0.01;
    }
    b.cellSize = static_cast<float>(cellSize);
    b.cellDistance = static_cast<float>(cellDistance);
    b.cellRange = b.cellDistance + b.cellSize;

    // Counts above 512 drop to the nearest of 512, 1024 or 2048 below them, and 2048 is the
    // ceiling: 1500 becomes 1024 and 700 becomes 512. Counts up to 512 pass unchanged.
    if (n > 2048)
        n = 2048;
    else if (n > 1024 && n < 2048)
        n = 1024;
    else if (n > 512 && n < 1024)
        n = 512;
    Store<uint16_t>(rec, offsetof(R, samples), static_cast<uint16_t>(n));
    b.sampleCount = n;
    b.expectedCount = n;
    b.accepted = false;
    b.rawKept = false;
    b.receivedCount = 0;
    b.invalidCount = 0;
    b.errorFlags = 0;
    b.surfaceFirstScreen = b.surfaceReplaced = b.surfaceBadTotal = 0;
    // Only this burst's surface-track cleaning gives its means.
    b.surfaceMean = b.surfaceMeanFirstHalf = kMissing;
}

void CopyVersion(char* buffer, int32_t lengthSlot)
{
    // Only the low 16 bits count, read as signed, so a negative length writes nothing. The buffer
    // is padded with zeros, but a length of 4 or less leaves no terminator.
    const int length = static_cast<int16_t>(lengthSlot & 0xFFFF);
    const int text = static_cast<int>(sizeof kVersion) - 1;
    for (int i = 0; i < length; ++i)
        buffer[i] = i < text ? kVersion[i] : '\0';
}

void SetSpectraUsed(CWaveBurst& b, const void* rec)
{
    using R = WaveSpectraUsed;
    const int32_t selection = Load<int32_t>(rec, offsetof(R, selection));
    // Selections 0 and 1 take the low count, others the high one. The clamp protects spectrumUsed
    // from a bad count; entries from n on keep their earlier contents.
    int n = Load<int32_t>(rec, selection == 0 || selection == 1 ? offsetof(R, countLow) : offsetof(R, countHigh));
    n = std::clamp(n, 0, kMaxGrid2);
    for (int i = 0; i < n; ++i)
        b.spectrumUsed[i] = LoadAt<float>(rec, offsetof(R, values), i);
}

void GetScaledSpectrum(CWaveBurst& b, void* rec)
{
    using R = WaveScaledSpectrum;
    // Selection 3 lives on the second grid, the rest on the first. When the first is the shorter,
    // the slots up to nf2 are written as zeros from the cleared buffer.
    const int n = b.selectionUsed == 3 ? b.nf2 : b.nf;
    uint16_t values[kMaxGrid2] = {};
    const uint32_t multiplier = Scale<float>(b.spectrumUsed, n, values, 65535.0f);
    for (int i = 0; i < std::max(n, b.nf2); ++i)
        StoreAt<uint16_t>(rec, offsetof(R, values), i, values[i]);
    Store<uint32_t>(rec, offsetof(R, multiplier), multiplier);
}

void GetScaledSpectraAll(const CWaveBurst& b, void* rec)
{
    using R = WaveScaledSpectra;
    // One buffer serves all three spectra in turn, and Scale fills only the entries it is given.
    // The index tests below keep leftovers of the previous spectrum out of the record.
    uint16_t values[kMaxGrid2] = {};
    Store<uint32_t>(rec, offsetof(R, surfaceMultiplier), Scale<double>(b.surfaceElevation, b.nf2, values, 65534.0));
    for (int i = 0; i < kMaxGrid2; ++i)
        StoreAt<uint16_t>(rec, offsetof(R, surface), i, i < b.nf2 ? values[i] : uint16_t{0});
    Store<uint32_t>(rec, offsetof(R, velocityMultiplier), Scale<double>(b.velocityElevation, b.nf, values, 65534.0));
    for (int i = 0; i < kMaxGrid1; ++i)
        StoreAt<uint16_t>(rec, offsetof(R, velocity), i, i < b.nf ? values[i] : uint16_t{0});
    Store<uint32_t>(rec, offsetof(R, pressureMultiplier), Scale<double>(b.pressureElevation, b.nf, values, 65534.0));
    for (int i = 0; i < kMaxGrid1; ++i)
        StoreAt<uint16_t>(rec, offsetof(R, pressure), i, i < b.nf ? values[i] : uint16_t{0});
}

} // namespace wave

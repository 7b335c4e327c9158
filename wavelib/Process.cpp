/*
 * Turns one burst into wave heights, periods and directions. Run works through the burst state
 * step by step: it settles the method, builds the channel spectra, solves the wave numbers,
 * analyses each frequency and reduces the outcome to parameters. Later steps read what earlier
 * ones left in the burst, so their order is part of the algorithm. spectrumUsed, frequencyAxis,
 * axisCount and axisIsGrid2 describe one spectrum and have to change together. Directions and
 * Fourier coefficients stay on grid 1 even when that spectrum lies on grid 2, so the two are
 * joined through index conversion.
 */
#include "wavelib/Process.h"

#include "wavelib/Directional.h"
#include "wavelib/Fft.h"
#include "wavelib/Geometry.h"
#include "wavelib/Intake.h"
#include "wavelib/Quality.h"
#include "wavelib/Results.h"
#include "wavelib/Spectra.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace wave {

namespace {

constexpr double kPi = 3.141592653589793;
// Bounds the height and period tables of ZeroCrossing, which gives up once crests or troughs
// exceed it. At most 4096 segments then remain, which make 2047 waves.
constexpr int kMaxWaves = 2048;

bool IsMlm(int method)
{
    return method == WaveMethodMlm || method == WaveMethodMlmSurface;
}

// Tells whether the method needs the surface track. Run asks this again after each possible
// fallback, because workingMethod may have changed in between.
bool UsesSurface(int method)
{
    return method == WaveMethodSuv || method == WaveMethodMlmSurface;
}

float Degrees(double rad)
{
    return static_cast<float>(rad * 180 / kPi);
}

// Turns a direction by half a circle when the convention flag is set, and wraps it back: 90
// becomes -90 and then 270, while 270 becomes 90.
float Convention(const CWaveBurst& b, float direction)
{
    if (!b.convention)
        return direction;
    direction -= 180;
    return direction < 0 ? direction + 360 : direction;
}

// Both bounds are inclusive and the lowest index wins a tie. An all-zero spectrum therefore gives
// from, which PeakParameters uses to recognise an empty one.
int Largest(const float* s, int from, int to)
{
    int p = from;
    for (int i = from; i <= to; ++i)
        if (s[i] > s[p])
            p = i;
    return p;
}

void UseGrid1(CWaveBurst& b)
{
    // Clear the whole axis first: a grid-2 axis may have filled entries beyond those that grid 1
    // overwrites.
    std::fill(std::begin(b.frequencyAxis), std::end(b.frequencyAxis), 0.0f);
    std::copy(b.grid1, b.grid1 + kMaxGrid1, b.frequencyAxis);
    b.axisCount = b.nf;
    b.axisIsGrid2 = false;
}

void SurfaceSpectrum(CWaveBurst& b)
{
    const int m = b.surfaceCount;
    // The transform works in place, so it gets a copy and surfaceWork keeps the time series.
    // Afterwards the first m / 2 values are the real parts and the rest the imaginary parts.
    float x[kMaxSurface];
    std::copy(b.surfaceWork, b.surfaceWork + m, x);
    RealFft(x, m, b.fftBuffer);
    std::copy(x, x + m / 2, b.surfaceRe);
    std::copy(x + m / 2, x + m, b.surfaceIm);
    // The surface channel of the array takes the bins it shares with the other channels.
    for (int c = 0; c < b.channelCount; ++c)
        if (b.channelKind[c] == kKindSurface) {
            // Channel c keeps its spectrum in slot c + 1. With 1024 samples, bins 0 to 511 are
            // taken from the surface transform.
            const int half = b.sampleCount / 2;
            std::copy(b.surfaceRe, b.surfaceRe + half, b.channelRe[c + 1]);
            std::copy(b.surfaceIm, b.surfaceIm + half, b.channelIm[c + 1]);
        }
    SurfaceAuto(b);
}

// Clears the results of one pass over the frequencies. currentAlongWave is left out on purpose of
// the iteration: it carries the first pass's outcome into the second.
void ClearPass(CWaveBurst& b)
{
    for (float* a : {b.waveNumber, b.tfPressure, b.pressureElevation, b.velocityElevation, b.direction, b.spread, b.a1,
                     b.b1, b.a2, b.b2})
        std::fill(a, a + kMaxGrid1, 0.0f);
}

void Analyse(CWaveBurst& b, int i)
{
    SteeringResponses(b, i);
    CrossSpectra(b, i);
    // The array methods first need a directional distribution, from which the elevation spectra
    // and coefficients follow. The other methods, SUV included, go through the PUV formulas.
    if (IsMlm(b.workingMethod)) {
        ArrayDistribution(b);
        ElevationSpectraArray(b, i);
        DistributionCoefficients(b, i);
    } else {
        ElevationSpectraPuv(b, i);
        PuvCoefficients(b, i);
    }
    CheckRatioAt(b, i);
    // The current along the wave takes the direction of travel, whatever the display convention.
    b.currentAlongWave[i] = CurrentAlong(b, kPi / 2 - std::atan2(b.b1[i], b.a1[i]));
}

// Expects what Process has checked: an accepted burst, a sample count the transform can take and a
// positive sample rate. errorFlags is not among the fields reset here, so bits set before the run
// stay in the word.
void Run(CWaveBurst& b)
{
    // 1. a clean slate for this burst
    for (float* p : {&b.tm02, &b.tp, &b.dirTp, &b.sprTp, &b.meanDir, &b.unidirectivity, &b.hm0, &b.h3, &b.t3, &b.h10,
                     &b.t10, &b.hmax, &b.tmax})
        *p = 0;
    // These two are filled in by ZeroCrossing alone, so a run without a surface track reports them
    // as missing and not as zero.
    b.tz = b.hmean = kMissing;
    b.waveCount = 0;
    ClearPass(b);
    std::fill(std::begin(b.checkRatio), std::end(b.checkRatio), 0.0);
    std::fill(std::begin(b.surfaceElevation), std::end(b.surfaceElevation), 0.0f);
    std::fill(std::begin(b.spectrumUsed), std::end(b.spectrumUsed), 0.0f);
    std::fill(&b.directionTable[0][0], &b.directionTable[0][0] + kMaxGrid1 * kMaxDirections, 0.0f);
    // kMaxGrid1 stands for no cut-off: a loop that starts at this index has nothing to do.
    b.cutOffIndex = kMaxGrid1;
    b.cutOffFrequency = kMissing;
    b.noiseLevel = NoiseLevelOf(b);
    b.processed = false;
    // Fallbacks change this working copy; the configured method stays as it was for the next
    // burst.
    b.workingMethod = b.method;

    // 2. reported directions turn with heading and declination
    float offset = static_cast<float>(b.heading + b.declination);
    // One turn is enough for sums from -360 to 720: heading 350 and declination 20 give 370, which
    // becomes 10.
    if (offset < 0)
        offset += 360;
    if (offset > 360)
        offset -= 360;
    b.directionOffset = offset;

    // 3. the method the selection allows
    if (b.workingMethod == WaveMethodPuv)
        b.selection = 0;
    // Selections 0 and 1 ask for the pressure or velocity spectrum, so a surface method gives way
    // to its counterpart without the surface track.
    if (b.workingMethod == WaveMethodMlmSurface && (b.selection == 0 || b.selection == 1)) {
        b.workingMethod = WaveMethodMlm;
        // 15 sets four mask bits and 7 sets three. The mask has to be in place before the array is
        // built.
        b.channelMask = b.instrumentType == 16 ? 15 : 7;
    }
    if (b.workingMethod == WaveMethodSuv && (b.selection == 0 || b.selection == 1)) {
        b.workingMethod = WaveMethodPuv;
        b.selection = 0;
    }

    // 4. the array
    BuildArray(b);
    PressureAuto(b);
    // Grid 1 is the starting axis; the surface branch below replaces it when its track is usable.
    UseGrid1(b);

    // 5. the surface track
    if (UsesSurface(b.workingMethod)) {
        if (!b.surfaceUsable) {
            b.errorFlags |= WaveFlagSurfaceMissing;
            for (float* p : {&b.h3, &b.t3, &b.h10, &b.t10, &b.hmax, &b.tmax, &b.tz})
                *p = kMissing;
        } else {
            const int m = b.surfaceCount;
            // The scaled series goes to a work array, so surfacePairs keeps its values. The
            // zero-crossing statistics and the surface spectrum both start from this same series.
            for (int i = 0; i < m; ++i)
                b.surfaceWork[i] = b.surfacePairs[i] * b.surfaceTiltFactor;
            ZeroCrossing(b, b.surfaceWork, m);
            SurfaceSpectrum(b);
            std::copy(b.surfaceElevation, b.surfaceElevation + kMaxGrid2, b.spectrumUsed);
            std::copy(b.grid2, b.grid2 + kMaxGrid2, b.frequencyAxis);
            b.axisCount = b.nf2;
            b.axisIsGrid2 = true;
            SurfacePeakPeriod(b);
            // This check comes before step 6 because it can clear surfaceUsable. A track that was
            // present but gave implausible heights or periods then takes the same fallback as a
            // missing one.
            CheckSurfaceParameters(b);
            CheckRangeLimit(b);
        }
    }
    // 6. without a surface track the method falls back
    if (UsesSurface(b.workingMethod) && !b.surfaceUsable) {
        if (b.workingMethod == WaveMethodMlmSurface) {
            // The array is already built, so its surface channel is removed by shortening
            // arrayChannels. This works because that channel, if present, is looked for in the
            // last place; channelCount stays unchanged.
            b.workingMethod = WaveMethodMlm;
            if (b.arrayChannels > 0 && b.channelKind[b.arrayChannels - 1] == kKindSurface)
                --b.arrayChannels;
        } else {
            b.workingMethod = WaveMethodPuv;
        }
        // No surface-track values stay behind on the axis of the other spectra.
        std::fill(std::begin(b.spectrumUsed), std::end(b.spectrumUsed), 0.0f);
        UseGrid1(b);
    }

    // 7. the spectrum the parameters come from
    if (UsesSurface(b.workingMethod) && b.surfaceUsable) {
        b.selectionUsed = WaveSelectionSurface;
    } else {
        switch (b.selection) {
        case 0:
            b.selectionUsed = 0;
            break;
        case 1:
            b.selectionUsed = 1;
            break;
        case 2:
            // The optimized selection takes velocity when the mean pressure exceeds 20 or the
            // instrument type is 16, otherwise pressure. A mean pressure of 25 gives 1; one of 15
            // on another instrument type gives 0.
            b.selectionUsed = b.meanPressure > 20 || b.instrumentType == 16 ? 1 : 0;
            break;
        default:
            b.selectionUsed = b.selection;
        }
        // PUV reports from the pressure spectrum, also when it was reached by falling back from
        // SUV with another selection.
        if (b.workingMethod == WaveMethodPuv)
            b.selectionUsed = 0;
    }

    // 8. - 10. two passes over the frequencies
    LagCorrection(b);
    b.analysedCount = b.nf;
    // The first pass starts without a current along the wave. The directions it finds fill this
    // array, and the second pass starts from those values.
    std::fill(std::begin(b.currentAlongWave), std::end(b.currentAlongWave), 0.0f);
    for (int pass = 0; pass < 2; ++pass) {
        ClearPass(b);
        SolveWaveNumbers(b);
        for (int i = 0; i < b.analysedCount; ++i)
            Analyse(b, i);
        IntegratedParameters(b);
        CurrentCorrection(b);
    }

    // 11. tails and parameters
    CutOffAndTails(b);
    // The tails have changed the elevation spectra, so the copy in spectrumUsed and the moments
    // drawn from it have to be renewed before the peak is searched.
    IntegratedParameters(b);
    PeakParameters(b);
    // PeakParameters took the period from spectrumUsed, whose lowest bins may now hold pressure
    // values. Here it is taken again from the surface spectrum itself.
    if (UsesSurface(b.workingMethod) && b.surfaceUsable)
        SurfacePeakPeriod(b);

    // 12. checks
    CheckDepth(b);
    CheckFlatSpectrum(b);
    CheckParameterRanges(b);
    CheckTilt(b);
    if (b.workingMethod != WaveMethodPuv) {
        CheckAliasing(b);
        DirectionalCutOff(b);
        // From the cut-off on, the coefficients are marked missing. IntegratedParameters stops at
        // the same index, so the markers do not enter its direction sums.
        for (int i = b.cutOffIndex; i < b.analysedCount; ++i)
            b.a1[i] = b.b1[i] = b.a2[i] = b.b2[i] = kMissing;
    }

    // 13. parameters from the pressure or velocity spectrum
    if (b.workingMethod == WaveMethodMlm || (b.errorFlags & WaveFlagSurfaceParameters) || !b.surfaceUsable ||
        b.selection == 0 || b.selection == 1) {
        CheckNeverDecreasing(b);
        CheckLowSignal(b);
        IntegratedParameters(b);
        // Without usable wave-by-wave heights, these two are estimated as fixed multiples of hm0:
        // an hm0 of 2 gives 2.54 and 3.34.
        b.h10 = 1.27f * b.hm0;
        b.hmax = 1.67f * b.hm0;
    }
    b.processed = true;
}

} // namespace

// Uses divided differences: d1 is the slope of the left interval and a the curvature term, so
// uneven spacing is allowed. Frequencies 1, 2, 3 with values 0, 3, 2 give d1 = 3, a = -2 and a
// vertex at 2.25. p needs a neighbour on both sides; the callers handle the ends themselves.
double ParabolaVertex(const float* f, const float* s, int p)
{
    const double d1 = (s[p] - s[p - 1]) / static_cast<double>(f[p] - f[p - 1]);
    const double a = (d1 - (s[p + 1] - s[p]) / static_cast<double>(f[p + 1] - f[p])) / (f[p - 1] - f[p + 1]);
    if (a == 0)
        return f[p]; // a flat top
    return -(d1 - (f[p] + f[p - 1]) * a) / (2 * a);
}

int Grid1IndexOf(const CWaveBurst& b, double f)
{
    // With fmin 0.02 and df 0.01, a frequency of 0.054 gives 3.4 and so index 3. The range is
    // tested before the conversion to int, so infinity ends at the last index and does not
    // overflow.
    const double j = std::round((f - b.fmin) / b.df);
    const int last = std::max(b.nf - 1, 0);
    if (!(j > 0))
        return 0; // also a frequency that is not a number
    return j < last ? static_cast<int>(j) : last;
}

int AxisIndexOfGrid1(const CWaveBurst& b, int j)
{
    // Both grids share the step df, so they differ by a whole number of bins. With fmin 0.02,
    // fmin2 0.01 and df 0.01, grid-1 index 0 is grid-2 index 1.
    const int i = b.axisIsGrid2 ? j + static_cast<int>(std::lround((b.fmin - b.fmin2) / b.df)) : j;
    return i >= 0 && i < b.axisCount ? i : -1;
}

// Leaves a burst that reads as having no results: parameters missing, spectra zero and the surface
// track unusable, so nothing from an earlier burst can be reported for this one.
void RejectResults(CWaveBurst& b)
{
    b.processed = false;
    for (float* p : {&b.tm02, &b.tp, &b.dirTp, &b.sprTp, &b.meanDir, &b.unidirectivity, &b.hm0, &b.h3, &b.t3, &b.h10,
                     &b.t10, &b.hmax, &b.tmax, &b.tz, &b.meanPressure, &b.surfaceMean, &b.surfaceMeanFirstHalf})
        *p = kMissing;
    for (float* a : {b.pressureElevation, b.velocityElevation, b.direction, b.spread, b.a1, b.b1, b.a2, b.b2})
        std::fill(a, a + kMaxGrid1, 0.0f);
    std::fill(std::begin(b.surfaceElevation), std::end(b.surfaceElevation), 0.0f);
    std::fill(std::begin(b.spectrumUsed), std::end(b.spectrumUsed), 0.0f);
    std::fill(std::begin(b.checkRatio), std::end(b.checkRatio), 0.0);
    std::fill(&b.directionTable[0][0], &b.directionTable[0][0] + kMaxGrid1 * kMaxDirections, 0.0f);
    // An assignment, not an added bit: a rejected burst carries this flag alone.
    b.errorFlags = WaveFlagRejected;
    b.selectionUsed = 0;
    std::fill(std::begin(b.surfacePairs), std::end(b.surfacePairs), 0.0f);
    b.surfaceUsable = 0;
    // The current of an earlier burst is no result of this one.
    std::fill(std::begin(b.meanCurrent), std::end(b.meanCurrent), kMissing);
}

// Returns 1 after a full run and 0 for a rejected burst. The sample rate is derived first because
// the test below depends on it; the negated comparison also catches a rate that is not a number.
int Process(CWaveBurst& b)
{
    b.sampleRate = SampleRateOf(b);
    // A burst the transform cannot take, or a configuration without a sample
    // rate, is reported like a rejected burst.
    if (!b.accepted || !IsAnalysableCount(b.sampleCount) || !(b.sampleRate > 0)) {
        RejectResults(b);
        return 0;
    }
    Run(b);
    return 1;
}

// Run calls this several times, since the spectrum, the wave numbers and the cut-off change
// between steps. It first renews spectrumUsed from the pressure or velocity spectrum where one of
// them applies; with any other selectionUsed the values already there are kept.
void IntegratedParameters(CWaveBurst& b)
{
    if (b.workingMethod == WaveMethodPuv || b.workingMethod == WaveMethodMlm || !b.surfaceUsable) {
        UseGrid1(b);
        if (b.selectionUsed == 0 || b.selectionUsed == 1) {
            const float* source = b.selectionUsed == 0 ? b.pressureElevation : b.velocityElevation;
            std::fill(std::begin(b.spectrumUsed), std::end(b.spectrumUsed), 0.0f);
            std::copy(source, source + kMaxGrid1, b.spectrumUsed);
        }
    }
    const float* s = b.spectrumUsed;
    const float* f = b.frequencyAxis;
    double m0 = 0, m2 = 0;
    for (int i = 0; i < b.axisCount; ++i) {
        m0 += s[i] * b.df;
        m2 += s[i] * static_cast<double>(f[i]) * f[i] * b.df;
    }
    // A single bin of 25 at frequency 0.1 with df 0.01 gives m0 = 0.25 and m2 = 0.0025, hence hm0
    // = 2 and tm02 = 10. When m2 is zero, tm02 keeps its earlier value.
    b.hm0 = static_cast<float>(4 * std::sqrt(m0));
    if (m2 > 0)
        b.tm02 = static_cast<float>(std::sqrt(m0 / m2));

    int limit = b.nf;
    // Above the directional cut-off the channels lie too far apart to tell directions apart, so
    // those bins stay out of the mean. PUV has no such limit.
    if (b.workingMethod != WaveMethodPuv) {
        DirectionalCutOff(b);
        limit = std::min(b.cutOffIndex, b.nf);
    }
    double sw = 0, sa = 0, sb = 0;
    for (int j = 0; j < limit; ++j) {
        const int at = AxisIndexOfGrid1(b, j);
        if (at < 0)
            continue;
        // Each bin counts as a unit vector weighted by its energy. The small term keeps the
        // division finite when both coefficients are zero; such a bin still adds to sw and so
        // lowers the unidirectivity.
        const double r =
            std::sqrt(b.a1[j] * static_cast<double>(b.a1[j]) + b.b1[j] * static_cast<double>(b.b1[j]) + 1e-20);
        sw += s[at];
        sa += b.a1[j] * s[at] / r;
        sb += b.b1[j] * s[at] / r;
    }
    double direction = 0;
    b.unidirectivity = 0;
    // Waves along an axis have one zero sum; only both zero means no direction.
    if (sw != 0 && (sa != 0 || sb != 0)) {
        // One when all bins agree, near zero when they cancel. Equal energy along the two axes
        // gives 0.5 and 0.5, hence about 0.71.
        b.unidirectivity = static_cast<float>(std::sqrt((sb / sw) * (sb / sw) + (sa / sw) * (sa / sw)));
        // Converts the mathematical angle to a compass angle: a pure a1 sum gives 90 degrees, a
        // pure b1 sum 0.
        direction = Degrees(kPi / 2 - std::atan2(sb / sw, sa / sw));
        if (direction < 0)
            direction += 360;
        if (direction > 360)
            direction -= 360;
    }
    direction = std::fmod(direction < 0 ? direction + 360 : direction, 360.0);
    // Stored before the display convention is applied, so this value does not depend on that
    // setting.
    b.meanDirectionToward = static_cast<float>(direction);
    b.meanDir = Convention(b, static_cast<float>(direction));
}

// Finds the last bin to keep in the pressure spectrum (cp) and in the velocity spectrum (cv), then
// replaces everything above it by a power-law tail. It needs the wave numbers and responses of the
// final pass.
void CutOffAndTails(CWaveBurst& b)
{
    const int n = b.nf;
    const float p = b.meanPressure;
    const float* f = b.grid1;
    b.pressureLimit = p < 25 ? 0.1f : p < 30 ? 0.15f : 0.2f;
    const float verticalLimit = 0.1f;

    int limit = n - 1;
    for (int i = 2; i <= n - 2; ++i) {
        if (!(f[i] > 0.08f))
            continue;
        // Wave numbers should grow with frequency, so a drop means the solution no longer holds,
        // and the limit is set two bins back. The test after it stops where half the wavelength
        // becomes shorter than the mean pressure taken as a depth: for 10, at k above 0.314.
        if (b.waveNumber[i] > b.waveNumber[i + 1]) {
            limit = i - 2;
            break;
        }
        if (b.waveNumber[i] > 3.1415f / p) {
            limit = i - 1;
            break;
        }
    }
    // The three searches for cp follow one another, and a later one that finds a bin replaces the
    // earlier result. The cap by limit comes last.
    int cp = n - 1;
    for (int i = 0; i < n; ++i)
        if (b.tfPressure[i] / (2 * kPi * f[i]) < b.pressureLimit) {
            cp = i;
            break;
        }
    for (int i = 0; i < n; ++i)
        if (b.tfPressure[i] < 0.25f) {
            cp = i;
            break;
        }
    // The frequency whose deep-water wavelength, 1.56 / f², equals twice the mean pressure. For 10
    // this is about 0.279.
    const double shallowLimit = std::sqrt(1.56 / (2 * p));
    for (int i = n - 2; i >= 0; --i)
        if (f[i] < shallowLimit) {
            cp = i;
            break;
        }
    cp = std::clamp(std::min(cp, limit), 0, std::max(n - 1, 0));
    int cv = n - 1;
    for (int i = 0; i < n; ++i)
        if (b.surfaceVerticalResponse[i] < verticalLimit) {
            cv = i;
            break;
        }
    // For instrument type 16 the wave-number limit does not apply to the velocity spectrum.
    if (b.instrumentType != 16)
        cv = std::min(cv, limit);
    cv = std::clamp(cv, 0, std::max(n - 1, 0));

    // The tail joins the spectrum at cp without a step. At twice the frequency of cp it has fallen
    // to about 0.044 of the value there.
    for (int i = cp + 1; i < n; ++i)
        b.pressureElevation[i] = static_cast<float>(b.pressureElevation[cp] * std::pow(f[i] / f[cp], -4.5));
    for (int i = cv + 1; i < n; ++i)
        b.velocityElevation[i] = static_cast<float>(b.velocityElevation[cv] * std::pow(f[i] / f[cv], -4.5));

    // m is the lowest velocity bin up to 0.08. Below it the values are replaced by a steep fall,
    // so the spectrum cannot rise again towards zero: at half the frequency of m, 1/1024 of its
    // value is left.
    int m = 0;
    for (int i = 0; i < n && f[i] < 0.0801f; ++i)
        if (b.velocityElevation[i] < b.velocityElevation[m])
            m = i;
    for (int i = 0; i < m; ++i)
        b.velocityElevation[i] = static_cast<float>(b.velocityElevation[m] * std::pow(f[i] / f[m], 10.0));

    // The lowest bins, up to 0.04 and at most eight, come from the pressure spectrum. This lasts
    // for the surface spectrum; a pressure or velocity selection is copied afresh by
    // IntegratedParameters.
    for (int i = 0; i < std::min(8, n) && f[i] < 0.04001f; ++i) {
        const int at = AxisIndexOfGrid1(b, i);
        if (at >= 0)
            b.spectrumUsed[at] = b.pressureElevation[i];
    }
}

void PeakParameters(CWaveBurst& b)
{
    const float* s = b.spectrumUsed;
    const float* axis = b.frequencyAxis;
    const int count = b.axisCount;
    if (count <= 0 || b.nf <= 0)
        return;
    const int p = Largest(s, 0, count - 1);
    double fp;
    // Direction and spread at the nearest grid-1 bin are the values that remain when no
    // interpolation is possible below.
    const int at = Grid1IndexOf(b, axis[p]);
    b.dirTp = b.direction[at];
    b.sprTp = b.spread[at];
    // At either end a neighbour is missing for the parabola, so the bin's own frequency is the
    // peak.
    if (p == 0 || p == count - 1) {
        fp = axis[p];
        b.tp = static_cast<float>(1 / fp);
    } else {
        fp = ParabolaVertex(axis, s, p);
        b.tp = s[p] > 0 ? static_cast<float>(1 / fp) : 0.0f;
    }
    if (fp < b.fmax) {
        // Direction and spread come from grid 1 around the peak frequency.
        const int g = Grid1IndexOf(b, fp);
        const double g0 = b.grid1[g];
        // The neighbour on the side of the peak. When the peak lies exactly on g, the distance is
        // zero and the neighbour carries no weight.
        const int n = fp > g0 ? g + 1 : g - 1;
        if (n >= 0 && n < b.nf) {
            const double t = fp - g0;
            const double step = std::fabs(g0 - b.grid1[n]);
            const double w = std::fabs(t) / step;
            double e = b.direction[n] - b.direction[g];
            // Interpolates along the shorter arc. From 350 to 10 the difference -340 becomes 20,
            // so halfway gives 360, which fmod turns into 0.
            if (std::fabs(e) >= 180)
                e += b.direction[n] > b.direction[g] ? -360 : 360;
            double dir = b.direction[g] + w * e;
            if (dir < 0)
                dir += 360;
            b.dirTp = static_cast<float>(std::fmod(dir, 360.0));
            const double a1 = b.a1[g] + std::fabs(b.a1[g] - b.a1[n]) * t / step;
            const double b1 = b.b1[g] + std::fabs(b.b1[g] - b.b1[n]) * t / step;
            // A resultant length of 1 means no spread, and 0.5 gives one radian, about 57.3
            // degrees. The upper bound of 1 keeps the root from going negative.
            b.sprTp = Degrees(std::sqrt(2 * (1 - std::min(1.0, std::sqrt(a1 * a1 + b1 * b1 + 1e-20)))));
        }
    }
    // An empty spectrum has no peak, so the period of bin 0 must not pass as a result.
    if (p == 0 && !(s[p] > 0)) {
        b.errorFlags |= WaveFlagParameterRange;
        b.tp = kMissing;
        b.sprTp = kMissing;
    }
}

// Works on the surface spectrum and grid 2 directly, whatever axis is in use, and leaves direction
// and spread alone.
void SurfacePeakPeriod(CWaveBurst& b)
{
    const int n = b.nf2;
    if (n <= 0)
        return;
    const int p = Largest(b.surfaceElevation, 0, n - 1);
    if (p == 0 || p == n - 1)
        b.tp = 1 / b.grid2[p];
    else
        b.tp =
            b.surfaceElevation[p] > 0 ? static_cast<float>(1 / ParabolaVertex(b.grid2, b.surfaceElevation, p)) : 0.0f;
}

// The static work tables mean that two calls must not overlap. With fewer than two samples or no
// positive rate the results stay as they were on entry.
void ZeroCrossing(CWaveBurst& b, const float* x, int m)
{
    // Segments above or below the mean that begin at a crossing; the one the
    // series starts in is not a whole segment, the last one is not closed.
    static int start[kMaxSurface];
    static float extreme[kMaxSurface];
    static bool crest[kMaxSurface];
    static float height[kMaxWaves];
    static int period[kMaxWaves];
    const double rate = b.surfaceRate;
    if (m < 2 || !(rate > 0))
        return;
    const float mu = Mean(x, m);
    bool above = x[0] > mu;
    int segments = 0, crests = 0, troughs = 0;
    for (int i = 1; i < m; ++i) {
        // A value equal to the mean is neither up nor down: it causes no crossing and stays in the
        // current segment.
        const bool up = x[i] > mu, down = x[i] < mu;
        if ((up && !above) || (down && above)) {
            above = up;
            (above ? crests : troughs) += 1;
            if (crests > kMaxWaves || troughs > kMaxWaves) {
                // Two missing values are enough: CheckSurfaceParameters then discards all surface
                // parameters and the track itself.
                b.h10 = b.hmax = kMissing;
                return;
            }
            start[segments] = i;
            extreme[segments] = x[i];
            crest[segments] = above;
            ++segments;
        } else if (segments > 0) {
            float& e = extreme[segments - 1];
            e = above ? std::max(e, x[i]) : std::min(e, x[i]);
        }
    }
    // A wave is a segment of the first kind and the next one, closed by the
    // next crossing of the first kind.
    const int waves = segments >= 1 ? (segments - 1) / 2 : 0;
    for (int k = 0; k < waves; ++k) {
        const int a = 2 * k, c = 2 * k + 1;
        height[k] = crest[a] ? extreme[a] - extreme[c] : extreme[c] - extreme[a];
        period[k] = start[a + 2] - start[a];
    }
    b.waveCount = waves;
    if (waves == 0) {
        b.tz = kMissing;
        b.hmean = kMissing;
        b.h3 = b.t3 = b.h10 = b.t10 = b.hmax = b.tmax = kMissing;
        return;
    }
    double sumHeight = 0, sumPeriod = 0;
    for (int k = 0; k < waves; ++k) {
        sumHeight += height[k];
        sumPeriod += period[k];
    }
    b.hmean = static_cast<float>(sumHeight / waves);
    b.tz = static_cast<float>(sumPeriod / waves / rate);
    // Sorts by falling height and moves the periods along, so that t3 and t10 become the mean
    // periods of the highest waves, not of the longest.
    for (int k = 0; k < waves; ++k) {
        int best = k;
        for (int j = k + 1; j < waves; ++j)
            if (height[j] > height[best])
                best = j;
        std::swap(height[k], height[best]);
        std::swap(period[k], period[best]);
    }
    auto mean = [&](int count, auto&& value) {
        double sum = 0;
        for (int k = 0; k < count; ++k)
            sum += value(k);
        return static_cast<float>(sum / count);
    };
    // Whole waves only: 20 waves give 6 and 2. With fewer than ten, the tenth is empty and hmax is
    // missing too, which makes CheckSurfaceParameters give up the track.
    const int third = waves / 3, tenth = waves / 10;
    if (third > 0) {
        b.h3 = mean(third, [&](int k) { return height[k]; });
        b.t3 = static_cast<float>(mean(third, [&](int k) { return period[k]; }) / rate);
    } else {
        b.h3 = b.t3 = kMissing;
    }
    if (tenth > 0) {
        b.h10 = mean(tenth, [&](int k) { return height[k]; });
        b.t10 = static_cast<float>(mean(tenth, [&](int k) { return period[k]; }) / rate);
        b.hmax = height[0];
        b.tmax = static_cast<float>(period[0] / rate);
    } else {
        b.h10 = b.t10 = b.hmax = b.tmax = kMissing;
    }
}

} // namespace wave

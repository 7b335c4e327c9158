/*
 * Turns the velocity and pressure series of a burst into a list of channels, each with a
 * direction, a position and a spectrum, and then applies linear wave theory to them one frequency
 * at a time. All state lives in the CWaveBurst. BuildArray must come first, because the later
 * steps read its channel table and mean current. SolveWaveNumbers then fills the wave numbers from
 * which TransferFunctions derives per-channel factors. Those factors are overwritten at each
 * frequency, so the elevation spectra and the ratio check for index i must follow
 * TransferFunctions or SteeringResponses for the same i.
 */
#include "wavelib/Geometry.h"

#include "wavelib/Fft.h"
#include "wavelib/Intake.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace wave {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kG = 9.81;
constexpr double kDeg = kPi / 180;
// Lower bound, about 0.000335, for the horizontal and pressure factors. The spectra divide by
// their squares, so the gain for short waves in deep water stops near 8.9 million instead of
// running to infinity.
const float kFloor = static_cast<float>(std::exp(-8.0));

// Rotates three series in place. The sample is read into v before anything is stored, since each
// output needs all three old values.
void Apply(const Matrix3 m, float* x, float* y, float* z, int n)
{
    for (int i = 0; i < n; ++i) {
        const double v[3] = {x[i], y[i], z[i]};
        x[i] = static_cast<float>(m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2]);
        y[i] = static_cast<float>(m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2]);
        z[i] = static_cast<float>(m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]);
    }
}

void ApplyToVector(const Matrix3 m, const float* v, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = static_cast<float>(m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2]);
}

void Identity(Matrix3 m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = r == c;
}

void ConfigMatrix(const CWaveBurst& b, Matrix3 m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = b.matrix[3 * r + c] * 0.000244140625;
}

void Means(const CWaveBurst& b, float* out)
{
    for (int n = 0; n < 3; ++n)
        out[n] = Mean(b.work[n], b.sampleCount);
}

// Appends channels to the burst in call order. Later code finds channels by position, so the order
// has to stay velocity channels, then the surface channel if there is one, then pressure from
// Finish.
struct ArrayBuilder {
    CWaveBurst& b;
    int count = 0;

    void Channel(int kind, const float* direction, const float* series)
    {
        b.channelKind[count] = kind;
        std::copy(direction, direction + 3, b.channelDirection[count]);
        const int n = b.sampleCount;
        // Spectra sit one row higher than the kind and direction of the same channel: channel 0
        // has its spectrum in row 1.
        float* re = b.channelRe[count + 1];
        float* im = b.channelIm[count + 1];
        // RealFft overwrites its input, so the series is transformed in a local copy. A null
        // series gives a channel with direction and position but a zero spectrum.
        if (series) {
            float x[kMaxSamples];
            std::copy(series, series + n, x);
            RealFft(x, n, b.fftBuffer);
            std::copy(x, x + n / 2, re);
            std::copy(x + n / 2, x + n, im);
        } else {
            std::fill(re, re + n / 2, 0.0f);
            std::fill(im, im + n / 2, 0.0f);
        }
        ++count;
    }

    // Adds pressure as the last channel and then places all channels, with z as depth below the
    // surface and meanPressure as the instrument's depth. With depth 20, range 5 and d[2] = 0.9, a
    // beam cell lies at 15.5 if slantFromDz is set; otherwise the range counts as a vertical
    // distance and it lies at 15. A surface channel with d[2] = 1 comes out at depth 0.
    void Finish(bool slantFromDz)
    {
        static const float kDown[3] = {0, 0, 1};
        Channel(kKindPressure, kDown, b.pressure);
        b.channelCount = count;
        b.arrayChannels = count - 1;
        const float range = b.cellRange, depth = b.meanPressure;
        for (int c = 0; c < count - 1; ++c) {
            const float* d = b.channelDirection[c];
            float* p = b.channelPosition[c];
            if (b.channelKind[c] == kKindSurface) {
                p[0] = d[0] * depth;
                p[1] = d[1] * depth;
                p[2] = depth - d[2] * depth;
            } else {
                p[0] = d[0] * range;
                p[1] = d[1] * range;
                p[2] = depth - (slantFromDz ? d[2] : 1.0f) * range;
            }
        }
        float* p = b.channelPosition[count - 1];
        p[0] = p[1] = 0;
        p[2] = depth;
    }
};

// Handles the instruments whose beams are described by a 3x3 matrix. The MLM methods work on beam
// series, the others on earth-frame components, so each branch first brings work[0..2] into its
// own frame from coordinate system 0 (earth), 1 (instrument axes) or another value (beams).
void BuildThreeBeam(CWaveBurst& b)
{
    const int n = b.sampleCount;
    Matrix3 tilt, h0, m, h0t, r, rinv;
    TiltMatrix(b.pitch, b.roll, tilt);
    HeadingMatrix(0, h0);
    ConfigMatrix(b, m);
    // The product turns beam values into a frame with the tilt removed and the heading taken as 0.
    // Row i of its inverse is therefore the direction along which beam i measures. A singular
    // product falls back to the identity.
    Multiply(h0, tilt, h0t);
    Multiply(h0t, m, r);
    if (!Invert(r, rinv))
        Identity(rinv);
    double roll = b.roll;
    // The extra 5 degrees enter only the vertical vector below; the tilt matrix has already been
    // built from the unshifted roll.
    if (b.matrix[0] >= 9001 && b.matrix[0] <= 9999)
        roll += 5;
    const float vertical[3] = {static_cast<float>(std::sin(roll * kDeg)),
                               static_cast<float>(-std::sin(b.pitch * kDeg) * std::cos(roll * kDeg)),
                               static_cast<float>(std::cos(b.pitch * kDeg) * std::cos(roll * kDeg))};
    // Directions are packed without gaps in the order the channels are added. Mask 0xB gives row
    // 0, row 1 and then the vertical vector. The leftover entries are filled with the vertical
    // vector, so a read past the used ones is still defined.
    float table[5][3];
    int entries = 0;
    for (int bit = 0; bit < 3; ++bit)
        if (b.channelMask & (1 << bit)) {
            for (int k = 0; k < 3; ++k)
                table[entries][k] = static_cast<float>(rinv[bit][k]);
            ++entries;
        }
    if (b.channelMask & 0x8)
        std::copy(vertical, vertical + 3, table[entries++]);
    if (b.channelMask & 0x1)
        std::copy(vertical, vertical + 3, table[entries++]);
    while (entries < 5)
        std::copy(vertical, vertical + 3, table[entries++]);

    ArrayBuilder array{b};
    int next = 0;
    // Each call hands out the next table entry, so it must be made once per channel and in table
    // order; from the fifth call on it stays at the last entry.
    auto direction = [&]() -> const float* { return table[std::min(next++, 4)]; };
    const bool mlm = b.workingMethod == WaveMethodMlm || b.workingMethod == WaveMethodMlmSurface;
    if (mlm) {
        if (b.coordinateSystem == 0) {
            b.directionOffset = static_cast<float>(b.declination);
            // The means are taken while the series are still in the earth frame, because the loop
            // below replaces them with beam values.
            Means(b, b.meanCurrent);
            for (int i = 0; i < n; ++i) {
                const double v[3] = {b.work[0][i], b.work[1][i], b.work[2][i]};
                for (int k = 0; k < 3; ++k)
                    b.work[k][i] = static_cast<float>(rinv[k][0] * v[0] + rinv[k][1] * v[1] + rinv[k][2] * v[2]);
            }
        } else {
            // Beam series as they are, instrument axes back to beams; the
            // current is the beam means turned into the earth frame.
            if (b.coordinateSystem != 2) {
                Matrix3 minv;
                if (Invert(m, minv))
                    Apply(minv, b.work[0], b.work[1], b.work[2], n);
            }
            // Here the true heading is used, unlike in the channel directions, since the mean
            // current has to end up as east and north for CurrentAlong.
            Matrix3 heading, ht, toEarth;
            HeadingMatrix(b.heading, heading);
            Multiply(heading, tilt, ht);
            Multiply(ht, m, toEarth);
            float means[3];
            Means(b, means);
            ApplyToVector(toEarth, means, b.meanCurrent);
        }
        for (int bit = 0; bit < 3; ++bit)
            if (b.channelMask & (1 << bit))
                array.Channel(kKindBeam, direction(), b.work[bit]);
        if ((b.channelMask & 0x8) && b.workingMethod == WaveMethodMlm)
            array.Channel(kKindBeam, direction(), b.work[3]);
        // Counted before the surface channel is added, so that ElevationSpectraArray does not
        // average it with the beams.
        b.velocityChannelCount = array.count;
        if ((b.channelMask & 0x8) && b.workingMethod == WaveMethodMlmSurface) {
            const float* d = direction();
            b.surfaceTiltFactor = d[2];
            array.Channel(kKindSurface, d, nullptr);
        }
        array.Finish(true);
        return;
    }

    b.directionOffset = static_cast<float>(b.declination);
    Matrix3 convert;
    if (b.coordinateSystem == 0) {
        Identity(convert);
    } else {
        Matrix3 heading;
        HeadingMatrix(b.heading, heading);
        if (b.coordinateSystem == 1) {
            Multiply(heading, tilt, convert);
        } else {
            Matrix3 ht;
            Multiply(heading, tilt, ht);
            Multiply(ht, m, convert);
        }
    }
    // The rotation has to precede Means, so that meanCurrent is in the earth frame whatever the
    // input coordinates were.
    Apply(convert, b.work[0], b.work[1], b.work[2], n);
    Means(b, b.meanCurrent);
    for (int bit = 0; bit < 3; ++bit)
        if (b.channelMask & (1 << bit))
            array.Channel(kKindBeam, direction(), b.work[bit]);
    b.velocityChannelCount = array.count;
    b.surfaceTiltFactor = 1;
    if (b.workingMethod == WaveMethodSuv) {
        const float* d = direction();
        if (b.coordinateSystem != 0)
            b.surfaceTiltFactor = d[2];
        array.Channel(kKindSurface, d, nullptr);
    }
    array.Finish(true);
}

// Handles instrument type 16, whose beam directions follow from the slant angle, pitch and roll
// instead of a matrix. The MLM methods use the beams as they are; the other methods end with three
// velocity components in work[0..2].
void BuildFourBeam(CWaveBurst& b)
{
    const int n = b.sampleCount;
    const double slant = b.slantAngle, p = b.pitch, r = b.roll;
    // The second angle is measured from the vertical, not from the horizon: azimuth 90 and angle
    // 25 give about (0, 0.42, 0.91).
    auto beam = [](double azimuthDeg, double elevationDeg, float* d) {
        d[0] = static_cast<float>(std::cos(azimuthDeg * kDeg) * std::sin(elevationDeg * kDeg));
        d[1] = static_cast<float>(std::sin(azimuthDeg * kDeg) * std::sin(elevationDeg * kDeg));
        d[2] = static_cast<float>(std::cos(elevationDeg * kDeg));
    };
    float table[5][3];
    // Opposite beams lean by opposite amounts. With slant 25 and pitch 5 the first beam stands at
    // 20 degrees from the vertical and the third at 30; roll does the same to the second and
    // fourth.
    beam(90, slant - p, table[0]);
    beam(0, slant + r, table[1]);
    beam(-90, slant + p, table[2]);
    beam(180, slant - r, table[3]);
    table[4][0] = static_cast<float>(std::sin(r * kDeg));
    table[4][1] = static_cast<float>(std::sin(-p * kDeg));
    table[4][2] = static_cast<float>(std::cos(std::fabs(r) * kDeg) * std::cos(std::fabs(p) * kDeg));

    Matrix3 tilt, heading, ht;
    TiltMatrix(p, r, tilt);
    HeadingMatrix(b.heading, heading);
    Multiply(heading, tilt, ht);
    ArrayBuilder array{b};
    const bool mlm = b.workingMethod == WaveMethodMlm || b.workingMethod == WaveMethodMlmSurface;
    if (mlm) {
        // No mean current is derived from the beams here, so CurrentAlong returns 0 for this
        // branch unless something else fills meanCurrent.
        b.meanCurrent[0] = b.meanCurrent[1] = b.meanCurrent[2] = 0;
        for (int bit = 0; bit < 4; ++bit)
            if (b.channelMask & (1 << bit))
                array.Channel(kKindBeam, table[bit], b.work[bit]);
        b.velocityChannelCount = array.count;
        if ((b.channelMask & 0x10) && b.workingMethod == WaveMethodMlmSurface) {
            b.surfaceTiltFactor = table[4][2];
            array.Channel(kKindSurface, table[4], nullptr);
        }
        // In this branch the cell range is a height above the instrument, so all beam cells share
        // one depth, unlike in the call at the end.
        array.Finish(false);
        return;
    }
    b.directionOffset = static_cast<float>(b.declination);
    if (b.workingMethod == WaveMethodPuv) {
        // Beam series have no matrix on this type: they are taken as instrument axes.
        Matrix3 convert;
        if (b.coordinateSystem == 0)
            Identity(convert);
        else
            std::copy(&ht[0][0], &ht[0][0] + 9, &convert[0][0]);
        Apply(convert, b.work[0], b.work[1], b.work[2], n);
    } else if (b.coordinateSystem != 0) {
        // Differences of opposite beams give the horizontal components and their sums the vertical
        // one. With slant 25 and no tilt, four beams all reading 0.906 give 0 for both horizontals
        // and 1.812 / 3.625 twice, which is 1, for the vertical.
        const double s1 = 2 * std::sin((slant - p) * kDeg), s2 = 2 * std::sin((slant - r) * kDeg);
        const double c1 = 4 * std::cos((slant - p) * kDeg), c2 = 4 * std::cos((slant - r) * kDeg);
        for (int i = 0; i < n; ++i) {
            const double b1 = b.work[0][i], b2 = b.work[1][i], b3 = b.work[2][i], b4 = b.work[3][i];
            b.work[0][i] = static_cast<float>((b1 - b3) / s1);
            b.work[1][i] = static_cast<float>((b4 - b2) / s2);
            b.work[2][i] = static_cast<float>((b1 + b3) / c1 + (b2 + b4) / c2);
        }
        Apply(ht, b.work[0], b.work[1], b.work[2], n);
    }
    Means(b, b.meanCurrent);
    for (int bit = 0; bit < 3; ++bit)
        if (b.channelMask & (1 << bit))
            array.Channel(kKindBeam, table[bit], b.work[bit]);
    // The velocity is held in three components by now, so the fourth beam has no series of its own
    // and gets a zero spectrum. It still counts as a velocity channel.
    if (b.channelMask & 0x8)
        array.Channel(kKindBeam, table[3], nullptr);
    b.velocityChannelCount = array.count;
    b.surfaceTiltFactor = 1;
    if (b.workingMethod == WaveMethodSuv) {
        if (b.coordinateSystem != 0)
            b.surfaceTiltFactor = table[4][2];
        array.Channel(kKindSurface, table[4], nullptr);
    }
    array.Finish(true);
}

} // namespace

void TiltMatrix(double pitchDeg, double rollDeg, Matrix3 t)
{
    const double p = pitchDeg * kDeg, r = rollDeg * kDeg;
    const double m[3][3] = {{std::cos(p), -std::sin(p) * std::sin(r), -std::cos(r) * std::sin(p)},
                            {0, std::cos(r), -std::sin(r)},
                            {std::sin(p), std::sin(r) * std::cos(p), std::cos(p) * std::cos(r)}};
    std::copy(&m[0][0], &m[0][0] + 9, &t[0][0]);
}

// The angle is offset by 90 degrees, so a heading of 90 gives the identity and a heading of 0
// turns the x axis onto +y, which is north in meanCurrent.
void HeadingMatrix(double headingDeg, Matrix3 h)
{
    const double a = (headingDeg - 90) * kDeg;
    const double m[3][3] = {{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}};
    std::copy(&m[0][0], &m[0][0] + 9, &h[0][0]);
}

// The product is formed in a local matrix, so out may be the same array as a or b.
void Multiply(const Matrix3 a, const Matrix3 b, Matrix3 out)
{
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    std::copy(&r[0][0], &r[0][0] + 9, &out[0][0]);
}

// The inverse grows in the same storage as the matrix being reduced. On failure out is left
// untouched, so the caller has to supply its own fallback.
bool Invert(const Matrix3 a, Matrix3 out)
{
    double m[3][3];
    std::copy(&a[0][0], &a[0][0] + 9, &m[0][0]);
    int rowOf[3], colOf[3];
    bool used[3] = {false, false, false};
    for (int step = 0; step < 3; ++step) {
        double best = -1;
        int pr = 0, pc = 0;
        for (int r = 0; r < 3; ++r)
            if (!used[r])
                for (int c = 0; c < 3; ++c)
                    if (!used[c] && std::fabs(m[r][c]) > best) {
                        best = std::fabs(m[r][c]);
                        pr = r;
                        pc = c;
                    }
        // True when all remaining candidates are zero, or when none compared greater because they
        // are NaN.
        if (!(best > 0))
            return false;
        // The swap below moves the pivot onto the diagonal, so one flag marks both row pc and
        // column pc as done.
        used[pc] = true;
        if (pr != pc)
            for (int c = 0; c < 3; ++c)
                std::swap(m[pr][c], m[pc][c]);
        rowOf[step] = pr;
        colOf[step] = pc;
        const double inv = 1.0 / m[pc][pc];
        // Putting 1 in the pivot's place before scaling leaves the entry of the inverse there: a
        // pivot of 4 becomes 0.25. The zero stored in the other rows serves the same end.
        m[pc][pc] = 1.0;
        for (int c = 0; c < 3; ++c)
            m[pc][c] *= inv;
        for (int r = 0; r < 3; ++r)
            if (r != pc) {
                const double f = m[r][pc];
                m[r][pc] = 0;
                for (int c = 0; c < 3; ++c)
                    m[r][c] -= m[pc][c] * f;
            }
    }
    // Row swaps of the input show up as column swaps of the inverse and must be undone last to
    // first.
    for (int step = 2; step >= 0; --step)
        if (rowOf[step] != colOf[step])
            for (int r = 0; r < 3; ++r)
                std::swap(m[r][rowOf[step]], m[r][colOf[step]]);
    std::copy(&m[0][0], &m[0][0] + 9, &out[0][0]);
    return true;
}

// Works on a copy of the beams, so the received series survive the rotations and the array can be
// rebuilt, for instance with another method. The resets clear what an earlier build left behind.
void BuildArray(CWaveBurst& b)
{
    const int n = b.sampleCount;
    for (int k = 0; k < 4; ++k)
        std::copy(b.beam[k], b.beam[k] + n, b.work[k]);
    b.meanCurrent[0] = b.meanCurrent[1] = b.meanCurrent[2] = 0;
    b.surfaceTiltFactor = 1;
    std::fill(&b.channelKind[0], &b.channelKind[0] + kMaxChannels, int32_t{kKindNone});
    if (b.instrumentType == 16)
        BuildFourBeam(b);
    else
        BuildThreeBeam(b);
}

// Solves (omega - k u)^2 = g k tanh(k h) for k by Newton steps, where u is the current along the
// waves. The loop can lower analysedCount; wave numbers from the new end onwards stay 0.
void SolveWaveNumbers(CWaveBurst& b)
{
    const double h = b.waterDepth;
    for (int i = 0; i < b.nf; ++i)
        b.waveNumber[i] = 0;
    for (int i = 0; i < b.analysedCount; ++i) {
        const double f = b.grid1[i];
        const double u = b.currentAlongWave[i];
        const double omega = 2 * kPi * f;
        const double k0 = 4 * kPi * kPi * f * f / kG;
        // An opposing current (u below 0) can be too strong for waves of this frequency to travel
        // against it, and the deep-water equation then has no real root. For u = -1 the limit lies
        // near 0.39 Hz. Higher frequencies are blocked too if the grid ascends, so the analysis
        // ends here.
        if (f * (-8 * kPi) * u / kG > 1) {
            b.analysedCount = i;
            break;
        }
        // A depth of zero has no finite first value: no wave number, nothing to analyse from here.
        if (!(std::fabs(h) > 0)) {
            b.analysedCount = i;
            break;
        }
        // Starts from the larger of the deep-water and shallow-water values. For f = 0.1 and h =
        // 10 these are 0.040 and 0.063; without current the iteration goes from 0.063 to about
        // 0.068. After 20 steps the last value is kept even if it has not settled.
        double k = static_cast<float>(std::max(k0, std::sqrt(k0 / std::fabs(h))));
        for (int it = 0; it < 20; ++it) {
            const double th = std::tanh(k * h);
            const double ch = std::cosh(k * h);
            const double fk = k0 - 2 * omega * k * u / kG + u * u * k * k / kG - k * th;
            const double dk = 2 * k * u * u / kG - 4 * kPi * f * u / kG - th - h * k / (ch * ch);
            const double next = k - fk / dk;
            const bool done = std::fabs((k - next) / next) < 1e-5;
            k = next;
            if (done)
                break;
        }
        b.waveNumber[i] = static_cast<float>(k);
    }
}

// Gives the velocity per unit of surface elevation at each channel's depth, and the pressure
// factor at the instrument. Needs the wave number of index i to be solved and nonzero, since
// sinh(kh) is a divisor.
void TransferFunctions(CWaveBurst& b, int i)
{
    const float omega = static_cast<float>(2 * kPi * b.grid1[i]);
    const float h = b.waterDepth;
    const float k = b.waveNumber[i];
    const float kh = k * h;
    const double skh = std::sinh(static_cast<double>(kh));
    for (int c = 0; c < b.channelCount; ++c) {
        const double z = std::fabs(b.channelPosition[c][2]);
        b.tfHorizontal[c] = std::max(static_cast<float>(std::cosh(k * (h - z)) * omega / skh), kFloor);
        // Not floored, unlike the horizontal factor: vertical motion really vanishes at the bed,
        // where z equals h.
        b.tfVertical[c] = static_cast<float>(std::sinh(k * (h - z)) * omega / skh);
    }
    b.surfaceVerticalResponse[i] = (b.tfVertical[0] / omega) * (b.tfVertical[0] / omega);
    const double p = std::fabs(b.meanPressure);
    b.tfPressure[i] = std::max(static_cast<float>(std::cosh(k * (h - p)) / std::cosh(static_cast<double>(kh))), kFloor);
}

// Fills, for each direction bin, the complex response of each channel to a unit wave travelling
// that way. With 8 bins, bin 2 stands for 90 degrees counted from the x axis.
void SteeringResponses(CWaveBurst& b, int i)
{
    TransferFunctions(b, i);
    const int bins = b.directionBins;
    for (int j = 0; j < bins; ++j) {
        const double theta = 2 * kPi * j / bins;
        const double ct = std::cos(theta), st = std::sin(theta);
        for (int c = 0; c < b.channelCount; ++c) {
            const float* pos = b.channelPosition[c];
            const float* d = b.channelDirection[c];
            const double phi = b.waveNumber[i] * (pos[0] * ct + pos[1] * st);
            double re, im;
            switch (b.channelKind[c]) {
            case kKindBeam: {
                // Horizontal velocity is in phase with the elevation and vertical velocity a
                // quarter period off, so the response is a + iv, turned by the phase phi of the
                // channel's position.
                const double a = b.tfHorizontal[c] * (d[0] * ct + d[1] * st);
                const double v = -b.tfVertical[c] * d[2];
                re = a * std::cos(phi) - v * std::sin(phi);
                im = a * std::sin(phi) + v * std::cos(phi);
                break;
            }
            case kKindSurface:
                re = std::cos(phi);
                im = std::sin(phi);
                break;
            default:
                // Finish puts the pressure channel at the horizontal origin, so its phase is zero
                // and the response is real.
                re = b.tfPressure[i];
                im = 0;
            }
            b.steeringRe[c][j] = re;
            b.steeringIm[c][j] = im;
        }
    }
}

void ElevationSpectraPuv(CWaveBurst& b, int i)
{
    const double noise = static_cast<double>(b.noiseLevel) * b.noiseLevel;
    const double tf = static_cast<double>(b.tfHorizontal[0]) * b.tfHorizontal[0];
    const double v = (b.cross[0][0] - noise) / tf + (b.cross[1][1] - noise) / tf;
    b.velocityElevation[i] = v < 0 ? 1e-5f : static_cast<float>(v);
    const double tp = b.tfPressure[i];
    b.pressureElevation[i] = tp > 0 ? static_cast<float>(b.pressureAuto[i] / (tp * tp)) : 0.0f;
}

void ElevationSpectraArray(CWaveBurst& b, int i)
{
    const double noise = static_cast<double>(b.noiseLevel) * b.noiseLevel;
    double sum = 0;
    const int beams = std::min(b.velocityChannelCount, b.arrayChannels);
    for (int n = 0; n < beams; ++n) {
        const double model = b.model[n][n];
        const double e = model != 0 ? (b.cross[n][n] - noise) / model : 0.0;
        // Clipped per beam, so a beam below the noise cannot cancel the others but still counts in
        // the average: 0.4, -0.1 and 0.2 give 0.2.
        sum += std::max(0.0, e);
    }
    const double v = beams > 0 ? sum / beams : 0.0;
    b.velocityElevation[i] = v <= 0 ? 1e-5f : static_cast<float>(v);
    const int last = b.channelCount - 1;
    const double tp = b.tfPressure[i];
    b.pressureElevation[i] = tp > 0 ? static_cast<float>(b.cross[last][last] / (tp * tp)) : 0.0f;
}

void CheckRatioAt(CWaveBurst& b, int i)
{
    // Finish puts pressure at c - 1, and a surface channel, when the builder added one, sits just
    // before it at c - 2. The MLM case also needs velocityElevation[i] to be computed beforehand.
    const int c = b.channelCount;
    const double tf = static_cast<double>(b.tfHorizontal[0]) * b.tfHorizontal[0];
    const double tp = static_cast<double>(b.tfPressure[i]) * b.tfPressure[i];
    double arg;
    switch (b.workingMethod) {
    case WaveMethodMlmSurface:
        arg = b.velocityElevation[i] / b.cross[c - 2][c - 2];
        break;
    case WaveMethodSuv:
        arg = ((b.cross[0][0] + b.cross[1][1]) / tf) / b.cross[c - 2][c - 2];
        break;
    case WaveMethodPuv:
        arg = ((b.cross[0][0] + b.cross[1][1]) / tf) / (b.cross[c - 1][c - 1] / tp);
        break;
    default:
        b.checkRatio[i] = kMissing; // no heave channel to check against
        return;
    }
    // The root turns a ratio of energies into one of amplitudes: 1.44 becomes 1.2.
    b.checkRatio[i] = std::sqrt(arg);
}

float CurrentAlong(const CWaveBurst& b, double toward)
{
    const double east = b.meanCurrent[0], north = b.meanCurrent[1];
    const double speed = std::sqrt(east * east + north * north);
    // Converts the angle from counter-clockwise from east to clockwise from north. With no
    // declination, a current of 1 due east gives 90 degrees: the result is 1 for waves towards 90
    // and -1 for waves towards 270.
    double chi = kPi / 2 - std::atan2(north, east) + b.declination * kDeg;
    chi = std::fmod(chi, 2 * kPi);
    if (chi < 0)
        chi += 2 * kPi;
    if (toward < 0)
        toward += 2 * kPi;
    return static_cast<float>(speed * std::cos(chi - toward));
}

// Solves the wave numbers again with the current along the mean wave direction, then replaces the
// old pressure factor in the pressure spectrum by the new one. tfPressure keeps the old factor, so
// a second call on the same spectrum would apply the change twice.
void CurrentCorrection(CWaveBurst& b)
{
    const float along = CurrentAlong(b, b.meanDirectionToward * kDeg);
    for (int i = 0; i < b.nf; ++i)
        b.currentAlongWave[i] = along;
    // SolveWaveNumbers may shorten the analysed range, and bins beyond it have a wave number of 0,
    // so the correction stops at the smaller count.
    const int analysed = b.analysedCount;
    SolveWaveNumbers(b);
    const double h = b.waterDepth, p = std::fabs(b.meanPressure);
    for (int i = 0; i < std::min(analysed, b.analysedCount); ++i) {
        const double k = b.waveNumber[i];
        const double q = std::cosh(k * (h - p)) / std::cosh(k * h);
        const double tp = b.tfPressure[i];
        b.pressureElevation[i] = static_cast<float>(tp * tp * b.pressureElevation[i] / (q * q));
    }
}

} // namespace wave

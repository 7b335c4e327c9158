#include "wavelib/Directional.h"

#include "wavelib/Results.h"
#include "wavelib/WaveRecords.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace wave {

namespace {

constexpr double kPi = 3.141592653589793;

bool IsMissing(float v)
{
    return !(std::fabs(v - kMissing) > 1e-4f);
}

struct Coefficients {
    float a1, b1, a2, b2;
};

Coefficients FromRecord(const void* rec, int i)
{
    using R = WaveSpectrum;
    return {-LoadAt<float>(rec, offsetof(R, fourier2), i), -LoadAt<float>(rec, offsetof(R, fourier1), i),
            -LoadAt<float>(rec, offsetof(R, fourier3), i), LoadAt<float>(rec, offsetof(R, fourier4), i)};
}

} // namespace

DirSpread DirectionAndSpread(double a1, double b1, uint8_t convention)
{
    double direction = (kPi / 2 - std::atan2(b1, a1)) * 180 / kPi;
    if (direction < 0)
        direction += 360;
    direction = std::fmod(direction, 360.0);
    if (convention) {
        direction -= 180;
        if (direction < 0)
            direction += 360;
    }
    const double r = std::min(1.0, std::sqrt(a1 * a1 + b1 * b1));
    double spread = std::sqrt(2 * (1 - r)) * 180 / kPi;
    spread = std::fmod(spread, 360.0);
    return {static_cast<float>(direction), static_cast<float>(spread)};
}

void SetFourierCoefficients(CWaveBurst& b, void* rec)
{
    using R = WaveSpectrum;
    const int n = std::clamp(Load<int32_t>(rec, offsetof(R, nf)), 0, kMaxGrid1);
    for (int i = 0; i < n; ++i) {
        const bool present = !IsMissing(LoadAt<float>(rec, offsetof(R, fourier1), i)) &&
                             !IsMissing(LoadAt<float>(rec, offsetof(R, fourier2), i));
        if (present) {
            const Coefficients c = FromRecord(rec, i);
            b.a1[i] = c.a1;
            b.b1[i] = c.b1;
            b.a2[i] = c.a2;
            b.b2[i] = c.b2;
            const DirSpread d = DirectionAndSpread(c.a1, c.b1, b.convention);
            b.direction[i] = d.direction;
            b.spread[i] = d.spread;
        } else {
            b.a1[i] = b.b1[i] = b.a2[i] = b.b2[i] = kMissing;
            b.direction[i] = b.spread[i] = kMissing;
            for (size_t at :
                 {offsetof(R, fourier1), offsetof(R, fourier2), offsetof(R, fourier3), offsetof(R, fourier4)})
                StoreAt<float>(rec, at, i, kMissing);
        }
        StoreAt<float>(rec, offsetof(R, direction), i, b.direction[i]);
        StoreAt<float>(rec, offsetof(R, spread), i, b.spread[i]);
    }
}

void DirectionalSpectrum(const CWaveBurst& b, void* rec)
{
    using R = WaveSpectrum;
    for (int i = 0; i < b.nf; ++i) {
        const Coefficients c = FromRecord(rec, i);
        const DirSpread d = DirectionAndSpread(c.a1, c.b1, b.convention);
        StoreAt<float>(rec, offsetof(R, direction), i, d.direction);
        StoreAt<float>(rec, offsetof(R, spread), i, d.spread);
    }
}

void FullWaveDirSpectrum(CWaveBurst& b, float* table)
{
    using C = std::complex<float>;
    const int bins = b.directionBins;
    const float alpha = b.convention == 1 ? static_cast<float>(kPi) : 0.0f;
    for (int i = 0; i < b.nf; ++i) {
        const C c1 = C(b.a1[i], b.b1[i]) * std::polar(1.0f, -alpha);
        const C c2 = C(b.a2[i], b.b2[i]) * std::polar(1.0f, -2 * alpha);
        const float divisor = 1 - std::norm(c1);
        const C phi1 = divisor != 0 && std::isfinite(divisor) ? (c1 - c2 * std::conj(c1)) / divisor
                                                              : C(std::nanf(""), std::nanf(""));
        const C phi2 = c2 - c1 * phi1;
        const float top = (C(1) - phi1 * std::conj(c1) - phi2 * std::conj(c2)).real();
        for (int k = 0; k < bins; ++k) {
            const float theta = static_cast<float>(kPi / 2 - 2 * kPi / bins * k);
            const C den = C(1) - phi1 * std::polar(1.0f, -theta) - phi2 * std::polar(1.0f, -2 * theta);
            const float value = top / (bins * std::norm(den));
            b.directionTable[i][k] = value;
            table[i * kMaxDirections + k] = b.a1[i] == kMissing ? kMissing : value < 0 ? 0.0f : value;
        }
    }
}

void FullDirSpectraWithEnergy(const CWaveBurst& b, float* table)
{
    const int limit = DirectionalLimit(b);
    for (int i = 0; i < b.nf; ++i)
        for (int k = 0; k < b.directionBins; ++k)
            table[i * kMaxDirections + k] = i > limit ? kMissing : b.spectrumUsed[i] * b.directionTable[i][k];
}

} // namespace wave

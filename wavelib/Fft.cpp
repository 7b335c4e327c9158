/*
 * Fourier transform of real samples, by way of an in-place radix-2 complex transform on
 * interleaved real and imaginary floats. RealFft widens the samples into the caller's work array,
 * transforms them there, and packs scaled coefficients back over the input. The length must be a
 * power of two, which is not checked.
 */
#include "wavelib/Fft.h"

#include <cmath>
#include <utility>

namespace wave {

void ComplexFft(float* data, int n, int sign)
{
    const int len = 2 * n;
    // Puts elements in bit-reversed order; j > i swaps each pair once. With n = 8, element 1
    // changes places with element 4.
    for (int i = 0, j = 0; i < len; i += 2) {
        if (j > i) {
            std::swap(data[j], data[i]);
            std::swap(data[j + 1], data[i + 1]);
        }
        int m = n;
        while (m >= 2 && j >= m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }
    for (int block = 2; block < len; block *= 2) {
        const int step = 2 * block;
        const double theta = 6.28318530717959 / (sign * block);
        // This is cos(theta) - 1 in a form that keeps its precision for small angles; the rotation
        // below adds it as an increment.
        const double sa = -2.0 * std::sin(0.5 * theta) * std::sin(0.5 * theta);
        const double sb = std::sin(theta);
        double ur = 1.0, ui = 0.0;
        for (int m = 0; m < block; m += 2) {
            for (int i = m; i < len; i += step) {
                const int j = i + block;
                const float tr = static_cast<float>(ur * data[j] - ui * data[j + 1]);
                const float ti = static_cast<float>(ur * data[j + 1] + ui * data[j]);
                data[j] = data[i] - tr;
                data[j + 1] = data[i + 1] - ti;
                data[i] += tr;
                data[i + 1] += ti;
            }
            // The old ur is needed for ui after ur has changed.
            const double next = ur;
            ur = ur + ur * sa - ui * sb;
            ui = ui + ui * sa + next * sb;
        }
    }
}

// work needs 2n floats, and n must be at least 4 for index h + 1 to lie inside x. For n = 8 the
// result is re0, re4, re1, re2, 0, im0, -im1, -im2; bin h - 1 has no place in it.
void RealFft(float* x, int n, float* work)
{
    for (int j = 0; j < n; ++j) {
        work[2 * j] = x[j];
        work[2 * j + 1] = 0.0f;
    }
    ComplexFft(work, n, 1);
    const int h = n / 2;
    // Dividing by n / 2 gives a unit cosine at a stored bin between the ends the value 1, but a
    // constant 1 gives 2 in x[0].
    const float scale = static_cast<float>(h);
    auto re = [&](int k) { return work[2 * k] / scale; };
    auto im = [&](int k) { return work[2 * k + 1] / scale; };
    x[0] = re(0);
    x[1] = re(h);
    for (int k = 1; k <= h - 2; ++k)
        x[k + 1] = re(k);
    x[h] = 0.0f;
    x[h + 1] = im(0);
    for (int k = 1; k <= h - 2; ++k)
        x[h + 1 + k] = -im(k);
}

} // namespace wave

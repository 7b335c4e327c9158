#pragma once

// Radix-2 transforms on single-precision data with double-precision twiddles.
namespace wave {

// In place on n interleaved complex points (re, im); n a power of two.
// Sign +1 sums with exp(+i 2 pi j k / n).
void ComplexFft(float* data, int n, int sign);

// Transforms n real values in place into the packed real (0..n/2-1) and
// imaginary (n/2..n-1) arrays; `work` holds 2n floats.
void RealFft(float* series, int n, float* work);

} // namespace wave

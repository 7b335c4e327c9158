#pragma once

#include <cstdint>

// Distances along a slanted beam and vertical distances, the echo-peak search
// of a probe check and the range of a bistatic probe sample.
namespace instrument {

constexpr double kDefaultBeamAngle = 25.0;

// The beam slant angle in degrees behind every along-beam to vertical
// conversion: 25, or 20 for the heads that say so. Each thread keeps its own,
// so that a file converted on a worker leaves the window's angle alone; a
// conversion's own threads never read it, but take the file's angle.
extern thread_local double BeamAngle;

// Rounded half away from zero to 0.01.
double BeamToVertical(double alongBeam);
double VerticalToBeam(double vertical);
// Rounded to `digits` decimals; below 0 counts as 0.
double BeamToVerticalDigits(int digits, double alongBeam);
// Rounded to 5 decimals.
double VerticalToBeamFine(double vertical);
// The same at the angle given: what converts a file's distances, on any
// thread, takes the file's angle with it.
double BeamToVerticalAt(double angle, double alongBeam);
double BeamToVerticalDigitsAt(double angle, int digits, double alongBeam);
double VerticalToBeamFineAt(double angle, double vertical);

// Position of the echo peak in `count` amplitude samples, or -1.
float FindEchoPeak(const uint8_t* samples, int count);
// The peaks of up to three beams whose samples follow one another, and their
// combination, or -1. `beamPeaks` gets three entries, 0 for beams not present.
float CombineEchoPeaks(const uint8_t* samples, int beams, int samplesPerBeam, float* beamPeaks);

// Distance from the probe along its transmit axis of receive sample `index`
// at `soundSpeed` m/s, or -99999 before the first echo can arrive.
double RangeFromSampleIndex(int index, double soundSpeed);

} // namespace instrument

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace devlink {

// The twelve calibration words of the head block (byte 150): the soft-iron
// matrix row by row (x 32767), then the hard-iron offsets x, y, z (x -100).
constexpr size_t kCompassCalSetWords = 12;
constexpr size_t kCompassCalSetOffset = 150;
using CompassCalSet = std::array<int16_t, kCompassCalSetWords>;

// Rounds half away from zero into a 16-bit word; values beyond it saturate,
// and NaN becomes 0.
int16_t RoundToInt16(double value);

// Turns the raw magnetometer samples of one calibration step into a
// soft-iron matrix and hard-iron offsets. The link's reader feeds it; the
// calibration dialogs start a step and compute after the reader stopped.
class CCompassCalib {
public:
    enum Step : int32_t {
        kFirstRotation = 0,  // Z axis down
        kSecondRotation = 1, // Z axis up
        kRotationAboutY = 2,
        kRotationAboutX = 3,
        kSingleRotation = 10,
    };

    CCompassCalib();
    virtual ~CCompassCalib() = default;

    // Begins a step: empties the sample lists (room for 2000 each) and
    // starts collecting; the working set stays.
    void Reset(int32_t step, bool resetAxisScaling);
    // Appends one raw sample while a step collects; outside a step the
    // samples are not kept. A step keeps at most 100 000; false once full.
    bool AddSample(int16_t x, int16_t y, int16_t z);
    // Computes the step; collection ends. False with too few samples, a field
    // that did not turn in the step's plane, a singular matrix or a result
    // that is not finite; the working set is then as it was before.
    bool Compute();
    // Loads the instrument's set as the working set.
    void SetCalibration(const int16_t set[kCompassCalSetWords]);
    // Writes the working set into `set`, which holds the instrument's present
    // values. False, and `set` untouched, when no step has been computed
    // since the last load.
    bool GetCalibration(int16_t set[kCompassCalSetWords]) const;
    // v := M^-1 v; false, v unchanged, when M has no inverse.
    bool TransformByInverse(double v[3]) const;
    static double EstimateCrossTerm(const std::vector<double>& a, const std::vector<double>& b);

    int32_t GetStep() const { return m_step; }
    bool GetResetAxisScaling() const { return m_resetAxisScaling; }
    bool IsCollecting() const { return m_collecting; }
    size_t GetSampleCount() const { return m_samplesX.size(); }
    std::array<int16_t, 3> GetSample(size_t i) const { return {m_samplesX.at(i), m_samplesY.at(i), m_samplesZ.at(i)}; }
    int32_t GetOffAxisCount() const { return m_offAxisCount; }
    double GetEstimatedMaxError() const { return m_estimatedMaxError; }
    const std::array<double, 12>& GetWorkingSet() const { return m_m; }
    bool HasResult() const { return m_hasResult; }

    // Set by the link before each sample: the Z axis points down.
    bool m_zFlipped = false;

private:
    struct Extremes {
        double maxX = 0, minX = 0, maxY = 0, minY = 0, maxZ = 0, minZ = 0;
    };
    static Extremes ExtremesOf(const std::vector<double>& x, const std::vector<double>& y,
                               const std::vector<double>& z);
    bool ComputeStep();
    // Whether the field spanned a range on both axes of the step's rotation.
    bool Turned(const Extremes& e) const;

    int32_t m_step = kFirstRotation;
    bool m_resetAxisScaling = false;
    bool m_collecting = false;
    bool m_hasResult = false;
    std::vector<int16_t> m_samplesX, m_samplesY, m_samplesZ;
    int32_t m_offAxisCount = 0;
    Extremes m_first, m_second;
    std::vector<double> m_firstX, m_firstY, m_firstZ;
    std::array<double, 12> m_m{};
    double m_estimatedMaxError = 0.0;
};

} // namespace devlink

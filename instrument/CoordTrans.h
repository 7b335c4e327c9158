#pragma once

#include "base/Matrix.h"
#include "instrument/ConfigTypes.h"

#include <array>
#include <cstdint>
#include <string>

namespace instrument {

// Turns velocities between beam, XYZ and ENU coordinates with the head's
// transformation matrix and the instrument's heading, pitch and roll.
class CCoordTrans {
public:
    CCoordTrans();
    virtual ~CCoordTrans() = default;

    // `headMatrix` holds the head's nine values (1/4096 units) row by row;
    // `flip` marks an instrument looking down. Computes the transform for
    // heading, pitch and roll 0.
    bool SetHeadTransform(int from, int to, const int16_t headMatrix[9], bool flip);
    // Degrees.
    bool SetAttitude(double heading, double pitch, double roll);
    // out = T x in, one value per beam.
    bool Transform(const double* in, double* out);
    const std::string& GetErrorText() const { return m_errorText; }

private:
    math::matrix ComputeTransform() const;
    void SetTransform(const math::matrix& transform);

    math::matrix m_heading;  // H
    math::matrix m_tilt;     // P
    math::matrix m_rotation; // H x P
    // T row by row, so that turning a sample allocates nothing.
    std::array<double, 9> m_transform{1, 0, 0, 0, 1, 0, 0, 0, 1};
    int m_from = kCoordBEAM;
    int m_to = kCoordBEAM;
    bool m_bFlip = false;
    std::string m_errorText;
    math::matrix m_head;        // A: beam to XYZ
    math::matrix m_headFlipped; // A': A with its second and third rows negated
};

} // namespace instrument

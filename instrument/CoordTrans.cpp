/*
 * Builds one 3x3 matrix that takes velocities from one coordinate system to another and applies it
 * to samples. SetHeadTransform comes first, as it stores the head matrix, the two systems and the
 * orientation; SetAttitude then rebuilds the matrix for each new heading, pitch and roll.
 * Transform only multiplies by the stored result, so it uses the last attitude that was set
 * successfully.
 */
#include "instrument/CoordTrans.h"

#include <algorithm>
#include <cmath>

namespace instrument {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kHeadScale = 4096.0;

math::matrix Identity3()
{
    math::matrix m(3, 3);
    m.Identity();
    return m;
}

// An instrument looking down turns its Y and Z axes over.
math::matrix Flipped(math::matrix m, bool flip)
{
    // Negating columns 1 and 2 of a matrix turns the axes over before it is applied. Negating rows
    // 1 and 2 of the head matrix, as m_headFlipped does, has the same effect from the other side,
    // so both routes to ENU agree.
    if (flip)
        for (size_t r = 0; r < m.GetRows(); ++r)
            for (size_t c = 1; c < m.GetColumns(); ++c)
                m(r, c) = -m(r, c);
    return m;
}

math::matrix Inverse(math::matrix m)
{
    return m.Inv();
}

} // namespace

CCoordTrans::CCoordTrans()
    : m_heading(Identity3()), m_tilt(Identity3()), m_rotation(Identity3()), m_head(Identity3()),
      m_headFlipped(Identity3())
{
}

void CCoordTrans::SetTransform(const math::matrix& transform)
{
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c)
            m_transform[r * 3 + c] = transform(r, c);
}

bool CCoordTrans::SetHeadTransform(int from, int to, const int16_t headMatrix[9], bool flip)
{
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) {
            // A stored 4096 stands for 1.0 and -2048 for -0.5.
            const double value = headMatrix[r * 3 + c] / kHeadScale;
            m_head(r, c) = value;
            m_headFlipped(r, c) = r == 0 ? value : -value;
        }
    m_from = from;
    m_to = to;
    m_bFlip = flip;
    // If SetAttitude fails below, the identity stays in place rather than a matrix made for the
    // previous head.
    SetTransform(Identity3());
    return SetAttitude(0.0, 0.0, 0.0);
}

bool CCoordTrans::SetAttitude(double heading, double pitch, double roll)
{
    try {
        // Heading 0 is exact so that a level, unturned instrument maps X onto north.
        const double a = (heading - 90.0) / kDegreesPerRadian;
        const double c = heading == 0.0 ? 0.0 : std::cos(a);
        const double s = heading == 0.0 ? -1.0 : std::sin(a);
        // Heading 90 makes this the identity, with X pointing east.
        const double h[9] = {c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0};
        const double cp = std::cos(pitch / kDegreesPerRadian), sp = std::sin(pitch / kDegreesPerRadian);
        const double cr = std::cos(roll / kDegreesPerRadian), sr = std::sin(roll / kDegreesPerRadian);
        const double p[9] = {cp, -sp * sr, -cr * sp, 0.0, cr, -sr, sp, sr * cp, cr * cp};
        m_heading = math::matrix(3, 3, h);
        m_tilt = math::matrix(3, 3, p);
        m_rotation = m_heading * m_tilt;
        SetTransform(ComputeTransform());
        return true;
    } catch (const math::matrix_error& e) {
        // m_transform keeps its previous values here, though for an unknown system m_rotation
        // already holds the new attitude.
        m_errorText = e.what();
        return false;
    }
}

math::matrix CCoordTrans::ComputeTransform() const
{
    auto known = [](int system) { return system >= kCoordENU && system <= kCoordBEAM; };
    if (!known(m_from) || !known(m_to))
        throw math::matrix_error("Unknown coordinate system");
    const math::matrix& head = m_bFlip ? m_headFlipped : m_head;
    // With both systems within 0 to 2 each pair gets its own number: beam to ENU is 2 * 3 + 0 = 6.
    // The range check above is what leaves only 7 for the default.
    switch (m_from * 3 + m_to) {
    case kCoordENU * 3 + kCoordENU:
    case kCoordXYZ * 3 + kCoordXYZ:
    case kCoordBEAM * 3 + kCoordBEAM:
        return Identity3();
    case kCoordENU * 3 + kCoordXYZ:
        return Inverse(Flipped(m_rotation, m_bFlip));
    case kCoordENU * 3 + kCoordBEAM:
        return Inverse(m_rotation * head);
    case kCoordXYZ * 3 + kCoordENU:
        return Flipped(m_rotation, m_bFlip);
    case kCoordXYZ * 3 + kCoordBEAM:
        // Between beam and XYZ neither the attitude nor the flip plays a part, as both belong to
        // the instrument itself.
        return Inverse(m_head);
    case kCoordBEAM * 3 + kCoordENU:
        return m_rotation * head;
    default: // beam to XYZ
        return m_head;
    }
}

bool CCoordTrans::Transform(const double* in, double* out)
{
    // Each sum starts from 0.0 and adds in column order, as the matrix
    // product does, so that every result (and the sign of a zero) is the same.
    double result[3];
    for (size_t r = 0; r < 3; ++r) {
        double sum = 0.0;
        for (size_t k = 0; k < 3; ++k)
            sum += m_transform[r * 3 + k] * in[k];
        result[r] = sum;
    }
    // Copying at the end allows `in` and `out` to be the same array.
    std::copy(result, result + 3, out);
    return true;
}

} // namespace instrument

#include "instrument/CoordTrans.h"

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
    : m_heading(Identity3()), m_tilt(Identity3()), m_rotation(Identity3()), m_transform(Identity3()), m_input(3, 1),
      m_output(3, 1), m_head(Identity3()), m_headFlipped(Identity3())
{
}

bool CCoordTrans::SetHeadTransform(int from, int to, const int16_t headMatrix[9], bool flip)
{
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) {
            const double value = headMatrix[r * 3 + c] / kHeadScale;
            m_head(r, c) = value;
            m_headFlipped(r, c) = r == 0 ? value : -value;
        }
    m_from = from;
    m_to = to;
    m_bFlip = flip;
    m_nBeams = 3;
    m_transform = Identity3();
    return SetAttitude(0.0, 0.0, 0.0);
}

bool CCoordTrans::SetAttitude(double heading, double pitch, double roll)
{
    try {
        // Heading 0 is exact so that a level, unturned instrument maps X onto north.
        const double a = (heading - 90.0) / kDegreesPerRadian;
        const double c = heading == 0.0 ? 0.0 : std::cos(a);
        const double s = heading == 0.0 ? -1.0 : std::sin(a);
        const double h[9] = {c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0};
        const double cp = std::cos(pitch / kDegreesPerRadian), sp = std::sin(pitch / kDegreesPerRadian);
        const double cr = std::cos(roll / kDegreesPerRadian), sr = std::sin(roll / kDegreesPerRadian);
        const double p[9] = {cp, -sp * sr, -cr * sp, 0.0, cr, -sr, sp, sr * cp, cr * cp};
        m_heading = math::matrix(3, 3, h);
        m_tilt = math::matrix(3, 3, p);
        m_rotation = m_heading * m_tilt;
        m_transform = ComputeTransform();
        return true;
    } catch (const math::matrix_error& e) {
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
        return Inverse(m_head);
    case kCoordBEAM * 3 + kCoordENU:
        return m_rotation * head;
    default: // beam to XYZ
        return m_head;
    }
}

bool CCoordTrans::Transform(const double* in, double* out)
{
    try {
        m_input.SetSize(m_nBeams, 1);
        for (int i = 0; i < m_nBeams; ++i)
            m_input(i, 0) = in[i];
        m_output = m_transform * m_input;
        for (int i = 0; i < m_nBeams; ++i)
            out[i] = m_output(i, 0);
        return true;
    } catch (const math::matrix_error& e) {
        m_errorText = e.what();
        return false;
    }
}

} // namespace instrument

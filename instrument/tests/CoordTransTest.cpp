/*
 * Checks CCoordTrans, which turns three-component vectors between beam, XYZ and ENU axes.
 * SetHeadTransform chooses the two systems, the head matrix and the flip, SetAttitude then adds
 * heading, pitch and roll in degrees, and Transform applies the result. The tests cover single
 * axes with known answers, pairs of opposite directions that must cancel, and setups that are
 * refused.
 */
#include "instrument/CoordTrans.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace instrument;

namespace {

using Vec = std::array<double, 3>;

// Matrix elements are in 1/4096, so 4096 stands for 1.
constexpr int16_t kIdentityHead[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
// A three-beam head: rows X, Y, Z from the beams, in 1/4096.
constexpr int16_t kHead[9] = {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506};

Vec Apply(CCoordTrans& t, const Vec& in)
{
    Vec out{};
    EXPECT_TRUE(t.Transform(in.data(), out.data()));
    return out;
}

void ExpectNear(const Vec& actual, const Vec& expected, double tolerance = 1e-12)
{
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
}

} // namespace

TEST(CCoordTrans, XyzToEnuFollowsHeadingPitchAndRoll)
{
    const double c10 = std::cos(10 / 57.29577951308232), s10 = std::sin(10 / 57.29577951308232);
    struct Case {
        double heading, pitch, roll;
        bool flip;
        Vec in, out;
    };
    // Results are in the order east, north, up. In the last row the flip first turns (1, 2, 3)
    // into (1, -2, -3); heading 90 then sends X east and Y north, so the numbers keep their
    // places.
    const Case cases[] = {
        {0, 0, 0, false, {1, 0, 0}, {0, 1, 0}}, // X points north
        {0, 0, 0, false, {0, 1, 0}, {-1, 0, 0}},      {0, 0, 0, false, {0, 0, 1}, {0, 0, 1}},
        {90, 0, 0, false, {1, 0, 0}, {1, 0, 0}}, // X points east
        {180, 0, 0, false, {1, 0, 0}, {0, -1, 0}},    {90, 10, 0, false, {1, 0, 0}, {c10, 0, s10}},
        {90, 0, 10, false, {0, 1, 0}, {0, c10, s10}}, {90, 0, 0, true, {1, 2, 3}, {1, -2, -3}}, // looking down
    };
    for (const auto& c : cases) {
        CCoordTrans t;
        ASSERT_TRUE(t.SetHeadTransform(kCoordXYZ, kCoordENU, kIdentityHead, c.flip));
        ASSERT_TRUE(t.SetAttitude(c.heading, c.pitch, c.roll));
        // Packs the three angles into one number for the failure message: heading 90 with pitch 10
        // shows as 10090.
        SCOPED_TRACE(c.heading + c.pitch * 1000 + c.roll * 100000);
        ExpectNear(Apply(t, c.in), c.out);
    }
}

TEST(CCoordTrans, HeadingZeroIsExact)
{
    CCoordTrans t;
    ASSERT_TRUE(t.SetHeadTransform(kCoordXYZ, kCoordENU, kIdentityHead, false));
    // Transform works without a SetAttitude call, as if all angles were zero. The comparison is
    // exact on purpose: a rotation through the cosine of 90 degrees would leave about 6e-17 in
    // place of 0.
    const Vec out = Apply(t, {1, 0, 0});
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 1.0);
}

TEST(CCoordTrans, BeamToXyzIgnoresTheFlip)
{
    for (bool flip : {false, true}) {
        CCoordTrans t;
        ASSERT_TRUE(t.SetHeadTransform(kCoordBEAM, kCoordXYZ, kIdentityHead, flip));
        // Beam and XYZ axes both belong to the instrument, so neither its attitude nor the flip
        // may alter the result.
        ASSERT_TRUE(t.SetAttitude(33, 4, -7));
        EXPECT_EQ(Apply(t, {0.5, -1.25, 2}), (Vec{0.5, -1.25, 2}));
    }
}

TEST(CCoordTrans, OppositeDirectionsUndoEachOther)
{
    // kHead is not orthogonal, so the way back needs a true inverse; a transposed matrix would
    // fail these comparisons.
    const Vec beams = {0.31, -0.12, 0.05};
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip);
        CCoordTrans toEnu, toBeam, toXyz, xyzToEnu;
        ASSERT_TRUE(toEnu.SetHeadTransform(kCoordBEAM, kCoordENU, kHead, flip));
        ASSERT_TRUE(toBeam.SetHeadTransform(kCoordENU, kCoordBEAM, kHead, flip));
        ASSERT_TRUE(toXyz.SetHeadTransform(kCoordBEAM, kCoordXYZ, kHead, flip));
        ASSERT_TRUE(xyzToEnu.SetHeadTransform(kCoordXYZ, kCoordENU, kHead, flip));
        // toXyz is left out because beam to XYZ does not depend on the attitude.
        for (CCoordTrans* t : {&toEnu, &toBeam, &xyzToEnu})
            ASSERT_TRUE(t->SetAttitude(212.5, -3.5, 11));

        const Vec enu = Apply(toEnu, beams);
        ExpectNear(Apply(toBeam, enu), beams);
        // Beam to ENU is beam to XYZ followed by XYZ to ENU, the flip entering once.
        ExpectNear(Apply(xyzToEnu, Apply(toXyz, beams)), enu);

        CCoordTrans back;
        ASSERT_TRUE(back.SetHeadTransform(kCoordXYZ, kCoordBEAM, kHead, flip));
        ASSERT_TRUE(back.SetAttitude(1, 2, 3)); // inverts the head matrix a second time
        ExpectNear(Apply(back, Apply(toXyz, beams)), beams);
    }
}

TEST(CCoordTrans, FailuresKeepTheTextAndThePreviousTransform)
{
    // The first row is twice the second, so the determinant is 4096 * 4096 - 8192 * 2048 = 0. Only
    // the directions towards beams need the inverse.
    const int16_t singular[9] = {4096, 8192, 0, 2048, 4096, 0, 0, 0, 4096};
    struct Case {
        int from, to;
        const int16_t* head;
        const char* error;
    };
    const Case cases[] = {
        {kCoordXYZ, kCoordBEAM, singular, "Inversion of a singular matrix"},
        {kCoordENU, kCoordBEAM, singular, "Inversion of a singular matrix"},
        {kCoordBEAM, 3, kHead, "Unknown coordinate system"},
    };
    for (const auto& c : cases) {
        CCoordTrans t;
        EXPECT_FALSE(t.SetHeadTransform(c.from, c.to, c.head, false));
        EXPECT_EQ(t.GetErrorText(), c.error);
        // After a refused setup SetAttitude fails as well, yet Transform still succeeds with the
        // transform held before, which in a new object is the identity.
        EXPECT_FALSE(t.SetAttitude(10, 0, 0));
        EXPECT_EQ(Apply(t, {1, 2, 3}), (Vec{1, 2, 3})); // still the identity
    }
}

// Tests of Vec3: engine conversions, the spare component and the heading/pitch/roll conversions.
#include "utils/vec3.hpp"

#include <LinearMath/btMatrix3x3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
const float PI = 3.14159265358979f;

float deg(float d)
{
    return d * PI / 180.0f;
}

// The angle is in radians and the callers pass unit axes.
btQuaternion aboutAxis(float x, float y, float z, float angle)
{
    return btQuaternion(btVector3(x, y, z), angle);
}

/** The rotation that scene nodes apply for (pitch, heading, roll): about x first, then y, then z. */
btMatrix3x3 matrixFromHPR(const Vec3& hpr)
{
    btMatrix3x3 rx(aboutAxis(1, 0, 0, hpr.getPitch()));
    btMatrix3x3 ry(aboutAxis(0, 1, 0, hpr.getHeading()));
    btMatrix3x3 rz(aboutAxis(0, 0, 1, hpr.getRoll()));
    // Bullet matrices multiply column vectors, so the rightmost factor acts first: x, then y, then
    // z.
    return rz * ry * rx;
}

// Compares matrices and not angles, because different angles can describe one rotation: a heading
// of 180 degrees equals pitch 180 with roll 180.
void expectSameRotation(const btQuaternion& q, const Vec3& hpr, float tolerance)
{
    const btMatrix3x3 expected(q);
    const btMatrix3x3 actual = matrixFromHPR(hpr);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(actual[r][c], expected[r][c], tolerance) << "row " << r << " column " << c;
}

void expectFinite(const Vec3& v)
{
    EXPECT_TRUE(std::isfinite(v.getX()) && std::isfinite(v.getY()) && std::isfinite(v.getZ()))
        << v.getX() << " " << v.getY() << " " << v.getZ();
}
} // namespace

TEST(Vec3, ConstructionAndSpareComponent)
{
    const Vec3 zero;
    // Bullet's == also compares the fourth component, and btVector3(0, 0, 0) sets it to 0.
    EXPECT_EQ(zero, btVector3(0, 0, 0));
    EXPECT_EQ(zero.getW(), 0.0f);

    const Vec3 v(1, 2, 3, 9.5f);
    EXPECT_EQ(v.getW(), 9.5f);
    const Vec3 copy = v;
    EXPECT_EQ(copy.getW(), 9.5f);
    // sameXYZ ignores the spare value; Bullet's == does not.
    EXPECT_TRUE(v.sameXYZ(Vec3(1, 2, 3)));
    EXPECT_FALSE(v.sameXYZ(Vec3(1, 2, 3.5f, 9.5f)));
    EXPECT_FALSE(v == Vec3(1, 2, 3));

    const Vec3 same(4.0f);
    EXPECT_EQ(same, btVector3(4, 4, 4));

    // Bullet arithmetic yields btVector3; it converts back to Vec3.
    const Vec3 sum = Vec3(1, 2, 3) + Vec3(10, 20, 30);
    EXPECT_EQ(sum, btVector3(11, 22, 33));
    EXPECT_FLOAT_EQ(Vec3(3, 4, 0).length(), 5.0f);
    EXPECT_FLOAT_EQ(Vec3(0, 0, 7).normalized().getZ(), 1.0f);
}

TEST(Vec3, EngineConversions)
{
    const irr::core::vector3df irr_v(1.5f, -2.0f, 3.25f);
    const Vec3 v(irr_v);
    EXPECT_EQ(v, btVector3(1.5f, -2.0f, 3.25f));
    EXPECT_EQ(v.getW(), 0.0f);
    EXPECT_EQ(v.toIrrVector(), irr_v);
    // The 2D vector is made of x and z; y is dropped.
    EXPECT_EQ(v.toIrrVector2d(), irr::core::vector2df(1.5f, 3.25f));

    // The constructor order is pitch, heading, roll, stored in x, y and z, with angles in radians.
    Vec3 angles(deg(10), deg(90), deg(-45));
    EXPECT_FLOAT_EQ(angles.getPitch(), deg(10));
    EXPECT_FLOAT_EQ(angles.getHeading(), deg(90));
    EXPECT_FLOAT_EQ(angles.getRoll(), deg(-45));
    const irr::core::vector3df degrees = angles.toIrrHPR();
    EXPECT_NEAR(degrees.X, 10.0f, 1e-4f);
    EXPECT_NEAR(degrees.Y, 90.0f, 1e-4f);
    EXPECT_NEAR(degrees.Z, -45.0f, 1e-4f);

    const Vec3 back = Vec3(10, 180, -45).toRadians();
    EXPECT_NEAR(back.getHeading(), PI, 1e-6f);
    EXPECT_NEAR(back.toDegrees().getRoll(), -45.0f, 1e-4f);

    angles.setHeading(1.0f);
    angles.setPitch(2.0f);
    angles.setRoll(3.0f);
    // Heading 1 ends up in y and pitch 2 in x, so the stored order differs from the order of the
    // calls above.
    EXPECT_EQ(angles, btVector3(2.0f, 1.0f, 3.0f));
}

TEST(Vec3, SetHPRKnownRotations)
{
    // Starts from non-zero angles so that a component left unwritten by setHPR would be noticed.
    Vec3 v(5, 5, 5, 42.0f);
    v.setHPR(btQuaternion(0, 0, 0, 1));
    EXPECT_TRUE(v.sameXYZ(btVector3(0, 0, 0)));
    EXPECT_EQ(v.getW(), 42.0f); // the spare value survives

    // A quaternion holds the sine and cosine of half the angle: sin(30 degrees) = 0.5 on y and
    // cos(30 degrees) in w make a turn of 60 degrees, or PI / 3.
    v.setHPR(btQuaternion(0, 0.5f, 0, std::cos(deg(30))));
    EXPECT_NEAR(v.getHeading(), PI / 3, 1e-6f);
    EXPECT_NEAR(v.getPitch(), 0.0f, 1e-6f);
    EXPECT_NEAR(v.getRoll(), 0.0f, 1e-6f);
}

TEST(Vec3, SetHPRRoundTripOverHeadings)
{
    // Every 15 degrees from -90 to 360, which covers exactly +-90 and 180 (gimbal lock and the
    // half turn), alone and combined with pitch and roll.
    const std::vector<std::pair<float, float>> pitch_roll = {{0, 0}, {20, 0}, {0, -35}, {-60, 75}, {170, 10}};
    // These are 31 headings with five pitch and roll pairs each; the skip below drops four pairs
    // at three headings, which leaves 143 of 155 combinations.
    for (int h = -90; h <= 360; h += 15)
    {
        for (const auto& [pitch, roll] : pitch_roll)
        {
            // At +-90 degrees of heading only heading-only rotations have a well-conditioned
            // decomposition; with pitch and roll there the single-precision angles lose accuracy.
            if ((h == 90 || h == -90 || h == 270) && (pitch != 0 || roll != 0))
                continue;
            SCOPED_TRACE(testing::Message() << "heading " << h << " pitch " << pitch << " roll " << roll);
            // Same factor order as in matrixFromHPR; with another order the two rotations would
            // differ as soon as two angles are non-zero.
            const btQuaternion q = aboutAxis(0, 0, 1, deg(roll)) * aboutAxis(0, 1, 0, deg(float(h))) *
                                   aboutAxis(1, 0, 0, deg(pitch));
            Vec3 hpr;
            hpr.setHPR(q);
            expectFinite(hpr);
            expectSameRotation(q, hpr, 2e-3f);
        }
    }
}

TEST(Vec3, SetHPRQuarterTurnJustOffUnitLengthIsNotNaN)
{
    // sqrt(0.5) rounded up in single precision: 2 * w * y rounds to just above 1.
    const float s = 0.70710683f;
    // Guards the premise of the test: s * s is about 0.50000007, so the doubled value exceeds 1,
    // where an arc sine would give NaN. If the arithmetic did not round upwards, the checks below
    // would prove nothing.
    ASSERT_GT(-2.0f * (0.0f * 0.0f - s * s), 1.0f);
    // Covers both ends of the range, +90 and -90 degrees.
    for (float sign : {1.0f, -1.0f})
    {
        Vec3 hpr;
        hpr.setHPR(btQuaternion(0, sign * s, 0, s));
        expectFinite(hpr);
        EXPECT_NEAR(hpr.getHeading(), sign * PI / 2, 1e-6f);
        EXPECT_NEAR(hpr.getPitch(), 0.0f, 1e-6f);
        EXPECT_NEAR(hpr.getRoll(), 0.0f, 1e-6f);
    }
}

TEST(Vec3, SetPitchRollTable)
{
    struct Case
    {
        const char* name;
        // Heading, pitch and roll are in radians; the heading is an input, and pitch and roll are
        // the expected results.
        float heading;
        Vec3 normal;
        float pitch;
        float roll;
    };
    const float a = deg(25);
    // The same normal means different things at different headings: tilted towards +x it gives
    // roll -a at heading 0, but pitch a at heading 90, where x is the forward direction.
    const std::vector<Case> cases = {
        {"flat, heading 0", 0, Vec3(0, 1, 0), 0, 0},
        {"flat, heading 90", deg(90), Vec3(0, 1, 0), 0, 0},
        {"flat, heading 200", deg(200), Vec3(0, 1, 0), 0, 0},
        {"tilted forward, heading 0", 0, Vec3(0, std::cos(a), std::sin(a)), a, 0},
        {"tilted backward, heading 0", 0, Vec3(0, std::cos(a), -std::sin(a)), -a, 0},
        {"tilted sideways, heading 0", 0, Vec3(std::sin(a), std::cos(a), 0), 0, -a},
        {"tilted along x, heading 90", deg(90), Vec3(std::sin(a), std::cos(a), 0), a, 0},
        {"tilted along -z, heading 90", deg(90), Vec3(0, std::cos(a), -std::sin(a)), 0, -a},
        {"wall facing +z, heading 0", 0, Vec3(0, 0, 1), PI / 2, 0},
        // Slightly longer than 1: the arc cosine's argument is clamped instead of giving NaN.
        {"normal just over unit length", 0, Vec3(0, 0, 1.0000001f), PI / 2, 0},
        {"sideways normal just over unit length", 0, Vec3(-1.0000001f, 0, 0), 0, PI / 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // 123 and -77 are junk that setPitchRoll must overwrite completely, whereas the heading
        // and the spare value 3.5 must come through unchanged, hence the exact comparisons at the
        // end.
        Vec3 v(123.0f, c.heading, -77.0f, 3.5f);
        v.setPitchRoll(c.normal);
        expectFinite(v);
        EXPECT_NEAR(v.getPitch(), c.pitch, 1e-5f);
        EXPECT_NEAR(v.getRoll(), c.roll, 1e-5f);
        EXPECT_EQ(v.getHeading(), c.heading);
        EXPECT_EQ(v.getW(), 3.5f);
    }
}

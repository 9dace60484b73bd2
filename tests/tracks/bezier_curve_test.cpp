// Tests of Bezier curves: points and tangents against values worked out by hand, and short curves.
#include "tracks/bezier_curve.hpp"

#include "io/xml_node.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace
{
class BezierCurveTest : public ::testing::Test
{
protected:
    void SetUp() override { TestEnv::startFileManager(); }
    void TearDown() override { TestEnv::stopFileManager(); }

    std::unique_ptr<BezierCurve> curve(const std::string& points)
    {
        const std::string path = m_dirs.tmp().write("curve.xml", "<curve>" + points + "</curve>");
        XMLNode node(path);
        return std::make_unique<BezierCurve>(node);
    }

    /** Three points; the handles of the middle point are collinear, those of the ends are not
     *  symmetric, so that a mixed-up handle gives another result. */
    std::unique_ptr<BezierCurve> threePoints()
    {
        return curve("<point c=\"0 0 0\" h1=\"-1 0 0\" h2=\"1 0 0\"/>"
                     "<p c=\"3 3 0\" h1=\"2 3 0\" h2=\"4 3 0\"/>"
                     "<end c=\"6 0 0\" h1=\"6 2 0\" h2=\"7 0 0\"/>");
    }

    TestEnv::GameDirs m_dirs;
};

void expectNear(const Vec3& expected, const Vec3& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.getX(), actual.getX(), tolerance);
    EXPECT_NEAR(expected.getY(), actual.getY(), tolerance);
    EXPECT_NEAR(expected.getZ(), actual.getZ(), tolerance);
}

/** The derivative by a central difference (one-sided at the ends). */
Vec3 tangent(const BezierCurve& c, float t, float lo, float hi)
{
    const float h = 1e-3f;
    const float a = std::max(lo, t - h), b = std::min(hi, t + h);
    const btVector3 d = (c.getXYZ(b) - c.getXYZ(a)) / (b - a);
    return Vec3(d);
}
} // namespace

TEST_F(BezierCurveTest, PointsOfAThreePointCurve)
{
    const auto c = threePoints();
    ASSERT_EQ(3u, c->getNumPoints());
    struct Case
    {
        float t;
        Vec3 expected;
    };
    // Worked out with the Bernstein form (1-u)^3 P0 + 3u(1-u)^2 P1 + 3u^2(1-u) P2 + u^3 P3.
    const Case cases[] = {
        {0.0f, Vec3(0, 0, 0)},          {0.25f, Vec3(0.75f, 0.46875f, 0)},
        {0.5f, Vec3(1.5f, 1.5f, 0)},    {1.0f, Vec3(3, 3, 0)},
        {1.5f, Vec3(4.875f, 2.25f, 0)}, {2.0f, Vec3(6, 0, 0)},
        {2.5f, Vec3(6, 0, 0)},          {100.0f, Vec3(6, 0, 0)},
        {-1.0f, Vec3(0, 0, 0)},         {std::numeric_limits<float>::quiet_NaN(), Vec3(0, 0, 0)},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.t);
        const Vec3 p = c->getXYZ(k.t);
        expectNear(k.expected, p);
        EXPECT_EQ(0.0f, p.getW());
        expectNear(Vec3(0, 0, 0), c->getHPR(k.t));
    }
}

TEST_F(BezierCurveTest, TangentsFollowTheHandles)
{
    const auto c = threePoints();
    // At a segment start the curve leaves towards h2 (3 (h2 - c)); it arrives at the next point
    // from h1 (3 (c - h1)); in the middle of segment 0 the derivative is 3/4 (P3 + P2 - P1 - P0).
    expectNear(Vec3(3, 0, 0), tangent(*c, 0.0f, 0.0f, 2.0f), 1e-2f);
    expectNear(Vec3(3, 4.5f, 0), tangent(*c, 0.5f, 0.0f, 2.0f), 1e-2f);
    expectNear(Vec3(3, 0, 0), tangent(*c, 1.0f, 0.0f, 2.0f), 1e-2f);
    expectNear(Vec3(0, -6, 0), tangent(*c, 2.0f, 0.0f, 2.0f), 1e-2f);
}

TEST_F(BezierCurveTest, StraightCurveWithHandlesAtItsThirdsIsEvenlyParametrised)
{
    const auto c =
        curve("<p c=\"0 0 0\" h1=\"0 0 0\" h2=\"1 2 3\"/><p c=\"3 6 9\" h1=\"2 4 6\" h2=\"3 6 9\"/>");
    for (float t : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f})
        expectNear(Vec3(3 * t, 6 * t, 9 * t), c->getXYZ(t));
}

TEST_F(BezierCurveTest, CurvesWithFewerThanTwoPoints)
{
    const auto none = curve("");
    EXPECT_EQ(0u, none->getNumPoints());
    const auto one = curve("<p c=\"1 2 3\" h1=\"0 0 0\" h2=\"5 5 5\"/>");
    for (float t : {-2.0f, 0.0f, 0.5f, 1.0f, 7.0f})
    {
        SCOPED_TRACE(t);
        expectNear(Vec3(0, 0, 0), none->getXYZ(t));
        expectNear(Vec3(1, 2, 3), one->getXYZ(t));
    }
}

TEST_F(BezierCurveTest, MissingOrBrokenAttributesReadAsTheOrigin)
{
    // "c" has two numbers only: the point keeps (0, 0, 0) and the reader warns.
    const auto c = curve("<p c=\"1 2\" h2=\"1 1 1\"/><p c=\"4 4 4\"/>");
    ASSERT_EQ(2u, c->getNumPoints());
    expectNear(Vec3(0, 0, 0), c->getPoint(0).m_control_point);
    expectNear(Vec3(1, 1, 1), c->getPoint(0).m_handle2);
    expectNear(Vec3(0, 0, 0), c->getPoint(1).m_handle1);
    expectNear(Vec3(4, 4, 4), c->getXYZ(1.0f));
}

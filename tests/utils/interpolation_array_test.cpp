// Tests of InterpolationArray: refused points, clamping at the ends, vertical steps and replaced y values.
#include "utils/interpolation_array.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
// Builds piecewise linear curves from x:y points and checks the values read between, at and beyond
// them. Points go in by push_back(), which answers 1 when it accepts a point and 0 when x would
// decrease; this helper expects 1 for each. get() then interpolates within a segment, holds the
// end values outside the range, and must follow later changes made by setY().
InterpolationArray make(const std::vector<std::pair<float, float>>& points)
{
    InterpolationArray a;
    for (const auto& [x, y] : points)
        EXPECT_EQ(a.push_back(x, y), 1) << "point " << x << ":" << y;
    return a;
}
} // namespace

TEST(InterpolationArray, EvaluationTable)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<float, float>> points;
        float x;
        float expected;
    };
    // In "second segment" the line falls from 10 to 0 over x 1 to 3, so x = 2 gives 10 - 5 = 5.
    // Where points share an x, the first one counts at that x and the last one just after it.
    const std::vector<Case> cases = {
        {"inside a segment", {{0, 1}, {10, 2}}, 5, 1.5f},
        {"below the range clamps", {{0, 1}, {10, 2}}, -3, 1},
        {"above the range clamps", {{0, 1}, {10, 2}}, 20, 2},
        {"at the first point", {{0, 1}, {10, 2}}, 0, 1},
        {"at the last point", {{0, 1}, {10, 2}}, 10, 2},
        {"second segment", {{0, 0}, {1, 10}, {3, 0}}, 2, 5},
        {"at an inner point", {{0, 0}, {1, 10}, {3, 0}}, 1, 10},
        {"vertical step: the lower point decides", {{0, 1}, {0, 3}}, 0, 1},
        {"vertical step: past it", {{0, 1}, {0, 3}}, 0.5f, 3},
        {"three points at one x", {{1, 1}, {1, 2}, {1, 3}}, 1, 1},
        {"step inside the range", {{0, 0}, {1, 1}, {1, 5}, {2, 6}}, 1.5f, 5.5f},
        {"single point, below", {{4, 7}}, -100, 7},
        {"single point, at", {{4, 7}}, 4, 7},
        {"single point, above", {{4, 7}}, 100, 7},
        {"decreasing y", {{0, 10}, {2, 0}}, 0.5f, 7.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const InterpolationArray a = make(c.points);
        EXPECT_FLOAT_EQ(a.get(c.x), c.expected);
    }
}

TEST(InterpolationArray, EmptyArrayGivesZero)
{
    const InterpolationArray a;
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.get(0), 0.0f);
    EXPECT_EQ(a.get(-5), 0.0f);
}

TEST(InterpolationArray, DecreasingXIsRefusedAndEarlierPointsKept)
{
    InterpolationArray a;
    EXPECT_EQ(a.push_back(5, 1), 1);
    EXPECT_EQ(a.push_back(3, 2), 0);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a.getX(0), 5.0f);
    EXPECT_EQ(a.getY(0), 1.0f);
    // One point is left, so the curve is 1 everywhere; a stored 3:2 would show up as 2 at x = 3.
    for (float x : {-10.0f, 3.0f, 5.0f, 100.0f})
        EXPECT_EQ(a.get(x), 1.0f) << "x " << x;

    // Equal x is accepted, and later increasing points still are.
    EXPECT_EQ(a.push_back(5, 4), 1);
    EXPECT_EQ(a.push_back(7, 6), 1);
    EXPECT_EQ(a.size(), 3u);
    // Between 5:4 and 7:6 the slope is 1, so x = 6 gives 5.
    EXPECT_FLOAT_EQ(a.get(6), 5.0f);
}

TEST(InterpolationArray, SetYRecomputesSlopesOnBothSides)
{
    // Both slopes start at 10, so a slope that is not recomputed would give a wrong value below.
    InterpolationArray a = make({{0, 0}, {1, 10}, {2, 20}});
    a.setY(1, 0);
    EXPECT_EQ(a.getY(1), 0.0f);
    EXPECT_FLOAT_EQ(a.get(0.5f), 0.0f);  // slope 0 is now 0
    EXPECT_FLOAT_EQ(a.get(1.5f), 10.0f); // slope 1 is now 20

    a.setY(0, 4); // first point: only the slope after it
    EXPECT_FLOAT_EQ(a.get(0.5f), 2.0f);
    a.setY(2, -20); // last point: only the slope before it
    EXPECT_FLOAT_EQ(a.get(1.5f), -10.0f);
    EXPECT_FLOAT_EQ(a.get(3), -20.0f);

    // Points two and three share x = 1, so the segment between them has no finite slope; changing
    // y there must still leave usable values.
    InterpolationArray step = make({{0, 0}, {1, 1}, {1, 5}});
    step.setY(1, 2);
    EXPECT_FLOAT_EQ(step.get(0.5f), 1.0f); // slope 0 is 2
    EXPECT_FLOAT_EQ(step.get(1), 2.0f);
    EXPECT_FLOAT_EQ(step.get(1.5f), 5.0f);
}

TEST(InterpolationArray, CopiesAreIndependent)
{
    const InterpolationArray original = make({{0, 0}, {10, 10}});
    InterpolationArray copy = original;
    // The copy's slope becomes 2 and gives 10 at x = 5, while the original keeps slope 1 and gives
    // 5.
    copy.setY(1, 20);
    EXPECT_FLOAT_EQ(original.get(5), 5.0f);
    EXPECT_FLOAT_EQ(copy.get(5), 10.0f);
}

// Tests of the driveline quad: orientation repair, the point test with its height window, drawing vertices.
#include "tracks/quad.hpp"

#include <LinearMath/btTransform.h>
#include <gtest/gtest.h>

#include <string>

namespace
{
// A unit-sized quad, 10 wide in x and 20 long in z, entry edge at z = 0, counter-clockwise as the
// driveline expects: corners 0 and 1 on the entry edge, 2 and 3 on the exit edge.
const Vec3 P0(0, 0, 0), P1(10, 0, 0), P2(10, 2, 20), P3(0, 2, 20);

Quad makeQuad()
{
    return Quad(P0, P1, P2, P3);
}
} // namespace

TEST(Quad, CounterClockwiseQuadIsKeptAsGiven)
{
    // The orientation warning goes to stdout from inside the constructor, so the capture has to
    // start before the quad is built; an empty capture shows that no corner was swapped.
    testing::internal::CaptureStdout();
    const Quad q = makeQuad();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(q[0].sameXYZ(P0));
    EXPECT_TRUE(q[1].sameXYZ(P1));
    EXPECT_TRUE(q[2].sameXYZ(P2));
    EXPECT_TRUE(q[3].sameXYZ(P3));
    // The centre is the mean of the four corners: x (0 + 10 + 10 + 0) / 4 = 5, and likewise 1 for
    // y and 10 for z.
    EXPECT_TRUE(q.getCenter().sameXYZ(Vec3(5, 1, 10)));
    EXPECT_FLOAT_EQ(0.0f, q.getMinHeight());
    EXPECT_FLOAT_EQ(2.0f, q.getMaxHeight());
}

TEST(Quad, ClockwiseQuadIsReportedAndSwapped)
{
    testing::internal::CaptureStdout();
    // Corners 0 and 1 change places, as do 2 and 3. This reverses the winding, but the entry edge
    // stays the entry edge; the constructor undoes the same two swaps.
    const Quad swapped(P1, P0, P3, P2, true, true);
    const std::string out = testing::internal::GetCapturedStdout();
    // The message shows the corners as they were passed in, before the repair, so p0 is P1 here.
    EXPECT_NE(std::string::npos,
              out.find("Warning: quad has wrong orientation: p0=10.000000 0.000000 0.000000"));
    EXPECT_NE(std::string::npos, out.find("quads must be counter-clockwise oriented."));
    const Quad good = makeQuad();
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(swapped[i].sameXYZ(good[i])) << "corner " << i;
    EXPECT_TRUE(swapped.isInvisible());
    EXPECT_TRUE(swapped.letAIIgnore());
    // It answers the point test exactly like the quad given correctly.
    for (float x = -2; x <= 12; x += 0.5f)
        for (float z = -2; z <= 22; z += 0.5f)
            EXPECT_EQ(good.pointInQuad(Vec3(x, 1, z)), swapped.pointInQuad(Vec3(x, 1, z))) << x << " " << z;
}

TEST(Quad, PointInQuadTable)
{
    const Quad q = makeQuad();
    struct Case
    {
        Vec3 p;
        bool inside;
        const char* what;
    };
    // The height window is measured from the lowest and highest corner, not from the sloping
    // surface: 0 - 1 = -1 up to 2 + 5 = 7, both ends included. The exit edge is left out while the
    // entry edge counts, so a point on the joint of two successive quads belongs to the later one.
    const Case cases[] = {
        {Vec3(5, 1, 10), true, "middle"},
        {Vec3(5, 1, 0), true, "on the entry edge"},
        {Vec3(5, 1, 20), false, "on the exit edge"},
        {Vec3(10, 1, 10), true, "on the side edge of corners 1 and 2"},
        {Vec3(0, 1, 10), true, "on the side edge of corners 3 and 0"},
        {Vec3(5, 1, 15), true, "on the diagonal's far side"},
        {Vec3(10.01f, 1, 10), false, "just outside a side"},
        {Vec3(5, 1, -0.01f), false, "just before the entry edge"},
        {Vec3(5, -1.0f, 10), true, "1.0 below the lowest corner"},
        {Vec3(5, -1.01f, 10), false, "1.01 below the lowest corner"},
        {Vec3(5, 7.0f, 10), true, "5.0 above the highest corner"},
        {Vec3(5, 7.01f, 10), false, "5.01 above the highest corner"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, q.pointInQuad(c.p)) << c.what;
}

TEST(Quad, VerticesAreRaisedColouredAndCarryTriangleNormals)
{
    // A quad whose second triangle is tilted, so that the two normals differ.
    const Quad q(Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 0, 20), Vec3(0, 10, 20));
    irr::video::S3DVertex v[4];
    // Set before the call, to show that getVertices() leaves texture coordinates alone.
    v[2].TCoords = irr::core::vector2df(0.25f, 0.75f);
    q.getVertices(v, irr::video::SColor(255, 1, 2, 3));
    for (int i = 0; i < 4; i++)
    {
        EXPECT_FLOAT_EQ(q[i].getY() + 0.1f, v[i].Pos.Y);
        EXPECT_EQ(irr::video::SColor(255, 1, 2, 3), v[i].Color);
    }
    EXPECT_FLOAT_EQ(0.75f, v[2].TCoords.Y);
    // (c1 - c0) x (c2 - c0) = (10,0,0) x (10,0,20) = (0,-200,0), normalised.
    EXPECT_NEAR(0.0f, v[0].Normal.X, 1e-6);
    EXPECT_NEAR(-1.0f, v[0].Normal.Y, 1e-6);
    // Vertices 0 to 2 share the normal of the first triangle; only vertex 3 carries that of the
    // second.
    EXPECT_EQ(v[0].Normal, v[1].Normal);
    EXPECT_EQ(v[0].Normal, v[2].Normal);
    EXPECT_NEAR(1.0f, v[3].Normal.getLength(), 1e-6);
    // Corners 0, 2 and 3 give (10,0,20) x (0,10,20) = (-200,-200,100), of length 300, so X is
    // about -0.67. The flat first triangle would give 0.
    EXPECT_GT(std::fabs(v[3].Normal.X), 0.1f);
}

TEST(Quad, DegenerateQuadHasZeroNormals)
{
    // All edges have length zero, so the cross products vanish; normalising must leave them zero
    // instead of dividing by the length.
    const Quad q(Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 1));
    irr::video::S3DVertex v[4];
    q.getVertices(v, irr::video::SColor(255, 0, 0, 0));
    EXPECT_EQ(irr::core::vector3df(0, 0, 0), v[0].Normal);
    EXPECT_EQ(irr::core::vector3df(0, 0, 0), v[3].Normal);
}

TEST(Quad, TransformMovesCornersAndLowestHeightOnly)
{
    const Quad q = makeQuad();
    // The target starts with heights 50 and 60 and centre (0.5, 55, 0.5), values the transform
    // could not produce, so the checks below can tell what was rewritten from what was kept.
    Quad out(Vec3(0, 50, 0), Vec3(1, 50, 0), Vec3(1, 60, 1), Vec3(0, 60, 1));
    btTransform t;
    t.setIdentity();
    t.setRotation(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI));
    t.setOrigin(btVector3(0, 100, 0));
    q.transform(t, &out);
    // A quarter turn about y takes corner 1 (10, 0, 0) to (0, 0, -10).
    EXPECT_NEAR(0.0f, out[1].getX(), 1e-4);
    EXPECT_NEAR(100.0f, out[1].getY(), 1e-4);
    EXPECT_NEAR(-10.0f, out[1].getZ(), 1e-4);
    EXPECT_FLOAT_EQ(0.0f, out[1].getW());
    // The lowest corner was at 0 and is lifted by 100. The highest height and the centre still
    // describe the target's former corners, so a caller must not take them for the moved quad.
    EXPECT_FLOAT_EQ(100.0f, out.getMinHeight());
    EXPECT_FLOAT_EQ(60.0f, out.getMaxHeight());
    EXPECT_TRUE(out.getCenter().sameXYZ(Vec3(0.5f, 55, 0.5f)));
}

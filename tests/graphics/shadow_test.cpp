// Tests of Shadow (the square under a kart) and ShowCurve (a tube of quads along points).
#include "graphics/material_test_env.hpp"
#include "graphics/shadow.hpp"
#include "graphics/show_curve.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using ShadowTest = MaterialTestEnv::MaterialTest;

TEST_F(ShadowTest, SquareUnderTheKartWithOffsetsFollowsItsNode)
{
    // The texture file has to exist on disk before the driver is asked for it; a failed load would
    // give null and leave the material checks below without a meaning.
    irr::video::ITexture* texture = irr_driver->getTexture(writeTexture("shadow.png"));
    ASSERT_NE(texture, nullptr);
    irr::scene::ISceneNode* kart = irr_driver->addEmptySceneNode();
    {
        // The square reaches 1.0 to each side of its centre, and the last argument moves that
        // centre along z: z runs from 0.5 - 1 = -0.5 to 0.5 + 1 = 1.5, while x stays at -1 to 1.
        // The inner block ends the shadow's life before the kart's children are counted.
        Shadow shadow(texture, kart, 1.0f, 0.0f, 0.5f);
        ASSERT_NE(shadow.getNode(), nullptr);
        EXPECT_EQ(shadow.getNode()->getParent(), kart);
        EXPECT_EQ(shadow.getNode()->getAutomaticCulling(), irr::scene::EAC_OFF);

        irr::scene::IMeshBuffer* mb = shadow.getMesh()->getMeshBuffer(0);
        ASSERT_EQ(mb->getVertexCount(), 4u);
        const irr::core::aabbox3df box = mb->getBoundingBox();
        EXPECT_FLOAT_EQ(box.MinEdge.X, -1.0f);
        EXPECT_FLOAT_EQ(box.MaxEdge.X, 1.0f);
        EXPECT_FLOAT_EQ(box.MinEdge.Z, -0.5f);
        EXPECT_FLOAT_EQ(box.MaxEdge.Z, 1.5f);
        EXPECT_FLOAT_EQ(box.MinEdge.Y, 0.01f);
        EXPECT_FLOAT_EQ(box.MaxEdge.Y, 0.01f);
        // getVertices() returns an untyped pointer, so the cast holds only while the buffer uses
        // the standard vertex type.
        const irr::video::S3DVertex* v = (const irr::video::S3DVertex*)mb->getVertices();
        EXPECT_EQ(v[0].TCoords, irr::core::vector2df(0, 0));
        EXPECT_EQ(v[2].TCoords, irr::core::vector2df(1, 1));
        EXPECT_EQ(v[0].Pos, irr::core::vector3df(-1.0f, 0.01f, 1.5f));

        const irr::video::SMaterial& m = mb->getMaterial();
        EXPECT_EQ(m.MaterialType, irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL);
        EXPECT_EQ(m.getTexture(0), texture);
        EXPECT_FALSE(m.ZWriteEnable);
        EXPECT_FALSE(m.BackfaceCulling);

        shadow.disableShadow();
        EXPECT_FALSE(shadow.getNode()->isVisible());
        shadow.enableShadow();
        EXPECT_TRUE(shadow.getNode()->isVisible());
    }
    // Deleting the shadow takes its node off the kart.
    EXPECT_TRUE(kart->getChildren().empty());
    irr_driver->removeNode(kart);
}

TEST_F(ShadowTest, CurveRingsAreJoinedByEightTriangles)
{
    // Width 0.5 and height 0.2 are full extents: the box checked below reaches half of each from
    // the points, 0.25 in x and 0.1 in y.
    ShowCurve curve(0.5f, 0.2f, irr::video::SColor(255, 10, 200, 30));
    curve.addPoint(Vec3(0, 0, 0));
    // A single point gives one ring of four corners; triangles need a second ring to join to.
    EXPECT_EQ(curve.getBuffer()->getVertexCount(), 4u);
    EXPECT_EQ(curve.getBuffer()->getIndexCount(), 0u);
    curve.addPoint(Vec3(0, 0, 1));
    curve.addPoint(Vec3(0, 0, 2));
    EXPECT_EQ(curve.getBuffer()->getVertexCount(), 12u);
    // Three rings leave two gaps, each with 8 triangles of 3 indices: 2 * 24 = 48.
    ASSERT_EQ(curve.getBuffer()->getIndexCount(), 48u);
    // Every triangle joins the two neighbouring rings and uses no vertex outside them.
    const irr::u16* idx = curve.getBuffer()->getIndices();
    for (int t = 0; t < 16; t++)
    {
        // Triangles 0 to 7 use vertices 0 to 7 (rings 0 and 1), triangles 8 to 15 use vertices 4
        // to 11 (rings 1 and 2).
        const int ring_first = t < 8 ? 0 : 4;
        for (int k = 0; k < 3; k++)
        {
            EXPECT_GE(idx[3 * t + k], ring_first);
            EXPECT_LT(idx[3 * t + k], ring_first + 8);
        }
    }
    // This is the box of the mesh, not of the buffer, so it also has to grow with each added
    // point.
    const irr::core::aabbox3df box = curve.getSceneNode()->getMesh()->getBoundingBox();
    EXPECT_FLOAT_EQ(box.MinEdge.X, -0.25f);
    EXPECT_FLOAT_EQ(box.MaxEdge.Y, 0.1f);
    EXPECT_FLOAT_EQ(box.MaxEdge.Z, 2.0f);

    curve.clear();
    EXPECT_EQ(curve.getBuffer()->getVertexCount(), 0u);
    // Clearing empties the buffer but keeps the same object in the mesh, so the scene node needs
    // no new mesh.
    EXPECT_EQ(curve.getSceneNode()->getMesh()->getMeshBuffer(0), curve.getBuffer());
}

TEST_F(ShadowTest, CircleHasFortyRingsStartingAheadOfTheCentre)
{
    ShowCurve curve(0.2f, 0.2f);
    curve.addPoint(Vec3(9, 9, 9)); // replaced by the circle
    curve.makeCircle(Vec3(1.0f, 2.0f, 3.0f), 2.0f);
    // 40 rings of 4 vertices; had the earlier point stayed, there would be 164.
    ASSERT_EQ(curve.getBuffer()->getVertexCount(), 160u);
    // 40 rings have 39 gaps of 24 indices each, so no triangles join the last ring to the first.
    EXPECT_EQ(curve.getBuffer()->getIndexCount(), 39u * 24u);
    // Corners 0 and 2 of a ring lie opposite each other, so their midpoint is the ring's centre.
    // Its z is the circle's centre plus the radius, 3 + 2 = 5.
    const irr::video::S3DVertex* v = (const irr::video::S3DVertex*)curve.getBuffer()->getVertices();
    // The first ring's centre: (1, 2.2, 5).
    const irr::core::vector3df centre = (v[0].Pos + v[2].Pos) * 0.5f;
    EXPECT_NEAR(centre.X, 1.0f, 1e-5f);
    EXPECT_NEAR(centre.Y, 2.2f, 1e-5f);
    EXPECT_NEAR(centre.Z, 5.0f, 1e-5f);

    curve.setHeading(3.1415f);
    EXPECT_NEAR(curve.getSceneNode()->getRotation().Y, 180.0f, 1e-3f);
    curve.setVisible(false);
    EXPECT_FALSE(curve.isVisible());
}
} // namespace

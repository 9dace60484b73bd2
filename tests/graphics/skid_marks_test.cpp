// Tests of SkidMarks: strips start and grow only while a kart skids with its rear wheels on the
// ground, the number of pairs is capped, strips fade, and nothing grows over a long race.
#include "graphics/skid_marks.hpp"
#include "karts/kart_test_env.hpp"
#include "karts/skidding.hpp"
#include "physics/bt_kart.hpp"

#include <gtest/gtest.h>

namespace
{
using irr::video::SColor;

class SkidMarksTest : public KartTestEnv::KartTest
{
protected:
    void SetUp() override
    {
        KartTest::SetUp();
        writeTexture("skidmarks.png");
        makeTrack();
    }
    /** A kart standing on the ground (its visual rays hit). */
    Kart* standingKart()
    {
        Kart* kart = addKart(at(btVector3(0, 0.6f, 0)));
        for (int i = 0; i < 30; i++)
            m_world->getPhysics()->update(KartTestEnv::kStep);
        EXPECT_TRUE(kart->getVehicle()->visualRaysOnGround());
        return kart;
    }
    static int vertexAlpha(const SkidMarks::SkidMarkQuads* q, int i)
    {
        return ((const irr::video::S3DVertex*)q->getVertices())[i].Color.getAlpha();
    }
};

// The kart drives exactly along the seam x = 0 between two floor tiles, and the skid's hop lands
// on a tile edge: the landing must not throw it back (contacts on internal edges of the track mesh
// are corrected to the floor's normal).
TEST_F(SkidMarksTest, StripsFollowTheSkidOnTheGroundOnly)
{
    Kart* kart = addKart(at(btVector3(0, 0.6f, 0)));
    SkidMarks* marks = kart->getSkidMarks();
    ASSERT_NE(marks, nullptr);
    run(0.5f);
    EXPECT_EQ(marks->getNumberOfPairs(), 0u); // driving without skidding leaves nothing

    kart->getControls().m_accel = 1.0f;
    run(3.0f);
    kart->getControls().m_skid = KartControl::SC_LEFT;
    kart->getControls().m_steer = -1.0f;
    run(1.5f);
    ASSERT_TRUE(kart->getSkidding()->getSkidState() == Skidding::SKID_STATE_CHARGE_LEFT)
        << "speed " << kart->getSpeed() << " state " << kart->getSkidding()->getSkidState();
    // The skid's hop interrupts the marks; after it they run on with the skid.
    ASSERT_GE(marks->getNumberOfPairs(), 1u);
    EXPECT_TRUE(marks->isMarking());
    const int current = marks->getCurrent();
    const irr::u32 grown = marks->getLeft(current)->getVertexCount();
    EXPECT_GT(grown, 20u);
    EXPECT_EQ(marks->getRight(current)->getVertexCount(), grown);
    // The strips lie at the rear wheels' contact points, just above the ground.
    const irr::core::aabbox3df box = marks->getLeft(current)->getBoundingBox();
    EXPECT_NEAR(box.MinEdge.Y, 0.0f, 0.05f);

    // Releasing the skid ends the pair: no more growth.
    kart->getControls().m_skid = KartControl::SC_NONE;
    kart->getControls().m_steer = 0.0f;
    run(0.5f);
    EXPECT_FALSE(marks->isMarking());
    const size_t pairs = marks->getNumberOfPairs();
    const irr::u32 ended = marks->getLeft(current)->getVertexCount();
    run(0.2f);
    EXPECT_EQ(marks->getLeft(current)->getVertexCount(), ended);
    EXPECT_EQ(marks->getNumberOfPairs(), pairs);

    // Gum forces marks, but not in the air.
    SkidMarks own(*kart);
    kart->setXYZ(Vec3(0, 30, 0));
    m_world->getPhysics()->update(KartTestEnv::kStep);
    ASSERT_FALSE(kart->getVehicle()->visualRaysOnGround());
    own.update(KartTestEnv::kStep, true);
    EXPECT_EQ(own.getNumberOfPairs(), 0u);

    // A reset removes all marks; the next pair is number 0 again.
    kart->reset();
    EXPECT_EQ(marks->getNumberOfPairs(), 0u);
    EXPECT_EQ(marks->getCurrent(), -1);
}

TEST_F(SkidMarksTest, PairsAreCappedAndTheOldestIsRecycled)
{
    qvr_config->m_max_skidmarks = 2;
    Kart* kart = standingKart();
    SkidMarks marks(*kart);
    const SColor pink(255, 255, 133, 253);
    std::vector<irr::scene::ISceneNode*> nodes;
    for (int skid = 0; skid < 3; skid++)
    {
        for (int f = 0; f < 4; f++)
            marks.update(KartTestEnv::kStep, true, skid == 2 ? &pink : nullptr);
        EXPECT_TRUE(marks.isMarking());
        nodes.push_back(marks.getNode(marks.getCurrent()));
        marks.update(KartTestEnv::kStep, false); // not skidding: the pair ends
        EXPECT_FALSE(marks.isMarking());
    }
    EXPECT_EQ(marks.getNumberOfPairs(), 2u);
    EXPECT_EQ(marks.getCurrent(), 0);
    EXPECT_EQ(marks.getNode(0), nodes[2]);
    EXPECT_EQ(marks.getNode(1), nodes[1]);
    // The bubble-gum colour of the third skid.
    const auto* v = (const irr::video::S3DVertex*)marks.getLeft(0)->getVertices();
    EXPECT_EQ(v[0].Color.getRed(), 255u);
    EXPECT_EQ(v[0].Color.getGreen(), 133u);

    marks.reset();
    EXPECT_EQ(marks.getNumberOfPairs(), 0u);
    marks.update(KartTestEnv::kStep, true);
    EXPECT_EQ(marks.getCurrent(), 0);
}

TEST_F(SkidMarksTest, FrontEdgeIsSoftAndStripsFadeOut)
{
    irr::video::SMaterial m;
    m.DiffuseColor = SColor(128, 16, 16, 16);
    auto* q = new SkidMarks::SkidMarkQuads(Vec3(0, 0, 0), Vec3(0.32f, 0, 0), m, 0.005f, nullptr);
    EXPECT_EQ(q->getVertexCount(), 2u);
    EXPECT_EQ(q->getIndexCount(), 0u);
    EXPECT_NEAR(((const irr::video::S3DVertex*)q->getVertices())[0].Pos.Y, 0.005f, 1e-6f);
    for (int k = 1; k <= 4; k++)
        q->add(Vec3(0, 0, (float)k), Vec3(0.32f, 0, (float)k), (float)k);
    ASSERT_EQ(q->getVertexCount(), 10u);
    EXPECT_EQ(q->getIndexCount(), 24u);
    // Sections: 0 soft, 1 still 0 (no fade step yet), 2 and 3 at 128, the newest soft.
    const int expected[5] = {0, 0, 128, 128, 0};
    for (int s = 0; s < 5; s++)
    {
        EXPECT_EQ(vertexAlpha(q, 2 * s), expected[s]) << s;
        EXPECT_EQ(vertexAlpha(q, 2 * s + 1), expected[s]) << s;
    }
    // Texture coordinates run with the distance along the strip.
    EXPECT_FLOAT_EQ(((const irr::video::S3DVertex*)q->getVertices())[8].TCoords.Y, 2.0f);

    // Fade steps just above 12.8: small amounts only accumulate.
    q->fade(12.0f);
    EXPECT_EQ(q->getMaterial().DiffuseColor.getAlpha(), 128u);
    q->fade(1.0f); // 13 in all: one step
    EXPECT_EQ(q->getMaterial().DiffuseColor.getAlpha(), 115u);
    for (int s = 1; s <= 3; s++)
        EXPECT_EQ(vertexAlpha(q, 2 * s), 115) << s; // all but the first and last section
    EXPECT_EQ(vertexAlpha(q, 0), 0);
    EXPECT_EQ(vertexAlpha(q, 8), 0);
    for (int i = 0; i < 20; i++)
        q->fade(13.0f);
    EXPECT_EQ(q->getMaterial().DiffuseColor.getAlpha(), 0u);
    q->drop();
}

TEST_F(SkidMarksTest, NothingGrowsOverTenThousandFramesOfOnAndOffSkids)
{
    qvr_config->m_max_skidmarks = 5;
    qvr_config->m_skid_fadeout_time = 1.0f;
    Kart* kart = standingKart();
    SkidMarks marks(*kart);
    for (int frame = 0; frame < 10000; frame++)
        marks.update(KartTestEnv::kStep, (frame / 20) % 2 == 0);
    // A little over the fade-out time after the last skid.
    for (int frame = 0; frame < 90; frame++)
        marks.update(KartTestEnv::kStep, false);
    ASSERT_EQ(marks.getNumberOfPairs(), 5u);
    for (size_t i = 0; i < marks.getNumberOfPairs(); i++)
    {
        // Each pair holds one skid of 20 frames; the older ones have faded out completely.
        EXPECT_LE(marks.getLeft(i)->getVertexCount(), 40u);
        EXPECT_LE(marks.getRight(i)->getVertexCount(), 40u);
        EXPECT_EQ(marks.getLeft(i)->getMaterial().DiffuseColor.getAlpha(), 0u) << i;
    }
}

TEST_F(SkidMarksTest, MaterialAndFog)
{
    Kart* kart = standingKart();
    SkidMarks marks(*kart);
    const irr::video::SMaterial& m = marks.getMaterial();
    EXPECT_EQ(m.MaterialType, irr::video::EMT_ONETEXTURE_BLEND);
    EXPECT_FALSE(m.ZWriteEnable);
    EXPECT_EQ(m.DiffuseColor, SColor(128, 16, 16, 16));
    EXPECT_FALSE(m.FogEnable);
    marks.adjustFog(true);
    marks.update(KartTestEnv::kStep, true);
    ASSERT_EQ(marks.getNumberOfPairs(), 1u);
    EXPECT_TRUE(marks.getLeft(0)->getMaterial().FogEnable);
}
TEST_F(SkidMarksTest, AVeryLongSkidGoesOnInANewPairBeforeItsIndicesOverflow)
{
    Kart* kart = standingKart();
    SkidMarks marks(*kart);
    for (int frame = 0; frame < 33000; frame++)
        marks.update(KartTestEnv::kStep, true);
    ASSERT_EQ(marks.getNumberOfPairs(), 2u);
    const SkidMarks::SkidMarkQuads* first = marks.getLeft(0);
    EXPECT_EQ(first->getVertexCount(), 65534u);
    EXPECT_EQ(first->getVertexCount() + marks.getLeft(1)->getVertexCount(), 66000u);
    irr::u16 highest = 0;
    for (irr::u32 i = 0; i < first->getIndexCount(); i++)
        highest = std::max(highest, first->getIndices()[i]);
    EXPECT_EQ(highest, 65533);
    EXPECT_TRUE(marks.isMarking());
    EXPECT_EQ(marks.getCurrent(), 1);
}

} // namespace

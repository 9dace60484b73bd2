// Tests of the level-of-detail node on the null device: level choice by squared distance, the
// random spread, forced levels and which children are registered and animated.
#include "graphics/lod_node.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace irr;

namespace
{
/** A scene node that counts how often the engine registers, animates and draws it. */
class ProbeNode : public scene::ISceneNode
{
public:
    ProbeNode(scene::ISceneNode* parent, scene::ISceneManager* mgr, const core::aabbox3df& box)
        : ISceneNode(parent, mgr), m_box(box)
    {
        // The null device has no screen, so its view frustum would cull everything.
        setAutomaticCulling(scene::EAC_OFF);
    }
    void OnRegisterSceneNode() override
    {
        ++registered;
        if (IsVisible)
            SceneManager->registerNodeForRendering(this);
        ISceneNode::OnRegisterSceneNode();
    }
    void OnAnimate(u32 time) override
    {
        ++animated;
        ISceneNode::OnAnimate(time);
    }
    void render() override { ++rendered; }
    const core::aabbox3df& getBoundingBox() const override { return m_box; }

    int registered = 0;
    int animated = 0;
    int rendered = 0;

private:
    core::aabbox3df m_box;
};

class LODNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_device = createDevice(video::EDT_NULL);
        ASSERT_NE(m_device, nullptr);
        m_smgr = m_device->getSceneManager();
        m_camera = m_smgr->addCameraSceneNode();
        // A wide far plane, so that the frustum never hides anything these tests count.
        m_camera->setFarValue(1e9f);
    }
    void TearDown() override { m_device->drop(); }

    /** A probe that the caller hands to a LOD node (which then owns it). */
    ProbeNode* probe(float half_size = 1.f)
    {
        ProbeNode* p = new ProbeNode(m_smgr->getRootSceneNode(), m_smgr,
                                     core::aabbox3df(-half_size, -half_size, -half_size, half_size,
                                                     half_size, half_size));
        p->drop(); // the root holds it until the LOD node takes it
        return p;
    }

    /** Puts the camera at a point and looks along +x; the frustum does not matter here. */
    void cameraAt(const core::vector3df& p)
    {
        m_camera->setPosition(p);
        m_camera->setTarget(p + core::vector3df(1, 0, 0));
        m_camera->updateAbsolutePosition();
    }

    IrrlichtDevice* m_device = nullptr;
    scene::ISceneManager* m_smgr = nullptr;
    scene::ICameraSceneNode* m_camera = nullptr;
};

/** Finds a point with integer coordinates whose squared distance from the origin is exactly d2;
 *  false when d2 is not a sum of three squares. */
bool pointAtSquaredDistance(int64_t d2, core::vector3df* out)
{
    for (int64_t a = 0; a * a <= d2; ++a)
    {
        for (int64_t b = 0; a * a + b * b <= d2; ++b)
        {
            const int64_t rest = d2 - a * a - b * b;
            const int64_t c = static_cast<int64_t>(std::llround(std::sqrt(double(rest))));
            if (c * c == rest)
            {
                *out = core::vector3df(f32(a), f32(b), f32(c));
                return true;
            }
        }
    }
    return false;
}
} // namespace

TEST_F(LODNodeTest, LevelsSpreadOnceAndChooseStrictlyBelowTheirDistance)
{
    const unsigned seed = 1234;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::srand(seed);
    const int r = std::rand();
    const int64_t expected_first = 2500 + static_cast<int64_t>((double((r % 1000) - 500) / 500.0) * 500.0);

    std::srand(seed);
    LODNode* lod = new LODNode("tree", m_smgr->getRootSceneNode(), m_smgr);
    lod->add(50, probe(), true);
    ASSERT_EQ(lod->getLevelDistances().size(), 1u);
    EXPECT_EQ(lod->getLevelDistances()[0], 2500); // the last level is not spread
    lod->add(150, probe(), true);
    ASSERT_EQ(lod->getLevelDistances().size(), 2u);
    const int64_t first = lod->getLevelDistances()[0];
    EXPECT_EQ(first, expected_first);
    EXPECT_GE(first, 2000);
    EXPECT_LE(first, 2999);
    EXPECT_EQ(lod->getLevelDistances()[1], 150 * 150);
    EXPECT_EQ(lod->getGroupName(), "tree");

    struct Case
    {
        int64_t d2;
        int level;
    };
    const Case cases[] = {{0, 0}, {first - 1, 0}, {first, 1}, {22499, 1}, {22500, -1}, {40000, -1}};
    for (const Case& c : cases)
    {
        core::vector3df p;
        ASSERT_TRUE(pointAtSquaredDistance(c.d2, &p))
            << c.d2 << " is no sum of three squares";
        // The node sits away from the origin: the distance is measured from it.
        lod->setPosition(core::vector3df(1000, -20, 300));
        lod->updateAbsolutePosition();
        cameraAt(p + core::vector3df(1000, -20, 300));
        EXPECT_EQ(lod->getLevel(), c.level) << "squared distance " << c.d2;
    }
}

TEST_F(LODNodeTest, SpreadStaysWithinTwentyPercentForManySeeds)
{
    for (unsigned seed = 1; seed <= 200; ++seed)
    {
        std::srand(seed);
        LODNode* lod = new LODNode("g", m_smgr->getRootSceneNode(), m_smgr);
        lod->add(100, probe(), true);
        lod->add(200, probe(), true);
        lod->add(300, probe(), true);
        const std::vector<int64_t>& d = lod->getLevelDistances();
        ASSERT_EQ(d.size(), 3u);
        EXPECT_GE(d[0], 8000) << "seed " << seed;
        EXPECT_LT(d[0], 12000) << "seed " << seed;
        EXPECT_GE(d[1], 32000) << "seed " << seed;
        EXPECT_LT(d[1], 48000) << "seed " << seed;
        EXPECT_EQ(d[2], 90000) << "seed " << seed;
        lod->remove();
    }
}

TEST_F(LODNodeTest, LargeDistancesDoNotOverflow)
{
    LODNode* lod = new LODNode("far", m_smgr->getRootSceneNode(), m_smgr);
    lod->add(50000, probe(), true);
    EXPECT_EQ(lod->getLevelDistances()[0], int64_t(2500000000));
    cameraAt(core::vector3df(49999, 0, 0));
    EXPECT_EQ(lod->getLevel(), 0);
    cameraAt(core::vector3df(50000, 0, 0));
    EXPECT_EQ(lod->getLevel(), -1);
}

TEST_F(LODNodeTest, ForcedLevels)
{
    LODNode* lod = new LODNode("kart", m_smgr->getRootSceneNode(), m_smgr);
    // With no levels a forced level means nothing.
    lod->forceLevelOfDetail(2);
    EXPECT_EQ(lod->getLevel(), -1);
    lod->add(10, probe(), true);
    lod->add(20, probe(), true);
    lod->add(30, probe(), true);
    cameraAt(core::vector3df(0, 0, 0));
    EXPECT_EQ(lod->getLevel(), 0);
    lod->forceLevelOfDetail(5);
    EXPECT_EQ(lod->getLevel(), 2);
    lod->forceLevelOfDetail(1);
    EXPECT_EQ(lod->getLevel(), 1);
    cameraAt(core::vector3df(0, 0, 1000));
    EXPECT_EQ(lod->getLevel(), 1);
    lod->forceLevelOfDetail(-1);
    EXPECT_EQ(lod->getLevel(), -1);
    cameraAt(core::vector3df(0, 0, 0));
    EXPECT_EQ(lod->getLevel(), 0);
}

TEST_F(LODNodeTest, OnlyTheChosenLevelIsRegisteredAnimatedAndDrawn)
{
    LODNode* lod = new LODNode("rock", m_smgr->getRootSceneNode(), m_smgr);
    ProbeNode* near_level = probe(1.f);
    ProbeNode* far_level = probe(3.f);
    near_level->setPosition(core::vector3df(5, 5, 5));
    lod->add(10, near_level, true);
    lod->add(100, far_level, true);
    // Levels become children placed at the node's origin.
    EXPECT_EQ(near_level->getParent(), lod);
    EXPECT_EQ(near_level->getPosition(), core::vector3df(0, 0, 0));
    ProbeNode* other = new ProbeNode(lod, m_smgr, core::aabbox3df(-1, -1, -1, 1, 1, 1));
    other->drop();

    cameraAt(core::vector3df(-50, 0, 0)); // 2500 squared: the far level
    m_smgr->drawAll();
    EXPECT_EQ(near_level->registered, 0);
    EXPECT_EQ(near_level->animated, 0);
    EXPECT_EQ(far_level->registered, 1);
    EXPECT_EQ(far_level->animated, 1);
    EXPECT_EQ(far_level->rendered, 1);
    EXPECT_EQ(other->registered, 1);
    EXPECT_EQ(other->animated, 1);
    // The box is the last level's.
    EXPECT_EQ(lod->getBoundingBox(), far_level->getBoundingBox());

    cameraAt(core::vector3df(-5, 0, 0));
    m_smgr->drawAll();
    EXPECT_EQ(near_level->registered, 1);
    EXPECT_EQ(near_level->rendered, 1);
    EXPECT_EQ(far_level->registered, 1);

    // Beyond the last level nothing of the levels is drawn, but the other child is.
    cameraAt(core::vector3df(-500, 0, 0));
    m_smgr->drawAll();
    EXPECT_EQ(near_level->registered, 1);
    EXPECT_EQ(far_level->registered, 1);
    EXPECT_EQ(other->registered, 3);
    EXPECT_EQ(other->rendered, 3);
    EXPECT_EQ(lod->getPreviousVisibility(), LODNode::WAS_HIDDEN);

    // An invisible node registers and animates no child at all.
    lod->setVisible(false);
    cameraAt(core::vector3df(-5, 0, 0));
    m_smgr->drawAll();
    EXPECT_EQ(near_level->registered, 1);
    EXPECT_EQ(near_level->animated, 1);
    EXPECT_EQ(other->registered, 3);
    EXPECT_EQ(other->animated, 3);
}

TEST_F(LODNodeTest, NodeWithoutLevelsKeepsItsBoxAndRegistersNothing)
{
    LODNode* lod = new LODNode("empty", m_smgr->getRootSceneNode(), m_smgr);
    ProbeNode* other = new ProbeNode(lod, m_smgr, core::aabbox3df(-9, -9, -9, 9, 9, 9));
    other->drop();
    m_smgr->drawAll();
    EXPECT_EQ(lod->getBoundingBox(), core::aabbox3df(-1, -1, -1, 1, 1, 1));
    EXPECT_EQ(lod->getLevel(), -1);
    EXPECT_EQ(other->registered, 0);
    EXPECT_EQ(other->animated, 1);
    EXPECT_EQ(lod->getType(), static_cast<scene::ESCENE_NODE_TYPE>(MAKE_IRR_ID('l', 'o', 'd', 'n')));
    EXPECT_EQ(lod->getPreviousVisibility(), LODNode::FIRST_PASS);
}

TEST_F(LODNodeTest, DistanceIsMeasuredWhereTheNodeReallyIs)
{
    // A LOD node below a moved parent (a kart's model, say) measures from its world position.
    scene::ISceneNode* parent = m_smgr->addEmptySceneNode();
    parent->setPosition(core::vector3df(1000, 0, 0));
    LODNode* lod = new LODNode("kart", parent, m_smgr);
    lod->add(10, probe(), true);
    lod->add(20, probe(), true);
    parent->updateAbsolutePosition();
    lod->updateAbsolutePosition();
    cameraAt(core::vector3df(1015, 0, 0));
    EXPECT_EQ(lod->getLevel(), 1);
    cameraAt(core::vector3df(0, 0, 0));
    EXPECT_EQ(lod->getLevel(), -1);
}

TEST_F(LODNodeTest, RemovedLevelsLeaveTheLevelLists)
{
    LODNode* lod = new LODNode("bush", m_smgr->getRootSceneNode(), m_smgr);
    ProbeNode* a = probe();
    ProbeNode* b = probe();
    lod->add(10, a, true);
    lod->add(20, b, true);
    lod->forceLevelOfDetail(1);
    // The same node twice and null are ignored.
    lod->add(30, a, true);
    lod->add(30, nullptr, true);
    ASSERT_EQ(lod->getAllNodes().size(), 2u);

    b->remove();
    ASSERT_EQ(lod->getAllNodes().size(), 1u);
    EXPECT_EQ(lod->getAllNodes()[0], a);
    EXPECT_EQ(lod->getLevelDistances().size(), 1u);
    EXPECT_EQ(lod->getLevel(), 0);
    m_smgr->drawAll();
    lod->removeAll();
    EXPECT_TRUE(lod->getAllNodes().empty());
    EXPECT_EQ(lod->getLevel(), -1);
    m_smgr->drawAll();
}

// Tests of the per-camera node: its children are drawn in the pass of its own camera only.
#include "graphics/per_camera_node.hpp"

#include "graphics/irr_driver.hpp"

#include "graphics_test_env.hpp"

#include <gtest/gtest.h>

using namespace irr;

namespace
{
/** A node that counts how often the engine draws it. */
class CountingNode : public scene::ISceneNode
{
public:
    // The engine's constructor attaches the node to the parent, which takes its own reference.
    // Whoever created the node can therefore drop it at once.
    CountingNode(scene::ISceneNode* parent, scene::ISceneManager* mgr) : ISceneNode(parent, mgr, -1)
    {
        // Without culling the count depends on the camera pass and on visibility, not on whether
        // the box happens to be in view.
        setAutomaticCulling(scene::EAC_OFF);
    }
    void OnRegisterSceneNode() override
    {
        if (IsVisible)
            SceneManager->registerNodeForRendering(this, scene::ESNRP_SOLID);
        // The base method passes the call on to the children; leaving it out would keep nodes
        // below this one from being drawn.
        ISceneNode::OnRegisterSceneNode();
    }
    void render() override { m_drawn++; }
    const core::aabbox3d<f32>& getBoundingBox() const override { return m_box; }

    int m_drawn = 0;

private:
    core::aabbox3d<f32> m_box{-1, -1, -1, 1, 1, 1};
};

// Sets up two cameras, one shared mesh and a control node outside any per-camera node. Tests put
// counting nodes below per-camera nodes, draw passes with drawFor() and compare the counts.
class PerCameraNodeTest : public GraphicsTest::NullDeviceTest
{
protected:
    void SetUp() override
    {
        // Has to come first, as it provides the driver from which the scene manager is taken.
        GraphicsTest::NullDeviceTest::SetUp();
        m_smgr = irr_driver->getSceneManager();
        // The cameras face the origin from opposite sides, so nodes there lie in front of both and
        // the view gives no reason to skip them.
        m_camera[0] = m_smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, -10), core::vector3df(0, 0, 0));
        m_camera[1] = m_smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, 10), core::vector3df(0, 0, 0));
        m_mesh = irr_driver->createTexturedQuadMesh(nullptr, 1, 1);
        m_everywhere = new CountingNode(m_smgr->getRootSceneNode(), m_smgr);
        // Gives back the creator's reference; the root node keeps the node alive.
        m_everywhere->drop();
    }
    void TearDown() override
    {
        // The fixture holds its own reference to the mesh and has to release it while the device
        // still exists.
        m_mesh->drop();
        GraphicsTest::NullDeviceTest::TearDown();
    }

    /** Draws the scene once for the camera. */
    void drawFor(int camera)
    {
        // drawAll() draws through the active camera, so it must be set before each pass.
        m_smgr->setActiveCamera(m_camera[camera]);
        m_smgr->drawAll();
    }

    /** A counting node under a new per-camera node of the camera. */
    CountingNode* childOf(scene::ICameraSceneNode* camera, scene::ISceneNode** per_camera = nullptr)
    {
        scene::ISceneNode* node = irr_driver->addPerCameraMesh(m_mesh, camera);
        CountingNode* child = new CountingNode(node, m_smgr);
        // The child lives as long as its per-camera node; the returned pointer is not an owning
        // one.
        child->drop();
        // The node itself is handed out on request, for tests that hide it or change its camera.
        if (per_camera)
            *per_camera = node;
        return child;
    }

    scene::ISceneManager* m_smgr = nullptr;
    scene::ICameraSceneNode* m_camera[2] = {};
    scene::SMesh* m_mesh = nullptr;
    CountingNode* m_everywhere = nullptr;
};
} // namespace

TEST_F(PerCameraNodeTest, ChildrenAreDrawnForTheirCameraOnly)
{
    CountingNode* first = childOf(m_camera[0]);
    CountingNode* second = childOf(m_camera[1]);
    drawFor(0);
    EXPECT_EQ(first->m_drawn, 1);
    EXPECT_EQ(second->m_drawn, 0);
    drawFor(1);
    EXPECT_EQ(first->m_drawn, 1);
    EXPECT_EQ(second->m_drawn, 1);
    // Counts add up over the passes, so going back to the first camera raises its child to 2 and
    // leaves the other at 1.
    drawFor(0);
    EXPECT_EQ(first->m_drawn, 2);
    EXPECT_EQ(second->m_drawn, 1);
    // The control node is drawn in all three passes, so a count that did not rise is due to the
    // per-camera node and not to a pass that drew nothing.
    EXPECT_EQ(m_everywhere->m_drawn, 3);
}

TEST_F(PerCameraNodeTest, WithoutCameraItIsAnOrdinaryGroup)
{
    CountingNode* child = childOf(nullptr);
    drawFor(0);
    drawFor(1);
    EXPECT_EQ(child->m_drawn, 2);
}

TEST_F(PerCameraNodeTest, HiddenNodeHidesItsChildrenForItsCameraToo)
{
    scene::ISceneNode* node = nullptr;
    CountingNode* child = childOf(m_camera[0], &node);
    node->setVisible(false);
    // Drawn with the node's own camera, so the count of 0 can come from the visibility alone.
    drawFor(0);
    EXPECT_EQ(child->m_drawn, 0);

    scene::ISceneNode* group = nullptr;
    CountingNode* grouped = childOf(nullptr, &group);
    group->setVisible(false);
    drawFor(1);
    EXPECT_EQ(grouped->m_drawn, 0);
}

TEST_F(PerCameraNodeTest, ChangingTheCameraMovesTheChildrenToTheOtherView)
{
    scene::ISceneNode* node = nullptr;
    CountingNode* child = childOf(m_camera[0], &node);
    // The driver hands the node out as a plain scene node, and setCamera() belongs to
    // PerCameraNode, hence the cast.
    static_cast<PerCameraNode*>(node)->setCamera(m_camera[1]);
    drawFor(0);
    EXPECT_EQ(child->m_drawn, 0);
    drawFor(1);
    EXPECT_EQ(child->m_drawn, 1);
}

TEST_F(PerCameraNodeTest, TransformationIsTheNodesOwn)
{
    scene::ISceneNode* node = irr_driver->addPerCameraMesh(m_mesh, m_camera[0]);
    PerCameraNode* per_camera = static_cast<PerCameraNode*>(node);
    EXPECT_TRUE(per_camera->getRelativeTransformation().isIdentity());
    // The matrix is returned by reference and edited in place; the node must build its absolute
    // position from this matrix rather than from the usual position, rotation and scale.
    per_camera->getRelativeTransformationMatrix().setTranslation(core::vector3df(1, 2, 3));
    node->updateAbsolutePosition();
    EXPECT_EQ(node->getAbsolutePosition(), core::vector3df(1, 2, 3));
    // The box is in the node's own coordinates, so the move to (1, 2, 3) does not shift it.
    EXPECT_EQ(node->getBoundingBox().MinEdge, core::vector3df(-1, -1, -1));
    EXPECT_EQ(node->getBoundingBox().MaxEdge, core::vector3df(1, 1, 1));
    EXPECT_EQ(node->getAutomaticCulling(), scene::EAC_OFF);
}

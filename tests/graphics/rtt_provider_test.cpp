// Tests of the preview scene of a render-to-texture provider on the null device: every shipped
// kart, shown as the kart selection shows it, stays whole in the picture while it turns.
#include "graphics/irr_driver.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "karts/kart_test_env.hpp"
#include "karts/speed_weighted_object.hpp"
#include "utils/vec3.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace irr;

namespace
{
class RTTPreviewTest : public KartTestEnv::KartTest
{
protected:
    void SetUp() override
    {
        KartTest::SetUp();
        kart_properties_manager = new KartPropertiesManager();
        kart_properties_manager->unloadAllKarts();
        KartPropertiesManager::addKartSearchDir(TestEnv::repositoryDataDir() + "/karts/");
        kart_properties_manager->loadAllKarts(false);
    }
    void TearDown() override
    {
        kart_properties_manager->unloadAllKarts();
        delete kart_properties_manager;
        kart_properties_manager = nullptr;
        KartTest::TearDown();
    }

    /** The node of the scene root that shows `mesh`, or null. */
    static scene::ISceneNode* nodeOf(scene::IMesh* mesh)
    {
        for (scene::ISceneNode* n : irr_driver->getSceneManager()->getRootSceneNode()->getChildren())
        {
            if (n->getType() == scene::ESNT_MESH && static_cast<scene::IMeshSceneNode*>(n)->getMesh() == mesh)
                return n;
            if (n->getType() == scene::ESNT_ANIMATED_MESH &&
                static_cast<scene::IAnimatedMeshSceneNode*>(n)->getMesh() == mesh)
                return n;
        }
        return nullptr;
    }

    /** The largest absolute normalised device coordinate (x or y) of the corners of the boxes of
     *  `node` and its children, seen through `camera`; 1 is the edge of the picture. */
    static float extent(scene::ISceneNode* node, const scene::ICameraSceneNode* camera)
    {
        core::matrix4 projection, view;
        projection.buildProjectionMatrixPerspectiveFovLH(camera->getFOV(), camera->getAspectRatio(),
                                                          camera->getNearValue(), camera->getFarValue());
        view.buildCameraLookAtMatrixLH(camera->getAbsolutePosition(), camera->getTarget(), camera->getUpVector());
        const core::matrix4 m = projection * view;
        node->updateAbsolutePosition();
        std::vector<scene::ISceneNode*> nodes{node};
        for (scene::ISceneNode* child : node->getChildren())
        {
            child->updateAbsolutePosition();
            nodes.push_back(child);
        }
        float most = 0.0f;
        for (scene::ISceneNode* n : nodes)
        {
            // The corners of the node's own box, turned with it (not the looser box around them).
            core::vector3df corners[8];
            n->getBoundingBox().getEdges(corners);
            for (core::vector3df c : corners)
            {
                n->getAbsoluteTransformation().transformVect(c);
                f32 out[4];
                m.transformVect(out, c);
                EXPECT_GT(out[3], 0.0f) << "a corner behind the camera";
                most = std::max({most, std::fabs(out[0] / out[3]), std::fabs(out[1] / out[3])});
            }
        }
        return most;
    }
};
} // namespace

TEST_F(RTTPreviewTest, EveryShippedKartStaysWholeInTheViewWhileItTurns)
{
    ASSERT_GT(kart_properties_manager->getNumberOfKarts(), 0u);
    for (unsigned int id = 0; id < kart_properties_manager->getNumberOfKarts(); id++)
    {
        const KartProperties* kp = kart_properties_manager->getKartById((int)id);
        SCOPED_TRACE(kp->getIdent());
        KartModel* model = kp->getMasterKartModel();
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->getMesh(), nullptr);
        // As the kart selection fills its view: the kart 35 times its size, wheels and the
        // speed-weighted objects in the kart's own space.
        PtrVector<scene::IMesh, NON_OWNING> meshes;
        std::vector<Vec3> positions, scales;
        std::vector<int> frames;
        auto add = [&](scene::IMesh* mesh, const Vec3& at, const Vec3& scale, int frame) {
            if (!mesh)
                return;
            meshes.push_back(mesh);
            positions.push_back(at);
            scales.push_back(scale);
            frames.push_back(frame);
        };
        add(model->getMesh(), Vec3(0, 0, 0), Vec3(35, 35, 35),
            model->getAnimationFrame(KartModel::FRAME_STRAIGHT));
        for (int i = 0; i < 4; i++)
            add(model->getWheelModel(i), model->getWheelGraphicsPosition(i), Vec3(1, 1, 1), -1);
        for (const SpeedWeightedObject& o : model->getSpeedWeightedObjects())
            add(o.m_model, o.m_position, Vec3(1, 1, 1), -1);

        IrrDriver::RTTProvider rtt(core::dimension2du(512, 512), "kart-preview", false);
        rtt.setupRTTScene(meshes, positions, scales, frames);
        const scene::ICameraSceneNode* camera = irr_driver->getSceneManager()->getActiveCamera();
        ASSERT_NE(camera, nullptr);
        scene::ISceneNode* kart = nodeOf(model->getMesh());
        ASSERT_NE(kart, nullptr);
        // The preview still looks at the model from the front and above.
        EXPECT_EQ(core::vector3df(0, 10, 0), camera->getTarget());
        EXPECT_GT(camera->getAbsolutePosition().Z, 60.0f);
        EXPECT_GT(camera->getAbsolutePosition().Y, camera->getTarget().Y);
        float largest = 0.0f;
        for (int angle = 0; angle < 360; angle += 5)
        {
            kart->setRotation(core::vector3df(0, float(angle), 0));
            const float e = extent(kart, camera);
            largest = std::max(largest, e);
            EXPECT_LE(e, 1.0f) << "cut at " << angle << " degrees";
        }
        // Not framed so loosely that the kart is a speck in the view.
        EXPECT_GT(largest, 0.75f);
        rtt.tearDownRTTScene();
    }
}

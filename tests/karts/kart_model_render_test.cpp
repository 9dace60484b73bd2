// Rendering check of a shipped kart under OpenGL: the attached model shows, and the seasonal hat
// sits on top of the driver's head. The pictures are kept for a person to look at.
#include "config/qvr_config.hpp"
#include "graphics/graphics_test_env.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace irr;
namespace fs = std::filesystem;

namespace
{
const u32 kSize = 256;
const video::SColor kClear(255, 0, 0, 64);

/** The rows and columns the kart covers in a picture (everything not the clear colour). */
struct Extent
{
    int top = -1, bottom = -1, left = -1, right = -1;
    int count = 0;
};

Extent extentOf(const std::vector<video::SColor>& pixels)
{
    Extent e;
    for (u32 y = 0; y < kSize; y++)
    {
        for (u32 x = 0; x < kSize; x++)
        {
            const video::SColor c = pixels[y * kSize + x];
            if (c.getRed() == kClear.getRed() && c.getGreen() == kClear.getGreen() &&
                c.getBlue() == kClear.getBlue())
                continue;
            e.count++;
            if (e.top < 0)
                e.top = int(y);
            e.bottom = int(y);
            if (e.left < 0 || int(x) < e.left)
                e.left = int(x);
            if (int(x) > e.right)
                e.right = int(x);
        }
    }
    return e;
}
} // namespace

class KartModelRenderTest : public GraphicsTest::OpenGLTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::OpenGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const fs::path repo = TestEnv::repositoryDataDir();
        fs::create_directories(tmp() + "karts/pim");
        fs::copy(repo / "karts" / "pim", tmp() + "karts/pim", fs::copy_options::recursive);
        fs::create_directories(tmp() + "hats");
        for (const char* f : {"christmas_hat.b3d", "christmas_hat.png"})
            fs::copy(repo / "models" / f, tmp() + "hats/" + f);
        qvr_config = new QVRConfig();
        qvr_config->load((repo / "qvr_config.xml").string());
        material_manager = new MaterialManager();
        file_manager->pushModelSearchPath(tmp() + "hats/");
        file_manager->pushTextureSearchPath(tmp() + "hats/");
        irr_driver->setAmbientLight(video::SColor(255, 255, 255, 255));
    }

    void TearDown() override
    {
        if (qvr_config)
        {
            irr_driver->getSceneManager()->clear();
            m_kart.reset();
            file_manager->popTextureSearchPath();
            file_manager->popModelSearchPath();
            delete material_manager;
            material_manager = nullptr;
            delete qvr_config;
            qvr_config = nullptr;
        }
        GraphicsTest::OpenGLTest::TearDown();
    }

    /** Draws a copy of the kart seen from the front and above into a square picture, keeps it
     *  as <name>.png in the system's temporary folder and returns its pixels. */
    std::vector<video::SColor> draw(const std::string& hat, const std::string& name)
    {
        m_kart.reset(new KartProperties(tmp() + "karts/pim/kart.xml"));
        m_kart->setHatMeshName(hat);
        std::unique_ptr<KartModel> copy(m_kart->getKartModelCopy());
        scene::ISceneNode* node = copy->attachModel(true);
        copy->setAnimation(KartModel::FRAME_DEFAULT);
        const float zeros[4] = {0, 0, 0, 0};
        copy->update(0, 0, 0, zeros, 0);
        m_had_hat = copy->getHatNode() != nullptr;

        scene::ICameraSceneNode* camera = irr_driver->addCameraSceneNode();
        camera->setAspectRatio(1.0f);
        camera->setPosition(core::vector3df(1.6f, 1.4f, 2.4f));
        camera->setTarget(core::vector3df(0, 0.5f, 0));

        const std::vector<video::SColor> pixels = GraphicsTest::drawSceneToTarget(kSize, kClear, name);
        irr_driver->removeCameraSceneNode(camera);
        irr_driver->removeNode(node);
        return pixels;
    }

    std::unique_ptr<KartProperties> m_kart;
    bool m_had_hat = false;
};

TEST_F(KartModelRenderTest, KartShowsAndTheHatSitsOnTopOfTheHead)
{
    const std::vector<video::SColor> bare = draw("", "kart-pim");
    ASSERT_EQ(kSize * kSize, bare.size());
    const Extent kart = extentOf(bare);
    // The kart fills a good part of the middle of the picture, and not all of it.
    EXPECT_GT(kart.count, int(kSize * kSize / 20));
    EXPECT_LT(kart.count, int(kSize * kSize / 2));
    EXPECT_LT(kart.left, int(kSize / 2));
    EXPECT_GT(kart.right, int(kSize / 2));

    const std::vector<video::SColor> hatted = draw("christmas_hat.b3d", "kart-pim-hat");
    ASSERT_TRUE(m_had_hat);
    const Extent with_hat = extentOf(hatted);
    // The hat adds pixels, and its top is above the driver's head (rows grow downwards).
    EXPECT_GT(with_hat.count, kart.count);
    EXPECT_LT(with_hat.top, kart.top - 2);
    // What the hat adds lies above the lower part of the kart and near its middle.
    int added = 0, added_low = 0;
    for (u32 i = 0; i < kSize * kSize; i++)
    {
        if (hatted[i] == bare[i])
            continue;
        added++;
        const int y = int(i / kSize), x = int(i % kSize);
        if (y > (kart.top + kart.bottom) / 2 || x < kart.left || x > kart.right)
            added_low++;
    }
    EXPECT_GT(added, 20);
    EXPECT_LT(added_low, added / 10) << "the hat should sit on the driver, not below or beside the kart";
}

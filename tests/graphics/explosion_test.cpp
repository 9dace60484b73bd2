// Tests of the hit effects over OpenAL's null device: a hit sound that finishes and removes itself,
// and the explosion's burst, fade and end.
#include "graphics/explosion.hpp"

#include "audio/audio_test_env.hpp"
#include "audio/sfx_base.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/particle_emitter.hpp"
#include "graphics/particle_kind_manager.hpp"

#include "graphics_test_env.hpp"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
class HitEffectTest : public AudioTest::Env
{
protected:
    void SetUp() override
    {
        writeSoundList(AudioTest::twoBeeps());
        writeData("data/gfx/boom.xml", "<particles emitter=\"sphere\" radius=\"1\"><spreading angle=\"180\"/>"
                                       "<velocity y=\"0.003\"/><rate min=\"300\" max=\"400\"/></particles>");
        startManagers();
        material_manager = new MaterialManager();
    }
    void TearDown() override
    {
        ParticleKindManager::destroy();
        delete material_manager;
        material_manager = nullptr;
    }

    static bool managed(SFXBase* sfx)
    {
        const auto& all = sfx_manager->getManagedSources();
        return std::find(all.begin(), all.end(), sfx) != all.end();
    }
};
} // namespace

TEST_F(HitEffectTest, HitSoundFinishesAndRemovesItself)
{
    auto hit = std::make_unique<HitSFX>(Vec3(1, 2, 3), "beep_mono");
    SFXBase* sound = hit->getSound();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(managed(sound));
    EXPECT_FALSE(hit->updateAndDelete(0.01f)); // the beep plays for a moment
    EXPECT_TRUE(AudioTest::waitFor([&] { return hit->updateAndDelete(0.01f); }));
    hit.reset();
    EXPECT_FALSE(managed(sound));
}

TEST_F(HitEffectTest, UnknownSoundGivesASilentEffectThatEndsAtOnce)
{
    std::unique_ptr<HitSFX> hit;
    hit = std::make_unique<HitSFX>(Vec3(), "no_such_sound");
    EXPECT_EQ(nullptr, hit->getSound());
    hit->setPlayerKartHit();
    EXPECT_TRUE(hit->updateAndDelete(0.01f));
}

TEST_F(HitEffectTest, ExplosionBurstsFadesAndEnds)
{
    Explosion explosion(Vec3(0, 1, 0), "beep_mono", "boom.xml");
    ASSERT_NE(explosion.getEmitter(), nullptr);
    irr::scene::IParticleSystemSceneNode* node = explosion.getEmitter()->getNode();
    irr::scene::IParticleEmitter* engine_emitter = node->getEmitter();
    ASSERT_NE(engine_emitter, nullptr);
    const irr::video::SMaterial before = node->getMaterial(0);

    // At exactly 0 the burst stops but nothing fades yet.
    EXPECT_FALSE(explosion.updateAndDelete(0.1f));
    EXPECT_EQ(0u, engine_emitter->getMinParticlesPerSecond());
    EXPECT_EQ(0u, engine_emitter->getMaxParticlesPerSecond());
    EXPECT_EQ(before.DiffuseColor, node->getMaterial(0).DiffuseColor);

    EXPECT_FALSE(explosion.updateAndDelete(0.75f));
    const irr::video::SMaterial& half = node->getMaterial(0);
    for (const irr::video::SColor& c : {half.AmbientColor, half.DiffuseColor, half.EmissiveColor})
    {
        EXPECT_EQ(127u, c.getRed());
        EXPECT_EQ(127u, c.getGreen());
        EXPECT_EQ(127u, c.getBlue());
    }
    EXPECT_EQ(before.EmissiveColor.getAlpha(), half.EmissiveColor.getAlpha());

    // Finished 1.6 s after creation, while the sound may still play.
    EXPECT_TRUE(explosion.updateAndDelete(0.75f));
    EXPECT_EQ(0u, node->getMaterial(0).DiffuseColor.getRed());
}

TEST_F(HitEffectTest, ExplosionWithoutParticleFileOnlySounds)
{
    Explosion explosion(Vec3(), "beep_mono", "missing.xml");
    EXPECT_EQ(nullptr, explosion.getEmitter());
    EXPECT_FALSE(explosion.updateAndDelete(0.05f));
    EXPECT_TRUE(explosion.updateAndDelete(1.6f));
}

namespace
{
/** A real window (Xvfb) with the material and particle kind managers and a camera looking at the
 *  origin from 10 units away. */
class ExplosionDrawTest : public GraphicsTest::OpenGLTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::OpenGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A white particle image.
        const std::string image = write("data/data/textures/white.png", "");
        irr::video::IVideoDriver* driver = irr_driver->getVideoDriver();
        irr::video::IImage* white =
            driver->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2d<irr::u32>(8, 8));
        white->fill(irr::video::SColor(255, 255, 255, 255));
        driver->writeImageToFile(white, image.c_str());
        white->drop();
        write("data/data/gfx/boom.xml",
              "<particles emitter=\"sphere\" radius=\"0.5\"><spreading angle=\"180\"/>"
              "<materials><material name=\"white.png\" light=\"N\"/></materials>"
              "<velocity y=\"0.003\"/><rate min=\"2000\" max=\"2000\"/>"
              "<lifetime min=\"2000\" max=\"2000\"/><size min=\"1\" max=\"1\"/></particles>");
        material_manager = new MaterialManager();
        irr::scene::ISceneManager* smgr = irr_driver->getSceneManager();
        m_camera =
            smgr->addCameraSceneNode(nullptr, irr::core::vector3df(0, 0, -10), irr::core::vector3df(0, 0, 0));
        smgr->setActiveCamera(m_camera);
    }
    void TearDown() override
    {
        ParticleKindManager::destroy();
        delete material_manager;
        material_manager = nullptr;
        GraphicsTest::OpenGLTest::TearDown();
    }

    /** Draws one frame on dark blue and reads it back from the back buffer before it is shown
     *  (the front buffer reads black under Xvfb); rows bottom first. */
    std::vector<irr::video::SColor> drawFrame()
    {
        irr_driver->getDevice()->run();
        irr::video::IVideoDriver* driver = irr_driver->getVideoDriver();
        const irr::core::dimension2du size = driver->getScreenSize();
        std::vector<unsigned char> raw(size_t(size.Width) * size.Height * 3);
        driver->beginScene(true, true, irr::video::SColor(255, 20, 20, 60));
        irr_driver->getSceneManager()->drawAll();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, GLsizei(size.Width), GLsizei(size.Height), GL_RGB, GL_UNSIGNED_BYTE, raw.data());
        driver->endScene();
        std::vector<irr::video::SColor> pixels;
        for (size_t i = 0; i + 2 < raw.size(); i += 3)
            pixels.push_back(irr::video::SColor(255, raw[i], raw[i + 1], raw[i + 2]));
        m_size = size;
        return pixels;
    }

    /** Writes a frame as PNG (upside up) when QUAVARO_TEST_SCREENSHOTS names a folder. */
    void keep(const std::vector<irr::video::SColor>& pixels, const std::string& name) const
    {
        const char* out = std::getenv("QUAVARO_TEST_SCREENSHOTS");
        if (!out)
            return;
        irr::video::IVideoDriver* driver = irr_driver->getVideoDriver();
        irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, m_size);
        for (irr::u32 y = 0; y < m_size.Height; y++)
            for (irr::u32 x = 0; x < m_size.Width; x++)
                image->setPixel(x, m_size.Height - 1 - y, pixels[size_t(y) * m_size.Width + x]);
        driver->writeImageToFile(image, (std::string(out) + "/" + name).c_str());
        image->drop();
    }

    irr::core::dimension2du m_size;
    irr::scene::ICameraSceneNode* m_camera = nullptr;
};

int differingPixels(const std::vector<irr::video::SColor>& a, const std::vector<irr::video::SColor>& b)
{
    int count = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); i++)
    {
        if ((a[i].color & 0x00FFFFFF) != (b[i].color & 0x00FFFFFF))
            count++;
    }
    return count;
}
} // namespace

TEST_F(ExplosionDrawTest, AnExplosionFrameDiffersFromTheFrameBefore)
{
    const std::vector<irr::video::SColor> before = drawFrame();
    ASSERT_FALSE(before.empty());

    // The engine emits by the time of its clock between two animations of the particle node: the
    // test holds the clock and moves it by 60 ms itself, so that a slow frame on a loaded machine
    // neither emits more particles nor lets them fly further.
    irr::ITimer* timer = irr_driver->getDevice()->getTimer();
    timer->stop();
    struct Restart
    {
        irr::ITimer* timer;
        ~Restart() { timer->start(); }
    } restart{timer};

    Explosion explosion(Vec3(0, 0, 0), "no_sound", "boom.xml");
    ASSERT_NE(nullptr, explosion.getEmitter());
    drawFrame();
    timer->setTime(timer->getTime() + 60);
    explosion.updateAndDelete(0.05f);
    const std::vector<irr::video::SColor> during = drawFrame();
    ASSERT_EQ(before.size(), during.size());
    keep(before, "explosion_before.png");
    keep(during, "explosion_during.png");
    const int changed = differingPixels(before, during);
    EXPECT_GT(changed, 100) << "the burst shows on screen";
    // Particles around the centre of the window, not a full-screen change.
    EXPECT_LT(changed, int(before.size()) / 2);
    const size_t centre = size_t(m_size.Height / 2) * m_size.Width + m_size.Width / 2;
    EXPECT_NE(before[centre].color, during[centre].color);
    EXPECT_EQ(before[0].color, during[0].color);
}

// Renders a shipped kart on a shipped track in a real OpenGL window under Xvfb after it drove,
// skidded and burned nitro, with its stars showing: shadow, nitro flames, skid marks and stars
// together. The picture is kept for a person to look at; the checks only make sure each effect
// is in the scene and that the picture shows something besides the track.
#include "config/qvr_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/particle_emitter.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "graphics/shadow.hpp"
#include "graphics/skid_marks.hpp"
#include "graphics/stars.hpp"
#include "io/file_manager.hpp"
#include "karts/kart.hpp"
#include "karts/kart_gfx.hpp"
#include "karts/kart_properties_manager.hpp"
#include "race/race_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/leak_check_off.hpp"
#include "support/test_env.hpp"
#include "support/test_world.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace irr;

namespace
{
class PictureWorld : public TestDoubles::TrackPhysicsWorld
{
public:
    using TrackPhysicsWorld::TrackPhysicsWorld;
    void addKart(AbstractKart* kart) { m_karts.push_back(kart); }
    ~PictureWorld() override { m_karts.clear(); }
};

/** Reads the back buffer's lower-left width × height into top-down RGB rows. */
std::vector<unsigned char> readBack(video::IVideoDriver* driver, int width, int height)
{
    std::vector<unsigned char> raw(size_t(width) * height * 3), rgb(raw.size());
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const int window_height = int(driver->getScreenSize().Height);
    glReadPixels(0, window_height - height, width, height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    for (int y = 0; y < height; y++)
        std::copy(raw.begin() + long(height - 1 - y) * width * 3, raw.begin() + long(height - y) * width * 3,
                  rgb.begin() + long(y) * width * 3);
    return rgb;
}
} // namespace

TEST(KartEffectsPictureTest, ShadowNitroSkidMarksAndStarsOnAShippedTrack)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    TestEnv::LeakCheckOff leak_check_off;
    const std::string out_dir = std::getenv("QUAVARO_KART_PICTURES")
                                    ? std::string(std::getenv("QUAVARO_KART_PICTURES"))
                                    : (std::filesystem::current_path() / "kart_effect_frames").string();
    TestEnv::GameDirs dirs(std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string());
    TestEnv::startFileManager();
    irr_driver->initDevice();
    ASSERT_EQ(irr_driver->getVideoDriver()->getDriverType(), video::EDT_OPENGL);
    file_manager->reInit();
    QVRConfig config;
    config.load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
    qvr_config = &config;
    material_manager = new MaterialManager();
    material_manager->loadMaterial();
    track_manager = new TrackManager();
    track_manager->loadTrackList();
    kart_properties_manager = new KartPropertiesManager();
    KartPropertiesManager::addKartSearchDir(TestEnv::repositoryDataDir() + "/karts/");
    kart_properties_manager->loadAllKarts(false);
    RaceManager races;
    race_manager = &races;
    races.setNumKarts(1);

    Track* track = track_manager->getTrack("meadow");
    ASSERT_NE(track, nullptr);
    const int width = 400, height = 300;
    std::vector<unsigned char> rgb;
    {
        PictureWorld world(track);
        track->loadTrackModel(false, 0);
        const btTransform start = track->getStartTransform(0);
        auto kart = std::make_unique<Kart>("pim", 0, 1, start);
        world.addKart(kart.get());
        kart->init(RaceManager::KT_AI);

        // Drive ahead, then skid left, and burn nitro during the last half second.
        const float dt = 1.0f / 60.0f;
        KartControl& c = kart->getControls();
        kart->setEnergy(5.0f);
        for (int frame = 0; frame < 300; frame++)
        {
            c.m_accel = 1.0f;
            if (frame >= 150)
            {
                c.m_skid = KartControl::SC_LEFT;
                c.m_steer = -1.0f;
            }
            c.m_nitro = frame >= 270;
            if (frame == 240)
                kart->showStarEffect(5.0f);
            kart->update(dt);
            world.getPhysics()->update(dt);
            kart->updateGraphics(dt, Vec3(0, 0, 0), btQuaternion::getIdentity());
        }
        ASSERT_NE(kart->getSkidMarks(), nullptr);
        EXPECT_GT(kart->getSkidMarks()->getNumberOfPairs(), 0u);
        EXPECT_TRUE(kart->getStars()->isEnabled());
        EXPECT_TRUE(kart->isShadowEnabled());
        EXPECT_GT(kart->getKartGFX()->getEmitter(KartGFX::GFX_NITRO_1)->getCreationRate(), 0);

        // A camera behind, to the right of and above the kart, looking at it.
        const btTransform& t = kart->getTrans();
        const btVector3 forward = t.getBasis() * btVector3(0, 0, 1);
        const btVector3 right = t.getBasis() * btVector3(1, 0, 0);
        const btVector3 eye = t.getOrigin() - forward * 3.5f + right * 1.8f + btVector3(0, 2.0f, 0);
        const btVector3 target = t.getOrigin() + btVector3(0, 0.4f, 0);
        scene::ISceneManager* sm = irr_driver->getSceneManager();
        scene::ICameraSceneNode* camera =
            sm->addCameraSceneNode(nullptr, core::vector3df(eye.getX(), eye.getY(), eye.getZ()),
                                   core::vector3df(target.getX(), target.getY(), target.getZ()));
        camera->setNearValue(0.1f);
        camera->setFarValue(track->getCameraFar());
        camera->setAspectRatio(float(width) / height);

        // Particles live in real time (the engine's timer): the frames are drawn 20 ms apart, so
        // that the flames and smoke have been emitted for a while when the picture is read.
        video::IVideoDriver* driver = irr_driver->getVideoDriver();
        const int frames = 15;
        for (int frame = 0; frame < frames; frame++)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            irr_driver->getDevice()->getTimer()->tick();
            kart->getKartGFX()->update(0.02f);
            driver->beginScene(true, true, world.getClearColor());
            driver->setViewPort(core::rect<s32>(0, 0, width, height));
            sm->drawAll();
            if (frame == frames - 1)
                rgb = readBack(driver, width, height);
            driver->endScene();
        }
        camera->remove();

        std::filesystem::create_directories(out_dir);
        video::IImage* image = driver->createImageFromData(
            video::ECF_R8G8B8, core::dimension2du(width, height), rgb.data(), false, false);
        ASSERT_NE(image, nullptr);
        const std::string file = out_dir + "/pim-effects.png";
        EXPECT_TRUE(driver->writeImageToFile(image, file.c_str())) << file;
        image->drop();
        world.getPhysics()->removeKart(kart.get());
        kart.reset();
        track->cleanup();
    }
    // Something was drawn: the picture is not one flat colour.
    int differing = 0;
    for (size_t i = 3; i < rgb.size(); i += 3)
        if (rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2])
            differing++;
    EXPECT_GT(differing, width * height / 4);

    race_manager = nullptr;
    kart_properties_manager->unloadAllKarts();
    delete kart_properties_manager;
    kart_properties_manager = nullptr;
    delete track_manager;
    track_manager = nullptr;
    delete material_manager;
    material_manager = nullptr;
    ParticleKindManager::destroy();
    qvr_config = nullptr;
    TestEnv::stopFileManager();
}

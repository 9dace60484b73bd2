// Renders a frame of every shipped track, loaded through the race's load path, in a real OpenGL
// window under Xvfb, from behind its first start; saves it and checks it shows sky and road.
#include "tracks/track.hpp"

#include "config/qvr_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/race_gui_base.hpp"
#include "support/game_dirs.hpp"
#include "support/leak_check_off.hpp"
#include "support/test_env.hpp"
#include "support/window_picture.hpp"
#include "tracks/track_load_env.hpp"
#include "tracks/track_manager.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

using namespace irr;

namespace
{
/** Mean colour and brightness spread of a region of an RGB picture (rows from the top). */
struct Region
{
    double r = 0, g = 0, b = 0, spread = 0;
};

Region region(const std::vector<unsigned char>& rgb, int width, int x0, int y0, int x1, int y1)
{
    double sum[3] = {0, 0, 0}, sq = 0;
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++, n++)
            for (int c = 0; c < 3; c++)
            {
                const double v = rgb[(size_t(y) * width + x) * 3 + c];
                sum[c] += v;
                sq += v * v;
            }
    const double mean = (sum[0] + sum[1] + sum[2]) / (3.0 * n);
    return Region{sum[0] / n, sum[1] / n, sum[2] / n, std::sqrt(std::max(0.0, sq / (3.0 * n) - mean * mean))};
}

/** A race display that asks for a 200 x 120 mini-map. */
class MiniMapGUI : public RaceGUIBase
{
public:
    core::dimension2du getMiniMapSize() const override { return core::dimension2du(200, 120); }
};

/** A running world with that race display. */
class PictureWorld : public TrackLoadEnv::LoadWorld
{
public:
    explicit PictureWorld(Track* track) : LoadWorld(track) { m_race_gui = &m_gui; }
    ~PictureWorld() override { m_race_gui = nullptr; }

private:
    MiniMapGUI m_gui;
};

class TrackLoadPictureTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        m_out_dir = std::getenv("QUAVARO_TRACK_PICTURES")
                        ? std::string(std::getenv("QUAVARO_TRACK_PICTURES"))
                        : (std::filesystem::current_path() / "track_frames").string();
        m_leak_check_off.emplace();
    }
    void TearDown() override { m_leak_check_off.reset(); }
    std::string m_out_dir;
    std::optional<TestEnv::LeakCheckOff> m_leak_check_off;
};
} // namespace

TEST_P(TrackLoadPictureTest, FrameFromTheFirstStartShowsSkyAndRoad)
{
    // As after the game's window opens: the search lists (and the track folders) are filled.
    TestEnv::WindowPicture picture(0, 0, /*reinit_file_manager*/ true);
    ASSERT_TRUE(picture.ok());
    QVRConfig config;
    config.m_min_track_version = 1;
    config.m_max_track_version = 6;
    qvr_config = &config;
    material_manager = new MaterialManager();
    material_manager->loadMaterial();
    track_manager = new TrackManager();
    track_manager->loadTrackList();
    RaceManager races;
    race_manager = &races;
    races.setNumKarts(4);

    Track* track = track_manager->getTrack(GetParam());
    ASSERT_NE(track, nullptr);
    auto tearDownManagers = [] {
        race_manager = nullptr;
        delete track_manager;
        track_manager = nullptr;
        delete material_manager;
        material_manager = nullptr;
        qvr_config = nullptr;
        TestEnv::stopFileManager();
    };
    if (track->isCutscene())
    {
        tearDownManagers();
        GTEST_SKIP() << "a cutscene has no start to look along (tests/race/cutscene_world_test.cpp plays them)";
    }
    const int width = 320, height = 240;
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    {
        PictureWorld world(track);
        track->loadTrackModel(false, 0);
        if (!track->isArena() && !track->isSoccer())
        {
            // The driveline's picture: 256 x 128 for 200 x 120 (non-square textures work here).
            ASSERT_NE(track->getMiniMap(), nullptr);
            EXPECT_EQ(track->getMiniMap()->getSize(), core::dimension2du(256, 128));
            EXPECT_FLOAT_EQ(track->getMiniMapXScale(), 0.78125f);
            EXPECT_FLOAT_EQ(track->getMiniMapYScale(), 0.9375f);
        }

        // A plain engine camera behind the first start, looking along it.
        const btTransform& start = track->getStartTransform(0);
        const btVector3 forward = start.getBasis() * btVector3(0, 0, 1);
        const btVector3 eye = start.getOrigin() - forward * 6.0f + btVector3(0, 2.6f, 0);
        const btVector3 target = start.getOrigin() + forward * 15.0f + btVector3(0, 0.8f, 0);
        scene::ISceneManager* sm = irr_driver->getSceneManager();
        scene::ICameraSceneNode* camera =
            sm->addCameraSceneNode(nullptr, core::vector3df(eye.getX(), eye.getY(), eye.getZ()),
                                   core::vector3df(target.getX(), target.getY(), target.getZ()));
        camera->setFarValue(track->getCameraFar());
        camera->setNearValue(0.2f);
        irr_driver->getVideoDriver()->setViewPort(core::rect<s32>(0, 0, width, height));
        camera->setAspectRatio(float(width) / height);

        // Two frames: the first uploads the textures. The picture is read from the back buffer
        // before it is shown (the front buffer is black under Xvfb).
        video::IVideoDriver* driver = irr_driver->getVideoDriver();
        for (int frame = 0; frame < 2; frame++)
        {
            driver->beginScene(true, true, world.getClearColor());
            driver->setViewPort(core::rect<s32>(0, 0, width, height));
            sm->drawAll();
            if (frame == 1)
            {
                rgb = TestEnv::readBackBuffer(driver, width, height);
            }
            driver->endScene();
        }
        camera->remove();

        std::filesystem::create_directories(m_out_dir);
        video::IImage* image = driver->createImageFromData(
            video::ECF_R8G8B8, core::dimension2du(width, height), rgb.data(), false, false);
        ASSERT_NE(image, nullptr);
        const std::string file = m_out_dir + "/" + GetParam() + ".png";
        EXPECT_TRUE(driver->writeImageToFile(image, file.c_str())) << file;
        image->drop();
        track->cleanup();
    }

    const Region sky = region(rgb, width, 0, 0, width, 20);
    const Region road = region(rgb, width, 130, 190, 190, 235);
    // Sky: drawn (bright by day; a night track's sky is dark but not black), and unlike the road
    // below it (a rainy sky is grey, but still apart from the road).
    const video::SColor ambient = track->getDefaultAmbientColor();
    const bool night = ambient.getRed() + ambient.getGreen() + ambient.getBlue() < 240;
    EXPECT_GT(sky.r + sky.g + sky.b, night ? 30.0 : 150.0) << GetParam();
    EXPECT_GT(std::fabs(sky.r - road.r) + std::fabs(sky.g - road.g) + std::fabs(sky.b - road.b), 25.0)
        << GetParam();
    // Road: textured, not one flat colour.
    EXPECT_GT(road.spread, 2.0) << GetParam();

    tearDownManagers();
}

INSTANTIATE_TEST_SUITE_P(Shipped, TrackLoadPictureTest, ::testing::ValuesIn(TestEnv::shippedTracks()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

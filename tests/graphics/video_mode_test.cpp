// Tests of the graphics driver's video modes without a display: anti-aliasing, the mode list, the window-size check, resolution requests and the rebuild order.
#include "graphics/graphics_rebuild.hpp"
#include "graphics/irr_driver.hpp"
#include "karts/kart_properties_manager.hpp"
#include "utils/string_utils.hpp"

#include "graphics_test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace irr;
using GraphicsTest::contains;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace
{
/** A mode list as an engine would report it. */
class FakeModeList : public video::IVideoModeList
{
public:
    struct Mode
    {
        u32 w, h;
        s32 depth;
    };
    // The default desktop of 0x0 stands for an engine that reports no desktop size. The mode list
    // tests leave it at that, as they check only the modes.
    explicit FakeModeList(std::vector<Mode> modes, core::dimension2du desktop = {0, 0})
        : m_modes(std::move(modes)), m_desktop(desktop)
    {
    }
    s32 getVideoModeCount() const override { return s32(m_modes.size()); }
    // The index is not checked, so a caller has to stay below getVideoModeCount().
    core::dimension2du getVideoModeResolution(s32 i) const override { return {m_modes[i].w, m_modes[i].h}; }
    // The interface demands this overload, which picks a mode between two sizes. The fake has no
    // answer for it and returns 0x0.
    core::dimension2du getVideoModeResolution(const core::dimension2du&, const core::dimension2du&) const override
    {
        return {0, 0};
    }
    s32 getVideoModeDepth(s32 i) const override { return m_modes[i].depth; }
    // The result is a reference, so the size has to live in a member; a temporary would be gone
    // when the caller reads it.
    const core::dimension2du& getDesktopResolution() const override { return m_desktop; }
    s32 getDesktopDepth() const override { return 24; }

private:
    std::vector<Mode> m_modes;
    core::dimension2du m_desktop;
};

class VideoModeTest : public GraphicsTest::NullDeviceTest
{
};

// Reduces the modes to pairs of width and height, which gtest can compare and print as a whole
// list. Order and duplicates are kept, so both are part of what the tests check; the depth is not.
std::vector<std::pair<int, int>> sizes(const std::vector<IrrDriver::VideoMode>& modes)
{
    std::vector<std::pair<int, int>> out;
    for (const IrrDriver::VideoMode& m : modes)
        out.emplace_back(m.width, m.height);
    return out;
}
} // namespace

// Settings 1 to 3 give 2, 4 and 8 samples, and 0 turns anti-aliasing off without a message. Values
// on either side of that range fall back to 0 samples and print an error.
TEST_F(VideoModeTest, AntiAliasingSettingGivesSamples)
{
    const struct
    {
        int setting;
        int samples;
        bool error;
    } cases[] = {{0, 0, false}, {1, 2, false}, {2, 4, false}, {3, 8, false}, {4, 0, true}, {7, 0, true}, {-1, 0, true}};
    for (const auto& c : cases)
    {
        // Each case captures its own output, so a message from one setting cannot count for the
        // next. gtest allows one stdout capture at a time, so each capture has to be fetched
        // before the next one starts.
        CaptureStdout();
        EXPECT_EQ(IrrDriver::antiAliasSamples(c.setting), c.samples) << c.setting;
        const std::string out = GetCapturedStdout();
        // Comparing with c.error checks both directions: the message must appear for a bad setting
        // and must be absent for a good one.
        EXPECT_EQ(contains(out, "Invalid value for anti-alias setting : " + std::to_string(c.setting)), c.error)
            << c.setting << ": " << out;
    }
}

TEST_F(VideoModeTest, ModeListKeepsLargeDeepModesInEngineOrderAndIsBuiltOnce)
{
    // The entries sit around the limits: 800x600 at 24 bits is just accepted, while 1280x599 and
    // 799x1024 each miss one dimension by a single pixel and 800x600 at 16 bits is too shallow.
    const FakeModeList engine({{640, 480, 32},
                               {1024, 768, 32},
                               {800, 600, 16},
                               {800, 600, 24},
                               {1024, 768, 24},
                               {1280, 599, 32},
                               {799, 1024, 32},
                               {1920, 1080, 32}});
    irr_driver->createListOfVideoModes(engine);
    // 1024x768 appears twice because it was reported with 32 and with 24 bits, and both pass; the
    // list does not merge equal sizes.
    const std::vector<std::pair<int, int>> expected = {{1024, 768}, {800, 600}, {1024, 768}, {1920, 1080}};
    EXPECT_EQ(sizes(irr_driver->getVideoModes()), expected);

    // A later device (a change of mode) reports other modes; the list stays.
    const FakeModeList other({{2560, 1440, 32}});
    irr_driver->createListOfVideoModes(other);
    EXPECT_EQ(sizes(irr_driver->getVideoModes()), expected);
}

// The check for too small a size comes before the check against the desktop. In the last case 0x0
// first becomes 1024x768, which is too large for an 800x600 desktop and so ends as 800x600 with
// the warning about the larger size.
TEST_F(VideoModeTest, WindowSizesTheScreenCannotShowAreReplacedWithAWarning)
{
    const char* const larger = "The window size specified in user config is larger than your screen!";
    const char* const smaller = "is smaller than 320x200; the default size is used.";
    const struct
    {
        // A desktop of 0x0 means that its size is unknown: 4000x3000 is then kept, and only a size
        // beyond the limit of an X window is replaced.
        core::dimension2du desktop;
        int w, h;
        int expected_w, expected_h;
        const char* warning; // null: none
    } cases[] = {
        {{1280, 1024}, 1024, 768, 1024, 768, nullptr},    // fits
        {{1280, 1024}, 1280, 1024, 1280, 1024, nullptr},  // exactly the desktop
        {{1280, 1024}, 320, 200, 320, 200, nullptr},      // the smallest window
        {{1280, 1024}, 1300, 700, 800, 600, larger},      // too wide
        {{1280, 1024}, 1000, 1100, 800, 600, larger},     // too tall
        {{1280, 1024}, 0, 0, 1024, 768, smaller},         // a size of nothing
        {{1280, 1024}, 1024, -5, 1024, 768, smaller},     // a negative height
        {{1280, 1024}, 319, 600, 1024, 768, smaller},     // one pixel too narrow
        {{0, 0}, 4000, 3000, 4000, 3000, nullptr},        // no mode switching: only X's limit is known
        {{0, 0}, 99999, 99999, 800, 600, larger},         // beyond what an X window can be
        {{800, 600}, 0, 0, 800, 600, larger},             // the default does not fit either
    };
    for (const auto& c : cases)
    {
        // The function takes only the desktop size as an argument; it reads the wanted window size
        // from the user config and writes the corrected one back there.
        UserConfigParams::m_width = c.w;
        UserConfigParams::m_height = c.h;
        CaptureStdout();
        IrrDriver::fitWindowToDesktop(c.desktop);
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(int(UserConfigParams::m_width), c.expected_w) << c.w << "x" << c.h;
        EXPECT_EQ(int(UserConfigParams::m_height), c.expected_h) << c.w << "x" << c.h;
        if (c.warning)
        {
            EXPECT_TRUE(contains(out, c.warning)) << out;
        }
        else
        {
            // A size that fits must leave the output completely empty, so any other message fails
            // the case too.
            EXPECT_EQ("", out);
        }
    }
}

// changeResolution() copies the current mode to the m_prev_ values before it sets the new one, and
// cancelResChange() copies them back. Both only record a request: 0 is none, 1 a change and 2 a
// declined change.
TEST_F(VideoModeTest, DeclinedChangeRestoresTheEarlierModeExactly)
{
    UserConfigParams::m_width = 1024;
    UserConfigParams::m_height = 768;
    UserConfigParams::m_fullscreen = false;
    EXPECT_EQ(irr_driver->getResolutionRequest(), 0);

    irr_driver->changeResolution(1280, 1024, true);
    EXPECT_EQ(irr_driver->getResolutionRequest(), 1);
    EXPECT_EQ(int(UserConfigParams::m_width), 1280);
    EXPECT_EQ(int(UserConfigParams::m_height), 1024);
    EXPECT_TRUE(UserConfigParams::m_fullscreen);
    EXPECT_EQ(int(UserConfigParams::m_prev_width), 1024);
    EXPECT_EQ(int(UserConfigParams::m_prev_height), 768);
    EXPECT_FALSE(UserConfigParams::m_prev_fullscreen);

    // After declining, the current and the previous values are the same, 1024x768 in a window, so
    // the declined 1280x1024 is remembered nowhere in them.
    irr_driver->cancelResChange();
    EXPECT_EQ(irr_driver->getResolutionRequest(), 2);
    EXPECT_EQ(int(UserConfigParams::m_width), 1024);
    EXPECT_EQ(int(UserConfigParams::m_height), 768);
    EXPECT_FALSE(UserConfigParams::m_fullscreen);
    EXPECT_EQ(int(UserConfigParams::m_prev_width), 1024);
    EXPECT_EQ(int(UserConfigParams::m_prev_height), 768);
    EXPECT_FALSE(UserConfigParams::m_prev_fullscreen);
}

// There is room for one previous mode only. The second call overwrites 1024x768 with 800x600, the
// mode that was current at that moment.
TEST_F(VideoModeTest, TwoChangesBeforeAFrameKeepOnlyTheLastAsPrevious)
{
    UserConfigParams::m_width = 1024;
    UserConfigParams::m_height = 768;
    irr_driver->changeResolution(800, 600, false);
    irr_driver->changeResolution(1280, 1024, false);
    EXPECT_EQ(irr_driver->getResolutionRequest(), 1);
    EXPECT_EQ(int(UserConfigParams::m_width), 1280);
    // The mode before the first change is lost: declining goes back to the first new one.
    irr_driver->cancelResChange();
    EXPECT_EQ(int(UserConfigParams::m_width), 800);
    EXPECT_EQ(int(UserConfigParams::m_height), 600);
}

TEST_F(VideoModeTest, WithoutGraphicsInitDeviceKeepsTheWindowlessDevice)
{
    ProfileWorld::m_no_graphics = true;
    irr::IrrlichtDevice* before = irr_driver->getDevice();
    // Hiding the pointer first makes the later check meaningful: it is shown again only if
    // initDevice() sets it back.
    irr_driver->hidePointer();
    CaptureStdout();
    irr_driver->initDevice();
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(irr_driver->getDevice(), before);
    EXPECT_EQ(irr_driver->getVideoDriver()->getDriverType(), video::EDT_NULL);
    EXPECT_FALSE(irr_driver->isGLSL());
    EXPECT_FALSE(irr_driver->supportsSplatting());
    EXPECT_TRUE(contains(out, "Too old GPU; using the fixed pipeline.")) << out;
    // The engine defaults of every device.
    EXPECT_TRUE(irr_driver->isPointerShown());
    // The 2D material is sampled at its last texture layer for the wrap mode and at its first for
    // the filters, so a setup loop that stops early would show up in the wrap mode.
    const video::SMaterial& m2d = irr_driver->getVideoDriver()->getMaterial2D();
    EXPECT_EQ(m2d.TextureLayer[video::MATERIAL_MAX_TEXTURES - 1].TextureWrapU, video::ETC_CLAMP_TO_EDGE);
    EXPECT_FALSE(m2d.TextureLayer[0].BilinearFilter);
    EXPECT_TRUE(m2d.TextureLayer[0].TrilinearFilter);
    EXPECT_EQ(m2d.AntiAliasing, video::EAAM_FULL_BASIC);
    // The file manager holds the file system again.
    write("data/data/gui/icon.png", "x");
    EXPECT_EQ(file_manager->getTextureFile("icon.png"), dataDir() + "gui/icon.png");
}

// ---- the rebuild after a change of mode -------------------------------------------------------

namespace
{
/** Records every step, and the device and loading icons it is given. */
class RecordingRebuild : public GraphicsRebuild
{
public:
    // The driver takes ownership of the rebuild object, so a test could not read a log kept inside
    // it with ease. The log belongs to the test instead and has to outlive every rebuild step.
    explicit RecordingRebuild(std::vector<std::string>* log) : m_log(log) {}

    void removeCachedTrackData() override { m_log->push_back("removeCachedTrackData"); }
    void removeAttachmentTextures() override { m_log->push_back("removeAttachmentTextures"); }
    void removeProjectileTextures() override { m_log->push_back("removeProjectileTextures"); }
    void removeItemTextures() override { m_log->push_back("removeItemTextures"); }
    void unloadAllKarts() override { m_log->push_back("unloadAllKarts"); }
    void unloadPowerups() override { m_log->push_back("unloadPowerups"); }
    void cleanupReferee() override { m_log->push_back("cleanupReferee"); }
    void cleanupParticleKinds() override { m_log->push_back("cleanupParticleKinds"); }
    void deleteInputManager() override { m_log->push_back("deleteInputManager"); }
    void clearGUI() override { m_log->push_back("clearGUI"); }
    void cleanUpGUI() override { m_log->push_back("cleanUpGUI"); }
    void deleteMaterialManager() override { m_log->push_back("deleteMaterialManager"); }
    void initGUI(IrrlichtDevice* device, video::IVideoDriver* driver) override
    {
        // The comparison is made during the call, so a device or driver that is no longer the
        // current one changes the log entry and breaks the expected order.
        const bool current = device == irr_driver->getDevice() && driver == irr_driver->getVideoDriver();
        m_log->push_back(current ? "initGUI" : "initGUI on another device");
    }
    void createMaterialManager() override { m_log->push_back("createMaterialManager"); }
    void createInputManager() override { m_log->push_back("createInputManager"); }
    void addLoadingIcon(video::ITexture* icon) override
    {
        // A missing icon arrives as a null texture and is logged as "none"; only the file name of
        // a loaded one is logged, which keeps the entries free of folders.
        m_log->push_back("icon " + (icon ? StringUtils::getBasename(icon->getName().getPath().c_str()) : "none"));
    }
    void addSharedMaterial(const std::string& file) override
    {
        // The model folder is searched first for textures while the shared meshes load.
        m_log->push_back("addSharedMaterial " + StringUtils::getBasename(file) + " texture " +
                         file_manager->getTextureFile("shared.png"));
    }
    void loadAllPowerups() override { m_log->push_back("loadAllPowerups"); }
    void loadDefaultItemMeshes() override { m_log->push_back("loadDefaultItemMeshes"); }
    void loadProjectileData() override { m_log->push_back("loadProjectileData"); }
    void initReferee() override { m_log->push_back("initReferee"); }
    void loadAllKarts() override
    {
        // The add-on folder has to be the last entry of the search path by the time the karts
        // load. If it is added too late or in another place, the entry differs from the expected
        // one.
        const std::vector<std::string>& dirs = KartPropertiesManager::getKartSearchPath();
        const bool addons = !dirs.empty() && dirs.back() == file_manager->getAddonsFile("karts/");
        m_log->push_back(addons ? "loadAllKarts" : "loadAllKarts without add-on karts");
    }
    void loadAttachmentModels() override { m_log->push_back("loadAttachmentModels"); }
    void reshowCurrentScreen() override { m_log->push_back("reshowCurrentScreen"); }

private:
    std::vector<std::string>* m_log;
};
} // namespace

TEST_F(VideoModeTest, ResolutionRebuildReleasesAndReloadsInOrder)
{
    // Without graphics the rebuild runs on the window-less device; the order is the same.
    ProfileWorld::m_no_graphics = true;
    // One pixel is enough, as the icons only have to load. Without these files the icon entries
    // would read "none".
    const std::vector<video::SColor> pixel = {video::SColor(255, 1, 2, 3)};
    for (const char* icon : {"options_video.png", "gift.png", "banana.png"})
        ASSERT_TRUE(GraphicsTest::writePng(dataDir() + "gui/" + icon, 1, 1, pixel));
    ASSERT_TRUE(GraphicsTest::writePng(dataDir() + "models/shared.png", 1, 1, pixel));
    // An empty list of materials is enough: the file's presence decides whether the
    // addSharedMaterial step runs.
    write("data/data/models/materials.xml", "<materials/>");

    std::vector<std::string> log;
    irr_driver->setGraphicsRebuild(std::make_unique<RecordingRebuild>(&log));
    irr_driver->changeResolution(800, 600, false);
    irr_driver->applyResolutionSettings();
    // Everything that holds textures or other device objects is released first, with the material
    // manager last. Then the GUI and both managers are set up again before any data loads, and the
    // screen is shown again only at the end. The three icons mark the progress of the loading.
    const std::vector<std::string> expected = {
        "removeCachedTrackData",
        "removeAttachmentTextures",
        "removeProjectileTextures",
        "removeItemTextures",
        "unloadAllKarts",
        "unloadPowerups",
        "cleanupReferee",
        "cleanupParticleKinds",
        "deleteInputManager",
        "clearGUI",
        "cleanUpGUI",
        "deleteMaterialManager",
        "initGUI",
        "createMaterialManager",
        "createInputManager",
        "icon options_video.png",
        "addSharedMaterial materials.xml texture " + dataDir() + "models/shared.png",
        "loadAllPowerups",
        "loadDefaultItemMeshes",
        "loadProjectileData",
        "initReferee",
        "icon gift.png",
        "loadAllKarts",
        "loadAttachmentModels",
        "icon banana.png",
        "reshowCurrentScreen",
    };
    EXPECT_EQ(log, expected);
    // The model folder was searched for textures only while the shared meshes loaded.
    EXPECT_EQ(file_manager->getTextureFile("shared.png"), "");

    // A second change lists the add-on karts folder only once.
    const size_t kart_dirs = KartPropertiesManager::getKartSearchPath().size();
    // The recorder only appends, so the log has to be emptied before the second run is counted.
    log.clear();
    // No changeResolution() comes before this call: applying the settings runs the full sequence
    // again by itself.
    irr_driver->applyResolutionSettings();
    EXPECT_EQ(KartPropertiesManager::getKartSearchPath().size(), kart_dirs);
    EXPECT_EQ(log.size(), expected.size());
}

// Missing files must not stop the rebuild: a missing icon gives a warning and a null texture, and
// a missing materials.xml skips its step.
TEST_F(VideoModeTest, RebuildWithoutIconsOrSharedMaterialsGoesOn)
{
    ProfileWorld::m_no_graphics = true;
    std::vector<std::string> log;
    irr_driver->setGraphicsRebuild(std::make_unique<RecordingRebuild>(&log));
    CaptureStdout();
    irr_driver->applyResolutionSettings();
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(contains(out, "Texture '" + dataDir() + "gui/gift.png' not found.")) << out;
    // The icon steps still run for all three icons, each with a null texture, so addLoadingIcon()
    // has to accept null.
    EXPECT_EQ(std::count(log.begin(), log.end(), "icon none"), 3);
    for (const std::string& step : log)
        EXPECT_FALSE(StringUtils::startsWith(step, "addSharedMaterial")) << step;
    // Reaching the last step shows that the rebuild ran to its end in spite of the missing files.
    EXPECT_EQ(log.back(), "reshowCurrentScreen");
}

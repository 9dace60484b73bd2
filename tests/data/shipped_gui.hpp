// A window with the shipped skin, fonts and catalogs in one language at one size, the set-up of
// the tests that lay out or draw the game's screens as players see them.
#pragma once

#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/modaldialog.hpp"
#include "io/file_manager.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/state_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/leak_check_off.hpp"
#include "support/test_env.hpp"
#include "support/window_picture.hpp"
#include "tracks/track_manager.hpp"
#include "utils/translation.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace ShippedGuiEnv
{
/** A language and a window size. */
struct Case
{
    const char* language;
    int w, h;
};

/** Opens the window in `start` (skipped without an X display) and closes everything it made in
 *  TearDown. */
class ShippedGui : public ::testing::Test
{
protected:
    void start(const Case& c)
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        UserConfigParams::m_width = c.w;
        UserConfigParams::m_height = c.h;
        UserConfigParams::m_fullscreen = false;
        m_language = std::make_unique<TestEnv::ScopedEnv>("LANGUAGE", std::string(c.language));
        m_dirs = std::make_unique<TestEnv::GameDirs>(std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string());
        m_leak_check_off = std::make_unique<TestEnv::LeakCheckOff>();
        TestEnv::startFileManager();
        file_manager->reInit();
        translations = new Translations();
        irr_driver->initDevice();
        ASSERT_EQ(irr::video::EDT_OPENGL, irr_driver->getVideoDriver()->getDriverType());
        GUIEngine::init(irr_driver->getDevice(), irr_driver->getVideoDriver(), StateManager::get());
        material_manager = new MaterialManager();
        race_manager = new RaceManager();
        m_started = true;
    }
    /** The shipped tracks (their descriptions only), grand prix and challenges, for the dialogs
     *  that show them. */
    void startStory()
    {
        // The track versions this game reads come with its constants.
        if (!qvr_config)
        {
            qvr_config = new QVRConfig();
            m_own_config = true;
        }
        qvr_config->load(file_manager->getDataFile("qvr_config.xml"));
        TrackManager::clearTrackSearchPath();
        TrackManager::addTrackSearchDir(TestEnv::repositoryDataDir() + "/tracks/");
        track_manager = new TrackManager();
        track_manager->loadTrackList();
        grand_prix_manager = new GrandPrixManager();
        grand_prix_manager->checkConsistency();
        new UnlockManager();
        m_story = true;
    }
    /** Draws a few frames and keeps a picture of the last one in the GUI pictures' folder
     *  (QUAVARO_GUI_PICTURES, else gui_pictures/) as NAME.png, for a look. */
    static void picture(const std::string& name)
    {
        const irr::core::dimension2du size = irr_driver->getVideoDriver()->getScreenSize();
        for (int frame = 0; frame < 3; frame++)
            irr_driver->update(0.05f);
        const std::vector<unsigned char> rgb =
            TestEnv::readBackBuffer(irr_driver->getVideoDriver(), int(size.Width), int(size.Height));
        irr_driver->update(0.05f);
        const std::string file = TestEnv::pictureDir("QUAVARO_GUI_PICTURES", "gui_pictures") + "/" + name + ".png";
        if (TestEnv::savePicture(irr_driver->getVideoDriver(), rgb, int(size.Width), int(size.Height), file))
            std::printf("picture: %s\n", file.c_str());
    }
    void TearDown() override
    {
        if (!m_started)
            return;
        GUIEngine::ModalDialog::dismiss();
        if (m_story)
        {
            delete unlock_manager;
            unlock_manager = nullptr;
            delete grand_prix_manager;
            grand_prix_manager = nullptr;
            delete track_manager;
            track_manager = nullptr;
            TrackManager::clearTrackSearchPath();
            if (m_own_config)
            {
                delete qvr_config;
                qvr_config = nullptr;
            }
        }
        GUIEngine::cleanUp();
        GUIEngine::deallocate();
        StateManager::deallocate();
        delete race_manager;
        race_manager = nullptr;
        delete material_manager;
        material_manager = nullptr;
        delete translations;
        translations = nullptr;
        TestEnv::stopFileManager();
        UserConfigParams::m_width.revertToDefaults();
        UserConfigParams::m_height.revertToDefaults();
        UserConfigParams::m_fullscreen.revertToDefaults();
    }

    bool m_started = false;
    bool m_story = false;
    bool m_own_config = false;
    std::unique_ptr<TestEnv::ScopedEnv> m_language;
    std::unique_ptr<TestEnv::GameDirs> m_dirs;
    std::unique_ptr<TestEnv::LeakCheckOff> m_leak_check_off;
};

} // namespace ShippedGuiEnv

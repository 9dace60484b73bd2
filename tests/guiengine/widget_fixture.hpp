// Test helpers of the widget and skin drawing tests: the shipped data, a null device for the GUI and
// a screen that records the events reaching it.
#pragma once

#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/gui_event_fixture.hpp"
#include "guiengine/skin_config.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace WidgetTest
{
/** The repository's data under the file manager, the GUI globals over a null device (800 × 600),
 *  a recording screen as the current screen; everything is put back afterwards. */
class WidgetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dirs = std::make_unique<TestEnv::GameDirs>(
            std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string());
        TestEnv::startFileManager();
        m_screen = new GuiEventTest::RecordingScreen();
        m_gui = std::make_unique<GuiEventTest::NullGui>(800, 600, &m_states, m_screen);
        GUIEngine::needsUpdate.clearWithoutDeleting();
    }
    void TearDown() override
    {
        GUIEngine::needsUpdate.clearWithoutDeleting();
        m_gui->device()->getGUIEnvironment()->clear();
        m_gui.reset();
        delete m_screen;
        TestEnv::stopFileManager();
        m_dirs.reset();
    }
    /** Gives a widget a laid-out rectangle. */
    static void place(GUIEngine::Widget* w, int x, int y, int width, int height)
    {
        w->m_x = x;
        w->m_y = y;
        w->m_w = width;
        w->m_h = height;
    }
    /** Discards every engine element and tells the screen's widgets, as a screen switch does. */
    void clearGui()
    {
        m_gui->device()->getGUIEnvironment()->clear();
        m_screen->elementsWereDeleted();
    }

    std::unique_ptr<TestEnv::GameDirs> m_dirs;
    GuiEventTest::RecordingStateManager m_states;
    GuiEventTest::RecordingScreen* m_screen = nullptr;
    std::unique_ptr<GuiEventTest::NullGui> m_gui;
};
} // namespace WidgetTest

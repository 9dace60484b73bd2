// The interface options in Hebrew, laid out with the shipped screen file, skin,
// fonts and catalogs on the real OpenGL driver: every tab caption shows whole. The pictures are kept for
// a look in $QUAVARO_GUI_PICTURES (else gui_pictures/ in the working folder).
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "io/file_manager.hpp"
#include "states_screens/options_screen_ui.hpp"
#include "states_screens/state_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/leak_check_off.hpp"
#include "support/test_env.hpp"
#include "support/window_picture.hpp"
#include "utils/translation.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace irr;

namespace
{
struct Case
{
    const char* language;
    int w, h;
};

class TranslatedOptionsWindow : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        const Case& c = GetParam();
        UserConfigParams::m_width = c.w;
        UserConfigParams::m_height = c.h;
        UserConfigParams::m_fullscreen = false;
        m_language = std::make_unique<TestEnv::ScopedEnv>("LANGUAGE", std::string(c.language));
        m_dirs = std::make_unique<TestEnv::GameDirs>(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
        m_leak_check_off = std::make_unique<TestEnv::LeakCheckOff>();
        TestEnv::startFileManager();
        file_manager->reInit();
        translations = new Translations();
        irr_driver->initDevice();
        ASSERT_EQ(video::EDT_OPENGL, irr_driver->getVideoDriver()->getDriverType());
        GUIEngine::init(irr_driver->getDevice(), irr_driver->getVideoDriver(), StateManager::get());
        material_manager = new MaterialManager();
        m_started = true;
    }
    void TearDown() override
    {
        if (!m_started)
            return;
        GUIEngine::ModalDialog::dismiss();
        GUIEngine::cleanUp();
        GUIEngine::deallocate();
        StateManager::deallocate();
        delete material_manager;
        material_manager = nullptr;
        delete translations;
        translations = nullptr;
        TestEnv::stopFileManager();
        UserConfigParams::m_width.revertToDefaults();
        UserConfigParams::m_height.revertToDefaults();
        UserConfigParams::m_fullscreen.revertToDefaults();
    }

    /** Draws a few frames and keeps a picture of the last one as options_ui-LANG-WxH.png. */
    void picture()
    {
        const Case& c = GetParam();
        for (int frame = 0; frame < 3; frame++)
            irr_driver->update(0.05f);
        const std::vector<unsigned char> rgb = TestEnv::readBackBuffer(irr_driver->getVideoDriver(), c.w, c.h);
        irr_driver->update(0.05f);
        const std::string file = TestEnv::pictureDir("QUAVARO_GUI_PICTURES", "gui_pictures") + "/options_ui-" +
                                 c.language + "-" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        if (TestEnv::savePicture(irr_driver->getVideoDriver(), rgb, c.w, c.h, file))
            std::printf("picture: %s\n", file.c_str());
    }

    bool m_started = false;
    std::unique_ptr<TestEnv::ScopedEnv> m_language;
    std::unique_ptr<TestEnv::GameDirs> m_dirs;
    std::unique_ptr<TestEnv::LeakCheckOff> m_leak_check_off;
};

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.language) + "_" + std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}
} // namespace

TEST_P(TranslatedOptionsWindow, EveryTabCaptionShowsWholeAndTheTabsFillTheirRow)
{
    OptionsScreenUI* screen = OptionsScreenUI::getInstance();
    StateManager::get()->resetAndGoToScreen(screen);
    picture();
    auto* tabs = screen->getWidget<GUIEngine::RibbonWidget>("options_choice");
    ASSERT_NE(nullptr, tabs);
    ASSERT_EQ(5u, tabs->getLabels().size());
    int right = 0;
    for (unsigned int i = 0; i < tabs->m_children.size(); i++)
    {
        SCOPED_TRACE(i);
        const gui::IGUIElement* tab = tabs->m_children[i]->getIrrlichtElement();
        ASSERT_NE(nullptr, tab);
        const core::recti area = tab->getRelativePosition();
        EXPECT_GE(area.UpperLeftCorner.X, right) << "the tabs overlap";
        right = area.LowerRightCorner.X;
    }
    EXPECT_LE(right, tabs->m_w) << "the last tab runs past the row";
    for (gui::IGUIStaticText* caption : tabs->getLabels())
    {
        SCOPED_TRACE(core::stringc(caption->getText()).c_str());
        EXPECT_LE(caption->getTextWidth(), caption->getRelativePosition().getWidth()) << "the caption is cut";
        EXPECT_LE(caption->getTextHeight(), caption->getRelativePosition().getHeight()) << "the caption is cut";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedOptionsWindow,
                         testing::Values(Case{"he", 1024, 768}),
                         caseName);

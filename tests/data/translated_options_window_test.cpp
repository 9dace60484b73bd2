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
#include "shipped_gui.hpp"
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
using ShippedGuiEnv::Case;

// Runs once for each Case. The GUI is started from that case before the test body, so the screen
// calls and picture() can rely on a running driver.
class TranslatedOptionsWindow : public ShippedGuiEnv::ShippedGui, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override { start(GetParam()); }

    /** Draws a few frames and keeps a picture of the last one as options_ui-LANG-WxH.png. */
    void picture()
    {
        const Case& c = GetParam();
        for (int frame = 0; frame < 3; frame++)
            irr_driver->update(0.05f);
        // The pixels are read before the next update draws over them. The result is a separate
        // vector, so the update that follows cannot change the picture.
        const std::vector<unsigned char> rgb = TestEnv::readBackBuffer(irr_driver->getVideoDriver(), c.w, c.h);
        irr_driver->update(0.05f);
        // For Hebrew at 1024 by 768 the name is options_ui-he-1024x768.png.
        const std::string file = TestEnv::pictureDir("QUAVARO_GUI_PICTURES", "gui_pictures") + "/options_ui-" +
                                 c.language + "-" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        // A picture that cannot be saved only leaves out the printed line; the test does not fail
        // for it.
        if (TestEnv::savePicture(irr_driver->getVideoDriver(), rgb, c.w, c.h, file))
            std::printf("picture: %s\n", file.c_str());
    }
};

// Gives he_1024x768 for the Hebrew case. GoogleTest accepts only letters, digits and underscores
// here, so the dashes of the picture's name would not do.
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.language) + "_" + std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}
} // namespace

TEST_P(TranslatedOptionsWindow, EveryTabCaptionShowsWholeAndTheTabsFillTheirRow)
{
    OptionsScreenUI* screen = OptionsScreenUI::getInstance();
    StateManager::get()->resetAndGoToScreen(screen);
    // Drawn ahead of the checks, so a picture is attempted even when one of them fails.
    picture();
    auto* tabs = screen->getWidget<GUIEngine::RibbonWidget>("options_choice");
    ASSERT_NE(nullptr, tabs);
    // Also keeps the caption loop below from passing on an empty list.
    ASSERT_EQ(5u, tabs->getLabels().size());
    // Right edge of the tab before, relative to the parent. Starting at 0 keeps the first tab from
    // beginning left of the row; after a tab ending at 200 the next must start at 200 or later.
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
    // Positions are relative, so the limit is the row's width alone, without its m_x.
    EXPECT_LE(right, tabs->m_w) << "the last tab runs past the row";
    for (gui::IGUIStaticText* caption : tabs->getLabels())
    {
        SCOPED_TRACE(core::stringc(caption->getText()).c_str());
        EXPECT_LE(caption->getTextWidth(), caption->getRelativePosition().getWidth()) << "the caption is cut";
        // Catches a caption that wraps to more lines than its box holds, which the width check
        // alone would miss.
        EXPECT_LE(caption->getTextHeight(), caption->getRelativePosition().getHeight()) << "the caption is cut";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedOptionsWindow,
                         testing::Values(Case{"he", 1024, 768}),
                         caseName);

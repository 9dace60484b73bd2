// The cutscene overlay's subtitle: the normal font while the line fits the screen, the small font
// for a line wider than the screen, nothing for an empty line.
#include "states_screens/cutscene_gui.hpp"

#include "states_screens/race_gui_test_env.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{
class CutsceneGUITest : public HudTest::Env
{
};
} // namespace

TEST_F(CutsceneGUITest, ASubtitleWiderThanTheScreenTakesTheSmallFont)
{
    // The recording fonts measure 10 pixels a character; the screen is 1024 pixels wide.
    struct Case
    {
        size_t characters;
        bool small;
    };
    const Case cases[] = {{30, false}, {102, false}, {103, true}, {250, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.characters);
        CutsceneGUI gui;
        const std::wstring line(c.characters, L'x');
        gui.setSubtitle(line.c_str());
        clearRecords();
        gui.renderGlobal(0.04f);
        const HudTest::DrawnText* drawn = find(line);
        ASSERT_NE(nullptr, drawn) << "the subtitle was not drawn";
        EXPECT_EQ(c.small ? static_cast<const void*>(&m_small) : static_cast<const void*>(&m_font), drawn->font);
        // Centred in the box at the bottom, the box sized by the normal font.
        EXPECT_TRUE(drawn->hcenter);
        EXPECT_EQ(CutsceneGUI::subtitleRect(1024, 768, FONT_H), drawn->rect);
    }

    CutsceneGUI empty;
    clearRecords();
    empty.renderGlobal(0.04f);
    EXPECT_TRUE(textsOf(&m_font).empty());
    EXPECT_TRUE(textsOf(&m_small).empty());
}

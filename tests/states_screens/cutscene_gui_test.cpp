// The cutscene overlay: the fade over the whole screen, the subtitle at the bottom edge (the
// normal font while the line fits the screen, the small font for a wider one) and nothing else.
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
        // Centred both ways in the box at the bottom edge, two normal lines high, and never
        // clipped (a line wider than the screen runs past its edges rather than losing letters).
        EXPECT_TRUE(drawn->hcenter);
        EXPECT_TRUE(drawn->vcenter);
        EXPECT_FALSE(drawn->clipped);
        EXPECT_EQ(irr::core::recti(0, 768 - 2 * FONT_H, 1024, 768), drawn->rect);
        EXPECT_EQ(irr::video::SColor(255, 255, 255, 255), drawn->color);
    }
}

TEST_F(CutsceneGUITest, TheFadeCoversTheScreenAndTheSubtitleStandsOnItWithoutABand)
{
    struct Case
    {
        float fade;
        const wchar_t* subtitle;
        int alpha; // of the fade; -1: no fade drawn
    };
    const Case cases[] = {
        {0.0f, L"", -1},         // nothing at all
        {0.0f, L"Hello", -1},    // the subtitle alone, straight on the scene
        {1.0f, L"", 255},        // opaque black, no text
        {1.0f, L"Goodbye", 255}, // the subtitle over full black
        {0.5f, L"Half", 127},    // level × 255, truncated
        {0.995f, L"", 253},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.fade) + " '" + std::string(c.subtitle, c.subtitle + std::wcslen(c.subtitle)) + "'");
        CutsceneGUI gui;
        gui.setFadeLevel(c.fade);
        gui.setSubtitle(c.subtitle);
        clearRecords();
        gui.renderGlobal(0.04f);
        // The fade is the only rectangle: no dark band behind the subtitle.
        if (c.alpha < 0)
        {
            EXPECT_TRUE(m_driver->m_rects.empty());
        }
        else
        {
            ASSERT_EQ(1u, m_driver->m_rects.size());
            EXPECT_EQ(irr::video::SColor((irr::u32)c.alpha, 0, 0, 0), m_driver->m_rects[0].color);
            EXPECT_EQ(irr::core::recti(0, 0, 1024, 768), m_driver->m_rects[0].pos);
            EXPECT_FALSE(m_driver->m_rects[0].clipped);
        }
        EXPECT_TRUE(m_driver->m_images.empty()) << "the overlay drew an image";
        if (std::wcslen(c.subtitle) == 0)
        {
            EXPECT_TRUE(m_texts.empty());
        }
        else
        {
            ASSERT_EQ(1u, m_texts.size());
            EXPECT_EQ(std::wstring(c.subtitle), m_texts[0].text);
        }
    }
}

TEST_F(CutsceneGUITest, TheOverlayLeavesTheRaceDisplaysItemsAlone)
{
    // What the base display keeps (a flash, timed messages) neither ages nor shows over a
    // cutscene: the overlay draws its fade and subtitle only.
    CutsceneGUI gui;
    gui.startLightningFlash();
    gui.addMessage(L"Lap 2", nullptr, 1.0f);
    gui.setSubtitle(L"Once upon a time");
    for (int frame = 0; frame < 3; frame++)
    {
        clearRecords();
        gui.renderGlobal(0.5f);
        ASSERT_EQ(1u, m_texts.size());
        EXPECT_EQ(std::wstring(L"Once upon a time"), m_texts[0].text);
    }
    EXPECT_FLOAT_EQ(1.0f, gui.getLightning());
    ASSERT_EQ(1u, gui.getMessages().size());
    EXPECT_EQ(irr::core::dimension2du(1, 1), gui.getMiniMapSize());
}

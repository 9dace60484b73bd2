// The race display's timer and rank and lap lines with the game's own fonts at several window
// sizes and split screens, in every shipped language: drawn in the menus' fonts at the menus'
// size, in rectangles as wide as their widest text measured by the font, at the top right of the
// screen and of each viewport, inside the viewport, the lines below the timer starting under its
// letters, one line below the other; and the helper that shrinks a text to fit a width.
#include "states_screens/race_gui.hpp"

#include "guiengine/abstract_state_manager.hpp"
#include "guiengine/scalable_font.hpp"
#include "states_screens/race_gui_draw.hpp"
#include "states_screens/race_gui_test_env.hpp"
#include "utils/translation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <string>
#include <vector>

using namespace irr;

namespace
{
struct Size
{
    unsigned int w, h;
    int players;
};

class RaceGUIFonts : public HudTest::GameFontsEnv
{
protected:
    /** The game's fonts and a recording driver for a screen of `s`; a race with the players'
     *  karts at rank 2 on their first lap, one frame of the race drawn. */
    RaceGUI* drawRace(const Size& s)
    {
        // The menus' normal and small fonts, recording.
        startGameFonts(s.w, s.h, /*large*/ false);
        RaceDoubles::BareRace* world = startRace(4, s.players);
        RaceGUI* gui = display(world);
        world->setPhase(WorldStatus::PHASE_RACE);
        for (int p = 0; p < s.players; p++)
        {
            const unsigned int id = world->getPlayerKart((unsigned int)p)->getWorldKartId();
            world->setKartPosition(id, 2);
            world->kartInfo(id).m_race_lap = 0;
        }
        drawFrame(gui);
        return gui;
    }
    void TearDown() override
    {
        endWorld();
        stopGameFonts();
        HudTest::Env::TearDown();
    }
};

std::string name(const Size& s)
{
    return std::to_string(s.w) + "x" + std::to_string(s.h) + ", " + std::to_string(s.players) + " players";
}
} // namespace

TEST_F(RaceGUIFonts, TimerRankAndLapKeepTheMenusFontsAndTheirRectanglesAndNeverRunIntoEachOther)
{
    const Size sizes[] = {{640, 480, 1},  {1024, 768, 1}, {1920, 1080, 1}, {2560, 1440, 1}, {1920, 1080, 2},
                          {1024, 768, 4}, {640, 480, 3},  {1920, 1080, 3}};
    bool taller_timer_seen = false;
    bool rank_label_widest_seen = false;
    for (const char* language : {"en", "de", "fr", "he"})
        for (const Size& s : sizes)
        {
            SCOPED_TRACE(std::string(language) + ", " + name(s));
            HudTest::ScopedLanguage in(language);
            const bool rtl = translations->isRTLLanguage();
            RaceGUI* gui = drawRace(s);
            ASSERT_NE(nullptr, gui);
            const int w = (int)s.w, h = (int)s.h;
            // The normal font for the timer, the small one for the lines of more than two players,
            // both at the menus' size.
            const gui::IGUIFont* line_font = s.players > 2 ? m_small_font : m_normal;
            const float line_scale = s.players > 2 ? m_menu_scale * 0.8f : m_menu_scale;
            auto width = [](const gui::IGUIFont* font, const core::stringw& text) {
                return (int)font->getDimension(text.c_str()).Width;
            };

            const HudTest::Line* timer = nullptr;
            for (const HudTest::Line& l : m_lines)
                if (l.text == L"00:00:00")
                    timer = &l;
            ASSERT_NE(nullptr, timer);
            EXPECT_EQ(m_normal, timer->font);
            EXPECT_FLOAT_EQ(m_menu_scale, timer->scale) << "the timer is drawn at another size than the menus' text";
            const int timer_y = s.players == 3 ? h / 2 : 0;
            EXPECT_EQ(core::recti(w - width(m_normal, L"99:99:99") - 10, timer_y + 10, w, timer_y + 50), timer->rect);

            // The labels in the language, and the rectangle's width: the widest of the lap label
            // in the normal font, "9/9" with 26 pixels and the rank label in the lines' font.
            const core::stringw rank = translations->fribidizeText(translations->translate("Rank"));
            const core::stringw lap = translations->fribidizeText(translations->translate("Lap"));
            const int widest =
                std::max({width(m_normal, lap), width(line_font, L"9/9") + 26, width(line_font, rank)});
            rank_label_widest_seen = rank_label_widest_seen || (width(line_font, rank) > width(m_normal, lap) &&
                                                                    width(line_font, rank) > width(line_font, L"9/9") + 26);

            const int line_h = (int)line_font->getDimension(L"X").Height;
            for (const Camera* camera : Camera::m_all_cameras)
            {
                const core::recti& vp = camera->getViewport();
                SCOPED_TRACE("viewport at " + std::to_string(vp.UpperLeftCorner.X) + "," +
                             std::to_string(vp.UpperLeftCorner.Y));
                // The rank and lap lines of this viewport, from the top: those drawn in the
                // lines' font whose rectangle ends on the viewport's right edge.
                std::vector<const HudTest::Line*> lines;
                for (const HudTest::Line& l : m_lines)
                    if (&l != timer && l.font == line_font && l.rect.LowerRightCorner.X == vp.LowerRightCorner.X &&
                        l.rect.UpperLeftCorner.Y >= vp.UpperLeftCorner.Y &&
                        l.rect.UpperLeftCorner.Y < vp.LowerRightCorner.Y)
                        lines.push_back(&l);
                ASSERT_EQ(4u, lines.size()) << "rank, position, lap and lap count";
                const core::stringw texts[] = {rank, L"2/4", lap, L"1/3"};
                // Below the timer where it stands in this viewport's corner: at 40, or under the
                // timer's letters where those reach lower.
                const bool timer_corner = vp.UpperLeftCorner.Y == 0 && vp.LowerRightCorner.X == w && s.players != 3;
                int top = vp.UpperLeftCorner.Y;
                if (timer_corner)
                {
                    top = std::max(40, timer->box.LowerRightCorner.Y);
                    taller_timer_seen = taller_timer_seen || timer->box.LowerRightCorner.Y > 40;
                }
                for (size_t i = 0; i < lines.size(); i++)
                {
                    EXPECT_TRUE(lines[i]->text == texts[i].c_str()) << "line " << i;
                    EXPECT_FLOAT_EQ(line_scale, lines[i]->scale) << "line " << i;
                    const int down = (int)i * line_h;
                    EXPECT_EQ(core::recti(vp.LowerRightCorner.X - widest - 10, top + down, vp.LowerRightCorner.X,
                                          vp.LowerRightCorner.Y + down),
                              lines[i]->rect)
                        << "line " << i;
                    // Every letter inside the viewport: from the rectangle's left side, or (right
                    // to left) ending on the viewport's edge.
                    const core::recti& box = lines[i]->box;
                    EXPECT_GE(box.UpperLeftCorner.X, vp.UpperLeftCorner.X) << "line " << i;
                    EXPECT_LE(box.LowerRightCorner.X, vp.LowerRightCorner.X) << "line " << i << " runs out of its view";
                    EXPECT_EQ(rtl ? vp.LowerRightCorner.X - box.getWidth() : lines[i]->rect.UpperLeftCorner.X,
                              box.UpperLeftCorner.X)
                        << "line " << i;
                    if (timer_corner)
                    {
                        EXPECT_FALSE(box.isRectCollided(timer->box)) << "line " << i << " runs into the timer";
                    }
                    if (i > 0)
                    {
                        EXPECT_GE(box.UpperLeftCorner.Y, lines[i - 1]->box.LowerRightCorner.Y)
                            << "line " << i << " runs into the line above it";
                    }
                }
            }
            TearDown();
            SetUp();
        }
    // At least one window's font is taller than the room above y = 40: the case where the lines
    // move down is covered; and in one language the rank label is the widest line.
    EXPECT_TRUE(taller_timer_seen) << "no window size had a timer reaching below y = 40";
    EXPECT_TRUE(rank_label_widest_seen) << "in no language was the rank label the widest line";
}

// Shrinking a text to fit a width: the helper steps the font's scale down 5 % at a time from a
// first guess and stops at the first scale at which the text fits; the text then fits, and one
// step larger it does not, unless the first guess fits already.
TEST_F(RaceGUIFonts, ShrinkingToFitStopsAtTheLargestStepThatFits)
{
    startGameFonts(1024, 768, /*large*/ false);
    gui::ScalableFont* font = m_normal;
    const float scale = font->getScale();
    auto width = [&](const wchar_t* text, float at)
    {
        font->setScale(at);
        const int w = (int)font->getDimension(text).Width;
        font->setScale(scale);
        return w;
    };
    struct Case
    {
        const wchar_t* text;
        float room;  ///< the width to fit, as a share of the text's width at the font's scale
        float guess; ///< the first guess, as a share of the font's scale
    };
    const Case cases[] = {
        // The music credit's guess: its scale times the room's share of the text's width.
        {L"\"Quavaro Main Theme\"", 0.5f, 0.5f},
        {L"by The Quavaro team", 0.73f, 0.73f},
        {L"von Das Quavaro-Team", 0.31f, 0.31f},
        {L"\"Jungle\"", 0.4f, 0.4f},
        // A text that fits at the first guess keeps it.
        {L"\"Quavaro Main Theme\"", 1.0f, 1.0f},
        {L"\"Jungle\"", 2.0f, 1.0f},
        // A first guess a little too large: a step or two down.
        {L"\"Quavaro Main Theme\"", 0.5f, 0.56f},
        {L"von Das Quavaro-Team", 0.7f, 0.77f},
        // A first guess far too large: several steps down.
        {L"\"Quavaro Main Theme\"", 0.6f, 1.2f},
        {L"by The Quavaro team", 0.45f, 1.0f},
    };
    for (const Case& c : cases)
    {
        const int room = (int)(c.room * (float)width(c.text, scale));
        const float guess = scale * c.guess;
        SCOPED_TRACE(Translations::wideToUtf8(c.text) + " in " + std::to_string(room) +
                     " pixels from a scale of " + std::to_string(guess));
        auto fits = [&] { return (int)font->getDimension(c.text).Width <= room; };
        RaceGUIDraw::shrinkUntilFits(font, guess, fits);
        const float result = font->getScale();
        font->setScale(scale);

        // The result is a step of the guess: the guess made 5 % smaller a number of times.
        float step = guess, larger = -1.0f;
        for (int i = 0; i < 20 && step != result; i++)
        {
            larger = step;
            step *= 0.95f;
        }
        ASSERT_EQ(step, result) << "not a step of 5 % down from the first guess";
        EXPECT_LE(width(c.text, result), room) << "does not fit at the scale " << result;
        if (larger > 0.0f)
            EXPECT_GT(width(c.text, larger), room) << "fits one step larger, at " << larger << ", too";
    }
    font->setScale(scale);
}

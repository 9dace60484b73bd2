// The race display: layout, gauge cut-outs, timer texts, phases, split-screen layouts, rank and
// lap lines, messages and the kart icon column, checked on recorded drawing.
#include "states_screens/race_gui.hpp"

#include "graphics/material.hpp"
#include "graphics/referee.hpp"
#include "states_screens/race_gui_test_env.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

using namespace irr;
using HudTest::DrawnText;

// ---------------------------------------------------------------------------------------------
// Pure layout and geometry
// ---------------------------------------------------------------------------------------------

TEST(RaceGUILayout, FollowsTheScreenHeightThePlayersAndTheMinimalSetting)
{
    // The single `map` value is compared with both map_width and map_height, so each row also
    // demands a square mini-map. `left` and `bottom` are the map's margins in pixels.
    struct Case
    {
        unsigned int height;
        unsigned int players;
        bool minimal;
        int cell, ai, player, map, left, bottom;
    };
    // Apart from the cell size, the normal one-player rows are the 480-pixel row times height /
    // 480, cut down to whole pixels. At 1080 the factor is 2.25: the AI marker is 14 x 2.25 =
    // 31.5, so 31, the map 225 and the margin 22.5, so 22. The minimal display enlarges only the
    // map, from 100 to 160 at 480 pixels. With three players the map is flush with the right edge,
    // without the left margin of 10.
    const Case cases[] = {
        {480, 1, false, 64, 14, 16, 100, 10, 10},
        {768, 1, false, 64, 22, 25, 160, 16, 16},
        {1080, 1, false, 128, 31, 36, 225, 22, 22},
        {480, 1, true, 64, 14, 16, 160, 10, 10},
        // Three players: the mini-map moves into the empty quarter at the right edge.
        {480, 3, false, 64, 14, 16, 100, 1024 - 100, 10},
        {768, 2, false, 64, 22, 25, 160, 16, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.height) + " px, " + std::to_string(c.players) + " players");
        const RaceGUI::Layout l = RaceGUI::computeLayout(c.height, 1024, c.players, c.minimal);
        EXPECT_EQ(c.cell, l.marker_cell_size);
        EXPECT_EQ(c.ai, l.marker_ai_size);
        EXPECT_EQ(c.player, l.marker_player_size);
        EXPECT_EQ(c.map, l.map_width);
        EXPECT_EQ(c.map, l.map_height);
        EXPECT_EQ(c.left, l.map_left);
        EXPECT_EQ(c.bottom, l.map_bottom);
    }
}

namespace
{
struct Corner
{
    float x, y, u, v;
};

// Compares a fan of vertices with its expected corners, in order. Positions may differ by a
// thousandth of a pixel and texture coordinates by 1e-5, which absorbs float rounding; depth and
// the opaque white must match exactly.
void expectPolygon(const std::vector<video::S3DVertex>& got, const std::vector<Corner>& want)
{
    // The sizes must agree before the loop indexes `got`. A failed ASSERT leaves only this helper,
    // so the calling test still goes on to its next case.
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); i++)
    {
        SCOPED_TRACE("vertex " + std::to_string(i));
        EXPECT_NEAR(want[i].x, got[i].Pos.X, 1e-3);
        EXPECT_NEAR(want[i].y, got[i].Pos.Y, 1e-3);
        EXPECT_NEAR(want[i].u, got[i].TCoords.X, 1e-5);
        EXPECT_NEAR(want[i].v, got[i].TCoords.Y, 1e-5);
        EXPECT_EQ(0.0f, got[i].Pos.Z);
        EXPECT_EQ(video::SColor(255, 255, 255, 255), got[i].Color);
    }
}
} // namespace

TEST(RaceGUIPolygons, TheSpeedBarSweepsAlongTheBottomTheLeftAndTheTopEdge)
{
    // A dial of 100 pixels with its lower left corner at (200, 300).
    const float X = 200, Y = 300, W = 100;
    // Y is the bottom edge of the dial, so v = 1 lies at y = 300 and v = 0 at y = 200. Each
    // corner's texture coordinate is its place within the dial: the pivot at x = 270 has u = (270
    // - 200) / 100 = 0.7. The cut-out therefore shows the picture unscaled, just clipped.
    const Corner pivot{270, 250, 0.7f, 0.5f}, start{252, 300, 0.52f, 1.0f};
    struct Case
    {
        float r;
        std::vector<Corner> rest;
    };
    // The bar's three stretches end at r = 0.2, 0.6 and 1.0. On the bottom edge it runs from 52 %
    // to the left corner: r = 0.1 is half of that, x = 200 + 26 = 226. On the left edge r = 0.4 is
    // half way, y = 250, and on the top edge r = 0.8 is half way, x = 250. Each corner passed
    // stays in the list as a vertex of its own, or the fan would cut across it.
    const Case cases[] = {
        {0.0f, {{252, 300, 0.52f, 1.0f}}},
        {0.1f, {{226, 300, 0.26f, 1.0f}}},
        // Exactly 0.2 stays on the bottom edge and reaches the lower left corner.
        {0.2f, {{200, 300, 0.0f, 1.0f}}},
        {0.4f, {{200, 300, 0.0f, 1.0f}, {200, 250, 0.0f, 0.5f}}},
        // Exactly 0.6 is the top of the left edge.
        {0.6f, {{200, 300, 0.0f, 1.0f}, {200, 200, 0.0f, 0.0f}}},
        {0.8f, {{200, 300, 0.0f, 1.0f}, {200, 200, 0.0f, 0.0f}, {250, 200, 0.5f, 0.0f}}},
        {1.0f, {{200, 300, 0.0f, 1.0f}, {200, 200, 0.0f, 0.0f}, {300, 200, 1.0f, 0.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("r = " + std::to_string(c.r));
        std::vector<Corner> want{pivot, start};
        want.insert(want.end(), c.rest.begin(), c.rest.end());
        expectPolygon(RaceGUI::speedBarPolygon(X, Y, W, c.r), want);
    }
}

TEST(RaceGUIPolygons, TheGaugeFillsFromEightPercentRoundTheRightEdgeToSixtyOnePercentOfTheTop)
{
    const float X = 0, Y = 100, G = 100;
    // The fan opens with the pivot and the lower left corner whatever the value is. The moving end
    // starts at 8 % of the bottom edge, so an empty gauge still yields a thin triangle.
    const Corner pivot{30, 40, 0.3f, 0.4f}, corner{0, 100, 0.0f, 1.0f};
    struct Case
    {
        float r;
        std::vector<Corner> rest;
    };
    // The bottom edge takes r up to 0.4, the right edge up to 0.65 and the top edge the rest. At r
    // = 0.2 the end is at 8 + 92 x 0.5 = 54; at 0.525 it is half way up the right edge. The top
    // loses 39 pixels per 0.35, so r = 1 ends at 61 and r = 1.35 at 100 - 78 = 22: values above 1
    // are not clamped.
    const Case cases[] = {
        {0.0f, {{8, 100, 0.08f, 1.0f}}},
        {0.2f, {{54, 100, 0.54f, 1.0f}}},
        {0.4f, {{100, 100, 1.0f, 1.0f}}},
        {0.525f, {{100, 100, 1.0f, 1.0f}, {100, 50, 1.0f, 0.5f}}},
        {0.65f, {{100, 100, 1.0f, 1.0f}, {100, 0, 1.0f, 0.0f}}},
        // A full gauge ends at 61 % of the top edge.
        {1.0f, {{100, 100, 1.0f, 1.0f}, {100, 0, 1.0f, 0.0f}, {61, 0, 0.61f, 0.0f}}},
        // A challenge target above the kart's capacity runs past that end.
        {1.35f, {{100, 100, 1.0f, 1.0f}, {100, 0, 1.0f, 0.0f}, {22, 0, 0.22f, 0.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("r = " + std::to_string(c.r));
        std::vector<Corner> want{pivot, corner};
        want.insert(want.end(), c.rest.begin(), c.rest.end());
        expectPolygon(RaceGUI::gaugePolygon(X, Y, G, c.r), want);
    }
}

TEST(RaceGUITimer, ShowsTheTimeACountdownOrTheFailedChallengeInRed)
{
    struct Case
    {
        float t;
        bool has_target;
        float target;
        std::wstring text;
        bool red;
    };
    // The last field is hundredths of a second, rounded: 83.456 s gives 1 min 23.46 s. With a
    // target the text is the time left, 70 - 10 = 60 s in the third row. The challenge has failed
    // as soon as the time equals the target, not only after it; 0.01 s earlier the countdown still
    // shows.
    const Case cases[] = {
        {0.0f, false, 0.0f, L"00:00:00", false},
        {83.456f, false, 0.0f, L"01:23:46", false},
        {10.0f, true, 70.0f, L"01:00:00", false},
        {69.99f, true, 70.0f, L"00:00:01", false},
        {70.0f, true, 70.0f, L"Challenge Failed", true},
        {95.0f, true, 70.0f, L"Challenge Failed", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        video::SColor colour;
        // The colour comes back through the pointer, so each row also checks that its branch sets
        // it, white as well as red.
        const core::stringw text = RaceGUI::timerText(c.t, c.has_target, c.target, &colour);
        EXPECT_EQ(c.text, std::wstring(text.c_str()));
        EXPECT_EQ(c.red ? video::SColor(255, 255, 0, 0) : video::SColor(255, 255, 255, 255), colour);
    }
}

TEST(RaceGUIBaseIcons, IconSizesFollowTheScreenAndTheKartsWithinTheirBounds)
{
    struct Case
    {
        int w, h, karts, available, player, ai;
    };
    // The space per kart, less a gap of 2 pixels, is held between the bounds: 748 / 14 is 53,
    // which leaves 51, while 748 / 20 is 37 and is raised to 44. AI icons are 80 % of the player's
    // size, cut to whole pixels: 51 gives 40 and 64 gives 51.
    const Case cases[] = {
        // 1024 x 768: between 44 and 64 pixels.
        {1024, 768, 20, 748, 44, 35},
        {1024, 768, 4, 748, 64, 51},
        {1024, 768, 10, 748, 64, 51},
        {1024, 768, 14, 748, 51, 40},
        // Below 600 pixels of height the sizes are fixed.
        {800, 480, 1, 400, 35, 28},
        {800, 480, 20, 400, 35, 28},
        // No kart, or no room at all: the smallest size, nothing divided by zero.
        {1024, 768, 0, 748, 44, 35},
        {1024, 768, 4, -200, 44, 35},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.karts) + " karts in " + std::to_string(c.available) + " px");
        const core::dimension2di s = RaceGUIBase::iconSizes(c.w, c.h, c.karts, c.available);
        // The returned dimension is no rectangle: Width carries the player's icon size and Height
        // the AI karts' size.
        EXPECT_EQ(c.player, s.Width);
        EXPECT_EQ(c.ai, s.Height);
    }
}

TEST(RaceGUIBaseMusic, TheDescriptionFadesInOverTheFirstTenthAndOutOverTheLast)
{
    // The argument is the fraction of the display time that has passed. Half way through either
    // tenth, at 0.05 and 0.95, the strength is 0.5.
    const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {0.05f, 0.5f}, {0.1f, 1.0f},  {0.5f, 1.0f},
                                             {0.9f, 1.0f}, {0.95f, 0.5f}, {1.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.second, RaceGUIBase::musicFade(c.first), 1e-4) << c.first;
}

TEST(RaceGUIBaseMarkers, ARegularPolygonStartsAtTheTopAndGoesClockwise)
{
    video::S3DVertex v[5];
    // The nines are markers: no index of a four-cornered polygon can be 9, so an entry that was
    // not written can be told apart. The arrays have one element more than the polygon needs, to
    // catch a write past its end.
    u16 index[5] = {9, 9, 9, 9, 9};
    const video::SColor colour(255, 10, 20, 30);
    RaceGUIBase::createRegularPolygon(4, 10.0f, core::vector2df(32, 32), colour, v, index);
    // Screen y grows downwards, so the top corner is (32, 32 - 10) = (32, 22). The next corner is
    // the right one, which makes the order clockwise as seen on the screen.
    const float want[4][2] = {{32, 22}, {42, 32}, {32, 42}, {22, 32}};
    for (int i = 0; i < 4; i++)
    {
        EXPECT_NEAR(want[i][0], v[i].Pos.X, 1e-4) << i;
        EXPECT_NEAR(want[i][1], v[i].Pos.Y, 1e-4) << i;
        EXPECT_EQ(colour, v[i].Color);
        EXPECT_EQ(i, index[i]);
    }
    EXPECT_EQ(9, index[4]) << "only n indices are written";
    RaceGUIBase::createRegularPolygon(0, 10.0f, core::vector2df(0, 0), colour, v, index);
    EXPECT_EQ(0, index[0]) << "no corner: nothing written";
}

// ---------------------------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------------------------

TEST(RaceGUIBaseMessages, AgeOnceAFrameAndANegativeTimeLastsOneFrame)
{
    RaceGUIBase gui;
    const video::SColor white(255, 255, 255, 255);
    gui.addMessage(L"first", nullptr, 1.0f, white, false, false);
    gui.addMessage(L"flash", nullptr, -5.0f, white, true, false);
    gui.addMessage(L"second", nullptr, 0.25f, white, true, true);
    ASSERT_EQ(3u, gui.getMessages().size());
    // A negative time is stored as exactly -1, whatever value was passed.
    EXPECT_EQ(-1.0f, gui.getMessages()[1].m_remaining_time);

    gui.cleanupMessages(0.2f);
    // The expired message sits between two living ones. Removing it must neither change their
    // order nor skip the ageing of the one behind it, which now has 0.25 - 0.2 = 0.05 seconds
    // left.
    ASSERT_EQ(2u, gui.getMessages().size());
    EXPECT_EQ(L"first", std::wstring(gui.getMessages()[0].m_text.c_str()));
    EXPECT_NEAR(0.8f, gui.getMessages()[0].m_remaining_time, 1e-6);
    EXPECT_EQ(L"second", std::wstring(gui.getMessages()[1].m_text.c_str()));

    // The second message goes from 0.05 to below zero and is dropped, while the first still has
    // 0.6 seconds.
    gui.cleanupMessages(0.2f);
    ASSERT_EQ(1u, gui.getMessages().size());
    EXPECT_EQ(L"first", std::wstring(gui.getMessages()[0].m_text.c_str()));
    gui.clearAllMessages();
    EXPECT_TRUE(gui.getMessages().empty());
}

TEST(RaceGUIBaseFlash, RunsDownInTheGlobalFrameAndRestartsAtFullStrength)
{
    RaceGUIBase gui;
    gui.startLightningFlash();
    gui.renderGlobal(0.6f);
    EXPECT_NEAR(0.4f, gui.getLightning(), 1e-6);
    gui.doLightning();
    EXPECT_EQ(1.0f, gui.getLightning());
    gui.update(0.5f);
    EXPECT_EQ(1.0f, gui.getLightning()) << "the referee's update leaves the flash alone";
}

// ---------------------------------------------------------------------------------------------
// Frames on recorded drawing
// ---------------------------------------------------------------------------------------------

class RaceGUIFrame : public HudTest::Env
{
protected:
    /** One frame as the renderer and the GUI draw it. */
    void frame(RaceGUI* gui, float dt = 0.02f)
    {
        // The order matches a real frame: the state advances first, then each camera's view is
        // drawn, and the parts shared by the whole screen come last. Most tests pass dt = 0, which
        // keeps messages from ageing but still draws everything.
        gui->update(dt);
        for (Camera* camera : Camera::m_all_cameras)
            gui->renderPlayerView(camera, dt);
        gui->renderGlobal(dt);
    }
};

TEST_F(RaceGUIFrame, EachPhaseShowsItsPartsOnly)
{
    RaceDoubles::BareRace* world = startRace(4, 1);
    RaceGUI* gui = display(world);
    video::ITexture* dial = texture("speedback.png");
    // imagesOf() returns nothing for a null texture, so without this check the phases that expect
    // no speedometer would pass for the wrong reason.
    ASSERT_NE(nullptr, dial);
    struct Case
    {
        WorldStatus::Phase phase;
        const wchar_t* title;
        bool race_parts;
    };
    const Case cases[] = {
        {WorldStatus::PHASE_TRACK_INTRO, nullptr, false}, {WorldStatus::PHASE_READY, L"Ready!", false},
        {WorldStatus::PHASE_SET, L"Set!", false},         {WorldStatus::PHASE_GO, L"Go!", true},
        {WorldStatus::PHASE_RACE, nullptr, true},         {WorldStatus::PHASE_RESULT_DISPLAY, nullptr, true},
        {WorldStatus::PHASE_FINISH, nullptr, false},      {WorldStatus::PHASE_GOAL, L"GOAL!", false},
    };
    // startRace() puts the AI karts first, so with four karts and one player kart 3 is the
    // player's.
    world->kartInfo(3).m_race_lap = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("phase " + std::to_string(c.phase));
        world->setPhase(c.phase);
        // The records pile up from frame to frame. Without clearing them, the title or dial of one
        // phase would be found again in the next.
        clearRecords();
        frame(gui);
        const std::vector<DrawnText> titles = textsOf(&m_title);
        if (c.title)
        {
            ASSERT_EQ(1u, titles.size());
            EXPECT_EQ(c.title, titles[0].text);
            // The rectangle is a single point in the middle of the 1024 x 768 screen. Both
            // centring flags make the font lay the title out around it.
            EXPECT_EQ(core::recti(512, 384, 512, 384), titles[0].rect);
            EXPECT_TRUE(titles[0].hcenter && titles[0].vcenter);
        }
        else
        {
            EXPECT_TRUE(titles.empty());
        }
        EXPECT_EQ(c.race_parts, !imagesOf(dial).empty()) << "the speedometer";
        EXPECT_EQ(c.race_parts, find(L"Rank") != nullptr);
        EXPECT_EQ(c.race_parts, find(L"00:00:00") != nullptr) << "the timer";
    }
}

TEST_F(RaceGUIFrame, OnePlayerSeesTimerTopRightAndRankAndLapBelowIt)
{
    RaceDoubles::BareRace* world = startRace(4, 1, "meadow", 3);
    RaceGUI* gui = display(world);
    world->setPhase(WorldStatus::PHASE_RACE);
    world->setTime(83.456f);
    AbstractKart* player = world->getPlayerKart(0);
    world->setKartPosition(player->getWorldKartId(), 2);
    // Laps count from zero in the kart's data and from one on the screen, so 1 is shown as "2/3".
    world->kartInfo(player->getWorldKartId()).m_race_lap = 1;
    frame(gui, 0.0f);

    const DrawnText* timer = find(L"01:23:46");
    ASSERT_NE(nullptr, timer);
    // The recording font measures 10 pixels a character: "99:99:99" is 80 wide.
    EXPECT_EQ(core::recti(1024 - 80 - 10, 10, 1024, 50), timer->rect);
    EXPECT_FALSE(timer->hcenter || timer->vcenter);

    // The lines start below the timer; their rectangle reaches the viewport's right edge and is
    // 10 pixels wider than its widest line: "9/9" and its 26 pixels (56) over "Rank" and "Lap".
    const int left = 1024 - 56 - 10;
    // Each label and each value takes a line of its own, one font height apart: 40, 60, 80 and 100
    // pixels with the 20-pixel font.
    const std::pair<const wchar_t*, int> lines[] = {{L"Rank", 40}, {L"2/4", 40 + FONT_H}, {L"Lap", 40 + 2 * FONT_H},
                                                    {L"2/3", 40 + 3 * FONT_H}};
    for (const auto& line : lines)
    {
        const DrawnText* t = find(line.first);
        ASSERT_NE(nullptr, t) << std::string(line.first, line.first + std::wcslen(line.first));
        EXPECT_EQ(core::position2di(left, line.second), t->rect.UpperLeftCorner);
        EXPECT_EQ(1024, t->rect.LowerRightCorner.X);
        EXPECT_EQ(&m_font, t->font);
    }
}

TEST_F(RaceGUIFrame, TheLinesBelowTheTimerStartAt40OrUnderATallerTimer)
{
    // The timer's text starts at y = 10: a font up to 30 pixels high leaves the lines at 40, a
    // taller one (a large window's) moves them under the timer's letters.
    struct Case
    {
        u32 font_h;
        int players;
        int top;
    };
    // The lines start at the larger of 40 and 10 + font height: 30 gives 40, 31 gives 41 and 45
    // gives 55.
    const Case cases[] = {{20, 1, 40}, {30, 1, 40}, {31, 1, 41}, {45, 1, 55}, {45, 2, 55}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("font " + std::to_string(c.font_h) + " px, " + std::to_string(c.players) + " players");
        // This font lives for one round of the loop only, and the GUI engine holds a plain pointer
        // to it. The fixture's font must be back in place before the round ends.
        HudTest::RecordingFont font(&m_texts, c.font_h);
        GUIEngine::Private::g_font = &font;
        RaceDoubles::BareRace* world = startRace(4, c.players);
        RaceGUI* gui = display(world);
        world->setPhase(WorldStatus::PHASE_RACE);
        for (int p = 0; p < c.players; p++)
            world->kartInfo(world->getPlayerKart((unsigned int)p)->getWorldKartId()).m_race_lap = 0;
        clearRecords();
        frame(gui, 0.0f);
        // The pointers refer to elements of m_texts, so they hold only as long as nothing more is
        // drawn or cleared: a growing vector may move its elements.
        std::vector<const DrawnText*> lines;
        for (const DrawnText& t : m_texts)
            if (t.text == L"Rank" || t.text == L"Lap")
                lines.push_back(&t);
        ASSERT_EQ(2u * (unsigned int)c.players, lines.size());
        // The top viewport's rank line, then its lap line two lines further down.
        EXPECT_EQ(c.top, lines[0]->rect.UpperLeftCorner.Y);
        // The value of the rank stands between the two labels, hence two font heights and not one.
        EXPECT_EQ(c.top + 2 * (int)c.font_h, lines[1]->rect.UpperLeftCorner.Y);
        if (c.players == 2)
        {
            EXPECT_EQ(384, lines[2]->rect.UpperLeftCorner.Y) << "the lower viewport has no timer above it";
        }
        delete World::m_world; // with its display and its cameras
        // The fixture's TearDown() deletes World::m_world too; with a null pointer that does
        // nothing.
        World::m_world = nullptr;
        GUIEngine::Private::g_font = &m_font;
    }
}

TEST_F(RaceGUIFrame, RankAndLapLinesFollowTheKartsProgress)
{
    RaceDoubles::BareRace* world = startRace(3, 1, "meadow", 5);
    RaceGUI* gui = display(world);
    world->setPhase(WorldStatus::PHASE_RACE);
    AbstractKart* player = world->getPlayerKart(0);
    world->setKartPosition(player->getWorldKartId(), 1);

    // Before the kart first crosses the start line only its rank is shown.
    world->kartInfo(player->getWorldKartId()).m_race_lap = -1;
    frame(gui, 0.0f);
    EXPECT_NE(nullptr, find(L"Rank"));
    EXPECT_NE(nullptr, find(L"1/3"));
    EXPECT_EQ(nullptr, find(L"Lap"));

    clearRecords();
    world->kartInfo(player->getWorldKartId()).m_race_lap = 0;
    frame(gui, 0.0f);
    EXPECT_NE(nullptr, find(L"Lap"));
    EXPECT_NE(nullptr, find(L"1/5")) << "the first lap reads 1 of the laps";

    // An eliminated kart no longer counts among the karts in the race.
    clearRecords();
    // Kart 0 is an AI kart behind the player, so the player's rank stays 1 and only the total
    // drops from 3 to 2.
    world->eliminateKart(0, false);
    frame(gui, 0.0f);
    EXPECT_NE(nullptr, find(L"1/2"));
    EXPECT_EQ(nullptr, find(L"1/3"));

    clearRecords();
    world->finishInOrder({player->getWorldKartId()}, {50.0f});
    frame(gui, 0.0f);
    EXPECT_EQ(nullptr, find(L"Rank")) << "a finished kart shows neither rank nor lap";
    EXPECT_EQ(nullptr, find(L"Lap"));
}

TEST_F(RaceGUIFrame, ThreePlayersBlankTheFourthQuarterAndUseItForTimerAndMap)
{
    RaceDoubles::BareRace* world = startRace(4, 3);
    RaceGUI* gui = display(world);
    world->setPhase(WorldStatus::PHASE_RACE);
    for (unsigned int p = 0; p < 3; p++)
        world->kartInfo(world->getPlayerKart(p)->getWorldKartId()).m_race_lap = 0;
    frame(gui, 0.0f);

    ASSERT_FALSE(m_driver->m_rects.empty());
    // The black quarter must be the first rectangle drawn; painted later it would cover what is
    // shown in that quarter.
    EXPECT_EQ(video::SColor(255, 0, 0, 0), m_driver->m_rects[0].color);
    EXPECT_EQ(core::recti(512, 384, 1024, 768), m_driver->m_rects[0].pos);
    EXPECT_EQ(1024 - gui->getMiniMapSize().Width, (unsigned int)gui->getLayout().map_left);
    const DrawnText* timer = find(L"00:00:00");
    ASSERT_NE(nullptr, timer);
    // The timer keeps its usual offsets of 10 and 50 pixels, now counted from the top of the lower
    // right quarter at 768 / 2 = 384.
    EXPECT_EQ(384 + 10, timer->rect.UpperLeftCorner.Y);
    EXPECT_EQ(384 + 50, timer->rect.LowerRightCorner.Y);

    // The top right viewport's lines start at its top (no timer there), in the small font.
    std::vector<int> rank_tops;
    for (const DrawnText& t : m_texts)
        if (t.text == L"Rank")
        {
            rank_tops.push_back(t.rect.UpperLeftCorner.Y);
            EXPECT_EQ(&m_small, t.font);
        }
    ASSERT_EQ(3u, rank_tops.size());
    // The views come in camera order: top left, top right, bottom left. With the timer in the
    // fourth quarter neither upper view has to move its lines down to 40.
    EXPECT_EQ(0, rank_tops[0]);
    EXPECT_EQ(0, rank_tops[1]);
    EXPECT_EQ(384, rank_tops[2]);
}

TEST_F(RaceGUIFrame, TwoPlayersKeepTheTimerAtTheTopAndOnlyTheTopViewportMovesDown)
{
    RaceDoubles::BareRace* world = startRace(4, 2);
    RaceGUI* gui = display(world);
    world->setPhase(WorldStatus::PHASE_RACE);
    frame(gui, 0.0f);
    for (const auto& r : m_driver->m_rects)
        EXPECT_NE(video::SColor(255, 0, 0, 0), r.color) << "no black quarter with two players";
    const DrawnText* timer = find(L"00:00:00");
    ASSERT_NE(nullptr, timer);
    EXPECT_EQ(10, timer->rect.UpperLeftCorner.Y);
    std::vector<int> rank_tops;
    for (const DrawnText& t : m_texts)
        if (t.text == L"Rank")
            rank_tops.push_back(t.rect.UpperLeftCorner.Y);
    ASSERT_EQ(2u, rank_tops.size());
    EXPECT_EQ(40, rank_tops[0]) << "the top viewport touches the timer's corner";
    EXPECT_EQ(384, rank_tops[1]);
}

TEST_F(RaceGUIFrame, TheTutorialHasNoTimerIconsRankOrLapButKeepsTheSpeedometer)
{
    RaceDoubles::BareRace* world = startRace(1, 1, "tutorial", 1, RaceManager::MINOR_MODE_TUTORIAL);
    RaceGUI* gui = display(world);
    EXPECT_TRUE(gui->isTutorial());
    world->setPhase(WorldStatus::PHASE_GO);
    // In a normal race a lap of 0 brings up the lap line, so its absence below is due to the mode
    // and not to a kart that has yet to cross the start line.
    world->kartInfo(0).m_race_lap = 0;
    frame(gui, 0.0f);
    EXPECT_EQ(nullptr, find(L"00:00:00"));
    EXPECT_EQ(nullptr, find(L"Rank"));
    EXPECT_EQ(nullptr, find(L"Lap"));
    EXPECT_TRUE(gui->getPreviousIconPositions().empty()) << "no icon column";
    EXPECT_FALSE(imagesOf(texture("speedback.png")).empty());
    // The start texts still show.
    EXPECT_NE(nullptr, find(L"Go!"));
}

TEST_F(RaceGUIFrame, MessagesShowInTheirKartsViewportAndUnimportantOnesOnlyForOnePlayer)
{
    RaceDoubles::BareRace* world = startRace(3, 2);
    RaceGUI* gui = display(world);
    world->setPhase(WorldStatus::PHASE_RACE);
    AbstractKart* first = world->getPlayerKart(0);
    const video::SColor white(255, 255, 255, 255);
    gui->addMessage(L"for the first", first, 2.0f, white, true, false);
    gui->addMessage(L"for everyone", nullptr, 2.0f, white, true, false);
    gui->addMessage(L"quiet", nullptr, 2.0f, white, false, false);
    frame(gui, 0.0f);

    int first_count = 0, everyone = 0;
    for (const DrawnText& t : m_texts)
    {
        // A comparison counts as 0 or 1. Counting is needed here because find() would stop at the
        // first match and could not tell one drawing from two.
        first_count += t.text == L"for the first";
        everyone += t.text == L"for everyone";
    }
    EXPECT_EQ(1, first_count);
    EXPECT_EQ(2, everyone) << "once per viewport";
    EXPECT_EQ(nullptr, find(L"quiet")) << "two players see no unimportant messages";
    const DrawnText* mine = find(L"for the first");
    // The top viewport: important messages start 164 x scaling below its top.
    const float scaling_y = Camera::m_all_cameras[0]->getScaling().Y * (1024 / 800.0f);
    // The top viewport begins at y = 0, so the scaled distance is already the screen position. The
    // cast cuts the fraction off as the expected pixel value requires.
    EXPECT_EQ((int)(164 * scaling_y), mine->rect.UpperLeftCorner.Y);

    // The unimportant message still ages and goes.
    frame(gui, 2.5f);
    // 2.5 seconds exceed the 2 seconds of all three messages. The quiet one goes as well though it
    // was not drawn, so ageing must not depend on drawing.
    EXPECT_TRUE(gui->getMessages().empty());
}

TEST_F(RaceGUIFrame, OnePlayerSeesUnimportantMessagesStackedUpwardsFromTheBottom)
{
    RaceDoubles::BareRace* world = startRace(2, 1);
    RaceGUI* gui = display(world);
    world->setPhase(WorldStatus::PHASE_RACE);
    const video::SColor white(255, 255, 255, 255);
    gui->addMessage(L"older", nullptr, 2.0f, white, false, false);
    gui->addMessage(L"newer", nullptr, 2.0f, white, false, false);
    frame(gui, 0.0f);
    const DrawnText* older = find(L"older");
    const DrawnText* newer = find(L"newer");
    ASSERT_TRUE(older && newer);
    // A line takes the small font's height plus 5, here 19 pixels, and the stack keeps 10 pixels
    // from the bottom: the older message is at 768 - 19 - 10 = 739 and the newer one above it at
    // 720.
    EXPECT_EQ(768 - (SMALL_H + 5) - 10, older->rect.UpperLeftCorner.Y);
    EXPECT_EQ(older->rect.UpperLeftCorner.Y - (SMALL_H + 5), newer->rect.UpperLeftCorner.Y);
    EXPECT_EQ(&m_small, older->font);

    // With the minimal display only important messages remain.
    clearRecords();
    // The setting is changed while the display exists and must take effect with the next frame.
    // TearDown() restores the default for later tests.
    UserConfigParams::m_minimal_race_gui = true;
    frame(gui, 0.0f);
    EXPECT_EQ(nullptr, find(L"older"));
}

TEST_F(RaceGUIFrame, IconsGlideAThirdOfTheWayAndCloseKartsOverlap)
{
    RaceDoubles::BareRace* world = startRace(3, 1);
    RaceGUI* gui = display(world);
    world->setPhase(WorldStatus::PHASE_RACE);
    for (unsigned int i = 0; i < 3; i++)
        world->setKartPosition(i, i + 1);
    frame(gui, 0.0f);
    // 1024 x 768 with three karts: icon 64 (AI 51), lines 66 apart from y = 20.
    const auto& positions = gui->getPreviousIconPositions();
    // The positions are indexed by kart id, not by rank. Here both orders agree, because kart i
    // was given rank i + 1.
    ASSERT_EQ(3u, positions.size());
    // The leader's target is its start place; the others stand at the same spot of the track
    // (no driveline), so each overlaps its predecessor half a line to the right.
    EXPECT_EQ(core::position2di(10, 20), positions[0]);
    // The second icon starts at (10, 86) and heads for (43, 20): the leader's line, moved right by
    // half of the 66 pixels. A third of the way gives (10 + 20 + 43) / 3 for neither axis alone
    // but 63 / 3 = 21 across and 192 / 3 = 64 down.
    EXPECT_EQ(core::position2di((43 + 2 * 10) / 3, (20 + 2 * 86) / 3), positions[1]);

    // Swapping the first two: both icons move a third of the remaining way each frame.
    world->setKartPosition(0, 2);
    world->setKartPosition(1, 1);
    // This has to be a copy: `positions` refers to the display's own list, which the next frame
    // changes.
    const core::position2di before = positions[0];
    frame(gui, 0.0f);
    const core::position2di after = gui->getPreviousIconPositions()[0];
    EXPECT_GT(after.X, before.X);
    // Kart 0 now aims at x = 43, half a line to the right, and one step from 10 takes it to 21.
    // The step is taken per frame, so the icon moves although dt is 0.
    EXPECT_LT(after.X, 10 + 33);
}

TEST_F(RaceGUIFrame, AColumnThatDoesNotFitIsSummedUpWithTop)
{
    // 620 pixels high: icons of 36 pixels for twelve karts, lines 38 apart from y = 20; the
    // column may reach down to 620 - 160 (the mini-map) - 36.
    UserConfigParams::m_height = 620;
    RaceDoubles::BareRace* world = startRace(12, 1);
    RaceGUI* gui = display(world);
    world->setPhase(WorldStatus::PHASE_RACE);
    // Finished karts never overlap: one line each.
    std::vector<unsigned int> order;
    std::vector<float> times;
    for (unsigned int i = 0; i < 12; i++)
    {
        order.push_back(i);
        times.push_back(10.0f + i);
    }
    world->finishInOrder(order, times);
    frame(gui, 0.0f);
    const DrawnText* top = find(L"Top 11");
    // Line n stands at 20 + 38 x (n - 1). The eleventh is at 400 and still fits above 424, so
    // eleven karts are summed up in the text.
    ASSERT_NE(nullptr, top) << "the twelfth line (y = 438) is below the limit (424)";
    // The text starts 22 pixels above the first icon line, here at y = -2, slightly over the upper
    // edge of the screen.
    EXPECT_EQ(core::position2di(10, 20 - 22), top->rect.UpperLeftCorner);
}

TEST(RaceGUIDeath, AMissingEssentialPictureEndsTheStartWithItsName)
{
    // In this style the child process runs the test binary anew up to the death statement instead
    // of carrying on from a bare fork, so threads started by earlier tests do no harm.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestEnv::GameDirs dirs; // a data folder without pictures
    // The readme files make the two folders exist, so the start gets as far as looking for a
    // picture and fails on that, not on a missing folder.
    dirs.tmp().write("data/data/textures/readme.txt", "no pictures here");
    dirs.tmp().write("data/data/gui/readme.txt", "no pictures here");
    TestEnv::ScopedEnv no_display("DISPLAY", std::nullopt);
    EXPECT_EXIT(
        {
            // The log writes to the standard output; the death test reads the error stream.
            dup2(2, 1);
            TestEnv::startFileManager();
            material_manager = new MaterialManager();
            RaceGUI gui;
        },
        ::testing::ExitedWithCode(1), "Can't find 'notes.png' texture, aborting.");
}

TEST_F(RaceGUIFrame, TheStartRefereeDescendsShowsTheLightsAndFliesOffAtGo)
{
    const std::string repo = TestEnv::repositoryDataDir();
    file_manager->pushModelSearchPath(repo + "/models/");
    file_manager->pushTextureSearchPath(repo + "/textures/");
    Referee::init();
    ASSERT_TRUE(Referee::isLoaded());
    {
        RaceDoubles::BareRace* world = startRace(2, 1);
        RaceGUI* gui = display(world);
        Referee* referee = gui->getReferee();
        ASSERT_NE(nullptr, referee);
        scene::IAnimatedMeshSceneNode* node = referee->getSceneNode();
        ASSERT_NE(nullptr, node);
        // Tells which of the three traffic light textures the referee's mesh shows at the moment,
        // by comparing pointers; -1 means none of them.
        const auto light = [&]() -> int {
            const video::ITexture* shown =
                node->getMesh()->getMeshBuffer((u32)Referee::getTrafficBuffer())->getMaterial().getTexture(0);
            for (int n = 0; n < 3; n++)
                if (shown == Referee::getTrafficLight(n))
                    return n;
            return -1;
        };
        struct Step
        {
            WorldStatus::Phase phase;
            float dt;
            float height;
            int light;
            bool attached;
        };
        // The steps build on each other and must run in this order. The referee moves 5 units a
        // second: 10 - 0.5 x 5 = 7.5, then 7.5 - 10 is held at 0, and at the start signal 0.2 x 5
        // = 1 upwards. In the race phase the height stays and the node leaves the scene instead.
        const Step steps[] = {
            {WorldStatus::PHASE_SETUP, 0.1f, 10.0f, 0, true},
            {WorldStatus::PHASE_TRACK_INTRO, 0.5f, 7.5f, 0, true},
            {WorldStatus::PHASE_TRACK_INTRO, 2.0f, 0.0f, 0, true}, // stops at the ground
            {WorldStatus::PHASE_READY, 0.1f, 0.0f, 0, true},
            {WorldStatus::PHASE_SET, 0.1f, 0.0f, 1, true},
            {WorldStatus::PHASE_GO, 0.2f, 1.0f, 2, true},
            // A pause keeps the referee where it is.
            {WorldStatus::PHASE_IN_GAME_MENU, 1.0f, 1.0f, 2, true},
            {WorldStatus::PHASE_RACE, 0.1f, 1.0f, 2, false},
        };
        for (const Step& s : steps)
        {
            SCOPED_TRACE("phase " + std::to_string(s.phase));
            world->setPhase(s.phase);
            gui->update(s.dt);
            EXPECT_NEAR(s.height, gui->getRefereeHeight(), 1e-5);
            EXPECT_EQ(s.light, light());
            EXPECT_EQ(s.attached, node->getParent() != nullptr);
        }

        // Before the player's view the referee floats in front of the player's kart.
        world->setPhase(WorldStatus::PHASE_GO);
        gui->preRenderCallback(Camera::m_all_cameras[0]);
        EXPECT_NEAR(Referee::getStartOffset().getY() + gui->getRefereeHeight(), node->getPosition().Y, 1e-4);

        // A restart brings it back at height 10.
        gui->reset();
        // The referee was detached by the race phase above, so a reset has to put the node back
        // into the scene as well as restore its height.
        EXPECT_EQ(10.0f, gui->getRefereeHeight());
        EXPECT_NE(nullptr, node->getParent());
        delete World::m_world; // with the display and its referee
    }
    // The race and its referee are gone before the shared referee data is released. The search
    // paths are then popped in the reverse order of their pushes.
    Referee::cleanup();
    file_manager->popTextureSearchPath();
    file_manager->popModelSearchPath();
}

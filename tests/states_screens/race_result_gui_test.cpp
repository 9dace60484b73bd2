// The race result screen: the end of a race switches to it, its animation states with fire, Escape
// and the finished players' fire, its rows, its buttons and where they lead.
#include "states_screens/race_result_gui.hpp"

#include "config/player_profile.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/event_handler.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "progression/challenge.hpp"
#include "progression/challenge_data.hpp"
#include "progression/game_slot.hpp"
#include "progression/grand_prix_data.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/highscore_manager.hpp"
#include "progression/highscores.hpp"
#include "progression/unlock_manager.hpp"
#include "states_screens/feature_unlocked.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "race/race_manager.hpp"
#include "states_screens/race_gui.hpp"
#include "states_screens/race_gui_test_env.hpp"
#include "states_screens/state_manager.hpp"
#include "support/hebrew_translations.hpp"
#include "tracks/track_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace irr;

namespace
{
/** A single race of four place karts (the player's last) shown by a race display, over the GUI
 *  engine's environment of the window-less device and the game's state manager. */
class RaceResultTest : public HudTest::Env
{
protected:
    void SetUp() override
    {
        Env::SetUp();
        GUIEngine::Private::g_env = irr_driver->getDevice()->getGUIEnvironment();
        GUIEngine::Private::g_state_manager = StateManager::get();
    }
    void TearDown() override
    {
        delete World::m_world;
        GUIEngine::setCurrentScreen(nullptr);
        GUIEngine::clearScreenCache();
        StateManager::deallocate();
        GUIEngine::Private::g_env = nullptr;
        GUIEngine::Private::g_state_manager = nullptr;
        Env::TearDown();
    }

    /** The race run to its end: karts finish in the given order (by default 2, 3 (the player),
     *  0, 1), in the given mode. */
    RaceDoubles::BareRace* finishedRace(const std::vector<unsigned int>& order = {2, 3, 0, 1},
                                        RaceManager::MinorRaceModeType mode = RaceManager::MINOR_MODE_NORMAL_RACE)
    {
        RaceDoubles::BareRace* world = startRace(4, 1, "meadow", 3, mode);
        if (m_from_overworld)
        {
            // The same race as a challenge of the story mode, started from the overworld.
            delete world; // and its camera
            World::m_world = nullptr;
            race_manager->startNew(true);
            world = static_cast<RaceDoubles::BareRace*>(World::m_world);
            Camera::m_all_cameras.push_back(new Camera(0, world->getPlayerKart(0)));
        }
        m_display = new RaceGUI();
        world->setRaceGUI(m_display);
        StateManager::get()->enterGameState();
        world->setPhase(WorldStatus::PHASE_RACE);
        world->finishInOrder(order, {61.5f, 62.25f, 70.0f, 75.0f});
        world->setPhase(WorldStatus::PHASE_RESULT_DISPLAY);
        world->terminateRace();
        return world;
    }
    RaceResultGUI* results() const { return dynamic_cast<RaceResultGUI*>(World::m_world->getRaceGUI()); }

    RaceGUI* m_display = nullptr;
    bool m_from_overworld = false;
};
} // namespace

TEST_F(RaceResultTest, TheEndOfTheRaceShowsTheResultsOverTheRaceWithOneRowPerKart)
{
    finishedRace();
    RaceResultGUI* gui = results();
    ASSERT_NE(nullptr, gui) << "the result screen is the world's race display";
    EXPECT_EQ((std::vector<std::string>{"race", "race_result.qvrgui"}), StateManager::get()->getMenuStack());
    EXPECT_EQ(GUIEngine::INGAME_MENU, StateManager::get()->getGameState());

    const auto& rows = gui->getRows();
    ASSERT_EQ(4u, rows.size());
    const wchar_t* names[] = {L"ai2", L"p0", L"ai0", L"ai1"};
    const wchar_t* times[] = {L"01:01:50", L"01:02:25", L"01:10:00", L"01:15:00"};
    for (size_t i = 0; i < rows.size(); i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(names[i], std::wstring(rows[i].m_display_name.c_str()));
        EXPECT_EQ(times[i], std::wstring(rows[i].m_time_text.c_str()));
        EXPECT_EQ(i == 1, rows[i].m_is_local_player);
    }
    // The buttons wait for the end of the animation.
    for (const char* id : {"top", "middle", "bottom"})
    {
        ASSERT_NE(nullptr, gui->getWidget(id)) << id;
        EXPECT_FALSE(gui->getWidget(id)->isActivated()) << id;
    }
}

TEST_F(RaceResultTest, FireEscapeAndTheFinishedPlayersFireEndTheCurrentState)
{
    finishedRace();
    RaceResultGUI* gui = results();
    ASSERT_NE(nullptr, gui);
    gui->onUpdate(0.01f);
    EXPECT_EQ(RaceResultGUI::RR_RACE_RESULT, gui->getAnimState()) << "the first frame starts the scroll-in";

    // Without input the rows take their time.
    gui->onUpdate(0.5f);
    EXPECT_EQ(RaceResultGUI::RR_RACE_RESULT, gui->getAnimState());

    for (const char* input : {"fire", "escape", "next phase"})
    {
        SCOPED_TRACE(input);
        gui->init();
        gui->onUpdate(0.01f);
        ASSERT_EQ(RaceResultGUI::RR_RACE_RESULT, gui->getAnimState());
        if (std::string(input) == "fire")
            EXPECT_FALSE(gui->filterActions(PA_FIRE, 0, 1, Input::IT_KEYBOARD, 0)) << "fire is consumed";
        else if (std::string(input) == "escape")
            EXPECT_FALSE(gui->onEscapePressed()) << "the screen stays";
        else
            gui->nextPhase();
        gui->onUpdate(0.01f);
        EXPECT_EQ(RaceResultGUI::RR_WAIT_TILL_END, gui->getAnimState());
        for (const auto& row : gui->getRows())
            EXPECT_EQ((float)gui->getTableX(), row.m_pos_x) << "every row in place at the table's left edge";
    }

    // Waiting for a button: fire and the other actions go to the buttons.
    EXPECT_TRUE(gui->filterActions(PA_FIRE, 0, 1, Input::IT_KEYBOARD, 0));
    EXPECT_TRUE(gui->filterActions(PA_MENU_DOWN, 0, 1, Input::IT_KEYBOARD, 0));
    EXPECT_FALSE(gui->onEscapePressed());
    gui->onUpdate(0.01f);
    EXPECT_EQ(RaceResultGUI::RR_WAIT_TILL_END, gui->getAnimState());
}

TEST_F(RaceResultTest, TheGUILogTellsOnceWhenTheAnimationsAreOverAndTheButtonsShow)
{
    // A test driving the window ends the animation with Escape and presses a button once told.
    const int verbosity = UserConfigParams::m_verbosity;
    UserConfigParams::m_verbosity = UserConfigParams::LOG_GUI;
    testing::internal::CaptureStdout();
    finishedRace();
    RaceResultGUI* gui = results();
    ASSERT_NE(nullptr, gui);
    gui->onUpdate(0.01f);
    gui->onUpdate(0.5f);
    const std::string during = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    gui->onEscapePressed();
    gui->onUpdate(0.01f);
    gui->onUpdate(0.5f);
    gui->onEscapePressed();
    gui->onUpdate(0.01f);
    const std::string after = testing::internal::GetCapturedStdout();
    UserConfigParams::m_verbosity = verbosity;

    const std::string line = "[RaceResultGUI] animations over: the buttons show\n";
    EXPECT_EQ(std::string::npos, during.find(line)) << during;
    EXPECT_NE(std::string::npos, after.find(line)) << after;
    EXPECT_EQ(after.find(line), after.rfind(line)) << "told once: " << after;
    EXPECT_EQ(RaceResultGUI::RR_WAIT_TILL_END, gui->getAnimState());
    EXPECT_TRUE(gui->getWidget("bottom")->isVisible());
}

TEST_F(RaceResultTest, RowsScrollInOneAfterAnotherFromTheRight)
{
    finishedRace();
    RaceResultGUI* gui = results();
    gui->onUpdate(0.0f);
    for (const auto& row : gui->getRows())
        EXPECT_EQ(1024.0f, row.m_pos_x) << "all rows start right of the screen";
    // 0.15 s: the first row (start 0) and the second (start 0.1) move, the others wait.
    gui->onUpdate(0.15f);
    const auto& rows = gui->getRows();
    EXPECT_LT(rows[0].m_pos_x, 1024.0f);
    EXPECT_LT(rows[1].m_pos_x, 1024.0f);
    EXPECT_EQ(1024.0f, rows[2].m_pos_x);
    EXPECT_EQ(1024.0f, rows[3].m_pos_x);
    // Nothing moves past the table's left edge.
    for (int i = 0; i < 30; i++)
        gui->onUpdate(0.1f);
    for (const auto& row : rows)
        EXPECT_EQ((float)gui->getTableX(), row.m_pos_x);
    EXPECT_EQ(RaceResultGUI::RR_WAIT_TILL_END, gui->getAnimState()) << "after (4 - 1) x 0.1 + 0.2 + 2 s";
}

TEST_F(RaceResultTest, TheButtonsOfASingleRaceAndWhereTheyLead)
{
    RaceDoubles::BareRace* world = finishedRace();
    RaceResultGUI* gui = results();
    gui->nextPhase();
    gui->onUpdate(0.01f);
    gui->onUpdate(0.01f);
    ASSERT_EQ(RaceResultGUI::RR_WAIT_TILL_END, gui->getAnimState());
    const std::pair<const char*, const wchar_t*> buttons[] = {
        {"top", L"Setup New Race"}, {"middle", L"Restart"}, {"bottom", L"Back to the menu"}};
    for (const auto& b : buttons)
    {
        GUIEngine::Widget* w = gui->getWidget(b.first);
        ASSERT_NE(nullptr, w);
        EXPECT_TRUE(w->isActivated()) << b.first;
        EXPECT_EQ(b.second, std::wstring(w->getText().c_str()));
    }

    // An unknown event is refused before the screen leaves: the results stay up.
    gui->eventCallback(nullptr, "sideways", 0);
    EXPECT_EQ(gui, World::m_world->getRaceGUI());
    EXPECT_EQ("race_result.qvrgui", StateManager::get()->getMenuStack().back());

    // Restart: the same world starts again with its race display, in the game state.
    gui->eventCallback(gui->getWidget("middle"), "middle", 0);
    ASSERT_EQ(world, World::m_world);
    EXPECT_EQ(m_display, world->getRaceGUI());
    EXPECT_EQ((std::vector<std::string>{"race"}), StateManager::get()->getMenuStack());
    EXPECT_EQ(GUIEngine::GAME, StateManager::get()->getGameState());
    EXPECT_FALSE(world->getKart(2)->hasFinishedRace());
}

TEST_F(RaceResultTest, BackToTheMenuEndsTheRace)
{
    finishedRace();
    RaceResultGUI* gui = results();
    gui->nextPhase();
    gui->onUpdate(0.01f);
    gui->onUpdate(0.01f);
    gui->eventCallback(gui->getWidget("bottom"), "bottom", 0);
    EXPECT_EQ(nullptr, World::m_world) << "the race is over";
    EXPECT_EQ(GUIEngine::MENU, StateManager::get()->getGameState());
    ASSERT_EQ(1u, StateManager::get()->getMenuStack().size());
    EXPECT_EQ("main.qvrgui", StateManager::get()->getMenuStack()[0]);
}

TEST_F(RaceResultTest, SetupNewRaceEndsTheRaceAndOpensTheRaceSetupOverTheMainMenu)
{
    finishedRace();
    RaceResultGUI* gui = results();
    gui->nextPhase();
    gui->onUpdate(0.01f);
    gui->onUpdate(0.01f);
    ASSERT_EQ(RaceResultGUI::RR_WAIT_TILL_END, gui->getAnimState());
    gui->eventCallback(gui->getWidget("top"), "top", 0);
    EXPECT_EQ(nullptr, World::m_world) << "the race is over";
    EXPECT_EQ(GUIEngine::MENU, StateManager::get()->getGameState());
    // Escape on the race set-up goes back to the main menu.
    EXPECT_EQ((std::vector<std::string>{"main.qvrgui", "racesetup.qvrgui"}), StateManager::get()->getMenuStack());
}

TEST_F(RaceResultTest, FollowTheLeaderListsEveryKartButTheLeader)
{
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_FOLLOW_LEADER, [] { return new RaceDoubles::BareRace(); });
    // The leader (ai0) first, then the player, ai2 and ai1.
    finishedRace({0, 3, 2, 1}, RaceManager::MINOR_MODE_FOLLOW_LEADER);
    RaceResultGUI* gui = results();
    ASSERT_NE(nullptr, gui);
    ASSERT_TRUE(race_manager->isFollowMode());
    std::vector<std::wstring> names;
    for (const auto& row : gui->getRows())
        names.push_back(row.m_display_name.c_str());
    EXPECT_EQ((std::vector<std::wstring>{L"p0", L"ai2", L"ai1"}), names);
    ASSERT_EQ(3u, gui->getRows().size());
    EXPECT_TRUE(gui->getRows()[0].m_is_local_player);
}

TEST_F(RaceResultTest, AChallengeRaceOffersARestartAndTheWayBackToTheChallengesButNoNewRace)
{
    // First a single race, whose results offer a new race set-up, left through the menu; the
    // screen is the same one for the challenge race after it.
    finishedRace();
    RaceResultGUI* gui = results();
    ASSERT_NE(nullptr, gui);
    gui->nextPhase();
    gui->onUpdate(0.01f);
    gui->onUpdate(0.01f);
    ASSERT_TRUE(gui->getWidget("top")->isVisible());
    gui->eventCallback(gui->getWidget("bottom"), "bottom", 0);
    ASSERT_EQ(nullptr, World::m_world);

    m_from_overworld = true;
    finishedRace();
    ASSERT_TRUE(race_manager->raceWasStartedFromOverworld());
    gui = results();
    ASSERT_NE(nullptr, gui);
    gui->nextPhase();
    gui->onUpdate(0.01f);
    gui->onUpdate(0.01f);
    ASSERT_EQ(RaceResultGUI::RR_WAIT_TILL_END, gui->getAnimState());
    EXPECT_FALSE(gui->getWidget("top")->isVisible());
    EXPECT_EQ(L"Restart", std::wstring(gui->getWidget("middle")->getText().c_str()));
    EXPECT_EQ(L"Back to challenge selection", std::wstring(gui->getWidget("bottom")->getText().c_str()));
    EXPECT_TRUE(GUIEngine::isFocusedForPlayer(gui->getWidget("bottom"), 0));
}

TEST_F(RaceResultTest, LongHighscoreNamesScrollThroughTheirWindows)
{
    EXPECT_EQ(L"short", std::wstring(RaceResultGUI::scrolledName(L"short", 5.0f).c_str()));
    // Sixteen characters: always the first fifteen.
    const core::stringw sixteen = L"ABCDEFGHIJKLMNOP";
    for (float t : {0.0f, 0.5f, 3.9f})
        EXPECT_EQ(L"ABCDEFGHIJKLMNO", std::wstring(RaceResultGUI::scrolledName(sixteen, t).c_str()));
    // Twenty characters: five windows, one more every 0.4 s, never the one ending with the last.
    const core::stringw twenty = L"ABCDEFGHIJKLMNOPQRST";
    EXPECT_EQ(L"ABCDEFGHIJKLMNO", std::wstring(RaceResultGUI::scrolledName(twenty, 0.0f).c_str()));
    EXPECT_EQ(L"BCDEFGHIJKLMNOP", std::wstring(RaceResultGUI::scrolledName(twenty, 0.41f).c_str()));
    EXPECT_EQ(L"EFGHIJKLMNOPQRS", std::wstring(RaceResultGUI::scrolledName(twenty, 1.61f).c_str()));
    EXPECT_EQ(L"ABCDEFGHIJKLMNO", std::wstring(RaceResultGUI::scrolledName(twenty, 2.01f).c_str()));
}

TEST_F(RaceResultTest, HebrewHighscoreNamesReadRightToLeftAndAreKeptAsTyped)
{
    // The race's highscores go to a folder of this test's own.
    struct OwnHighscores
    {
        TestEnv::TempDir dir;
        TestEnv::ScopedEnv env{"QUAVARO_HIGHSCOREDIR", dir.path().string()};
        OwnHighscores() { highscore_manager = new HighscoreManager(); }
        ~OwnHighscores()
        {
            delete highscore_manager;
            highscore_manager = nullptr;
        }
    } scores;
    TestEnv::HebrewTranslations hebrew;
    RaceDoubles::BareRace* world = finishedRace();
    Highscores* table = world->getHighscores();
    ASSERT_NE(nullptr, table);
    ASSERT_NE(nullptr, results());

    struct Case
    {
        const wchar_t* name; // as typed, in reading order
        float time;
        const wchar_t* shown; // as drawn: right to left, the last letter first
    } cases[] = {
        // The default player name.
        {L"\u05E9\u05D7\u05E7\u05DF \u05DC\u05DC\u05D0 \u05E9\u05DD", 40.0f,
         L"\u05DD\u05E9 \u05D0\u05DC\u05DC \u05DF\u05E7\u05D7\u05E9"},
        // Sixteen letters: the first fifteen read, the sixteenth cut.
        {L"\u05E9\u05D7\u05E7\u05DF \u05DC\u05DC\u05D0 \u05E9\u05DD \u05D0\u05E8\u05D5\u05DA", 45.0f,
         L"\u05D5\u05E8\u05D0 \u05DD\u05E9 \u05D0\u05DC\u05DC \u05DF\u05E7\u05D7\u05E9"},
        {L"Ann", 50.0f, L"Ann"},
    };
    for (const Case& c : cases)
        ASSERT_GE(table->addData("p0", c.name, c.time), 1);
    clearRecords();
    results()->renderGlobal(0.0f);
    std::vector<std::wstring> drawn;
    for (const HudTest::DrawnText& t : textsOf(&m_small))
        drawn.push_back(t.text);
    for (int i = 0; i < 3; i++)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(Translations::wideToUtf8(c.name));
        EXPECT_NE(drawn.end(), std::find(drawn.begin(), drawn.end(), std::wstring(c.shown)))
            << "not drawn as it reads; drawn: " << testing::PrintToString(drawn);
        // The table keeps the name as it was typed.
        std::string kart;
        core::stringw name;
        float time = 0.0f;
        table->getEntry(i, kart, name, &time);
        EXPECT_EQ(std::wstring(c.name), std::wstring(name.c_str()));
    }
}

TEST(RaceResultHighscores, TheTimeColumnStaysOnTheScreenAndClearOfTheNames)
{
    struct Case
    {
        int name_x, names_width, time_width, screen_width, expected;
    } cases[] = {
        {600, 150, 70, 1024, 780},    // room enough: 180 pixels right of the name
        {1056, 238, 120, 1920, 1294}, // a name wider than 180 pixels: the times follow it
        {395, 150, 70, 640, 564},     // would end at 645: moved left, 6 pixels (1 %) from the edge
        {400, 150, 70, 800, 580},     // ends at 650 of 800: as fixed
        {570, 40, 70, 640, 610},      // never onto the names
        {395, 150, 0, 640, 575},      // nothing to draw: as fixed
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected,
                  RaceResultGUI::highscoreTimeX(c.name_x, c.names_width, c.time_width, c.screen_width))
            << c.name_x << " " << c.names_width << " " << c.time_width << " " << c.screen_width;
}

TEST(RaceResultProgress, TheProgressColumnShowsAtMostFiveRacesAroundTheOneJustDriven)
{
    struct Case
    {
        int tracks, current, first, end;
    };
    const Case cases[] = {
        {3, 0, 0, 3}, {5, 4, 0, 5}, {0, 0, 0, 0}, // up to five: all of them
        {8, 0, 0, 5}, {8, 2, 1, 6}, {8, 3, 2, 7}, // the previous race, this one and three more
        {8, 4, 3, 8}, {8, 6, 3, 8}, {8, 7, 3, 8}, // near the end the last five
        {6, 1, 0, 5}, {6, 2, 1, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.tracks) + " tracks after race " + std::to_string(c.current));
        const std::pair<int, int> w = RaceResultGUI::gpProgressWindow(c.tracks, c.current);
        EXPECT_EQ(c.first, w.first);
        EXPECT_EQ(c.end, w.second);
    }
}

namespace
{
/** The first race of a grand prix of three: meadow, a track id that is not installed and that
 *  equals one of the screen's own button ids, meadow again. */
class RaceResultGPTest : public RaceResultTest
{
protected:
    RaceDoubles::BareRace* finishedGPRace(const std::vector<unsigned int>& order = {2, 3, 0, 1})
    {
        race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
        race_manager->setNumLocalPlayers(1);
        race_manager->setNumPlayers(1);
        race_manager->setPlayerKart(0, RemoteKartInfo(0, "p0", L"Ann", 0));
        race_manager->setNumKarts((int)order.size());
        std::vector<std::string> ai;
        for (size_t i = 1; i < order.size(); i++)
            ai.push_back("ai" + std::to_string(i - 1));
        race_manager->setAIKartList(ai);
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_GRAND_PRIX);
        race_manager->setGrandPrix(GrandPrixData("three", "Three", {"meadow", "top", "meadow"}, {1}, {}));
        race_manager->setTrack("meadow");
        race_manager->setNumLaps(1);
        race_manager->startNew(false);
        auto* world = static_cast<RaceDoubles::BareRace*>(World::m_world);
        if (!world)
            return nullptr;
        Camera::m_all_cameras.push_back(new Camera(0, world->getPlayerKart(0)));
        m_display = new RaceGUI();
        world->setRaceGUI(m_display);
        StateManager::get()->enterGameState();
        world->setPhase(WorldStatus::PHASE_RACE);
        std::vector<float> times;
        for (size_t i = 0; i < order.size(); i++)
            times.push_back(61.5f + 3.0f * (float)i);
        world->finishInOrder(order, times);
        world->setPhase(WorldStatus::PHASE_RESULT_DISPLAY);
        world->terminateRace();
        return world;
    }
    /** Ends animation states until the buttons wait (at most the six states). */
    void runToTheButtons(RaceResultGUI* gui)
    {
        for (int i = 0; i < 8 && gui->getAnimState() != RaceResultGUI::RR_WAIT_TILL_END; i++)
        {
            gui->nextPhase();
            gui->onUpdate(0.01f);
        }
        ASSERT_EQ(RaceResultGUI::RR_WAIT_TILL_END, gui->getAnimState()) << "the standings reach the buttons";
    }
};
} // namespace

TEST_F(RaceResultGPTest, StandingsCountThePointsInAndTheProgressColumnMarksTheRaceDriven)
{
    ASSERT_NE(nullptr, finishedGPRace()) << race_manager->getStartError();
    RaceResultGUI* gui = results();
    ASSERT_NE(nullptr, gui);
    runToTheButtons(gui);

    // After the first race the standings are the finishing order with its points.
    const auto& rows = gui->getRows();
    ASSERT_EQ(4u, rows.size());
    const int first_points = race_manager->getPositionScore(1);
    int best = first_points;
    bool any_first = false;
    for (const RaceResultGUI::RowInfo& row : rows)
    {
        EXPECT_LE(row.m_total_points, best) << "every total is counted in";
        EXPECT_FLOAT_EQ((float)row.m_total_points, row.m_shown_points) << "the count-up ended at the total";
        EXPECT_FLOAT_EQ(0.0f, row.m_gained_points);
        any_first |= row.m_total_points == first_points;
    }
    EXPECT_TRUE(any_first) << "the winner holds the points of the first place";
    EXPECT_EQ(first_points, race_manager->getKartScore(2)) << "kart 2 won the race";
    EXPECT_EQ(0, race_manager->getKartGPRank(2));

    // The progress column: one picture per race, the first with the check badge, the id that is
    // not installed with the help picture.
    const auto& icons = gui->getGPProgressWidgets();
    ASSERT_EQ(3u, icons.size());
    const char* ids[] = {"meadow", "top", "meadow"};
    for (size_t i = 0; i < icons.size(); i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(ids[i], icons[i]->m_properties[GUIEngine::PROP_ID]);
        EXPECT_EQ(i == 0, (icons[i]->m_badges & GUIEngine::BADGE_CHECK) != 0);
        EXPECT_FALSE(icons[i]->m_focusable);
    }
    const std::string help = icons[1]->m_properties[GUIEngine::PROP_ICON];
    EXPECT_EQ("gui/main_help.png", help.substr(help.size() - std::string("gui/main_help.png").size()));
    // A column at two thirds of the width, from a tenth of the height down, a picture every
    // 13.5 % of the height.
    const double w = (double)UserConfigParams::m_width;
    const double h = (double)UserConfigParams::m_height;
    for (size_t i = 0; i < icons.size(); i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ((int)(0.67 * w), icons[i]->m_x);
        EXPECT_EQ((int)((0.1 + 0.135 * (double)i) * h), icons[i]->m_y);
        EXPECT_EQ((int)(0.17 * w), icons[i]->m_w);
        EXPECT_EQ((int)(0.1275 * h), icons[i]->m_h);
    }

    // The buttons of a grand prix.
    EXPECT_FALSE(gui->getWidget("top")->isVisible());
    EXPECT_EQ(L"Continue", std::wstring(gui->getWidget("middle")->getText().c_str()));
    EXPECT_EQ(L"Abort Grand Prix", std::wstring(gui->getWidget("bottom")->getText().c_str()));

    // Showing the buttons again does not stack a second column.
    gui->enableAllButtons();
    EXPECT_EQ(3u, gui->getGPProgressWidgets().size());
}

TEST_F(RaceResultGPTest, FiveKartsSwingIntoTheirNewRanksAndEndOneRowApartInsideTheTable)
{
    // Karts rise and fall in the standings: the last starter wins, the first comes in fourth.
    ASSERT_NE(nullptr, finishedGPRace({4, 2, 1, 0, 3})) << race_manager->getStartError();
    RaceResultGUI* gui = results();
    ASSERT_NE(nullptr, gui);
    const GUIEngine::Widget* table = gui->getWidget("result-table");
    ASSERT_NE(nullptr, table);
    const float top = (float)gui->getTableY();
    const float height = (float)gui->getRowHeight();
    ASSERT_GT(height, 0.0f);
    // The standings before this race, then the count-up, then the re-sort frame by frame.
    for (int i = 0; i < 8 && gui->getAnimState() != RaceResultGUI::RR_RESORT_TABLE; i++)
    {
        gui->nextPhase();
        gui->onUpdate(0.01f);
    }
    ASSERT_EQ(RaceResultGUI::RR_RESORT_TABLE, gui->getAnimState());
    for (const RaceResultGUI::RowInfo& row : gui->getRows())
    {
        // Every point of the half circle between the old and the new place lies in the table.
        EXPECT_LE(std::fabs(row.m_swap_radius), 2.0f * height) << "a swing of at most four rows";
        EXPECT_GE(row.m_swap_centre - std::fabs(row.m_swap_radius), top);
        EXPECT_LE(row.m_swap_centre + std::fabs(row.m_swap_radius), top + 4.0f * height);
    }
    for (int frame = 0; frame < 40 && gui->getAnimState() != RaceResultGUI::RR_WAIT_TILL_END; frame++)
        gui->onUpdate(0.05f);
    ASSERT_EQ(RaceResultGUI::RR_WAIT_TILL_END, gui->getAnimState());

    // Each row ends on the place of its kart's new rank, one row height apart, inside the table.
    std::vector<float> places;
    for (const RaceResultGUI::RowInfo& row : gui->getRows())
        places.push_back(row.m_pos_y);
    ASSERT_EQ(5u, places.size());
    std::sort(places.begin(), places.end());
    for (size_t i = 0; i < places.size(); i++)
        EXPECT_FLOAT_EQ(top + (float)i * height, places[i]) << "place " << i;
    EXPECT_LE(top + 5.0f * height, (float)(table->m_y + table->m_h));
}

TEST_F(RaceResultGPTest, ContinueRemovesOnlyTheProgressPicturesAndStartsTheNextRace)
{
    ASSERT_NE(nullptr, finishedGPRace()) << race_manager->getStartError();
    RaceResultGUI* gui = results();
    runToTheButtons(gui);
    GUIEngine::Widget* top = gui->getWidget("top");
    ASSERT_NE(nullptr, top);
    const int points = race_manager->getKartScore(2);

    gui->eventCallback(gui->getWidget("middle"), "middle", 0);
    EXPECT_TRUE(gui->getGPProgressWidgets().empty());
    EXPECT_EQ(top, gui->getWidget("top")) << "the screen's own button with a track's id stays";
    EXPECT_EQ(nullptr, gui->getWidget("meadow"));
    EXPECT_EQ(1, race_manager->getTrackNumber()) << "the second race follows";
    EXPECT_EQ(points, race_manager->getKartScore(2)) << "the points are kept";
}

namespace
{
/** Races of the current player "Ann" that complete a story challenge. */
class RaceResultChallengeTest : public RaceResultTest
{
protected:
    void SetUp() override
    {
        RaceResultTest::SetUp();
        // The challenges name their tracks: the unlock manager keeps only those it finds.
        ASSERT_EQ(nullptr, qvr_config);
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        track_manager = new TrackManager();
        track_manager->loadTrackList();
        grand_prix_manager = new GrandPrixManager();
        UserConfigParams::m_all_players.push_back(new PlayerProfile(L"Ann"));
        testing::internal::CaptureStderr();
        unlock_manager = new UnlockManager();
        testing::internal::GetCapturedStderr();
        unlock_manager->setCurrentGameSlotId(UserConfigParams::m_all_players[0]->getUniqueId());
        unlock_manager->createSlotsIfNeeded();
        ASSERT_NE(nullptr, unlock_manager->getCurrentGameSlot());
        GUIEngine::EventHandler::get()->setAcceptEvents(true);
    }

    /** Marks a challenge whose reward is still locked as just completed (as the end of its race
     *  does); the last story challenge, which ends in a cutscene instead, is left out. */
    static void completeAChallenge()
    {
        GameSlot* slot = unlock_manager->getCurrentGameSlot();
        for (const auto& entry : slot->getChallengeState())
        {
            bool locked = false;
            for (const ChallengeData::UnlockableFeature& f : entry.second->getData()->getFeatures())
                locked |= slot->isLocked(f.m_name);
            if (!locked || entry.first.find("emberhold") != std::string::npos)
                continue;
            slot->unlockFeature(entry.second.get(), RaceManager::DIFFICULTY_EASY, false);
            break;
        }
        ASSERT_EQ(1u, slot->getRecentlyUnlocked().size());
    }
    void TearDown() override
    {
        GUIEngine::EventHandler::deallocate();
        RaceResultTest::TearDown();
        delete unlock_manager;
        unlock_manager = nullptr;
        delete grand_prix_manager;
        grand_prix_manager = nullptr;
        delete track_manager;
        track_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        UserConfigParams::m_all_players.deleteAll();
    }

    /** Runs the result animation to its end in 1/20 s frames while the player holds Up (the key
     *  the kart accelerated with): every frame the held key navigates up. */
    static void animateWithUpHeld(RaceResultGUI* gui)
    {
        for (int frame = 0; frame < 100; frame++)
        {
            GUIEngine::EventHandler::get()->processGUIAction(PA_ACCEL, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, 0);
            gui->onUpdate(0.05f);
        }
        ASSERT_EQ(RaceResultGUI::RR_WAIT_TILL_END, gui->getAnimState());
    }
};
} // namespace

TEST_F(RaceResultChallengeTest, TheRewardButtonKeepsTheFocusWhileUpIsHeldAndLeadsToTheRewardByKeyAndByClick)
{
    for (const char* how : {"fire", "click"})
    {
        SCOPED_TRACE(how);
        if (std::string(how) == "click")
            StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
        completeAChallenge();
        finishedRace();
        RaceResultGUI* gui = results();
        ASSERT_NE(nullptr, gui);
        animateWithUpHeld(gui);

        GUIEngine::Widget* top = gui->getWidget("top");
        ASSERT_NE(nullptr, top);
        EXPECT_TRUE(top->isVisible());
        EXPECT_EQ(L"You completed a challenge!", std::wstring(top->getText().c_str()));
        for (const char* hidden : {"middle", "bottom"})
            EXPECT_FALSE(gui->getWidget(hidden)->isVisible()) << hidden;
        // Up from the only shown button finds no other: the focus stays where Return reaches it.
        ASSERT_EQ(top, GUIEngine::getFocusForPlayer(0))
            << "focus on '" << (GUIEngine::getFocusForPlayer(0) ? GUIEngine::getFocusForPlayer(0)->getID() : "")
            << "'";
        // Down passes the hidden buttons below it and comes round to the same one.
        GUIEngine::EventHandler::get()->processGUIAction(PA_MENU_DOWN, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, 0);
        ASSERT_EQ(top, GUIEngine::getFocusForPlayer(0))
            << "Down: focus on '"
            << (GUIEngine::getFocusForPlayer(0) ? GUIEngine::getFocusForPlayer(0)->getID() : "") << "'";

        if (std::string(how) == "fire")
        {
            GUIEngine::EventHandler::get()->processGUIAction(PA_FIRE, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, 0);
        }
        else
        {
            // What the engine sends for a click on the button.
            SEvent click{};
            click.EventType = EET_GUI_EVENT;
            click.GUIEvent.Caller = top->getIrrlichtElement();
            click.GUIEvent.Element = nullptr;
            click.GUIEvent.EventType = gui::EGET_BUTTON_CLICKED;
            GUIEngine::EventHandler::get()->OnEvent(click);
        }
        EXPECT_EQ(nullptr, World::m_world) << "the finished race is gone";
        ASSERT_FALSE(StateManager::get()->getMenuStack().empty());
        EXPECT_EQ("feature_unlocked.qvrgui", StateManager::get()->getMenuStack().back());
        EXPECT_TRUE(unlock_manager->getCurrentGameSlot()->getRecentlyUnlocked().empty());
        // The reward scene runs its frames and leaves for the menus.
        FeatureUnlockedCutScene* scene = FeatureUnlockedCutScene::getInstance();
        for (int frame = 0; frame < 20; frame++)
            scene->onUpdate(0.05f);
        scene->continueButtonPressed();
        scene->continueButtonPressed();
        EXPECT_NE("feature_unlocked.qvrgui", StateManager::get()->getMenuStack().back());
    }
}

TEST_F(RaceResultGPTest, AbortAsksFirstThenEndsTheGrandPrixOnTheMainMenu)
{
    ASSERT_NE(nullptr, finishedGPRace()) << race_manager->getStartError();
    RaceResultGUI* gui = results();
    runToTheButtons(gui);
    gui->eventCallback(gui->getWidget("bottom"), "bottom", 0);
    EXPECT_TRUE(GUIEngine::ModalDialog::isADialogActive()) << "no question asked";
    EXPECT_NE(nullptr, World::m_world) << "the grand prix ended before the answer";
    EXPECT_EQ("race_result.qvrgui", StateManager::get()->getMenuStack().back());

    gui->onConfirm();
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ(nullptr, World::m_world) << "the race is over";
    EXPECT_EQ(GUIEngine::MENU, StateManager::get()->getGameState());
    EXPECT_EQ((std::vector<std::string>{"main.qvrgui"}), StateManager::get()->getMenuStack());
    GUIEngine::ModalDialog::dismiss();
}

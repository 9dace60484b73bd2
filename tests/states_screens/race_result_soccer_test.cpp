// The result screen after a soccer match: the winner, the scores and each side's scorers with the
// times of their goals, squeezed above the table's bottom edge when there are many.
#include "states_screens/race_result_gui.hpp"

#include "guiengine/engine.hpp"
#include "race/soccer_world.hpp"
#include "states_screens/race_gui.hpp"
#include "states_screens/race_gui_test_env.hpp"
#include "states_screens/state_manager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace irr;

namespace
{
/** A match of place karts without field or ball: the test scores the goals. */
class Match : public SoccerWorld
{
public:
    void init() override
    {
        m_owns_race = true;
        for (unsigned int i = 0; i < race_manager->getNumberOfKarts(); i++)
        {
            auto* kart = new RaceDoubles::PlaceKart(i, race_manager->getKartIdent(i), (int)i + 1);
            const bool player = race_manager->getKartType(i) == RaceManager::KT_PLAYER;
            kart->setController(new RaceDoubles::TestController(kart, player));
            m_karts.push_back(kart);
            if (player)
            {
                m_player_karts.push_back(kart);
                m_num_players++;
            }
        }
    }
    int getScore(unsigned int team) const override { return m_goals[team]; }
    void goal(unsigned int team, int kart, float time)
    {
        m_goals[team]++;
        recordScorer(team, kart, time);
    }
    void setRaceGUI(RaceGUIBase* gui) { m_race_gui = gui; }

private:
    int m_goals[2] = {0, 0};
};

class SoccerResultTest : public HudTest::Env
{
protected:
    void SetUp() override
    {
        Env::SetUp();
        GUIEngine::Private::g_env = irr_driver->getDevice()->getGUIEnvironment();
        GUIEngine::Private::g_state_manager = StateManager::get();
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_SOCCER, [] { return new Match(); });
    }
    void TearDown() override
    {
        delete World::m_world;
        World::m_world = nullptr;
        GUIEngine::setCurrentScreen(nullptr);
        GUIEngine::clearScreenCache();
        StateManager::deallocate();
        GUIEngine::Private::g_env = nullptr;
        GUIEngine::Private::g_state_manager = nullptr;
        Env::TearDown();
    }

    /** A match of two karts (kart 0 "ai0", kart 1 the player "p0"). */
    Match* match()
    {
        // As Env::startRace, for a world that is no standard race.
        race_manager->setMinorMode(RaceManager::MINOR_MODE_SOCCER);
        race_manager->setNumLocalPlayers(1);
        race_manager->setNumPlayers(1);
        race_manager->setPlayerKart(0, RemoteKartInfo(0, "p0", L"Ann", 0));
        race_manager->setNumKarts(2);
        race_manager->setAIKartList({"ai0"});
        race_manager->setTrack("meadow");
        race_manager->setNumLaps(1);
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
        race_manager->startNew(false);
        auto* world = dynamic_cast<Match*>(World::m_world);
        EXPECT_NE(nullptr, world);
        if (world)
            Camera::m_all_cameras.push_back(new Camera(0, world->getPlayerKart(0)));
        return world;
    }

    /** Ends the match and draws the result screen once; the texts drawn with the small font. */
    std::vector<HudTest::DrawnText> endAndDraw(Match* world)
    {
        world->setRaceGUI(new RaceGUI());
        StateManager::get()->enterGameState();
        world->setPhase(WorldStatus::PHASE_RACE);
        world->setPhase(WorldStatus::PHASE_RESULT_DISPLAY);
        world->terminateRace();
        m_results = dynamic_cast<RaceResultGUI*>(World::m_world->getRaceGUI());
        EXPECT_NE(nullptr, m_results) << "the match ends on the result screen";
        clearRecords();
        if (m_results)
            m_results->renderGlobal(0.0f);
        return textsOf(&m_small);
    }

    /** The lower edge of the result table. */
    int tableBottom() const
    {
        GUIEngine::Widget* table = m_results ? m_results->getWidget("result-table") : nullptr;
        return table ? table->m_y + table->m_h : -1;
    }

    /** A text drawn with the title font (the scores), or null. */
    const HudTest::DrawnText* titleText(const std::wstring& text)
    {
        m_title_texts = textsOf(&m_title);
        for (const HudTest::DrawnText& t : m_title_texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }

    RaceResultGUI* m_results = nullptr;
    std::vector<HudTest::DrawnText> m_title_texts;
};
} // namespace

TEST_F(SoccerResultTest, TheWinnerTheScoresAndEachSidesScorersWithTheirGoalTimes)
{
    Match* world = match();
    ASSERT_NE(nullptr, world);
    world->goal(0, 0, 12.5f);
    world->goal(1, 1, 30.0f);
    world->goal(0, 1, 70.25f);
    const std::vector<HudTest::DrawnText> lines = endAndDraw(world);

    ASSERT_NE(nullptr, find(L"Red Team Wins"));
    const HudTest::DrawnText red_score = titleText(L"2") ? *titleText(L"2") : HudTest::DrawnText{};
    const HudTest::DrawnText blue_score = titleText(L"1") ? *titleText(L"1") : HudTest::DrawnText{};
    const HudTest::DrawnText* red = titleText(L"2") ? &red_score : nullptr;
    const HudTest::DrawnText* blue = titleText(L"1") ? &blue_score : nullptr;
    ASSERT_NE(nullptr, red);
    ASSERT_NE(nullptr, blue);
    // Red's list first, in the order of the goals, then blue's; each under its own score.
    const std::vector<std::pair<std::wstring, const HudTest::DrawnText*>> expected = {
        {L"ai0 00:12:50", red}, {L"p0 01:10:25", red}, {L"p0 00:30:00", blue}};
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].first, lines[i].text);
        EXPECT_TRUE(lines[i].hcenter);
        EXPECT_EQ(expected[i].second->rect.UpperLeftCorner.X, lines[i].rect.UpperLeftCorner.X);
        EXPECT_GT(lines[i].rect.UpperLeftCorner.Y, expected[i].second->rect.UpperLeftCorner.Y);
    }
    EXPECT_LT(lines[0].rect.UpperLeftCorner.Y, lines[1].rect.UpperLeftCorner.Y);
    EXPECT_EQ(lines[0].rect.UpperLeftCorner.Y, lines[2].rect.UpperLeftCorner.Y) << "both lists start level";
}

TEST_F(SoccerResultTest, ADrawWithoutGoalsShowsNoScorers)
{
    Match* world = match();
    ASSERT_NE(nullptr, world);
    const std::vector<HudTest::DrawnText> lines = endAndDraw(world);
    EXPECT_NE(nullptr, find(L"It's a draw"));
    EXPECT_NE(nullptr, titleText(L"0"));
    EXPECT_TRUE(lines.empty()) << "first scorer line: " << std::string(lines[0].text.begin(), lines[0].text.end());
}

TEST_F(SoccerResultTest, ManyGoalsAreSqueezedEvenlyAboveTheTablesBottomEdge)
{
    Match* world = match();
    ASSERT_NE(nullptr, world);
    const int goals = 60;
    for (int i = 0; i < goals; i++)
        world->goal(1, i % 2, 10.0f + i);
    const std::vector<HudTest::DrawnText> lines = endAndDraw(world);
    ASSERT_EQ((size_t)goals, lines.size()) << "every goal has its line";
    const int bottom = tableBottom();
    ASSERT_GT(bottom, 0);
    const int step = lines[1].rect.UpperLeftCorner.Y - lines[0].rect.UpperLeftCorner.Y;
    EXPECT_GT(step, 0);
    EXPECT_LT(step, HudTest::Env::FONT_H) << "the lines are closer than the font's height";
    for (size_t i = 1; i < lines.size(); i++)
        EXPECT_EQ(step, lines[i].rect.UpperLeftCorner.Y - lines[i - 1].rect.UpperLeftCorner.Y) << i;
    EXPECT_LE(lines.back().rect.UpperLeftCorner.Y, bottom);
}

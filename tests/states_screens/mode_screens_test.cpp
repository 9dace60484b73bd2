// The rules of the soccer set-up (teams, confirmations, the refusal of an empty side, the views'
// layout) and of the arena selection's random arena.
#include "states_screens/arenas_screen.hpp"
#include "states_screens/soccer_setup_screen.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Info = SoccerSetupScreen::KartViewInfo;

// Player i gets the local id i, so the ids used in the tests are also positions in the list. The
// confirmation state keeps its default.
std::vector<Info> players(const std::vector<SoccerTeam>& teams)
{
    std::vector<Info> out;
    for (size_t i = 0; i < teams.size(); i++)
    {
        Info info;
        info.local_player_id = (int)i;
        info.team = teams[i];
        out.push_back(info);
    }
    return out;
}
} // namespace

TEST(SoccerSetupRules, TheLastConfirmationIsRefusedWhileASideIsEmpty)
{
    const SoccerTeam R = SOCCER_TEAM_RED, B = SOCCER_TEAM_BLUE;
    struct Case
    {
        const char* what;
        std::vector<SoccerTeam> teams;
        // Local player ids in the order they press select. Entry i of the expected results answers
        // entry i here, so both lists need the same length.
        std::vector<int> selects;
        std::vector<SoccerSetupScreen::SelectResult> expected;
        bool all_confirmed;
    } cases[] = {
        {"one player can never confirm", {R}, {0}, {SoccerSetupScreen::SELECT_REFUSED}, false},
        {"two on red: the second is refused",
         {R, R},
         {0, 1},
         {SoccerSetupScreen::SELECT_CONFIRMED, SoccerSetupScreen::SELECT_REFUSED},
         false},
        {"red and blue",
         {R, B},
         {1, 0},
         {SoccerSetupScreen::SELECT_CONFIRMED, SoccerSetupScreen::SELECT_CONFIRMED},
         true},
        {"a second select of a confirmed player",
         {R, B, R},
         {0, 0, 2, 1},
         {SoccerSetupScreen::SELECT_CONFIRMED, SoccerSetupScreen::SELECT_ALREADY_CONFIRMED,
          SoccerSetupScreen::SELECT_CONFIRMED, SoccerSetupScreen::SELECT_CONFIRMED},
         true},
        {"an unknown player", {R, B}, {5}, {SoccerSetupScreen::SELECT_REFUSED}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built anew for each case, because select records the confirmations in the list.
        std::vector<Info> infos = players(c.teams);
        // Only the last open confirmation depends on the teams. With {R, R}, player 0 is accepted
        // while player 1 is open, then player 1 is refused as nobody is blue. With {R, B, R}, the
        // repeated 0 changes nothing, and 2 and 1 are accepted.
        for (size_t i = 0; i < c.selects.size(); i++)
            EXPECT_EQ(c.expected[i], SoccerSetupScreen::select(infos, c.selects[i])) << i;
        EXPECT_EQ(c.all_confirmed, SoccerSetupScreen::allConfirmed(infos));
    }
    std::vector<Info> infos = players({R, R, R, B});
    EXPECT_EQ(3, SoccerSetupScreen::countTeam(infos, 0));
    EXPECT_EQ(1, SoccerSetupScreen::countTeam(infos, 1));
    // With no players nobody is left unconfirmed, so the answer is true.
    EXPECT_TRUE(SoccerSetupScreen::allConfirmed({}));
}

TEST(SoccerSetupLayout, ThreeRedMakeARowOfTwoAndACentredOneTheBlueViewIsCentredOnItsSide)
{
    const SoccerSetupScreen::Rect central{100, 50, 840, 400};
    const int vs = 40;
    const std::vector<SoccerSetupScreen::Rect> r = SoccerSetupScreen::layout(
        central, vs, players({SOCCER_TEAM_RED, SOCCER_TEAM_RED, SOCCER_TEAM_RED, SOCCER_TEAM_BLUE}));
    ASSERT_EQ(4u, r.size());
    // Each side gets (840 - 40) / 2 = 400 pixels, shared by two views in a row. Two rows of 200
    // also just fill the height of 400.
    const int side = ((840 - vs) / 2) / 2; // 200
    for (const auto& rect : r)
    {
        EXPECT_EQ(side, rect.w);
        EXPECT_EQ(side, rect.h);
    }
    const int cx = 100 + 420, cy = 50 + 200;
    // The middle is at x 520, which puts the red centre at (100 + 480) / 2 = 290 and the blue one
    // at (940 + 560) / 2 = 750.
    const int red_centre = (100 + cx - vs) / 2, blue_centre = (100 + 840 + cx + vs) / 2;
    // Red: two side by side on the first row, the third centred below them.
    EXPECT_EQ(red_centre - side, r[0].x);
    EXPECT_EQ(red_centre, r[1].x);
    EXPECT_EQ(r[0].y, r[1].y);
    // Half a view left of the red centre: 290 - 100 = 190, one row down at y 250.
    EXPECT_EQ(red_centre - side / 2, r[2].x);
    EXPECT_EQ(r[0].y + side, r[2].y);
    EXPECT_EQ(cy - side, r[0].y); // two rows centred on the area
    // Blue: one view, centred on its side and on the area.
    EXPECT_EQ(blue_centre - side / 2, r[3].x);
    // A single row is centred by itself, not lined up with the red rows: y is 250 - 100 = 150,
    // while red starts at 50.
    EXPECT_EQ(cy - side / 2, r[3].y);
    // The sides do not overlap the middle.
    EXPECT_LE(r[1].x + side, cx);
    // Red ends at 290 + 200 = 490 and blue starts at 750 - 100 = 650, on either side of 520.
    EXPECT_GE(r[3].x, cx);
}

TEST(ArenaRandomPick, TheRandomArenaDrawsFromTheCandidatesAndNothingFromNone)
{
    // The random source is passed in, which makes the draw predictable. An empty list gives -1
    // whatever the source returns.
    EXPECT_EQ(-1, ArenasScreen::pickRandom({}, [] { return 7; }));
    // The number is wrapped to the list's size: 7 % 3 = 1 picks the second candidate, 5. The
    // result is the candidate itself, not its position.
    EXPECT_EQ(5, ArenasScreen::pickRandom({4, 5, 9}, [] { return 7; }));
    EXPECT_EQ(4, ArenasScreen::pickRandom({4, 5, 9}, [] { return 0; }));
    EXPECT_EQ(9, ArenasScreen::pickRandom({4, 5, 9}, [] { return 2; }));
}

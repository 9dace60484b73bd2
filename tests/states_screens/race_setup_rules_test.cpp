// Tests of the race set-up rules: the modes offered, what choosing one does, remembered settings
// brought into range, and what the track dialog shows per mode.
#include "states_screens/race_setup_rules.hpp"

#include <gtest/gtest.h>

using namespace RaceSetupRules;

namespace
{
std::vector<std::string> codes(const std::vector<ModeItem>& items)
{
    std::vector<std::string> out;
    for (const ModeItem& i : items)
        out.push_back(i.code);
    return out;
}
} // namespace

TEST(RaceSetupRules, ModesOfferedPerPlayerCount)
{
    struct Case
    {
        int players;
        bool artist;
        bool ftl_locked;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {1, false, false, {"STANDARD", "STD_TIMETRIAL", "FOLLOW_LEADER", "EASTER_EGG_HUNT"}},
        {2, false, false, {"STANDARD", "STD_TIMETRIAL", "FOLLOW_LEADER", "BATTLE_3_STRIKES", "SOCCER"}},
        {4, false, false, {"STANDARD", "STD_TIMETRIAL", "FOLLOW_LEADER", "BATTLE_3_STRIKES", "SOCCER"}},
        {1, true, false,
         {"STANDARD", "STD_TIMETRIAL", "FOLLOW_LEADER", "BATTLE_3_STRIKES", "SOCCER", "EASTER_EGG_HUNT"}},
        {1, false, true, {"STANDARD", "STD_TIMETRIAL", "locked", "EASTER_EGG_HUNT"}},
    };
    for (const Case& c : cases)
    {
        const std::vector<ModeItem> items = raceModeItems(c.players, c.artist, c.ftl_locked);
        EXPECT_EQ(c.expected, codes(items)) << c.players << " players, artist " << c.artist;
        for (const ModeItem& i : items)
        {
            EXPECT_EQ(i.code == "locked", i.locked);
            EXPECT_EQ('/', i.icon[0]) << "icons are relative to the data folder with a leading slash";
        }
    }
    EXPECT_STREQ("/gui/mode_ftl.png", raceModeItems(1, false, true)[2].icon);
}

TEST(RaceSetupRules, ChoosingAModeSetsKartsAndTheNextScreen)
{
    struct Case
    {
        std::string code;
        int players;
        int karts;
        Mode mode;
        int expected_karts;
        NextScreen next;
    };
    const Case cases[] = {
        {"STANDARD", 1, 5, MODE_NORMAL_RACE, -1, NextScreen::TRACKS},
        {"STD_TIMETRIAL", 2, 2, MODE_TIME_TRIAL, -1, NextScreen::TRACKS},
        // Follow the leader needs a leader and two more karts.
        {"FOLLOW_LEADER", 1, 1, MODE_FOLLOW_LEADER, 3, NextScreen::TRACKS},
        {"FOLLOW_LEADER", 2, 2, MODE_FOLLOW_LEADER, 3, NextScreen::TRACKS},
        {"FOLLOW_LEADER", 1, 3, MODE_FOLLOW_LEADER, -1, NextScreen::TRACKS},
        {"BATTLE_3_STRIKES", 3, 8, MODE_3_STRIKES, 3, NextScreen::ARENAS},
        {"EASTER_EGG_HUNT", 1, 6, MODE_EASTER_EGG, 1, NextScreen::TRACKS},
        {"SOCCER", 1, 6, MODE_SOCCER, 1, NextScreen::ARENAS},
        {"SOCCER", 2, 6, MODE_SOCCER, 2, NextScreen::SOCCER_SETUP},
        {"nonsense", 1, 6, MODE_NONE, -1, NextScreen::NONE},
    };
    for (const Case& c : cases)
    {
        const ModeChoice m = chooseMode(c.code, c.players, c.karts);
        EXPECT_EQ(c.mode, m.mode) << c.code;
        EXPECT_EQ(c.expected_karts, m.num_karts) << c.code << " with " << c.karts << " karts";
        EXPECT_EQ(c.next, m.next) << c.code << " with " << c.players << " players";
        EXPECT_FALSE(m.lock_sound);
        if (m.mode != MODE_NONE)
        {
            EXPECT_EQ(c.code, codeOfGameModeSetting(gameModeSettingOf(m.mode))) << "setting round trip";
        }
    }
    const ModeChoice locked = chooseMode("locked", 1, 5);
    EXPECT_TRUE(locked.lock_sound);
    EXPECT_EQ(NextScreen::NONE, locked.next);
    EXPECT_EQ(MODE_NONE, locked.mode);
}

TEST(RaceSetupRules, RememberedSettingsAreBroughtIntoRange)
{
    struct Difficulty
    {
        int remembered;
        bool locked;
        int shown;
    };
    for (const Difficulty& d : {Difficulty{0, false, 0}, Difficulty{2, true, 2}, Difficulty{3, false, 3},
                                Difficulty{3, true, 2}, Difficulty{-4, false, 0}, Difficulty{99, false, 3},
                                Difficulty{99, true, 2}})
        EXPECT_EQ(d.shown, clampDifficulty(d.remembered, d.locked)) << d.remembered << " locked " << d.locked;

    struct Karts
    {
        int remembered, players, max, ai;
    };
    for (const Karts& k : {Karts{4, 1, 8, 3}, Karts{1, 2, 8, 0}, Karts{-3, 1, 8, 0}, Karts{40, 2, 8, 6},
                           Karts{8, 4, 8, 4}, Karts{3, 4, 3, 0}})
        EXPECT_EQ(k.ai, aiKartCount(k.remembered, k.players, k.max))
            << k.remembered << " karts, " << k.players << " players, max " << k.max;

    EXPECT_EQ(1, clampLaps(0, 1, 20));
    EXPECT_EQ(20, clampLaps(500, 1, 20));
    EXPECT_EQ(7, clampLaps(7, 1, 20));
    EXPECT_EQ(0, clampLaps(0, 0, 20)) << "artist mode allows 0 laps";
}

TEST(RaceSetupRules, WhatTheTrackDialogShowsPerMode)
{
    struct Case
    {
        int mode;
        bool laps;
        bool scores;
        const char* type;
        bool reverse_when_allowed;
    };
    const Case cases[] = {
        {MODE_NORMAL_RACE, true, true, "HST_STANDARD", true},
        {MODE_TIME_TRIAL, true, true, "HST_STD_TIMETRIAL", true},
        {MODE_FOLLOW_LEADER, false, false, "HST_FOLLOW_LEADER", true},
        {MODE_3_STRIKES, false, false, "HST_BATTLE_3_STRIKES", true},
        {MODE_SOCCER, false, false, "HST_SOCCER", true},
        {MODE_EASTER_EGG, false, true, "HST_EASTER_EGG_HUNT", false},
        {1004, false, true, "HST_STANDARD", true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.laps, modeHasLaps(c.mode)) << c.mode;
        EXPECT_EQ(c.scores, highscoresShown(c.mode)) << c.mode;
        EXPECT_EQ(c.type, highscoreType(c.mode)) << c.mode;
        EXPECT_EQ(c.reverse_when_allowed, reverseOffered(true, c.mode)) << c.mode;
        EXPECT_FALSE(reverseOffered(false, c.mode));
    }
}

TEST(RaceSetupRules, SpinnerFollowsTheHoveredMode)
{
    EXPECT_TRUE(aiSpinnerActive(modeOf("STANDARD")));
    EXPECT_TRUE(aiSpinnerActive(modeOf("STD_TIMETRIAL")));
    EXPECT_TRUE(aiSpinnerActive(modeOf("FOLLOW_LEADER")));
    EXPECT_FALSE(aiSpinnerActive(modeOf("BATTLE_3_STRIKES")));
    EXPECT_FALSE(aiSpinnerActive(modeOf("SOCCER")));
    EXPECT_FALSE(aiSpinnerActive(modeOf("EASTER_EGG_HUNT")));
    EXPECT_FALSE(aiSpinnerActive(modeOf("something")));
    EXPECT_EQ("", codeOfGameModeSetting(6));
    EXPECT_EQ("", codeOfGameModeSetting(-1));
}

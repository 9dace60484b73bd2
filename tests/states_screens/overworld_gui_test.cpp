// The overworld's display and its challenge dialog: layout per screen, the icon per challenge
// state, hover and the first-frame shift of the map, the prompt reach; the dialog's requirement
// lines, race types, focus by difficulty, cups of solved difficulties, and its refusals.
#include "states_screens/dialogs/select_challenge.hpp"
#include "states_screens/race_gui_overworld.hpp"

#include "guiengine/event_handler.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "input/device_manager.hpp"
#include "input/input_manager.hpp"
#include "config/qvr_config.hpp"
#include "io/file_manager.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "menu_env.hpp"
#include "progression/challenge.hpp"
#include "progression/challenge_data.hpp"
#include "progression/game_slot.hpp"
#include "progression/grand_prix_manager.hpp"
#include "race/overworld.hpp"
#include "states_screens/dialogs/race_paused_dialog.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"

#include <memory>
#include <string>

using namespace MenuTest;
using RD = RaceManager;

namespace
{
// Cuts each character down to one char, which is enough to compare the plain English texts
// expected here with std::string literals. A character that does not fit in a char is mangled, so
// tests with translated or accented texts need a real conversion.
std::string narrow(const irr::core::stringw& w)
{
    std::string s;
    for (unsigned int i = 0; i < w.size(); i++)
        s += (char)w[i];
    return s;
}

/** The menus with the shipped tracks, grand prix and challenges, and Ann as the current player. */
class ChallengeDialogTest : public MenuFixture
{
protected:
    // Builds the managers on top of the base fixture. The player and the slot come last because
    // they go through the new unlock manager: Ann's id is made the current slot id first, then
    // createSlotsIfNeeded runs, and tests can ask getCurrentGameSlot() for her challenge states.
    void SetUp() override
    {
        MenuFixture::SetUp();
        file_manager->reInit();
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        track_manager = new TrackManager();
        track_manager->loadTrackList();
        grand_prix_manager = new GrandPrixManager();
        delete unlock_manager;
        // Whatever the constructor prints to stderr is captured and dropped, so it does not
        // clutter the test's output.
        testing::internal::CaptureStderr();
        // The result is not assigned: the constructor itself has to set the global unlock_manager,
        // which the lines below use. That is also why the previous manager is deleted before this
        // one is made.
        new UnlockManager();
        testing::internal::GetCapturedStderr();
        m_ann = addProfile(L"Ann");
        unlock_manager->setCurrentGameSlotId(m_ann->getUniqueId());
        unlock_manager->createSlotsIfNeeded();
    }
    // Takes things down in reverse: an open dialog is closed while the managers still exist, then
    // the challenges go, then the managers. The pointers are nulled because they are globals that
    // outlive the test, and the difficulty is reset because some tests change that setting. The
    // base fixture's own teardown runs last.
    void TearDown() override
    {
        GUIEngine::ModalDialog::dismiss();
        m_data.clear();
        delete grand_prix_manager;
        grand_prix_manager = nullptr;
        delete track_manager;
        track_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        UserConfigParams::m_difficulty.revertToDefaults();
        MenuFixture::TearDown();
    }

    /** A challenge read from a file with the given body (mode, track, and the three levels). */
    const ChallengeData* challenge(const std::string& name, const std::string& body)
    {
        // The file is named after the challenge, so two challenges in one test need different
        // names.
        const std::string path = m_tmp.write(name + ".challenge", "<?xml version=\"1.0\"?>\n<challenge version=\"2\">\n" +
                                                                     body + "</challenge>\n");
        // m_data owns the challenge and the caller gets a plain pointer. It stays valid when
        // further challenges are added, since a growing vector moves the unique_ptrs and not the
        // objects, and it ends with the clear() in TearDown.
        m_data.push_back(std::make_unique<ChallengeData>(path));
        return m_data.back().get();
    }
    // One difficulty's element for a challenge body. level("easy", 4, "position=\"3\"") gives
    // <easy><karts number="4"/><requirements position="3"/></easy>. The number of karts includes
    // the player's own, and `needs` is pasted in as raw attributes.
    static std::string level(const char* name, int karts, const std::string& needs)
    {
        return std::string("<") + name + "><karts number=\"" + std::to_string(karts) + "\"/><requirements " +
               needs + "/></" + name + ">\n";
    }

    PlayerProfile* m_ann = nullptr;
    TestEnv::TempDir m_tmp;
    std::vector<std::unique_ptr<ChallengeData>> m_data;
};
} // namespace

TEST(OverworldDisplay, LayoutFollowsTheScreen)
{
    struct Case
    {
        int w, h;
        unsigned int players;
        int challenge, player, map, left, bottom;
    };
    // The sizes grow in proportion to the screen and drop the fraction: at 768 high, 250 * 768 /
    // 420 = 457.1 gives a map of 457, and 24 * 768 / 420 = 43.9 gives a player marker of 43. The
    // bottom is 10 pixels above the screen's lower edge. With three players the map ends at the
    // right edge: 620 + 500 = 1120.
    const Case cases[] = {
        {560, 420, 1, 12, 24, 250, 20, 410},
        {1120, 840, 1, 24, 48, 500, 20, 830},
        {1024, 768, 1, 21, 43, 457, 20, 758},
        {1120, 840, 3, 24, 48, 500, 620, 830}, // three players: the map goes to the empty quarter
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.h) + " players " + std::to_string(c.players));
        const RaceGUIOverworld::Layout l = RaceGUIOverworld::computeLayout(c.w, c.h, c.players);
        EXPECT_EQ(c.challenge, l.marker_challenge_size);
        EXPECT_EQ(c.player, l.marker_player_size);
        EXPECT_EQ(c.map, l.map_width);
        EXPECT_EQ(c.map, l.map_height);
        EXPECT_EQ(c.left, l.map_left);
        EXPECT_EQ(c.bottom, l.map_bottom);
        // The player marker is the larger of the two markers in each case above, so checking
        // against it covers the challenge marker too.
        EXPECT_GE(l.marker_cell_size, c.player) << "a marker cell holds the biggest marker";
    }
}

TEST(OverworldDisplay, IconFollowsTheBestCupThenTheLock)
{
    struct Case
    {
        std::vector<RD::Difficulty> solved;
        bool locked;
        RaceGUIOverworld::IconState icon;
    };
    // The third case fixes the order of the checks: a challenge solved at easy shows its bronze
    // cup even though it is locked. The lock only matters while nothing is solved.
    const Case cases[] = {
        {{}, false, RaceGUIOverworld::ICON_OPEN},
        {{}, true, RaceGUIOverworld::ICON_LOCKED},
        {{RD::DIFFICULTY_EASY}, true, RaceGUIOverworld::ICON_BRONZE},
        {{RD::DIFFICULTY_MEDIUM}, false, RaceGUIOverworld::ICON_SILVER},
        {{RD::DIFFICULTY_HARD}, false, RaceGUIOverworld::ICON_GOLD},
        {{RD::DIFFICULTY_BEST}, false, RaceGUIOverworld::ICON_GOLD}, // best includes hard
    };
    for (const Case& c : cases)
    {
        // A new state for each case, so that no solved difficulty carries over from the case
        // before. It has no challenge data, as the icon depends only on the solved flags and the
        // lock.
        Challenge state(nullptr);
        for (RD::Difficulty d : c.solved)
            state.setSolved(d);
        EXPECT_EQ(c.icon, RaceGUIOverworld::iconState(&state, c.locked));
    }
    // No state for the challenge: open or locked by its field.
    EXPECT_EQ(RaceGUIOverworld::ICON_OPEN, RaceGUIOverworld::iconState(nullptr, false));
    EXPECT_EQ(RaceGUIOverworld::ICON_LOCKED, RaceGUIOverworld::iconState(nullptr, true));
}

TEST(OverworldDisplay, HoverEnlargesAndTheFirstFrameShowsEveryChallenge)
{
    // 12-pixel icons: half 6; hovered (int)(12 * 1.6) / 2 = 9.
    EXPECT_EQ(irr::core::recti(114, 380, 126, 392), RaceGUIOverworld::iconRect(20, 410, 100, 24, 12, false));
    // Both rectangles have their centre at (120, 386): 20 + 100 across, and 410 - 24 down, because
    // the map's y counts up from its bottom edge. With a half size of 9 that gives 111 to 129 and
    // 377 to 395.
    EXPECT_EQ(irr::core::recti(111, 377, 129, 395), RaceGUIOverworld::iconRect(20, 410, 100, 24, 12, true));

    // The shift is what brings the lowest value up to zero: -30 needs 30, and the -5 is then
    // covered as well. Without a negative value, or without values, nothing is shifted.
    EXPECT_EQ(30, RaceGUIOverworld::firstFrameShift({10.0f, -30.0f, -5.0f}));
    EXPECT_EQ(0, RaceGUIOverworld::firstFrameShift({10.0f, 200.0f}));
    EXPECT_EQ(0, RaceGUIOverworld::firstFrameShift({}));

    struct Case
    {
        irr::core::vector3df kart;
        bool at;
    };
    const irr::core::vector3df entry(10, 5, 10);
    // Sideways, 4.4 units from the entry still counts and 4.5 does not. Height has its own limit:
    // 3.9 above or below counts, exactly 4.0 does not.
    const Case cases[] = {
        {{10, 5, 10}, true},     {{14.4f, 5, 10}, true}, {{14.5f, 5, 10}, false},
        {{10, 8.9f, 10}, true},  {{10, 9.0f, 10}, false}, {{10, 1.1f, 10}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.at, RaceGUIOverworld::standsAt(c.kart, entry)) << c.kart.X << " " << c.kart.Y;
}

TEST_F(ChallengeDialogTest, RequirementLinesPerDifficulty)
{
    // Each level asks for something else, to show that a line appears only for a requirement that
    // is set, with the rank ahead of the others. The time is turned from seconds into minutes and
    // seconds (90 is 01:30, 75 is 01:15), and the AI karts are the karts less the player: 1 gives
    // 0, 4 gives 3.
    const ChallengeData* time = challenge(
        "time", "<mode major=\"single\" minor=\"timetrial\"/><track id=\"meadow\" laps=\"2\"/><requirements/>\n" +
                    level("easy", 1, "time=\"90\"") + level("medium", 4, "time=\"75\" position=\"2\"") +
                    level("hard", 4, "position=\"1\" energy=\"5\""));
    EXPECT_EQ("Required Time : 01:30:00\nNumber of AI Karts : 0",
              narrow(SelectChallengeDialog::getLabel(RD::DIFFICULTY_EASY, time)));
    EXPECT_EQ("Required Rank : 2\nRequired Time : 01:15:00\nNumber of AI Karts : 3",
              narrow(SelectChallengeDialog::getLabel(RD::DIFFICULTY_MEDIUM, time)));
    EXPECT_EQ("Required Rank : 1\nRequired Nitro Points : 5\nNumber of AI Karts : 3",
              narrow(SelectChallengeDialog::getLabel(RD::DIFFICULTY_HARD, time)));
    EXPECT_EQ("Time Trial", narrow(SelectChallengeDialog::raceTypeText(time)));

    // Follow the leader does not count the leader.
    const ChallengeData* ftl =
        challenge("ftl", "<mode major=\"single\" minor=\"followtheleader\"/><track id=\"meadow\"/><requirements/>\n" +
                             level("easy", 5, "position=\"3\"") + level("medium", 5, "position=\"2\"") +
                             level("hard", 5, "position=\"2\""));
    // Position 3 in the file is shown as rank 2, while the kart line takes off only the player as
    // in the other modes: 5 - 1 = 4.
    EXPECT_EQ("Required Rank : 2\nNumber of AI Karts : 4",
              narrow(SelectChallengeDialog::getLabel(RD::DIFFICULTY_EASY, ftl)));
    EXPECT_EQ("Follow the Leader", narrow(SelectChallengeDialog::raceTypeText(ftl)));

    // Nitro points asked at easy make it a nitro challenge whatever its mode.
    const ChallengeData* nitro = challenge(
        "nitro", "<mode major=\"single\" minor=\"quickrace\"/><track id=\"meadow\" laps=\"1\"/><requirements/>\n" +
                     level("easy", 4, "position=\"3\" energy=\"2\"") + level("medium", 4, "position=\"2\"") +
                     level("hard", 4, "position=\"1\""));
    EXPECT_EQ("Nitro challenge", narrow(SelectChallengeDialog::raceTypeText(nitro)));
    // The counterpart of the case above: nitro points asked only at medium leave it a normal race,
    // so the type is decided by the easy level alone.
    const ChallengeData* race = challenge(
        "race", "<mode major=\"single\" minor=\"quickrace\"/><track id=\"meadow\" laps=\"1\"/><requirements/>\n" +
                    level("easy", 4, "position=\"3\"") + level("medium", 4, "position=\"2\" energy=\"3\"") +
                    level("hard", 4, "position=\"1\""));
    EXPECT_EQ("Normal Race", narrow(SelectChallengeDialog::raceTypeText(race)));
    // This one comes from the challenges the unlock manager loaded, not from a file written by the
    // test.
    EXPECT_EQ("Grand Prix", narrow(SelectChallengeDialog::raceTypeText(unlock_manager->getChallenge("green_cup"))));
    // Without a challenge the label is empty, which is also what the dialog shows for an unknown
    // id.
    EXPECT_EQ("", narrow(SelectChallengeDialog::getLabel(RD::DIFFICULTY_EASY, nullptr)));
}

TEST_F(ChallengeDialogTest, FocusFollowsTheDifficultySetting)
{
    // The two lookups mirror each other over 0 to 2. Outside that range there is no button
    // (nullptr), and an id that is not a difficulty button gives -1.
    EXPECT_STREQ("novice", SelectChallengeDialog::focusedButton(0));
    EXPECT_STREQ("intermediate", SelectChallengeDialog::focusedButton(1));
    EXPECT_STREQ("expert", SelectChallengeDialog::focusedButton(2));
    EXPECT_EQ(nullptr, SelectChallengeDialog::focusedButton(3));
    EXPECT_EQ(nullptr, SelectChallengeDialog::focusedButton(-1));
    EXPECT_EQ(1, SelectChallengeDialog::difficultyOfButton("intermediate"));
    EXPECT_EQ(-1, SelectChallengeDialog::difficultyOfButton("title"));

    PhaseWorld* world = startRace();
    // Setting 3 has no button of its own, so in that round the check below expects none of the
    // three to have the focus.
    for (int setting : {0, 1, 2, 3})
    {
        SCOPED_TRACE(setting);
        UserConfigParams::m_difficulty = setting;
        // The new dialog makes itself the current one, so it is fetched through getCurrent() and
        // closed through dismiss() instead of being deleted here.
        new SelectChallengeDialog(0.8f, 0.8f, "meadow_time");
        GUIEngine::ModalDialog* dialog = GUIEngine::ModalDialog::getCurrent();
        ASSERT_NE(nullptr, dialog);
        for (int d = 0; d < 3; d++)
        {
            GUIEngine::Widget* button = dialog->getWidget(SelectChallengeDialog::focusedButton(d));
            ASSERT_NE(nullptr, button);
            EXPECT_EQ(d == setting, button->isFocusedForPlayer(0));
        }
        EXPECT_TRUE(world->isPauseRequested()) << "the overworld pauses under the dialog";
        GUIEngine::ModalDialog::dismiss();
        // Either outcome will do: an unpause is waiting to be carried out, or the pause request is
        // no longer there.
        EXPECT_TRUE(world->isUnpauseRequested() || !world->isPauseRequested()) << "closing lets it run again";
        // Lets the world carry out the pending pause changes, so that the next round starts from a
        // running world.
        settleWorld();
    }
}

TEST_F(ChallengeDialogTest, SolvedDifficultiesShowTheirCupsAndTheTitleNamesTheTrack)
{
    startRace();
    Challenge* state = unlock_manager->getCurrentGameSlot()->getChallenge("meadow_time");
    ASSERT_NE(nullptr, state);
    state->setSolved(RD::DIFFICULTY_EASY);
    new SelectChallengeDialog(0.8f, 0.8f, "meadow_time");
    GUIEngine::ModalDialog* dialog = GUIEngine::ModalDialog::getCurrent();
    ASSERT_NE(nullptr, dialog);
    // The path of the picture a button shows, or an empty string without a button or texture.
    // `dialog` is captured by reference, so after the second dialog is opened below the same
    // lambda reads that one.
    auto image = [&](const char* id)
    {
        auto* button = dialog->getWidget<GUIEngine::IconButtonWidget>(id);
        return button && button->getTexture() ? std::string(button->getTexture()->getName().getPath().c_str())
                                              : std::string();
    };
    EXPECT_NE(std::string::npos, image("novice").find("cup_bronze.png"));
    EXPECT_EQ(std::string::npos, image("intermediate").find("cup_"));
    EXPECT_EQ(std::string::npos, image("expert").find("cup_"));
    auto* title = dialog->getWidget<GUIEngine::LabelWidget>("title");
    ASSERT_NE(nullptr, title);
    EXPECT_EQ(narrow(track_manager->getTrack("meadow")->getName()), narrow(title->getText()));
    auto* type = dialog->getWidget<GUIEngine::LabelWidget>("race_type_val");
    ASSERT_NE(nullptr, type);
    EXPECT_EQ("Time Trial", narrow(type->getText()));
    auto* hard = dialog->getWidget<GUIEngine::LabelWidget>("difficult_label");
    ASSERT_NE(nullptr, hard);
    // The expected text is built with getLabel, so this checks that the hard level's text reaches
    // its label; the wording itself is covered by the requirement lines test.
    EXPECT_EQ(narrow(SelectChallengeDialog::getLabel(RD::DIFFICULTY_HARD,
                                                     unlock_manager->getChallenge("meadow_time"))),
              narrow(hard->getText()));
    GUIEngine::ModalDialog::dismiss();

    // Medium is never solved by itself here, yet its button is expected to show silver: solving
    // hard counts for the easier levels too. A new dialog is opened because the first was built
    // from the earlier state.
    state->setSolved(RD::DIFFICULTY_HARD);
    new SelectChallengeDialog(0.8f, 0.8f, "meadow_time");
    dialog = GUIEngine::ModalDialog::getCurrent();
    EXPECT_NE(std::string::npos, image("expert").find("cup_gold.png"));
    EXPECT_NE(std::string::npos, image("intermediate").find("cup_silver.png"));
}

TEST_F(ChallengeDialogTest, AnUnknownChallengeOpensEmptyAndStartsNothing)
{
    PhaseWorld* world = startRace();
    // The message about the missing challenge is looked for in stdout, so the capture must start
    // before the dialog is created and end only after the button is pressed.
    testing::internal::CaptureStdout();
    new SelectChallengeDialog(0.8f, 0.8f, "no_such_challenge");
    GUIEngine::ModalDialog* dialog = GUIEngine::ModalDialog::getCurrent();
    ASSERT_NE(nullptr, dialog);
    auto* label = dialog->getWidget<GUIEngine::LabelWidget>("novice_label");
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("", narrow(label->getText()));
    GUIEngine::EventPropagation result;
    {
        GUIEngine::ModalDialog::EventScope scope;
        result = dialog->processEvent("novice");
    }
    const std::string err = testing::internal::GetCapturedStdout();
    // The refusal has three signs: the event is let through, the same dialog is still the current
    // one, and the world has not been replaced.
    EXPECT_EQ(GUIEngine::EVENT_LET, result);
    EXPECT_EQ(dialog, GUIEngine::ModalDialog::getCurrent()) << "the dialog stays open";
    EXPECT_EQ(world, World::m_world) << "no race started";
    EXPECT_NE(std::string::npos, err.find("Cannot find challenge <no_such_challenge>")) << err;
}

TEST_F(ChallengeDialogTest, TheOverworldPauseMenuOffersTheKartSelection)
{
    OverWorld hub; // not started: only its phase and flags are used
    World::m_world = &hub;
    hub.setPhase(WorldStatus::PHASE_RACE);
    StateManager::get()->enterGameState();
    new RacePausedDialog(0.8f, 0.6f);
    GUIEngine::ModalDialog* dialog = GUIEngine::ModalDialog::getCurrent();
    ASSERT_NE(nullptr, dialog);
    auto* ribbon = dialog->getWidget<GUIEngine::RibbonWidget>("choiceribbon");
    ASSERT_NE(nullptr, ribbon);
    // Joins the ids into one string, so a single comparison checks which buttons there are, their
    // order, and that there are no others.
    std::string offered;
    for (unsigned int i = 0; i < ribbon->m_children.size(); i++)
        offered += (offered.empty() ? "" : " ") + ribbon->m_children[i]->getID();
    EXPECT_EQ("exit selectkart options help", offered);

    // The event names only the ribbon, so the choice has to be selected in it for player 0 before
    // the event is sent.
    ribbon->select("selectkart", 0);
    {
        GUIEngine::ModalDialog::EventScope scope;
        dialog->processEvent("choiceribbon");
    }
    EXPECT_TRUE(hub.isReturnToGarageScheduled());
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    // hub is a local object: the global must not point to it once the test returns and the
    // teardown runs.
    World::m_world = nullptr;
}

TEST_F(ChallengeDialogTest, ClosingLetsOnlyTheWorldItPausedRunAgain)
{
    PhaseWorld* hub = startRace();
    new SelectChallengeDialog(0.8f, 0.8f, "meadow_time");
    // The dialog only asks for the pause; the phase changes to the in-game menu once the world has
    // been settled.
    settleWorld();
    ASSERT_EQ(WorldStatus::PHASE_IN_GAME_MENU, hub->getPhase());

    // A challenge's race replaced the paused world before the dialog is deleted: the new race
    // is left alone (unpausing it would break its start sequence).
    PhaseWorld race;
    race.setPhase(WorldStatus::PHASE_READY);
    World::m_world = &race;
    GUIEngine::ModalDialog::dismiss();
    EXPECT_FALSE(race.isUnpauseRequested());
    // An update of zero seconds gives a wrongly scheduled unpause the chance to act, so the phase
    // check after it means something.
    race.updateWorld(0.0f);
    EXPECT_EQ(WorldStatus::PHASE_READY, race.getPhase());
    World::m_world = hub;
    // Closing the dialog while another world was current left the hub paused, so it is woken by
    // hand before the second half of the test.
    hub->scheduleUnpause();
    settleWorld();
    ASSERT_EQ(WorldStatus::PHASE_RACE, hub->getPhase());

    // Escape: the paused world runs again.
    new SelectChallengeDialog(0.8f, 0.8f, "meadow_time");
    settleWorld();
    ASSERT_EQ(WorldStatus::PHASE_IN_GAME_MENU, hub->getPhase());
    GUIEngine::ModalDialog::dismiss();
    settleWorld();
    EXPECT_EQ(WorldStatus::PHASE_RACE, hub->getPhase());
}

TEST_F(ChallengeDialogTest, RightLeftAndTabMoveBetweenTheDifficulties)
{
    // In the overworld the keyboard belongs to the player (devices assigned): the arrow keys come
    // as steering actions, Tab is no binding.
    PhaseWorld* world = startRace();
    (void)world;
    input_manager = new InputManager();
    input_manager->getDeviceManager()->setAssignMode(ASSIGN_FIXED);
    UserConfigParams::m_difficulty = 0;
    new SelectChallengeDialog(0.8f, 0.8f, "meadow_time");
    GUIEngine::EventHandler* events = GUIEngine::EventHandler::get();
    // Gives a readable text when nothing has the focus, so a failed comparison says so instead of
    // reading through a null pointer.
    const auto focus = []
    {
        const GUIEngine::Widget* w = GUIEngine::getFocusForPlayer(0);
        return w ? w->getID() : std::string("(nothing)");
    };
    ASSERT_EQ("novice", focus());

    // Each step starts where the one before ended. The focus wraps at both ends: right from expert
    // goes to novice, left from novice to expert. Steering and menu actions are mixed because both
    // have to move it. The last step ends on novice, which the Tab part below starts from.
    struct Step
    {
        PlayerAction action;
        const char* expected;
    } steps[] = {
        {PA_STEER_RIGHT, "intermediate"}, {PA_MENU_RIGHT, "expert"}, {PA_STEER_RIGHT, "novice"},
        {PA_STEER_LEFT, "expert"},        {PA_MENU_LEFT, "intermediate"}, {PA_STEER_LEFT, "novice"},
    };
    for (const Step& step : steps)
    {
        events->processGUIAction(step.action, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, 0);
        EXPECT_EQ(step.expected, focus()) << "after action " << step.action;
        ASSERT_TRUE(GUIEngine::ModalDialog::isADialogActive()) << "a side key starts no race";
    }

    // Tab from the keyboard, as the engine sends it (pressed, released), twice.
    for (const char* expected : {"intermediate", "expert"})
    {
        irr::SEvent tab{};
        tab.EventType = irr::EET_KEY_INPUT_EVENT;
        tab.KeyInput.Key = irr::KEY_TAB;
        tab.KeyInput.PressedDown = true;
        input_manager->input(tab);
        tab.KeyInput.PressedDown = false;
        input_manager->input(tab);
        // The menus' key repeat wait passes.
        input_manager->update(1.0f);
        EXPECT_EQ(expected, focus());
    }
    ASSERT_TRUE(GUIEngine::ModalDialog::isADialogActive());
    GUIEngine::ModalDialog::dismiss();
}

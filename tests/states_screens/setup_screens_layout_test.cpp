// The set-up screens laid out with the shipped screen files, skin and fonts on the real OpenGL
// driver, at 1024x768 and 800x600: the race modes side by side with their name and description
// under them, the track list's heading clear of its tabs, the challenge dialog's requirement
// columns each within its own width, the graphics options' tab captions and labels within their
// rectangles. The pictures are kept for a look.
#include "config/player_profile.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "io/file_manager.hpp"
#include "progression/challenge_data.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/dialogs/select_challenge.hpp"
#include "states_screens/options_screen_video.hpp"
#include "states_screens/race_setup_screen.hpp"
#include "states_screens/state_manager.hpp"
#include "states_screens/tracks_screen.hpp"
#include "support/game_dirs.hpp"
#include "support/leak_check_off.hpp"
#include "support/test_env.hpp"
#include "tracks/track_manager.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace irr;

namespace
{
// The test parameter: the window size in pixels, written to the user configuration before the
// device is created.
struct ScreenSize
{
    int w, h;
};

// Starts the file manager, device, GUI and game managers anew for each test and takes them down
// afterwards, so a test can open any of these screens without relying on what another test left
// behind.
class SetupScreensLayout : public ::testing::TestWithParam<ScreenSize>
{
protected:
    // The order matters: the file manager comes before the device, the device before the GUI, and
    // the tracks are loaded before the grand prix manager is created. TearDown() undoes these
    // steps, and it takes race_manager as the sign that setting up got that far.
    void SetUp() override
    {
        // Skipping returns from SetUp() before anything is created, but GoogleTest still calls
        // TearDown(), which therefore has to cope with nothing having been set up.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        m_size = GetParam();
        UserConfigParams::m_width = m_size.w;
        UserConfigParams::m_height = m_size.h;
        UserConfigParams::m_fullscreen = false;
        m_dirs = std::make_unique<TestEnv::GameDirs>(fs::path(TestEnv::repositoryDataDir()).parent_path().string());
        // Held as a member so that it lasts beyond TearDown(): GoogleTest destroys the fixture
        // object only after that call.
        m_leak_check_off = std::make_unique<TestEnv::LeakCheckOff>();
        TestEnv::startFileManager();
        file_manager->reInit();
        irr_driver->initDevice();
        // Text sizes and pictures are to come from the real driver, so a start with any other one
        // ends the test here.
        ASSERT_EQ(video::EDT_OPENGL, irr_driver->getVideoDriver()->getDriverType());
        GUIEngine::init(irr_driver->getDevice(), irr_driver->getVideoDriver(), StateManager::get());
        material_manager = new MaterialManager();
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        track_manager = new TrackManager();
        track_manager->loadTrackList();
        grand_prix_manager = new GrandPrixManager();
        race_manager = new RaceManager();
        // What the constructor prints to stderr is captured and thrown away, which keeps it out of
        // the test's output.
        testing::internal::CaptureStderr();
        // The result isn't stored here, yet the lines below already use the global unlock_manager:
        // the constructor has to set it itself.
        new UnlockManager();
        testing::internal::GetCapturedStderr();
        // The list takes the profile over, and TearDown() frees it with deleteAll(). The game slot
        // is chosen by this profile's id before the missing slots are created.
        PlayerProfile* ann = new PlayerProfile(L"Ann");
        UserConfigParams::m_all_players.push_back(ann);
        unlock_manager->setCurrentGameSlotId(ann->getUniqueId());
        unlock_manager->createSlotsIfNeeded();
        m_out = fs::temp_directory_path() / "quavaro-test-pictures";
        fs::create_directories(m_out);
    }
    void TearDown() override
    {
        // race_manager is still null when the test was skipped, and then there is nothing to take
        // down. It is set to null again further down, so the check also holds for the next test in
        // the same process.
        if (!race_manager)
            return;
        // An open dialog is closed first, while the GUI and the screen under it still exist. The
        // managers follow the GUI, and the file manager stops after all of them.
        GUIEngine::ModalDialog::dismiss();
        GUIEngine::cleanUp();
        GUIEngine::deallocate();
        StateManager::deallocate();
        delete unlock_manager;
        unlock_manager = nullptr;
        delete race_manager;
        race_manager = nullptr;
        delete grand_prix_manager;
        grand_prix_manager = nullptr;
        delete track_manager;
        track_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        delete material_manager;
        material_manager = nullptr;
        // Frees the profile made in SetUp() and leaves the list empty, so that profiles do not
        // pile up from test to test.
        UserConfigParams::m_all_players.deleteAll();
        TestEnv::stopFileManager();
        // These settings are global; left alone, the window size of this test would carry over to
        // later ones.
        UserConfigParams::m_width.revertToDefaults();
        UserConfigParams::m_height.revertToDefaults();
        UserConfigParams::m_fullscreen.revertToDefaults();
    }

    /** Draws a few frames and keeps a picture of the last one as `name`-WxH.png. */
    void picture(const std::string& name)
    {
        // A few frames pass before the picture is taken, so that it shows the screen after it has
        // been drawn and updated rather than its very first frame.
        for (int frame = 0; frame < 3; frame++)
            irr_driver->update(0.05f);
        // Emptied first, so that the loop after the screenshot finds the new picture and not one
        // from an earlier call.
        for (const auto& entry : fs::directory_iterator(file_manager->getScreenshotDir()))
            fs::remove(entry.path());
        // This is only a request; the update on the next line draws the frame that gets saved.
        irr_driver->requestScreenshot();
        irr_driver->update(0.05f);
        for (const auto& entry : fs::directory_iterator(file_manager->getScreenshotDir()))
        {
            const fs::path kept =
                m_out / (name + "-" + std::to_string(m_size.w) + "x" + std::to_string(m_size.h) + ".png");
            // Replaces a picture of the same name and size. Without this option a second run would
            // fail with an exception, because the output directory outlives the test.
            fs::copy_file(entry.path(), kept, fs::copy_options::overwrite_existing);
            std::printf("picture: %s\n", kept.c_str());
        }
    }

    ScreenSize m_size{};
    std::unique_ptr<TestEnv::GameDirs> m_dirs;
    std::unique_ptr<TestEnv::LeakCheckOff> m_leak_check_off;
    fs::path m_out;
};

// GoogleTest allows only letters, digits and underscores in a parameter's name, hence the plain
// "1024x768" form.
std::string sizeName(const testing::TestParamInfo<ScreenSize>& info)
{
    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}
} // namespace

TEST_P(SetupScreensLayout, TheRaceModesStandSideBySideWithTheirDescriptionBelow)
{
    // Two players: five modes, the most the ribbon offers.
    race_manager->setNumLocalPlayers(2);
    // The number of players is set before the screen is opened, because the modes offered depend
    // on it.
    RaceSetupScreen* screen = RaceSetupScreen::getInstance();
    StateManager::get()->resetAndGoToScreen(screen);
    picture("race_setup");
    auto* modes = screen->getWidget<GUIEngine::DynamicRibbonWidget>("gamemode");
    ASSERT_NE(nullptr, modes);
    // Fatal together with the next check, since the first row is read by index below.
    ASSERT_EQ(5, modes->getItemCount());
    ASSERT_EQ(1u, modes->getRows().size());
    EXPECT_FALSE(modes->isScrolling()) << "the modes do not fit across: " << modes->getColumnCount() << " columns";
    EXPECT_EQ(5u, modes->getRows()[0]->m_children.size());
    // The focused mode's name and description are on the screen, below the icons.
    gui::IGUIStaticText* label = modes->getLabel();
    ASSERT_NE(nullptr, label);
    // A line break in the label shows that a second line, the description, follows the name.
    EXPECT_NE(std::wstring::npos, std::wstring(label->getText()).find(L"\n")) << "name and description";
    const core::recti area = label->getAbsolutePosition();
    // The label may start up to one line of text above the ribbon's lower edge. For a ribbon at y
    // 100 that is 300 high, with a font 20 high, any start from y 380 on passes.
    EXPECT_GE(area.UpperLeftCorner.Y, modes->m_y + modes->m_h - GUIEngine::getFontHeight());
    EXPECT_LE(area.UpperLeftCorner.Y + label->getTextHeight(), m_size.h) << "the description is cut off";
    EXPECT_LE(label->getTextWidth(), modes->m_w);
}

TEST_P(SetupScreensLayout, TheModePlayedLastIsSelectedWhenOfferedAndTheSpinnerIsActiveOnOpening)
{
    // The remembered mode is selected and focused when this number of players is offered it;
    // otherwise (battle or soccer remembered by one player, a value out of range) the screen
    // selects no mode. Whatever the mode, the computer-kart spinner is active on opening.
    UserConfigParams::m_num_karts = 5;
    // One visit to the screen: how many players there are, which mode number the settings hold,
    // and the item that should be selected.
    struct Case
    {
        int players;
        int remembered;
        const char* selected; // nullptr: the screen selects no mode
    };
    // Modes 3 and 5 are offered to two players but not to one, and mode 4 to one but not to two,
    // so each is tried with both counts. 17 and -1 match no mode at all.
    const Case cases[] = {{2, 0, "STANDARD"}, {2, 1, "STD_TIMETRIAL"}, {2, 2, "FOLLOW_LEADER"},
                          {2, 3, "BATTLE_3_STRIKES"}, {2, 5, "SOCCER"}, {1, 4, "EASTER_EGG_HUNT"},
                          {2, 4, nullptr}, {1, 3, nullptr}, {1, 5, nullptr}, {1, 17, nullptr}, {1, -1, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("players " + std::to_string(c.players) + ", remembered mode " + std::to_string(c.remembered));
        race_manager->setNumLocalPlayers(c.players);
        UserConfigParams::m_game_mode = c.remembered;
        RaceSetupScreen* screen = RaceSetupScreen::getInstance();
        // Players and remembered mode are written before this call, because the screen picks its
        // selection while opening. Each case opens it afresh.
        StateManager::get()->resetAndGoToScreen(screen);
        auto* modes = screen->getWidget<GUIEngine::DynamicRibbonWidget>("gamemode");
        auto* spinner = screen->getWidget<GUIEngine::SpinnerWidget>("aikartamount");
        ASSERT_NE(nullptr, modes);
        ASSERT_NE(nullptr, spinner);
        EXPECT_TRUE(spinner->isActivated()) << "the spinner is active on opening whatever the mode";
        // The configured number of karts includes the players: with 5 karts the spinner shows 3
        // for two players and 4 for one.
        EXPECT_EQ(5 - c.players, spinner->getValue());
        GUIEngine::Widget* focus = GUIEngine::getFocusForPlayer(0);
        // The focus may lie on the ribbon itself or on a widget inside it that names the ribbon as
        // its event handler; both count. No focus at all counts as not being on the modes.
        const bool on_modes = focus && (focus == modes || focus->m_event_handler == modes);
        if (c.selected)
        {
            EXPECT_EQ(c.selected, modes->getSelectionIDString(0));
            EXPECT_TRUE(on_modes) << "the remembered mode has the focus";
        }
        else
        {
            // Only the focus is checked here; what the ribbon reports as its selection is left
            // open.
            EXPECT_FALSE(on_modes) << "a mode was selected with the focus, though the remembered one is not offered";
        }
    }
    // TearDown() restores only the window settings, so the two values changed by this test are put
    // back here.
    UserConfigParams::m_game_mode.revertToDefaults();
    UserConfigParams::m_num_karts.revertToDefaults();
}

TEST_P(SetupScreensLayout, MovingOverTheModesSwitchesTheComputerKartSpinner)
{
    // After opening, the spinner follows the mode the game master moves to: battle, soccer and
    // egg hunt race the players alone, the other modes have computer karts.
    race_manager->setNumLocalPlayers(2);
    // Mode 3 is the three-strikes battle, as the assertion below confirms. Starting from a mode
    // without computer karts makes the active spinner meaningful: it shows that opening the screen
    // does not switch it.
    UserConfigParams::m_game_mode = 3;
    RaceSetupScreen* screen = RaceSetupScreen::getInstance();
    StateManager::get()->resetAndGoToScreen(screen);
    auto* modes = screen->getWidget<GUIEngine::DynamicRibbonWidget>("gamemode");
    auto* spinner = screen->getWidget<GUIEngine::SpinnerWidget>("aikartamount");
    ASSERT_NE(nullptr, modes);
    ASSERT_NE(nullptr, spinner);
    ASSERT_EQ("BATTLE_3_STRIKES", modes->getSelectionIDString(0));
    EXPECT_TRUE(spinner->isActivated()) << "opening does not switch the spinner";
    // The spinner starts active, and each of the first four moves must flip it, so a listener that
    // does nothing fails at once. The last move goes between two modes with computer karts and
    // must leave it on. The egg hunt is absent because two players are not offered it.
    const std::pair<const char*, bool> moves[] = {{"SOCCER", false}, {"STANDARD", true}, {"BATTLE_3_STRIKES", false},
                                                  {"FOLLOW_LEADER", true}, {"STD_TIMETRIAL", true}};
    for (const auto& [mode, active] : moves)
    {
        SCOPED_TRACE(mode);
        // Without the focus the ribbon tells its hover listeners of the new selection.
        ASSERT_TRUE(modes->setSelection(mode, 0, false, false));
        EXPECT_EQ(active, spinner->isActivated());
    }
    UserConfigParams::m_game_mode.revertToDefaults();
}

TEST_P(SetupScreensLayout, TheTrackListHeadingIsClearOfItsTabs)
{
    race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
    TracksScreen* screen = TracksScreen::getInstance();
    StateManager::get()->resetAndGoToScreen(screen);
    picture("track_list");
    // Fetched as a plain widget, since only its place and height are needed.
    GUIEngine::Widget* heading = screen->getWidget("alltracks");
    auto* tabs = screen->getWidget<GUIEngine::RibbonWidget>("trackgroups");
    ASSERT_NE(nullptr, heading);
    ASSERT_NE(nullptr, tabs);
    // The heading's text (in the title font, centred on its row) fits its row, and the tabs
    // start under that row.
    EXPECT_LE(GUIEngine::getTitleFontHeight(), heading->m_h) << "the heading's text runs out of its row";
    // Touching is allowed: with a heading at y 50 that is 40 high, tabs at 90 pass and tabs at 89
    // fail.
    EXPECT_GE(tabs->m_y, heading->m_y + heading->m_h);
}

TEST_P(SetupScreensLayout, AnEggHuntKeepsTheGrandPrixHeadingOverAnEmptyRow)
{
    // An egg hunt offers no grand prix: the heading and its row stay, the row empty; a normal
    // race after it fills the row again.
    const std::pair<RaceManager::MinorRaceModeType, bool> visits[] = {
        {RaceManager::MINOR_MODE_EASTER_EGG, false},
        {RaceManager::MINOR_MODE_NORMAL_RACE, true},
        {RaceManager::MINOR_MODE_EASTER_EGG, false},
    };
    for (const auto& [mode, grand_prix] : visits)
    {
        SCOPED_TRACE(int(mode));
        race_manager->setMinorMode(mode);
        TracksScreen* screen = TracksScreen::getInstance();
        StateManager::get()->resetAndGoToScreen(screen);
        // Taken on both egg hunt visits under one name, so the picture kept is that of the last
        // visit.
        if (!grand_prix)
            picture("track_list_egg_hunt");
        GUIEngine::Widget* title = screen->getWidget("title");
        auto* gps = screen->getWidget<GUIEngine::DynamicRibbonWidget>("gps");
        auto* tracks = screen->getWidget<GUIEngine::DynamicRibbonWidget>("tracks");
        ASSERT_NE(nullptr, title);
        ASSERT_NE(nullptr, gps);
        ASSERT_NE(nullptr, tracks);
        EXPECT_EQ(grand_prix, gps->getItemCount() > 0);
        EXPECT_TRUE(title->isVisible()) << "the \"Grand Prix\" heading";
        EXPECT_GT(gps->m_h, 0) << "the grand-prix row keeps its place";
        // The random item counts as one, so more than one means that at least one real track is
        // listed.
        EXPECT_GT(tracks->getItemCount(), 1) << "no track besides the random item";
    }
}

TEST_P(SetupScreensLayout, EveryRequirementColumnOfTheChallengeDialogKeepsToItsWidth)
{
    // The longest requirements a challenge can have: rank, time and nitro points, and the karts.
    TestEnv::TempDir tmp;
    // All three levels set position, time and energy, so each column gets every kind of line. The
    // directory belongs to `tmp` and has to last until the challenge has been read.
    const std::string path =
        tmp.write("meadow_long.challenge",
                  "<?xml version=\"1.0\"?>\n<challenge version=\"2\">\n"
                  "<mode major=\"single\" minor=\"timetrial\"/><track id=\"meadow\" laps=\"2\"/><requirements/>\n"
                  "<easy><karts number=\"4\"/><requirements position=\"3\" time=\"95\" energy=\"12\"/></easy>\n"
                  "<medium><karts number=\"6\"/><requirements position=\"2\" time=\"80\" energy=\"16\"/></medium>\n"
                  "<hard><karts number=\"8\"/><requirements position=\"1\" time=\"75\" energy=\"20\"/></hard>\n"
                  "</challenge>\n");
    auto data = std::make_unique<ChallengeData>(path);
    // Copied before the move below, after which `data` is null.
    const std::string id = data->getId();
    unlock_manager->addChallenge(std::move(data));
    ASSERT_NE(nullptr, unlock_manager->getChallenge(id));

    // The dialog needs a screen to open over; which one makes no difference to the measurements.
    RaceSetupScreen* under = RaceSetupScreen::getInstance();
    StateManager::get()->resetAndGoToScreen(under);
    // The pointer isn't kept: the dialog is reached through getCurrent() and closed by dismiss()
    // in TearDown().
    new SelectChallengeDialog(0.8f, 0.8f, id);
    GUIEngine::ModalDialog* dialog = GUIEngine::ModalDialog::getCurrent();
    ASSERT_NE(nullptr, dialog);
    picture("challenge_dialog");
    // Listed from left to right, because the loop compares each column with the one before it.
    const char* const labels[] = {"novice_label", "intermediate_label", "difficult_label"};
    // Starts below zero so that the first column passes even at the window's left edge.
    int previous_right = -1;
    for (const char* name : labels)
    {
        SCOPED_TRACE(name);
        auto* label = dialog->getWidget<GUIEngine::LabelWidget>(name);
        ASSERT_NE(nullptr, label);
        auto* text = static_cast<gui::IGUIStaticText*>(label->getIrrlichtElement());
        ASSERT_NE(nullptr, text);
        // Makes sure the energy line is present; without it the size checks below would pass on a
        // shorter text.
        EXPECT_NE(std::wstring::npos, std::wstring(text->getText()).find(L"Nitro")) << "the longest line is there";
        EXPECT_LE(text->getTextWidth(), label->m_w) << "the lines run into the next column";
        EXPECT_LE(text->getTextHeight(), label->m_h) << "the lines run out of the dialog";
        const core::recti area = text->getAbsolutePosition();
        // A column may begin exactly where the previous one ends: if one ends at x 300, the next
        // may start at 300 but not at 299.
        EXPECT_GE(area.UpperLeftCorner.X, previous_right) << "the columns overlap";
        previous_right = area.LowerRightCorner.X;
    }
}

TEST_P(SetupScreensLayout, EveryCaptionOfTheGraphicsOptionsFitsItsRectangle)
{
    OptionsScreenVideo* screen = OptionsScreenVideo::getInstance();
    StateManager::get()->resetAndGoToScreen(screen);
    picture("options_video");
    // The tabs' captions beside their icons: a word that cannot be wrapped takes the small font.
    auto* tabs = screen->getWidget<GUIEngine::RibbonWidget>("options_choice");
    ASSERT_NE(nullptr, tabs);
    // With no captions the loop below would check nothing and still pass.
    ASSERT_FALSE(tabs->getLabels().empty());
    for (gui::IGUIStaticText* caption : tabs->getLabels())
    {
        SCOPED_TRACE(core::stringc(caption->getText()).c_str());
        // Only the size of the rectangle is used, so its coordinates relative to the parent do
        // just as well as absolute ones.
        EXPECT_LE(caption->getTextWidth(), caption->getRelativePosition().getWidth()) << "the caption is cut";
        EXPECT_LE(caption->getTextHeight(), caption->getRelativePosition().getHeight()) << "the caption is cut";
    }
    // Every label of the screen ("Graphics level" beside its spinner, too).
    std::vector<GUIEngine::Widget*> todo;
    for (GUIEngine::Widget* w : screen->getWidgets())
        todo.push_back(w);
    int labels = 0;
    // Walks the widget tree with a list of its own instead of recursion. The order of the visits
    // doesn't matter, as each label is judged by itself.
    while (!todo.empty())
    {
        GUIEngine::Widget* w = todo.back();
        todo.pop_back();
        // The children are added before the widget's own kind is tested; otherwise the `continue`
        // below would lose the labels nested in containers.
        for (GUIEngine::Widget* child : w->m_children)
            todo.push_back(child);
        auto* label = dynamic_cast<GUIEngine::LabelWidget*>(w);
        // A label without an Irrlicht element has no text on the screen to measure.
        if (!label || !label->getIrrlichtElement())
            continue;
        labels++;
        auto* text = static_cast<gui::IGUIStaticText*>(label->getIrrlichtElement());
        EXPECT_LE(text->getTextWidth(), label->m_w) << core::stringc(text->getText()).c_str() << " is cut";
    }
    // Guards against a walk that finds no label and so checks nothing.
    EXPECT_GT(labels, 0) << "the screen's labels were not found";
}

// Runs each of the seven tests above at both sizes, 14 runs in all, with the size at the end of
// the test's name.
INSTANTIATE_TEST_SUITE_P(Sizes, SetupScreensLayout, testing::Values(ScreenSize{1024, 768}, ScreenSize{800, 600}),
                         sizeName);

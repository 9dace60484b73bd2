// The kart selection, race set-up and track screens over the shipped screen files and karts, on the
// null device: players joining and leaving with two keyboards and two gamepads, confirmations,
// group tabs, and the road on to the race set-up and the track list.
#include "states_screens/kart_selection.hpp"

#include "config/player_profile.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/event_handler.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/widgets/bubble_widget.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/model_view_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "input/gamepad_config.hpp"
#include "input/device_manager.hpp"
#include "input/gamepad_device.hpp"
#include "input/input_manager.hpp"
#include "input/keyboard_config.hpp"
#include "input/keyboard_device.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/challenge_data.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "states_screens/dialogs/track_info_dialog.hpp"
#include "states_screens/kart_selection_env.hpp"
#include "states_screens/player_kart_widget.hpp"
#include "states_screens/race_setup_screen.hpp"
#include "states_screens/tracks_screen.hpp"
#include "support/game_dirs.hpp"
#include "support/hebrew_translations.hpp"
#include "support/recording_video_driver.hpp"
#include "support/shipped_karts.hpp"
#include "support/test_env.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"

#include <IGUIStaticText.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

using namespace GUIEngine;
namespace fs = std::filesystem;

namespace
{
using KartSelectionEnv::openKartSelection;

/** The null device's driver with a window of 1024 x 768, so that the screens lay out. */
class SizedDriver : public QuavaroTest::RecordingVideoDriver
{
public:
    explicit SizedDriver(irr::video::IVideoDriver* inner) : RecordingVideoDriver(inner) {}
    const irr::core::dimension2d<irr::u32>& getCurrentRenderTargetSize() const override { return m_size; }
    const irr::core::dimension2d<irr::u32>& getScreenSize() const override { return m_size; }

private:
    irr::core::dimension2d<irr::u32> m_size{1024, 768};
};

/** A challenge not yet solved that gives one feature: the feature stays locked. */
class RewardChallenge : public ChallengeData
{
public:
    explicit RewardChallenge(const std::string& feature)
    {
        m_id = "reward_" + feature;
        m_version = 2;
        m_mode = MAJOR_ANY;
        m_features.push_back({feature, irr::core::stringw(), REWARD_KART});
    }
};

class SetupScreensTest : public ::testing::Test
{
protected:
    /** Keeps a feature locked for the current player (who gets a game slot). */
    static void lockForPlayer(const std::string& feature)
    {
        unlock_manager->createSlotsIfNeeded();
        unlock_manager->addChallenge(std::make_unique<RewardChallenge>(feature));
        ASSERT_TRUE(unlock_manager->getCurrentSlot()->isLocked(feature));
    }

    void SetUp() override
    {
        TestEnv::startFileManager();
        file_manager->reInit();
        material_manager = new MaterialManager();
        m_driver = std::make_unique<SizedDriver>(irr_driver->getVideoDriver());
        GUIEngine::init(irr_driver->getDevice(), m_driver.get(), StateManager::get());
        m_karts.emplace();
        race_manager = new RaceManager();
        unlock_manager = new UnlockManager();

        m_players.emplace();
        addProfile(L"Ann", false);
        addProfile(L"Guest", true);
        m_saved_ints = {UserConfigParams::m_difficulty, UserConfigParams::m_num_karts, UserConfigParams::m_game_mode,
                        UserConfigParams::m_num_laps};
        m_saved_track = UserConfigParams::m_last_track;
        m_saved_track_group = UserConfigParams::m_last_used_track_group;
        unlock_manager->setCurrentPlayerId(UserConfigParams::m_all_players[0]->getUniqueId());

        m_keyboard_configs[0] = std::make_unique<KeyboardConfig>();
        m_keyboard_configs[1] = std::make_unique<KeyboardConfig>();
        m_pad_configs[0] = std::make_unique<GamepadConfig>("Pad A", 6, 12);
        m_pad_configs[1] = std::make_unique<GamepadConfig>("Pad B", 6, 12);
        m_keyboards[0] = std::make_unique<KeyboardDevice>(m_keyboard_configs[0].get());
        m_keyboards[1] = std::make_unique<KeyboardDevice>(m_keyboard_configs[1].get());
        m_pads[0] = std::make_unique<GamePadDevice>(0, "Pad A", 6, 12, m_pad_configs[0].get());
        m_pads[1] = std::make_unique<GamePadDevice>(1, "Pad B", 6, 12, m_pad_configs[1].get());
    }
    void TearDown() override
    {
        ModalDialog::dismiss();
        GUIEngine::cleanUp();
        GUIEngine::deallocate();
        StateManager::deallocate();
        GUIEngine::Private::g_env = nullptr;
        GUIEngine::Private::g_driver = nullptr;
        GUIEngine::Private::g_device = nullptr;
        GUIEngine::Private::g_state_manager = nullptr;
        irr_driver->getDevice()->setEventReceiver(nullptr);
        m_driver.reset();
        for (auto& d : m_keyboards)
            d.reset();
        for (auto& d : m_pads)
            d.reset();
        delete grand_prix_manager;
        grand_prix_manager = nullptr;
        delete track_manager;
        track_manager = nullptr;
        delete unlock_manager;
        unlock_manager = nullptr;
        delete race_manager;
        race_manager = nullptr;
        m_karts.reset();
        delete material_manager;
        material_manager = nullptr;
        m_players.reset();
        UserConfigParams::m_difficulty = m_saved_ints[0];
        UserConfigParams::m_num_karts = m_saved_ints[1];
        UserConfigParams::m_game_mode = m_saved_ints[2];
        UserConfigParams::m_num_laps = m_saved_ints[3];
        UserConfigParams::m_last_track = m_saved_track;
        UserConfigParams::m_last_used_track_group = m_saved_track_group;
        TestEnv::stopFileManager();
    }

    static void addProfile(const wchar_t* name, bool guest) { KartSelectionEnv::SavedPlayers::add(name, guest); }

    DynamicRibbonWidget* karts(KartSelectionScreen* s) { return s->getWidget<DynamicRibbonWidget>("karts"); }
    /** The ribbon's code names. */
    std::vector<std::string> items(DynamicRibbonWidget* ribbon)
    {
        std::vector<std::string> out;
        for (const ItemDescription& d : ribbon->getItems())
            out.push_back(d.m_item_id);
        return out;
    }

    TestEnv::ScopedEnv m_no_display{"DISPLAY", std::nullopt};
    std::unique_ptr<SizedDriver> m_driver;
    TestEnv::GameDirs m_dirs{fs::path(TestEnv::repositoryDataDir()).parent_path().string()};
    std::optional<TestEnv::ShippedKarts> m_karts;
    std::optional<KartSelectionEnv::SavedPlayers> m_players;
    std::vector<int> m_saved_ints;
    std::string m_saved_track;
    std::string m_saved_track_group;
    std::unique_ptr<KeyboardConfig> m_keyboard_configs[2];
    std::unique_ptr<GamepadConfig> m_pad_configs[2];
    std::unique_ptr<KeyboardDevice> m_keyboards[2];
    std::unique_ptr<GamePadDevice> m_pads[2];
};
} // namespace

TEST_F(SetupScreensTest, FourDevicesJoinAFifthIsRefusedAndLeavingRenumbers)
{
    KartSelectionScreen* s = openKartSelection(true);
    const KartSelectionRules::Rect area = s->playersArea();

    ASSERT_TRUE(s->playerJoin(m_keyboards[0].get(), true));
    ASSERT_EQ(1u, s->m_kart_widgets.size());
    ASSERT_NE(nullptr, s->getJoinBubble()) << "a lone player in multiplayer mode is invited company";
    s->m_kart_widgets[0]->onUpdate(10.0f);
    EXPECT_EQ(KartSelectionRules::firstPlayerHalf(area), s->m_kart_widgets[0]->getRect());

    struct Join
    {
        InputDevice* device;
        bool joined;
        int players;
    };
    const Join joins[] = {{m_pads[0].get(), true, 2},
                          {m_keyboards[1].get(), true, 3},
                          {m_pads[1].get(), true, 4},
                          {m_keyboards[0].get(), false, 4}};
    for (const Join& j : joins)
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(j.joined, s->playerJoin(j.device, false));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(j.players, StateManager::get()->activePlayerCount());
        EXPECT_EQ(j.players, (int)s->m_kart_widgets.size());
        EXPECT_EQ(nullptr, s->getJoinBubble()) << "a second player removes the bubble";
        if (!j.joined)
        {
            EXPECT_NE(std::string::npos, err.find("Maximum number of players reached"));
        }
    }
    // Each panel slides to its quarter; a joiner took the guest profile.
    for (int n = 0; n < 4; n++)
    {
        PlayerKartWidget* w = s->m_kart_widgets[n];
        w->onUpdate(10.0f);
        EXPECT_EQ(KartSelectionRules::panelSlot(area, n, 4), w->getRect()) << "panel " << n;
        EXPECT_EQ(StateManager::get()->getActivePlayer(n), w->getAssociatedPlayer());
        EXPECT_EQ(w->getAssociatedPlayer(), w->getAssociatedPlayer()->getDevice()->getPlayer());
    }
    EXPECT_TRUE(StateManager::get()->getActivePlayerProfile(1)->isGuestAccount());
    EXPECT_FALSE(StateManager::get()->getActivePlayerProfile(0)->isGuestAccount());

    // The first pad leaves: the others move up, their devices reach their new numbers.
    StateManager::ActivePlayer* leaving = StateManager::get()->getActivePlayer(1);
    ASSERT_TRUE(s->playerQuit(leaving));
    ASSERT_EQ(3u, s->m_kart_widgets.size());
    EXPECT_EQ(nullptr, m_pads[0]->getPlayer());
    for (int n = 0; n < 3; n++)
    {
        EXPECT_EQ(n, s->m_kart_widgets[n]->getPlayerID());
        EXPECT_EQ(n, StateManager::get()->getActivePlayer(n)->getID());
        EXPECT_EQ(StateManager::get()->getActivePlayer(n), s->m_kart_widgets[n]->getAssociatedPlayer());
    }
    EXPECT_EQ(StateManager::get()->getActivePlayer(1), m_keyboards[1]->getPlayer());
    EXPECT_EQ(StateManager::get()->getActivePlayer(2), m_pads[1]->getPlayer());
    // The leaving panel shrinks into the bottom edge and is then deleted.
    ASSERT_NE(nullptr, s->getRemovedWidget());
    s->onUpdate(1.0f);
    EXPECT_EQ(nullptr, s->getRemovedWidget());
}

TEST_F(SetupScreensTest, AHebrewNameReadsRightToLeftInTheSpinnerAndInTheReadyText)
{
    TestEnv::HebrewTranslations hebrew;
    ASSERT_TRUE(translations->isRTLLanguage());
    addProfile(L"\u05E9\u05DC\u05D5\u05DD", false);                                 // shalom
    addProfile(L"\u05E9\u05D7\u05E7\u05DF \u05DC\u05DC\u05D0 \u05E9\u05DD", false); // the default name
    struct Case
    {
        bool multiplayer;
        unsigned int profile; // index in the profile list
        const wchar_t* label; // the spinner's label (multiplayer mode shows it)
        const wchar_t* ready; // "%s is ready" as shown: the name's last letter stands first
    } cases[] = {
        {true, 2, L"\u05DD\u05D5\u05DC\u05E9", L"\u05DF\u05DB\u05D5\u05DE \u05DD\u05D5\u05DC\u05E9"},
        {false, 2, nullptr, L"\u05DF\u05DB\u05D5\u05DE \u05DD\u05D5\u05DC\u05E9"},
        {true, 3, L"\u05DD\u05E9 \u05D0\u05DC\u05DC \u05DF\u05E7\u05D7\u05E9",
         L"\u05DF\u05DB\u05D5\u05DE \u05DD\u05E9 \u05D0\u05DC\u05DC \u05DF\u05E7\u05D7\u05E9"},
        {false, 3, nullptr,
         L"\u05DF\u05DB\u05D5\u05DE \u05DD\u05E9 \u05D0\u05DC\u05DC \u05DF\u05E7\u05D7\u05E9"},
        // A Latin name is a left-to-right run inside the Hebrew line, which still reads right to
        // left: the name first, at the right, "is ready" after it, to its left.
        {true, 0, L"Ann", L"\u05DF\u05DB\u05D5\u05DE Ann"},
        {false, 0, nullptr, L"\u05DF\u05DB\u05D5\u05DE Ann"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.multiplayer ? "multiplayer, " : "single player, ") + "profile " +
                     std::to_string(c.profile));
        PlayerProfile* profile = UserConfigParams::m_all_players[c.profile];
        unlock_manager->setCurrentPlayerId(profile->getUniqueId());
        KartSelectionScreen* s = openKartSelection(c.multiplayer);
        ASSERT_TRUE(s->playerJoin(m_keyboards[0].get(), true));
        PlayerKartWidget* panel = s->m_kart_widgets[0];
        ASSERT_EQ(profile, panel->getAssociatedPlayer()->getProfile());
        PlayerNameSpinner* spinner = panel->getPlayerIDSpinner();
        ASSERT_NE(nullptr, spinner);
        if (c.label)
        {
            EXPECT_EQ(std::wstring(c.label), std::wstring(spinner->getStringValue().c_str()));
            EXPECT_EQ((int)c.profile, spinner->getValue()) << "the spinner stands on another profile";
        }
        panel->markAsReady();
        ASSERT_NE(nullptr, panel->getReadyText());
        EXPECT_EQ(std::wstring(c.ready), std::wstring(panel->getReadyText()->getText()));
        // Only the display changed: the player still has the profile, under its own name.
        EXPECT_EQ(profile, panel->getAssociatedPlayer()->getProfile());
    }
}

TEST_F(SetupScreensTest, SinglePlayerModeTakesNoSecondPlayer)
{
    KartSelectionScreen* s = openKartSelection(false);
    ASSERT_TRUE(s->playerJoin(m_keyboards[0].get(), true));
    EXPECT_FALSE(s->playerJoin(m_pads[0].get(), false));
    EXPECT_EQ(1, StateManager::get()->activePlayerCount());
    EXPECT_EQ(nullptr, s->getJoinBubble());
    // The spinner holds the player's own name only.
    PlayerNameSpinner* spinner = s->m_kart_widgets[0]->getPlayerIDSpinner();
    ASSERT_NE(nullptr, spinner);
    EXPECT_EQ(0, spinner->getMax());
    EXPECT_EQ(irr::core::stringw(L"Ann"), spinner->getStringValue());
}

namespace
{
/** The game's input manager for one test: the default keyboard, and a second keyboard
 *  configuration that accelerates with W and selects with E. */
class TwoKeyboards
{
public:
    TwoKeyboards()
    {
        testing::internal::CaptureStdout();
        input_manager = new InputManager();
        testing::internal::GetCapturedStdout();
        m_devices = input_manager->getDeviceManager();
        m_devices->addEmptyKeyboard();
        m_devices->getKeyboardConfig(1)->setBinding(PA_ACCEL, Input::IT_KEYBOARD, irr::KEY_KEY_W);
        m_devices->getKeyboardConfig(1)->setBinding(PA_MENU_SELECT, Input::IT_KEYBOARD, irr::KEY_KEY_E);
    }
    ~TwoKeyboards()
    {
        delete input_manager;
        input_manager = nullptr;
    }
    DeviceManager* devices() const { return m_devices; }
    /** The player and action a full press of the key gives in the mode. */
    std::pair<StateManager::ActivePlayer*, PlayerAction> press(int key, InputManager::InputDriverMode mode) const
    {
        StateManager::ActivePlayer* player = nullptr;
        PlayerAction action = PA_BEFORE_FIRST;
        int value = Input::MAX_VALUE;
        if (!m_devices->translateInput(Input::IT_KEYBOARD, 0, key, Input::AD_POSITIVE, &value, mode, &player, &action))
            ADD_FAILURE() << "key " << key << " maps to nothing";
        return {player, action};
    }

private:
    DeviceManager* m_devices = nullptr;
};
} // namespace

TEST_F(SetupScreensTest, APlayerLeftAloneInTheMultiPlayerSelectionDrivesWithEveryKeyboard)
{
    TwoKeyboards input;
    DeviceManager* dm = input.devices();
    // The main menu was left with the second keyboard's select key: the first player joins with it.
    input.press(irr::KEY_KEY_E, InputManager::IDM_MENU);
    ASSERT_EQ(dm->getKeyboard(1), dm->getLatestUsedDevice());
    KartSelectionScreen* s = openKartSelection(true);
    ASSERT_EQ(1, StateManager::get()->activePlayerCount());
    StateManager::ActivePlayer* master = StateManager::get()->getActivePlayer(0);
    EXPECT_EQ(dm->getKeyboard(1), master->getDevice());

    // A second player joins on the first keyboard and leaves again after the first confirmed.
    ASSERT_TRUE(s->playerJoin(dm->getKeyboard(0), false));
    ASSERT_TRUE(karts(s)->setSelection("pim", 0, true));
    s->playerConfirm(0);
    ASSERT_TRUE(s->playerQuit(StateManager::get()->getActivePlayer(1)));
    ASSERT_EQ(RaceSetupScreen::getInstance(), GUIEngine::getCurrentScreen());
    ASSERT_EQ(1u, race_manager->getNumLocalPlayers());

    // In the race the arrows of the first keyboard drive the lone player as well as W does.
    for (int key : {(int)irr::KEY_UP, (int)irr::KEY_KEY_W})
    {
        const auto [player, action] = input.press(key, InputManager::IDM_IN_GAME);
        EXPECT_EQ(master, player) << "key " << key << " drives nobody";
        EXPECT_EQ(PA_ACCEL, action) << "key " << key;
    }
}

TEST_F(SetupScreensTest, OpeningTheSelectionLetsGoOfTheLastRacesPlayers)
{
    TwoKeyboards input;
    DeviceManager* dm = input.devices();
    // As after a single player's race: player 0 is the single player, and a gamepad the player
    // touched is tied to it.
    StateManager::get()->createActivePlayer(UserConfigParams::m_all_players[0], dm->getKeyboard(0));
    StateManager::ActivePlayer* last = StateManager::get()->getActivePlayer(0);
    dm->setAssignMode(ASSIGN_FIXED);
    dm->setOnlyPlayer(last);
    auto* pad = new GamePadDevice(0, "Pad A", 6, 12, m_pad_configs[0].get());
    dm->addGamepad(pad);
    pad->setPlayer(last);

    openKartSelection(true);
    ASSERT_EQ(1, StateManager::get()->activePlayerCount());
    StateManager::ActivePlayer* master = StateManager::get()->getActivePlayer(0);
    EXPECT_EQ(nullptr, pad->getPlayer()) << "the gamepad still names a player of the last race";
    // The second keyboard is free to join: its select key belongs to no player yet.
    EXPECT_EQ(nullptr, input.press(irr::KEY_KEY_E, InputManager::IDM_MENU).first);
    // The first keyboard is the new first player's.
    EXPECT_EQ(master, input.press(irr::KEY_RETURN, InputManager::IDM_MENU).first);
}

TEST_F(SetupScreensTest, ARandomOrLockedSelectionShowsInThePanel)
{
    lockForPlayer("tilly");
    KartSelectionScreen* s = openKartSelection(false);
    ASSERT_TRUE(s->playerJoin(m_keyboards[0].get(), true));
    DynamicRibbonWidget* ribbon = karts(s);
    const std::vector<std::string> codes = items(ribbon);
    EXPECT_EQ(1, std::count(codes.begin(), codes.end(), "locked/tilly"));
    EXPECT_EQ("randomkart", codes.back());

    ASSERT_TRUE(ribbon->setSelection("locked/tilly", 0, true));
    PlayerKartWidget* panel = s->m_kart_widgets[0];
    EXPECT_EQ("locked/tilly", panel->getKartInternalName());
    EXPECT_EQ(irr::core::stringw(L"Locked : solve active challenges to gain access to more!"),
              panel->getKartNameLabel()->getText());
    // Confirming a locked kart does nothing but the lock sound.
    s->playerConfirm(0);
    EXPECT_FALSE(panel->isReady());
    EXPECT_EQ("pim", std::string(UserConfigParams::m_default_kart));

    ASSERT_TRUE(ribbon->setSelection("randomkart", 0, true));
    EXPECT_EQ(irr::core::stringw(L"Random Kart"), panel->getKartNameLabel()->getText());
}

TEST_F(SetupScreensTest, ALockedKartNeverBecomesReady)
{
    lockForPlayer("tilly");
    // The kart remembered from another profile is locked for this one: the first panel starts on
    // it (plain "tilly", not the ribbon's locked item), and the ribbon cannot select it.
    UserConfigParams::m_default_kart = "tilly";
    KartSelectionScreen* s = openKartSelection(true);
    ASSERT_TRUE(s->playerJoin(m_keyboards[0].get(), true));
    ASSERT_TRUE(s->playerJoin(m_keyboards[1].get(), false));
    PlayerKartWidget* first = s->m_kart_widgets[0];
    PlayerKartWidget* second = s->m_kart_widgets[1];
    ASSERT_EQ("tilly", first->getKartInternalName());
    s->playerConfirm(0);
    EXPECT_FALSE(first->isReady()) << "ready on a kart locked for the player";

    // The joiner lands on the locked item, then confirms from the name spinner, which has the
    // player's focus after the join: the ribbon holds no selection of the player's there.
    ASSERT_TRUE(karts(s)->setSelection("locked/tilly", 1, true));
    ASSERT_EQ("locked/tilly", second->getKartInternalName());
    ASSERT_NE(nullptr, second->getPlayerIDSpinner());
    second->getPlayerIDSpinner()->setFocusForPlayer(1);
    second->onSpinnerConfirmed();
    EXPECT_FALSE(second->isReady()) << "ready on a locked item";
    s->playerConfirm(1);
    EXPECT_FALSE(second->isReady());

    // Both choose free karts and go on.
    ASSERT_TRUE(karts(s)->setSelection("bruno", 0, true));
    ASSERT_TRUE(karts(s)->setSelection("kessa", 1, true));
    s->playerConfirm(0);
    s->playerConfirm(1);
    EXPECT_EQ(RaceSetupScreen::getInstance(), GUIEngine::getCurrentScreen());
    ASSERT_EQ(2u, race_manager->getNumLocalPlayers());
    EXPECT_EQ("bruno", race_manager->getLocalKartInfo(0).getKartName());
    EXPECT_EQ("kessa", race_manager->getLocalKartInfo(1).getKartName());
}

TEST_F(SetupScreensTest, ASinglePlayerConfirmationSetsTheRaceAndOpensTheRaceSetup)
{
    KartSelectionScreen* s = openKartSelection(false);
    ASSERT_TRUE(s->playerJoin(m_keyboards[0].get(), true));
    ASSERT_TRUE(karts(s)->setSelection("randomkart", 0, true));
    s->playerConfirm(0);

    ASSERT_EQ(1u, race_manager->getNumLocalPlayers());
    const std::string kart = race_manager->getLocalKartInfo(0).getKartName();
    EXPECT_NE(nullptr, kart_properties_manager->getKart(kart)) << "a real kart was drawn, not '" << kart << "'";
    EXPECT_EQ("randomkart", std::string(UserConfigParams::m_default_kart));
    EXPECT_EQ(RaceSetupScreen::getInstance(), GUIEngine::getCurrentScreen());

    // One player: the race set-up offers the races and the egg hunt, no battles.
    DynamicRibbonWidget* modes = RaceSetupScreen::getInstance()->getWidget<DynamicRibbonWidget>("gamemode");
    ASSERT_NE(nullptr, modes);
    EXPECT_EQ((std::vector<std::string>{"STANDARD", "STD_TIMETRIAL", "FOLLOW_LEADER", "EASTER_EGG_HUNT"}),
              items(modes));
}

TEST_F(SetupScreensTest, TwoPlayersWithOneProfileCannotBothConfirmButAGuestCan)
{
    KartSelectionScreen* s = openKartSelection(true);
    ASSERT_TRUE(s->playerJoin(m_keyboards[0].get(), true));
    ASSERT_TRUE(s->playerJoin(m_pads[0].get(), false));
    // The joiner chose Ann as well.
    StateManager::get()->getActivePlayer(1)->setPlayerProfile(UserConfigParams::m_all_players[0]);
    DynamicRibbonWidget* ribbon = karts(s);
    ASSERT_TRUE(ribbon->setSelection("pim", 0, true));
    ASSERT_TRUE(ribbon->setSelection("bruno", 1, true));

    s->playerConfirm(0);
    EXPECT_TRUE(s->m_kart_widgets[0]->isReady());
    EXPECT_TRUE(s->m_kart_widgets[1]->getPlayerIDSpinner()->isIncorrect()) << "the unready one is marked";
    s->playerConfirm(1);
    EXPECT_FALSE(s->m_kart_widgets[1]->isReady()) << "a profile taken by a ready player";
    // A ready player cannot leave.
    EXPECT_FALSE(s->playerQuit(StateManager::get()->getActivePlayer(0)));

    // With the guest profile the second player confirms, and the race set-up follows.
    StateManager::get()->getActivePlayer(1)->setPlayerProfile(UserConfigParams::m_all_players[1]);
    s->playerConfirm(1);
    EXPECT_EQ(RaceSetupScreen::getInstance(), GUIEngine::getCurrentScreen());
    ASSERT_EQ(2u, race_manager->getNumLocalPlayers());
    EXPECT_EQ("pim", race_manager->getLocalKartInfo(0).getKartName());
    EXPECT_EQ("bruno", race_manager->getLocalKartInfo(1).getKartName());
}

TEST_F(SetupScreensTest, TheSameKartIsRefusedToASecondPlayerAndBadged)
{
    KartSelectionScreen* s = openKartSelection(true);
    ASSERT_TRUE(s->playerJoin(m_keyboards[0].get(), true));
    ASSERT_TRUE(s->playerJoin(m_keyboards[1].get(), false));
    DynamicRibbonWidget* ribbon = karts(s);
    ASSERT_TRUE(ribbon->setSelection("kessa", 0, true));
    s->playerConfirm(0);
    ASSERT_TRUE(ribbon->setSelection("kessa", 1, true));
    EXPECT_NE(0, s->m_kart_widgets[1]->getModelView()->m_badges & BADGE_RED_MARK);
    s->playerConfirm(1);
    EXPECT_FALSE(s->m_kart_widgets[1]->isReady());
    // A ready player's cursor is pushed back to the confirmed kart.
    ASSERT_TRUE(ribbon->setSelection("oskar", 0, true));
    EXPECT_EQ("kessa", ribbon->getSelectionIDString(0));
}

TEST_F(SetupScreensTest, SwitchingGroupsKeepsKartsThatAreInTheNewGroup)
{
    KartSelectionScreen* s = openKartSelection(true);
    ASSERT_TRUE(s->playerJoin(m_keyboards[0].get(), true));
    ASSERT_TRUE(s->playerJoin(m_pads[0].get(), false));
    RibbonWidget* tabs = s->getWidget<RibbonWidget>("kartgroups");
    ASSERT_NE(-1, tabs->findItemNamed("all")) << "two groups give an 'All' tab";
    DynamicRibbonWidget* ribbon = karts(s);
    ASSERT_TRUE(ribbon->setSelection("zorvek", 0, true));
    ASSERT_TRUE(ribbon->setSelection("pim", 1, true));

    tabs->select("villains", 0);
    s->eventCallback(tabs, "kartgroups", 0);
    EXPECT_EQ("villains", std::string(UserConfigParams::m_last_used_kart_group));
    EXPECT_EQ((std::vector<std::string>{"zorvek"}), items(ribbon)) << "one kart: no random item";
    EXPECT_EQ("zorvek", s->m_kart_widgets[0]->getKartInternalName());
    EXPECT_EQ("zorvek", s->m_kart_widgets[1]->getKartInternalName()) << "pim is not a villain: a random item";

    tabs->select("standard", 0);
    s->eventCallback(tabs, "kartgroups", 0);
    EXPECT_EQ("randomkart", items(ribbon).back());
}

TEST_F(SetupScreensTest, RaceSetupBringsRememberedSettingsIntoRangeAndFollowTheLeaderNeedsThreeKarts)
{
    race_manager->setNumLocalPlayers(1);
    UserConfigParams::m_difficulty = 99;
    UserConfigParams::m_num_karts = 500;
    UserConfigParams::m_game_mode = 3; // a battle: not offered to one player
    lockForPlayer("difficulty_best");
    RaceSetupScreen* setup = RaceSetupScreen::getInstance();
    StateManager::get()->resetAndGoToScreen(setup);

    RibbonWidget* difficulty = setup->getWidget<RibbonWidget>("difficulty");
    EXPECT_EQ("expert", difficulty->getSelectionIDString(0));
    Widget* best = difficulty->m_children[difficulty->findItemNamed("best")];
    EXPECT_NE(0, best->m_badges & BADGE_LOCK);
    EXPECT_FALSE(best->isActivated());
    SpinnerWidget* ai = setup->getWidget<SpinnerWidget>("aikartamount");
    EXPECT_LE(ai->getValue(), ai->getMax());
    EXPECT_EQ((unsigned)(ai->getValue() + 1), race_manager->getNumberOfKarts());
    EXPECT_TRUE(ai->isActivated()) << "a remembered mode that is not offered still opens the screen";

    // The locked best difficulty falls back to expert.
    difficulty->setSelection(3, 0);
    setup->eventCallback(difficulty, "difficulty", 0);
    EXPECT_EQ(2, (int)UserConfigParams::m_difficulty);
    EXPECT_EQ(RaceManager::DIFFICULTY_HARD, race_manager->getDifficulty());

    // No computer karts: follow the leader raises the race to three karts.
    ai->setValue(0);
    setup->eventCallback(ai, "aikartamount", 0);
    EXPECT_EQ(1u, race_manager->getNumberOfKarts());
    DynamicRibbonWidget* modes = setup->getWidget<DynamicRibbonWidget>("gamemode");
    ASSERT_TRUE(modes->setSelection("FOLLOW_LEADER", 0, true));
    track_manager = new TrackManager();
    track_manager->loadTrackList();
    setup->eventCallback(modes, "gamemode", 0);
    EXPECT_EQ(3u, race_manager->getNumberOfKarts());
    EXPECT_EQ(1, (int)UserConfigParams::m_num_karts);
    EXPECT_EQ(RaceManager::MINOR_MODE_FOLLOW_LEADER, race_manager->getMinorMode());
    EXPECT_EQ(TracksScreen::getInstance(), GUIEngine::getCurrentScreen());
}

TEST_F(SetupScreensTest, TrackListRandomItemAndTheTrackDialog)
{
    race_manager->setNumLocalPlayers(1);
    race_manager->setMinorMode(RaceManager::MINOR_MODE_TIME_TRIAL);
    track_manager = new TrackManager();
    track_manager->loadTrackList();
    UserConfigParams::m_last_used_track_group = "all";
    UserConfigParams::m_last_track = "no_such_track";
    UserConfigParams::m_num_laps = 999;
    TracksScreen* tracks = TracksScreen::getInstance();
    StateManager::get()->resetAndGoToScreen(tracks);

    DynamicRibbonWidget* ribbon = tracks->getWidget<DynamicRibbonWidget>("tracks");
    const std::vector<std::string> codes = items(ribbon);
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ("random_track", codes.back());
    for (const std::string& code : codes)
    {
        const Track* t = track_manager->getTrack(code);
        if (t)
        {
            EXPECT_FALSE(t->isArena() || t->isSoccer() || t->isInternal()) << code << " is not a race track";
        }
    }
    EXPECT_EQ(codes[0], ribbon->getSelectionIDString(0)) << "a remembered track that is gone: the first one";

    // The random item visits every unlocked track once before it repeats.
    const size_t n = tracks->getRandomTrackQueue().ids().size();
    ASSERT_EQ(codes.size() - 1, n);
    std::set<std::string> seen;
    for (size_t i = 0; i < n; i++)
    {
        ASSERT_TRUE(ribbon->setSelection("random_track", 0, true));
        tracks->eventCallback(ribbon, "tracks", 0);
        auto* dialog = dynamic_cast<TrackInfoDialog*>(ModalDialog::getCurrent());
        ASSERT_NE(nullptr, dialog);
        // Time trial counts laps: the remembered 999 is brought into the spinner's range.
        ASSERT_NE(nullptr, dialog->getLapsSpinner());
        EXPECT_LE(race_manager->getNumLaps(), 20);
        EXPECT_GE(race_manager->getNumLaps(), 1);
        seen.insert(dialog->getTrackId());
        ModalDialog::dismiss();
    }
    EXPECT_EQ(n, seen.size()) << "each unlocked track once";
    EXPECT_EQ("random_track", std::string(UserConfigParams::m_last_track));
}

TEST_F(SetupScreensTest, TheTrackScreenOffersTheGrandPrixInEveryModeButTheEggHunt)
{
    race_manager->setNumLocalPlayers(1);
    track_manager = new TrackManager();
    track_manager->loadTrackList();
    grand_prix_manager = new GrandPrixManager();
    const size_t shipped = grand_prix_manager->getNumberOfGrandPrix();
    ASSERT_GT(shipped, 0u) << "no grand prix shipped";
    const struct
    {
        RaceManager::MinorRaceModeType mode;
        size_t grand_prix;
    } cases[] = {
        {RaceManager::MINOR_MODE_NORMAL_RACE, shipped},
        {RaceManager::MINOR_MODE_EASTER_EGG, 0},
        {RaceManager::MINOR_MODE_TIME_TRIAL, shipped}, // the list comes back after an egg hunt
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE((int)c.mode);
        race_manager->setMinorMode(c.mode);
        StateManager::get()->resetAndGoToScreen(TracksScreen::getInstance());
        auto* gps = TracksScreen::getInstance()->getWidget<DynamicRibbonWidget>("gps");
        ASSERT_NE(nullptr, gps);
        EXPECT_EQ(c.grand_prix, gps->getItems().size());
        EXPECT_FALSE(items(TracksScreen::getInstance()->getWidget<DynamicRibbonWidget>("tracks")).empty())
            << "the tracks are offered in every mode";
    }
}

// Leaving the screen while a player's focus is on a panel's name spinner must leave no focus
// pointing at the deleted spinner: the next screen moves that player's focus (and would tell the
// old widget it lost it).
TEST_F(SetupScreensTest, LeavingWithTheFocusOnANameSpinnerLeavesNoFocusOnTheDeletedWidget)
{
    StateManager::get()->resetAndGoToScreen(RaceSetupScreen::getInstance());
    KartSelectionScreen* s = KartSelectionScreen::getInstance();
    s->setMultiplayer(false);
    testing::internal::CaptureStderr();
    StateManager::get()->pushScreen(s);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(s->playerJoin(m_keyboards[0].get(), true));
    PlayerNameSpinner* spinner = s->m_kart_widgets[0]->getPlayerIDSpinner();
    ASSERT_NE(nullptr, spinner);
    spinner->setFocusForPlayer(0);
    ASSERT_EQ(spinner, GUIEngine::getFocusForPlayer(0));

    StateManager::get()->popMenu(); // deletes the panels, then the race set-up takes the focus

    EXPECT_EQ(RaceSetupScreen::getInstance(), GUIEngine::getCurrentScreen());
    // Whatever holds the focus now is a live widget of the race set-up, or nothing.
    Widget* focus = GUIEngine::getFocusForPlayer(0);
    if (focus)
        EXPECT_EQ(focus, RaceSetupScreen::getInstance()->getWidget(focus->getID().c_str()));
    // Moving the focus again tells the previous holder: it must not be the deleted spinner.
    Widget* back = RaceSetupScreen::getInstance()->getWidget("back");
    ASSERT_NE(nullptr, back);
    back->setFocusForPlayer(0);
    EXPECT_EQ(back, GUIEngine::getFocusForPlayer(0));
}

// A player who joins lands on their own name spinner, around which the skin draws the player's
// frame, and reaches the karts from there with Up, where the skin draws their cursor; Down leads
// back to the name. Up used to wrap round to the group tabs, where no frame shows a player other
// than the first: the fourth player was lost there.
TEST_F(SetupScreensTest, AJoiningPlayerSeesTheirFocusAndGoesUpToTheKarts)
{
    KartSelectionScreen* s = openKartSelection(true);
    DynamicRibbonWidget* ribbon = karts(s);
    ASSERT_NE(nullptr, ribbon);
    InputDevice* devices[] = {m_keyboards[0].get(), m_pads[0].get(), m_keyboards[1].get(), m_pads[1].get()};
    for (int n = 0; n < 4; n++)
        ASSERT_TRUE(s->playerJoin(devices[n], n == 0));
    for (int frame = 0; frame < 20; frame++)
        s->onUpdate(0.05f);
    const auto onRibbon = [ribbon](const Widget* w) {
        return w && (w == ribbon || w->m_event_handler == ribbon ||
                     (w->m_event_handler && w->m_event_handler->m_event_handler == ribbon));
    };
    EXPECT_TRUE(onRibbon(GUIEngine::getFocusForPlayer(0))) << "the first player starts on the karts";
    for (int p = 1; p < 4; p++)
    {
        SCOPED_TRACE("player " + std::to_string(p));
        PlayerNameSpinner* own = s->m_kart_widgets[p]->getPlayerIDSpinner();
        ASSERT_NE(nullptr, own);
        EXPECT_EQ(own, GUIEngine::getFocusForPlayer(p)) << "the joiner is not on their own name";
        EventHandler::get()->processGUIAction(PA_MENU_UP, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, p);
        const Widget* up = GUIEngine::getFocusForPlayer(p);
        ASSERT_NE(nullptr, up);
        EXPECT_TRUE(onRibbon(up)) << "up from the name leads to '" << up->getID() << "', not the karts";
        EXPECT_FALSE(ribbon->getSelectionIDString(p).empty()) << "the player is on no kart";
        EventHandler::get()->processGUIAction(PA_MENU_DOWN, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, p);
        EXPECT_EQ(own, GUIEngine::getFocusForPlayer(p)) << "down from the karts does not lead back to the name";
    }
}

// The player options and their dialogs (adding, renaming, removing players, the progress slots
// kept in step) and the user-interface options (skins, language, internet, race display).
#include "addons/inetwork_http.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/text_box_widget.hpp"
#include "options_env.hpp"
#include "progression/game_slot.hpp"
#include "states_screens/dialogs/enter_player_name_dialog.hpp"
#include "states_screens/dialogs/player_info_dialog.hpp"
#include "states_screens/options_screen_players.hpp"
#include "states_screens/options_screen_ui.hpp"
#include "states_screens/story_mode_lobby.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace OptionsTest;

namespace
{
// The cast keeps one byte per character, so the result can be compared with a plain literal only
// while the text is ASCII. That holds for the English labels and the player names used here.
std::string narrow(const irr::core::stringw& text)
{
    std::string out;
    for (unsigned i = 0; i < text.size(); i++)
        out += (char)text[i];
    return out;
}

// The helpers look their widgets up on the current screen at each call, so the players tab has to
// be shown before players(), rows() or openInfo() is used. Row numbers are the positions that
// rows() prints, counted from 0.
class PlayersOptionsTest : public OptionsFixture
{
protected:
    // Going through openOptions() resets the screen stack to the main menu first, so a test can
    // call this again after leaving a race.
    void showPlayers()
    {
        openOptions();
        pickTab("tab_players");
    }
    static GUIEngine::ListWidget* players() { return widget<GUIEngine::ListWidget>("players"); }
    // The labels in row order, joined by "|", as in "Guest|Ann|Bob"; a list without rows gives an
    // empty string.
    static std::string rows()
    {
        std::string out;
        GUIEngine::ListWidget* list = players();
        for (const auto& item : list->getItems())
            out += (out.empty() ? "" : "|") + narrow(item.m_label);
        return out;
    }
    /** Types a name into the new-player dialog and presses Enter. */
    static EnterPlayerNameDialog* typeNewName(const wchar_t* name)
    {
        auto* dialog = dynamic_cast<EnterPlayerNameDialog*>(GUIEngine::ModalDialog::getCurrent());
        // ASSERT_NE returns without a value and would not compile in a function that returns a
        // pointer. The failure is therefore recorded here, null is returned, and the callers
        // assert on it.
        EXPECT_NE(nullptr, dialog);
        if (dialog == nullptr)
            return nullptr;
        // The text goes straight into the engine's edit box, replacing what an earlier call left
        // there, so one open dialog can be tried with several names.
        dialog->getWidget<GUIEngine::TextBoxWidget>("textfield")->getIrrlichtElement()->setText(name);
        // Enter checks the name and, if it is accepted, creates the player, but the dialog stays
        // open. The caller has to run onUpdate() on the returned dialog to have it closed and the
        // listener told.
        GUIEngine::ModalDialog::onEnterPressed();
        return dialog;
    }
    /** Clicks a player's row, which opens its info dialog. */
    static PlayerInfoDialog* openInfo(int row)
    {
        // The selection has to be set before the event is sent: the event itself carries only the
        // list's id, not the row.
        players()->setSelectionID(row);
        click("players");
        // Null means that no dialog opened or that it is of another type, which lets a caller use
        // the result to check that a row opens nothing.
        return dynamic_cast<PlayerInfoDialog*>(GUIEngine::ModalDialog::getCurrent());
    }
};

/** A listener that records what it was told. */
class RecordingListener : public EnterPlayerNameDialog::INewPlayerListener
{
public:
    void onNewPlayerWithName(const irr::core::stringw& name) override
    {
        // The name is copied into the list, so it can be checked after the dialog that passed it
        // has closed.
        m_names.push_back(name);
        m_dialog_open_when_told = GUIEngine::ModalDialog::isADialogActive();
    }
    std::vector<irr::core::stringw> m_names;
    // Starts as true so that an expectation of false holds only if the listener was really called,
    // and called with no dialog open.
    bool m_dialog_open_when_told = true;
};
} // namespace

TEST_F(PlayersOptionsTest, ANewPlayerIsTrimmedCreatedSavedAndTheListenerToldAfterTheDialogCloses)
{
    addProfile(L"Guest", true);
    addProfile(L"Ann");
    RecordingListener listener;
    // The pointer is not kept: the new dialog makes itself the current one, and typeNewName()
    // finds it through ModalDialog::getCurrent().
    new EnterPlayerNameDialog(&listener, 0.5f, 0.4f);

    // Refused: blanks only, an existing name, the guest's name; the title tells why.
    for (const wchar_t* refused : {L" \t  ", L"", L"Ann", L"  Ann\t", L"Guest"})
    {
        EnterPlayerNameDialog* dialog = typeNewName(refused);
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ("Cannot add a player with this name.",
                  narrow(dialog->getWidget<GUIEngine::LabelWidget>("title")->getText()));
        // Accepted names close the dialog in this call, so a refused one must come through it with
        // the dialog still open and the two profiles unchanged.
        dialog->onUpdate(0.0f);
        EXPECT_TRUE(GUIEngine::ModalDialog::isADialogActive());
        EXPECT_EQ(2u, UserConfigParams::m_all_players.size());
    }
    // Trimmed, this is "ann", which differs from the existing "Ann" only in case. Names are
    // compared case-sensitively, so it is accepted and becomes the third profile, at index 2.
    EnterPlayerNameDialog* dialog = typeNewName(L"  ann\t");
    ASSERT_NE(nullptr, dialog);
    ASSERT_EQ(3u, UserConfigParams::m_all_players.size());
    PlayerProfile* ann = UserConfigParams::m_all_players.get(2);
    EXPECT_EQ(irr::core::stringw(L"ann"), ann->getName());
    EXPECT_NE(nullptr, unlock_manager->getGameSlot(ann->getUniqueId()));
    // The profile and its progress slot already exist at this point, while the listener is told
    // only in the onUpdate() that follows.
    EXPECT_TRUE(listener.m_names.empty());
    dialog->onUpdate(0.0f);
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    ASSERT_EQ(1u, listener.m_names.size());
    EXPECT_EQ(irr::core::stringw(L"ann"), listener.m_names[0]);
    EXPECT_FALSE(listener.m_dialog_open_when_told);

    // It was saved before the listener heard of it.
    reloadSettings();
    // reloadSettings() empties the player list before loading, so a match can only come from the
    // file, and `ann` must not be used any more. The search goes by name and does not depend on
    // the order of the loaded players.
    bool found = false;
    for (unsigned i = 0; i < UserConfigParams::m_all_players.size(); i++)
        found |= UserConfigParams::m_all_players.get(i)->getName() == L"ann";
    EXPECT_TRUE(found);
}

TEST_F(PlayersOptionsTest, EnterOnCancelClosesWithoutCreatingAnything)
{
    addProfile(L"Ann");
    RecordingListener listener;
    auto* dialog = new EnterPlayerNameDialog(&listener, 0.5f, 0.4f);
    dialog->getWidget<GUIEngine::TextBoxWidget>("textfield")->getIrrlichtElement()->setText(L"Bob");
    // "Bob" would be a valid new name, so only the focus on the cancel button decides that Enter
    // creates nothing. This way the dialog closes at once, without an onUpdate().
    dialog->getWidget("cancel")->setFocusForPlayer(0);
    GUIEngine::ModalDialog::onEnterPressed();
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ(1u, UserConfigParams::m_all_players.size());
    EXPECT_TRUE(listener.m_names.empty());
}

TEST_F(PlayersOptionsTest, AddRenameAndRemovePlayersThroughTheScreenAndKeepTheSlotsInStep)
{
    addProfile(L"Guest", true);
    PlayerProfile* ann = addProfile(L"Ann");
    addProfile(L"Bob");
    unlock_manager->createSlotsIfNeeded();
    // Making Ann the current player puts her name on the "playername" button and is what later
    // keeps her from being removed.
    unlock_manager->setCurrentGameSlotId(ann->getUniqueId());
    showPlayers();
    EXPECT_EQ("Guest|Ann|Bob", rows());
    EXPECT_EQ("Ann", narrow(widget<GUIEngine::ButtonWidget>("playername")->getText()));

    // The guest's row opens nothing.
    EXPECT_EQ(nullptr, openInfo(0));

    // Adding through the screen appends the row.
    click("addplayer");
    // The quotes, brackets, ampersand and "--" are characters that need care in XML-like files.
    // This player stays to the end of the test, so the name also passes through the settings and
    // the progress file.
    EnterPlayerNameDialog* add = typeNewName(L"Eve & \"the <best>\" --");
    ASSERT_NE(nullptr, add);
    add->onUpdate(0.0f);
    EXPECT_EQ("Guest|Ann|Bob|Eve & \"the <best>\" --", rows());

    // Renaming to another player's name is refused with the red mark; to its own name succeeds.
    PlayerInfoDialog* info = openInfo(2);
    ASSERT_NE(nullptr, info);
    auto* field = info->getWidget<GUIEngine::TextBoxWidget>("newname");
    ASSERT_NE(nullptr, field);
    EXPECT_EQ("Bob", narrow(field->getText()));
    // " Ann " shows that the blanks are trimmed before the name is compared with those of the
    // other players.
    for (const wchar_t* taken : {L"Ann", L"Guest", L" Ann "})
    {
        field->getIrrlichtElement()->setText(taken);
        EXPECT_EQ(GUIEngine::EVENT_BLOCK, info->processEvent("renameplayer"));
        EXPECT_TRUE(GUIEngine::ModalDialog::isADialogActive());
        // m_badges is a set of bits, so the one for the red mark is masked out instead of
        // comparing the whole value.
        EXPECT_NE(0, info->getWidget("renameplayer")->m_badges & GUIEngine::BADGE_RED_MARK);
    }
    // An empty name is ignored.
    field->getIrrlichtElement()->setText(L"  ");
    info->processEvent("renameplayer");
    EXPECT_TRUE(GUIEngine::ModalDialog::isADialogActive());
    field->getIrrlichtElement()->setText(L" Bobby ");
    // Unlike the new-player dialog, this one closes inside the event, so neither `info` nor
    // `field` may be used afterwards.
    info->processEvent("renameplayer");
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ("Guest|Ann|Bobby|Eve & \"the <best>\" --", rows());
    EXPECT_EQ("Bobby", narrow(players()->getSelectionLabel()));

    // Removing: the confirmation face, back to the regular face, then confirmed.
    info = openInfo(2);
    ASSERT_NE(nullptr, info);
    info->processEvent("removeplayer");
    // The two faces of the dialog hold different widgets, so a face is recognised by which ids can
    // be found. Widgets have to be looked up again after each switch.
    EXPECT_NE(nullptr, info->getWidget("confirmremove"));
    EXPECT_EQ(nullptr, info->getWidget("newname"));
    info->processEvent("cancelremove");
    ASSERT_NE(nullptr, info->getWidget("newname"));
    EXPECT_TRUE(GUIEngine::isFocusedForPlayer(info->getWidget("newname"), 0));
    EXPECT_EQ(0, info->getWidget("renameplayer")->m_badges);
    info->processEvent("removeplayer");
    // The id is read before the removal, since the profile is gone afterwards while the slot
    // checks further down still need it. Index 2 is Bobby, in the same order as the rows.
    const std::string bob_id = UserConfigParams::m_all_players.get(2)->getUniqueId();
    info->processEvent("confirmremove");
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ("Guest|Ann|Eve & \"the <best>\" --", rows());
    // No row stays selected; an index of 2 left over from Bobby would now point at the player who
    // moved up.
    EXPECT_EQ(-1, players()->getSelectionID());

    // The current player cannot be removed.
    info = openInfo(1);
    ASSERT_NE(nullptr, info);
    info->processEvent("removeplayer");
    // The face still changes, but it offers only the way back, so closing takes two events:
    // "cancelremove" and then "cancel".
    EXPECT_EQ(nullptr, info->getWidget("confirmremove"));
    EXPECT_NE(nullptr, info->getWidget("cancelremove"));
    info->processEvent("cancelremove");
    info->processEvent("cancel");
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());

    // Leaving the screen drops the removed player's slot and saves both files.
    EXPECT_NE(nullptr, unlock_manager->getGameSlot(bob_id));
    click("back");
    EXPECT_EQ("main.qvrgui", stack());
    EXPECT_EQ(nullptr, unlock_manager->getGameSlot(bob_id));
    const std::string progress = TestEnv::readFile(unlock_manager->getFilename());
    EXPECT_EQ(std::string::npos, progress.find(bob_id));
    // The progress file reads back with the slot of the player with the awkward name.
    const std::string eve_id = UserConfigParams::m_all_players.get(2)->getUniqueId();
    UnlockManager* game_manager = unlock_manager; // a new manager makes itself the global one
    {
        UnlockManager reread;
        reread.load();
        EXPECT_NE(nullptr, reread.getGameSlot(eve_id)) << progress;
        EXPECT_EQ(nullptr, reread.getGameSlot(bob_id));
    }
    // `reread` took over the global pointer and was destroyed at the end of its block, so the
    // manager used by the rest of the program has to be put back.
    unlock_manager = game_manager;

    // Names with quotes, angle brackets, ampersands and "--" read back equal.
    reloadSettings();
    std::vector<std::string> names;
    for (unsigned i = 0; i < UserConfigParams::m_all_players.size(); i++)
        names.push_back(narrow(UserConfigParams::m_all_players.get(i)->getName()));
    // Sorting makes the comparison independent of the order in which the players were loaded.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"Ann", "Eve & \"the <best>\" --", "Guest"}), names);
}

TEST_F(PlayersOptionsTest, FromAPausedRaceTheListIsLockedAndTheCurrentPlayerLeadsToTheLobby)
{
    addProfile(L"Ann");
    openOptionsFromPausedRace();
    pickTab("tab_players");
    ASSERT_EQ("race options_players.qvrgui", stack());
    EXPECT_FALSE(players()->isActivated());
    EXPECT_FALSE(widget<GUIEngine::Widget>("playername")->isActivated());
    EXPECT_TRUE(widget<GUIEngine::Widget>("addplayer")->isActivated());

    // Back to the race; then the same screen from the main menu.
    click("back");
    EXPECT_EQ("race", stack());
    // The global pointer is cleared before the world is destroyed, so that it does not point at a
    // dead object when the menus open again.
    World::m_world = nullptr;
    m_world.reset();
    showPlayers();
    EXPECT_TRUE(players()->isActivated());
    // A default player is set first so that the empty value expected below can only come from the
    // click.
    UserConfigParams::m_default_player = L"Ann";
    click("playername");
    EXPECT_EQ(irr::core::stringw(L""), (irr::core::stringw)UserConfigParams::m_default_player);
    EXPECT_EQ(StoryModeLobbyScreen::getInstance(), GUIEngine::getCurrentScreen());
}

// ---- user interface ----

namespace
{
class UIOptionsTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        translations = new Translations();
    }
    // The parameters are globals that outlive a test, so changed ones are reverted for the tests
    // that follow. The base class comes last because it deletes user_config.
    void TearDown() override
    {
        delete translations;
        translations = nullptr;
        INetworkHttp::destroy();
        UserConfigParams::m_minimal_race_gui.revertToDefaults();
        UserConfigParams::m_display_fps.revertToDefaults();
        UserConfigParams::m_language.revertToDefaults();
        OptionsFixture::TearDown();
    }
    void showUI()
    {
        openOptions();
        pickTab("tab_ui");
    }
};
} // namespace

TEST_F(UIOptionsTest, SkinsComeFromTheSkinsFolderAndSwitchesStoreTheirSettings)
{
    UserConfigParams::m_skin_file = "Dodid.qvrskin";
    showUI();
    auto* skins = widget<GUIEngine::SpinnerWidget>("skinchoice");
    ASSERT_FALSE(OptionsScreenUI::getInstance()->getSkins().empty());
    // The spinner shows the file name without its extension, while the setting keeps it: "Dodid"
    // against "Dodid.qvrskin".
    EXPECT_EQ(L"Dodid", std::wstring(skins->getStringValue().c_str()));
    EXPECT_TRUE(skins->isWrapAround());
    click("skinchoice");
    EXPECT_EQ("Dodid.qvrskin", (std::string)UserConfigParams::m_skin_file);

    // A configured skin that is not there: the first one is shown, with the warning.
    UserConfigParams::m_skin_file = "Gone.qvrskin";
    testing::internal::CaptureStderr();
    // Picking the tab again makes the screen look for the configured skin once more. The capture
    // has to start before this, as the warning is printed during the call.
    pickTab("tab_ui");
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("WARNING: couldn't find current skin in the list of skins!!"));
    EXPECT_EQ(0, widget<GUIEngine::SpinnerWidget>("skinchoice")->getValue());
    UserConfigParams::m_skin_file = "Dodid.qvrskin";

    UserConfigParams::m_display_fps = false;
    widget<GUIEngine::CheckBoxWidget>("showfps")->setState(true);
    click("showfps");
    EXPECT_TRUE(UserConfigParams::m_display_fps);
    // The minimal race display is toggled, whatever the box says.
    UserConfigParams::m_minimal_race_gui = false;
    // The box stays unchecked for both clicks while the setting goes to true and back to false; a
    // value copied from the box would fail the first check.
    widget<GUIEngine::CheckBoxWidget>("minimal-racegui")->setState(false);
    click("minimal-racegui");
    EXPECT_TRUE(UserConfigParams::m_minimal_race_gui);
    click("minimal-racegui");
    EXPECT_FALSE(UserConfigParams::m_minimal_race_gui);
}

TEST_F(UIOptionsTest, TheInternetSwitchMakesAFreshDownloadServiceForTheNewSetting)
{
    // The setting stores 1 for on and 2 for off, so the box starts unchecked.
    UserConfigParams::m_internet_status = 2;
    INetworkHttp::create();
    showUI();
    EXPECT_FALSE(widget<GUIEngine::CheckBoxWidget>("enable-internet")->getState());
    // Twenty switches in a row leave one service and nothing behind (the run is under ASan).
    for (int i = 0; i < 20; i++)
    {
        // Even passes switch on and odd ones off. Since the start is off, each of the twenty
        // clicks is a real change, and the last one ends at off again.
        const bool on = i % 2 == 0;
        widget<GUIEngine::CheckBoxWidget>("enable-internet")->setState(on);
        click("enable-internet");
        EXPECT_EQ(on ? 1 : 2, (int)UserConfigParams::m_internet_status);
        EXPECT_NE(nullptr, INetworkHttp::m_network_http);
    }
}

TEST_F(UIOptionsTest, ALanguageChangeRebuildsTheMenusInTheNewLanguageAfterTheEvent)
{
    // LANGUAGE starts out unset, which is the state the "system" passes below expect to find
    // again.
    TestEnv::ScopedEnv language("LANGUAGE", std::nullopt);
    UserConfigParams::m_language = "system";
    showUI();
    auto* list = widget<GUIEngine::ListWidget>("language");
    ASSERT_NE(nullptr, list);
    EXPECT_EQ("system", list->getItems()[0].m_internal_name);
    EXPECT_EQ(0, list->getSelectionID());
    const int de = list->getItemID("de");
    ASSERT_GE(de, 0);
    EXPECT_EQ("de (German)", narrow(list->getItems()[de].m_label));

    // Ten round trips: each deletes every screen from the list's own event, a frame later.
    std::vector<const char*> codes;
    // "de" comes first and "system" last, so each pass changes the language and the settings file
    // ends up with "system".
    for (int i = 0; i < 10; i++)
    {
        codes.push_back("de");
        codes.push_back("system");
    }
    for (const char* code : codes)
    {
        SCOPED_TRACE(code);
        // The rebuild deletes the widgets, so the list is fetched anew at the start of each pass
        // and again after onUpdate(); a pointer kept across it would dangle.
        list = widget<GUIEngine::ListWidget>("language");
        list->setSelectionID(list->getItemID(code));
        click("language");
        // Nothing is torn down while the event runs.
        EXPECT_TRUE(OptionsScreenUI::getInstance()->languageChangePending());
        EXPECT_EQ("main.qvrgui options_ui.qvrgui", stack());
        // The pending change is carried out here, outside the list's event. The instance is asked
        // for again because the rebuild replaces the screen objects.
        OptionsScreenUI::getInstance()->onUpdate(0.0f);
        EXPECT_EQ("main.qvrgui options_ui.qvrgui", stack());
        EXPECT_EQ(code, (std::string)UserConfigParams::m_language);
        list = widget<GUIEngine::ListWidget>("language");
        EXPECT_EQ(code, list->getSelectionInternalName());
        // The rows name each language in English, whatever the language of the menus.
        EXPECT_EQ("de (German)", narrow(list->getItems()[list->getItemID("de")].m_label));
        const bool german = std::string(code) == "de";
        const irr::core::stringw back = widget<GUIEngine::ButtonWidget>("back")->getText();
        // Only a difference from the English "Back" is required in German, so the test does not
        // depend on the wording of the translation.
        EXPECT_EQ(german, narrow(back) != "Back") << narrow(back);
        if (german)
            EXPECT_STREQ("de", getenv("LANGUAGE"));
        else
            EXPECT_EQ(nullptr, getenv("LANGUAGE"));
    }
    // Loading from the file shows that the last choice was saved and not just kept in memory.
    reloadSettings();
    EXPECT_EQ("system", (std::string)UserConfigParams::m_language);
}

// MainMenuScreen: the entries, the reset of players and devices, the news ticker and the
// add-ons entry's state.
#include "states_screens/main_menu_screen.hpp"

#include "addons/addons_manager.hpp"
#include "addons/inetwork_http.hpp"
#include "states_screens/addons_screen.hpp"
#include "addons/news_manager.hpp"
#include "config/user_config.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "input/device_manager.hpp"
#include "input/input_manager.hpp"
#include "karts/kart_properties_manager.hpp"
#include "network/network_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/demo_world.hpp"
#include "race/cutscene_world.hpp"
#include "race/overworld.hpp"
#include "race/race_manager.hpp"
#include "race/tutorial_world.hpp"
#include "states_screens/credits.hpp"
#include "states_screens/dialogs/message_dialog.hpp"
#include "states_screens/help_screen_1.hpp"
#include "states_screens/kart_selection.hpp"
#include "states_screens/options_screen_video.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/translation.hpp"

#include <cstdio>

namespace
{
/** The add-ons manager's state, read under its lock; ready when there is no manager. */
AddonsManager::STATE_TYPE addonsState()
{
    // Ready without a manager means that updateAddonsButton leaves the entry active and without a
    // badge.
    return addons_manager ? addons_manager->getState() : AddonsManager::STATE_READY;
}

// Gives an empty text when there is no news manager, which onUpdate treats as nothing to scroll
// yet.
irr::core::stringw nextNews()
{
    return news_manager ? news_manager->getNextNewsMessage() : irr::core::stringw();
}
} // namespace

MainMenuScreen::MainMenuScreen() : Screen("main.qvrgui", true) {}

void MainMenuScreen::loadedFromFile()
{
    if (GUIEngine::LabelWidget* news = getWidget<GUIEngine::LabelWidget>("info_addons"))
        news->setScrollSpeed(15);
}

void MainMenuScreen::init()
{
    Screen::init();
    // Runs on every visit, before the devices are reset below, so players left from an earlier
    // race set-up don't carry over into the next one.
    StateManager::get()->resetActivePlayers();

    if (input_manager != nullptr)
    {
        // The assignment mode, the single allowed player, the latest used device and the
        // master-player restriction are separate settings, so each has to be cleared for the next
        // set-up to start fresh.
        DeviceManager* devices = input_manager->getDeviceManager();
        devices->setAssignMode(ASSIGN_NONE);
        devices->setOnlyPlayer(nullptr);
        devices->clearLatestUsedDevice();
        input_manager->setMasterPlayerOnly(false);
    }

    GUIEngine::IconButtonWidget* addons = getWidget<GUIEngine::IconButtonWidget>("addons");
    // Only the waiting look is set here, so that it shows from the start of the visit. The
    // internet status is not consulted; updateAddonsButton does that on the next update and may
    // activate the entry again.
    if (addons != nullptr && addonsState() == AddonsManager::STATE_INIT)
    {
        addons->setDeactivated();
        addons->m_badges = GUIEngine::BADGE_HOURGLASS;
    }

    if (GUIEngine::LabelWidget* news = getWidget<GUIEngine::LabelWidget>("info_addons"))
    {
        news->setText(nextNews(), true);
        news->update(0.01f);
    }

    if (GUIEngine::RibbonWidget* bottom = getWidget<GUIEngine::RibbonWidget>("menu_bottomrow"))
    {
        // Bounded by the real number of children too, so a shorter row is not read past its end.
        // The bottom row lets go of the focus before the top row takes it for player 0.
        for (unsigned int i = 0; i < 3 && i < bottom->m_children.size(); i++)
            bottom->m_children[i]->unfocused(0, nullptr);
    }
    if (GUIEngine::RibbonWidget* top = getWidget<GUIEngine::RibbonWidget>("menu_toprow"))
        top->setFocusForPlayer(0);

    // The demo starts only after the whole idle time in this menu.
    DemoWorld::m_current_idle_time = 0;

    // A warning of the start (a damaged settings or highscore file) is shown once, in the game.
    if (user_config != nullptr && user_config->getWarning().size() > 0 && !GUIEngine::ModalDialog::isADialogActive())
    {
        // The text is copied before the stored warning is cleared, so the dialog still has it and
        // a later visit shows nothing. If another dialog is open, this block is skipped and the
        // warning waits for a later visit.
        const irr::core::stringw warning = user_config->getWarning();
        user_config->setWarning(L"");
        new MessageDialog(warning);
    }
}

void MainMenuScreen::updateAddonsButton()
{
    GUIEngine::IconButtonWidget* addons = getWidget<GUIEngine::IconButtonWidget>("addons");
    if (addons == nullptr)
        return;
    // Read once, so that both tests below judge the same state even if the manager changes it in
    // between.
    const AddonsManager::STATE_TYPE state = addonsState();
    if (state == AddonsManager::STATE_ERROR)
    {
        // An error leaves the entry usable: it carries the red mark, but choosing it still opens
        // the add-ons screen.
        addons->setActivated();
        addons->m_badges = GUIEngine::BADGE_RED_MARK;
    }
    else if (state == AddonsManager::STATE_INIT && UserConfigParams::m_internet_status == 1)
    {
        // The badges are assigned, not added, so each update replaces the look of the one before.
        // Once the state is no longer STATE_INIT, another branch activates the entry without any
        // event being needed.
        addons->setDeactivated();
        addons->m_badges = GUIEngine::BADGE_HOURGLASS;
    }
    else
    {
        addons->setActivated();
        addons->m_badges = 0;
    }
}

void MainMenuScreen::onUpdate(float dt)
{
    if (INetworkHttp::m_network_http)
        INetworkHttp::m_network_http->applySettings();
    updateAddonsButton();
    if (GUIEngine::LabelWidget* news = getWidget<GUIEngine::LabelWidget>("info_addons"))
    {
        // An empty news line stands still (moving it would redraw the menu for nothing) and
        // starts scrolling as soon as there is news.
        if (news->getText().size() == 0)
        {
            // Asked again on each update while the line is empty, but the label is touched only
            // when there is a text to show.
            const irr::core::stringw next = nextNews();
            if (next.size() > 0)
                news->setText(next, true);
        }
        else
        {
            news->update(dt);
            // The next message is taken only after the current one has left the line. If it is
            // empty, the next update goes to the waiting branch above.
            if (news->scrolledOff())
                news->setText(nextNews(), true);
        }
    }
}

void MainMenuScreen::startTutorial()
{
    TutorialWorld::startTutorial(false);
}

void MainMenuScreen::eventCallback(GUIEngine::Widget* widget, const std::string& /*name*/, const int /*player_id*/)
{
    // Events from widgets other than ribbons are ignored. What happens depends on the item player
    // 0 has selected in the ribbon, not on the name or player passed in.
    GUIEngine::RibbonWidget* ribbon = dynamic_cast<GUIEngine::RibbonWidget*>(widget);
    if (ribbon == nullptr)
        return;
    const std::string selection = ribbon->getSelectionIDString(0);

    if (selection == "new" || selection == "multiplayer")
    {
        // Both entries share one kart selection screen, so the mode has to be set on every path
        // that opens it; otherwise it would keep the mode of the previous visit.
        KartSelectionScreen* karts = KartSelectionScreen::getInstance();
        karts->setMultiplayer(selection == "multiplayer");
        karts->setFromOverworld(false);
        StateManager::get()->pushScreen(karts);
    }
    else if (selection == "story")
    {
        // A new player (the game slot's first-time flag) first sees the intro cutscenes; their
        // end leads to the kart selection and then the overworld.
        GameSlot* slot = unlock_manager ? unlock_manager->getCurrentSlot() : nullptr;
        // The first-time test comes first, so a new player sees the intro even when the default
        // kart is locked. Without a slot neither test applies and the overworld is entered
        // directly.
        if (slot != nullptr && slot->isFirstTime())
        {
            CutsceneWorld::playSequence({"introcutscene", "introcutscene2"});
        }
        else if (slot != nullptr && slot->isLocked(UserConfigParams::m_default_kart))
        {
            // The default kart can't be driven in this slot, so one has to be chosen first; the
            // flag for the overworld makes the selection lead on to it. The screen stack is reset
            // here, whereas the race entries push the selection on top of this menu.
            KartSelectionScreen* karts = KartSelectionScreen::getInstance();
            karts->setMultiplayer(false);
            karts->setFromOverworld(false);
            karts->setGoToOverworldNext(true);
            StateManager::get()->resetAndGoToScreen(karts);
        }
        else
        {
            OverWorld::enterOverWorld();
        }
    }
    else if (selection == "startTutorial")
    {
        startTutorial();
    }
    else if (selection == "options")
    {
        StateManager::get()->pushScreen(OptionsScreenVideo::getInstance());
    }
    else if (selection == "help")
    {
        StateManager::get()->pushScreen(HelpScreen1::getInstance());
    }
    else if (selection == "about")
    {
        StateManager::get()->pushScreen(CreditsScreen::getInstance());
    }
    else if (selection == "addons")
    {
        StateManager::get()->pushScreen(AddonsScreen::getInstance());
    }
    else if (selection == "quit")
    {
        StateManager::get()->popMenu();
    }
}

void MainMenuScreen::onDisabledItemClicked(const std::string& item)
{
    if (item != "addons")
        return;
    if (UserConfigParams::m_internet_status == 1)
    {
        // The state is read anew at the click. If it is neither an error nor still loading by
        // then, no message appears.
        const AddonsManager::STATE_TYPE state = addonsState();
        if (state == AddonsManager::STATE_ERROR)
            new MessageDialog(_LTR("Sorry, an error occurred while contacting the add-ons website. Make sure "
                                "you are connected to the Internet and that Quavaro is not blocked by a "
                                "firewall"));
        else if (state == AddonsManager::STATE_INIT)
            new MessageDialog(_LTR("Please wait while the add-ons are loading"));
    }
    else
    {
        new MessageDialog(_LTR("The add-ons module is currently disabled in the Options screen"));
    }
}

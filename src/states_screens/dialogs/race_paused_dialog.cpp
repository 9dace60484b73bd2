// RacePausedDialog: the pause menu's choices, filtered for the race, and what each one does.
#include "states_screens/dialogs/race_paused_dialog.hpp"

#include "config/user_config.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/layout_manager.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "network/network_manager.hpp"
#include "race/overworld.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "states_screens/help_screen_1.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "states_screens/options_screen_video.hpp"
#include "states_screens/race_setup_screen.hpp"
#include "states_screens/state_manager.hpp"

#include <cstdio>

namespace
{
/** The choices' captions side by side under their icons, each in its item's width: a caption of
 *  several words that would reach within a space of its item's edges is broken into lines (a
 *  line as wide as its item ran into the next caption and the two read as one). Each keeps the
 *  size its item gave it. */
void fitChoiceCaptions(GUIEngine::RibbonWidget* choices)
{
    irr::gui::IGUIFont* font = GUIEngine::getFont();
    if (!choices || !font)
        return;
    const int space = (int)font->getDimension(L" ").Width;
    for (unsigned int i = 0; i < choices->m_children.size(); i++)
    {
        auto* choice = dynamic_cast<GUIEngine::IconButtonWidget*>(choices->m_children.get(i));
        irr::gui::IGUIStaticText* caption = choice ? choice->getLabel() : nullptr;
        if (!caption)
            continue;
        const irr::core::stringw text = caption->getText();
        irr::core::recti narrower = caption->getRelativePosition();
        narrower.UpperLeftCorner.X += space;
        narrower.LowerRightCorner.X -= space;
        if (text.findFirst(L' ') >= 0 && (int)font->getDimension(text.c_str()).Width > narrower.getWidth() &&
            GUIEngine::LayoutManager::showsWhole(font, text, narrower.getWidth(), narrower.getHeight(), true))
            caption->setRelativePosition(narrower);
    }
}
} // namespace

RacePausedDialog::RacePausedDialog(float percent_width, float percent_height)
    : GUIEngine::ModalDialog(percent_width, percent_height), m_percent_width(percent_width),
      m_percent_height(percent_height)
{
    // The overworld has its own choices (the kart selection instead of restarting).
    loadFromFile(dynamic_cast<OverWorld*>(World::m_world) ? "overworld_dialog.qvrgui" : "race_paused_dialog.qvrgui");
    fitChoiceCaptions(getWidget<GUIEngine::RibbonWidget>("choiceribbon"));
    if (World::m_world != nullptr)
        World::m_world->schedulePause(WorldStatus::PHASE_IN_GAME_MENU);
    if (GUIEngine::IconButtonWidget* back = getWidget<GUIEngine::IconButtonWidget>("backbtn"))
        back->setFocusForPlayer(0);
    if (UserConfigParams::logGUI())
    {
        std::printf("[RacePausedDialog] opened\n");
        std::fflush(stdout);
    }
}

RacePausedDialog::~RacePausedDialog()
{
    resumeRace();
    if (UserConfigParams::logGUI())
    {
        std::printf("[RacePausedDialog] closed\n");
        std::fflush(stdout);
    }
}

void RacePausedDialog::resumeRace()
{
    if (m_resume_requested)
        return;
    m_resume_requested = true;
    if (World::m_world != nullptr)
        World::m_world->scheduleUnpause();
}

void RacePausedDialog::close()
{
    resumeRace();
    GUIEngine::ModalDialog::dismiss();
}

void RacePausedDialog::loadedFromFile()
{
    GUIEngine::RibbonWidget* choices = getWidget<GUIEngine::RibbonWidget>("choiceribbon");
    if (choices == nullptr || race_manager == nullptr)
        return;
    if (race_manager->getMajorMode() == RaceManager::MAJOR_MODE_GRAND_PRIX)
        choices->deleteChild("restart");
    const RaceManager::MinorRaceModeType mode = race_manager->getMinorMode();
    const bool lap_race =
        mode == RaceManager::MINOR_MODE_NORMAL_RACE || mode == RaceManager::MINOR_MODE_TIME_TRIAL;
    const World* world = World::m_world;
    // The in-game menu phase counts as started: the dialog may open over a paused race.
    const bool started = world != nullptr && world->getPhase() >= WorldStatus::PHASE_GO;
    if (!lap_race || !started)
        choices->deleteChild("endrace");
}

GUIEngine::EventPropagation RacePausedDialog::processEvent(const std::string& event_source)
{
    if (event_source == "backbtn")
    {
        close();
        return GUIEngine::EVENT_BLOCK;
    }
    if (event_source != "choiceribbon")
        return GUIEngine::EVENT_LET;

    GUIEngine::RibbonWidget* choices = getWidget<GUIEngine::RibbonWidget>("choiceribbon");
    // Every choice closes the dialog first, so that its resume request reaches the world it
    // paused; the dialog may be gone after that, so the choice is copied out before.
    const std::string selection = choices ? choices->getSelectionIDString(0) : std::string();
    if (selection == "exit")
    {
        close();
        const bool from_overworld = race_manager->raceWasStartedFromOverworld();
        race_manager->exitRace(true);
        race_manager->setAIKartOverride("");
        StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
        if (from_overworld)
            OverWorld::enterOverWorld();
        return GUIEngine::EVENT_BLOCK;
    }
    if (selection == "help")
    {
        close();
        StateManager::get()->pushScreen(HelpScreen1::getInstance());
        return GUIEngine::EVENT_BLOCK;
    }
    if (selection == "options")
    {
        close();
        StateManager::get()->pushScreen(OptionsScreenVideo::getInstance());
        return GUIEngine::EVENT_BLOCK;
    }
    if (selection == "restart")
    {
        close();
        if (network_manager != nullptr)
            network_manager->setState(NetworkManager::NET_IDLE);
        race_manager->rerunRace();
        return GUIEngine::EVENT_BLOCK;
    }
    if (selection == "newrace")
    {
        close();
        race_manager->exitRace(true);
        GUIEngine::Screen* stack[] = {MainMenuScreen::getInstance(), RaceSetupScreen::getInstance(), nullptr};
        StateManager::get()->resetAndSetStack(stack);
        return GUIEngine::EVENT_BLOCK;
    }
    if (selection == "endrace")
    {
        close();
        if (World::m_world != nullptr)
            World::m_world->endRaceEarly();
        return GUIEngine::EVENT_BLOCK;
    }
    if (selection == "selectkart")
    {
        // Only the overworld offers it: its next frame leaves for the kart selection.
        close();
        if (OverWorld* overworld = dynamic_cast<OverWorld*>(World::m_world))
            overworld->scheduleReturnToGarage();
        return GUIEngine::EVENT_BLOCK;
    }
    return GUIEngine::EVENT_LET;
}

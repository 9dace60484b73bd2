// GrandPrixEnd: shows the win or lose scene of a grand prix that has just ended.
#include "states_screens/grand_prix_end.hpp"

#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "states_screens/grand_prix_lose.hpp"
#include "states_screens/grand_prix_win.hpp"
#include "states_screens/state_manager.hpp"

#include <string>
#include <vector>

bool GrandPrixEnd::showScene()
{
    // The race manager notes the ending when it leaves the grand prix's last race; while a
    // world runs the grand prix goes on.
    if (!race_manager || World::m_world || !GUIEngine::getGUIEnv())
        return false;
    const std::vector<std::string> karts = race_manager->getGPEndKarts();
    switch (race_manager->getGPEndScene())
    {
    case RaceManager::GP_END_WIN:
    {
        std::string idents[3];
        for (size_t i = 0; i < 3 && i < karts.size(); i++)
            idents[i] = karts[i];
        StateManager::get()->pushScreen(GrandPrixWin::getInstance());
        GrandPrixWin::getInstance()->setKarts(idents);
        return true;
    }
    case RaceManager::GP_END_LOSE:
        StateManager::get()->pushScreen(GrandPrixLose::getInstance());
        GrandPrixLose::getInstance()->setKarts(karts);
        return true;
    default:
        return false;
    }
}

// NetworkManager: the global instance (not built yet).
#include "network/network_manager.hpp"

#include "race/race_manager.hpp"

NetworkManager* network_manager = nullptr;

void NetworkManager::setupPlayerKartInfo()
{
    if (!race_manager)
        return;
    const unsigned int n = race_manager->getNumLocalPlayers();
    race_manager->setNumPlayers((int)n);
    for (unsigned int i = 0; i < n; i++)
    {
        RemoteKartInfo info = race_manager->getLocalKartInfo(i);
        info.setGlobalPlayerId((int)i);
        race_manager->setPlayerKart(i, info);
    }
}

// StandardRace: the world of a normal race and of a time trial.
#include "race/standard_race.hpp"

#include "items/powerup_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/controller.hpp"
#include "network/network_manager.hpp"

#include <vector>

StandardRace::StandardRace()
{
    setClockMode(CLOCK_STOPWATCH, 0.0f);
}

bool StandardRace::isRaceOver()
{
    // The race manager counts this machine's players that finished. The players on the other
    // machines of a LAN race (network karts) count when they finished, or when the server gave
    // their machine up: nobody drives those karts to the line any more.
    unsigned int done = race_manager->getFinishedPlayers();
    for (unsigned int i = 0; i < getNumKarts() && i < race_manager->getKartStatus().size(); i++)
    {
        if (race_manager->getKartType(i) != RaceManager::KT_NETWORK_PLAYER)
            continue;
        if (getKart(i)->hasFinishedRace() || (network_manager && network_manager->isKartOfDroppedClient(i)))
            done++;
    }
    return done >= race_manager->getNumPlayers();
}

std::string StandardRace::getIdent() const
{
    return race_manager && race_manager->getMinorMode() == RaceManager::MINOR_MODE_TIME_TRIAL ? IDENT_TTRIAL
                                                                                              : IDENT_STD;
}

void StandardRace::getDefaultCollectibles(int* collectible_type, int* amount)
{
    if (race_manager->getMinorMode() == RaceManager::MINOR_MODE_TIME_TRIAL)
    {
        *collectible_type = PowerupManager::POWERUP_ZIPPER;
        *amount = race_manager->getNumLaps();
        return;
    }
    World::getDefaultCollectibles(collectible_type, amount);
}

bool StandardRace::haveBonusBoxes() const
{
    return !race_manager || race_manager->getMinorMode() != RaceManager::MINOR_MODE_TIME_TRIAL;
}

void StandardRace::endRaceEarly()
{
    const unsigned int kart_amount = getNumKarts();
    std::vector<int> active_players;
    beginSetKartPositions();
    // The positions are read before any change: setting one rewrites the table.
    std::vector<int> by_position(kart_amount);
    for (unsigned int i = 1; i <= kart_amount; i++)
        by_position[i - 1] = m_position_index[i - 1];
    for (unsigned int i = 1; i <= kart_amount; i++)
    {
        const int kart_id = by_position[i - 1];
        AbstractKart* kart = m_karts[kart_id];
        if (kart->hasFinishedRace())
            continue;
        if (!kart->getController() || !kart->getController()->isPlayerController())
        {
            setKartPosition((unsigned int)kart_id, i - (unsigned int)active_players.size());
            finishWithEstimate(kart);
        }
        else
        {
            active_players.push_back(kart_id);
        }
    }
    const unsigned int p = (unsigned int)active_players.size();
    for (unsigned int k = 0; k < p; k++)
    {
        const int kart_id = active_players[k];
        setKartPosition((unsigned int)kart_id, kart_amount - p + k + 1);
        eliminateKart(kart_id, false);
    }
    endSetKartPositions();
    setPhase(PHASE_RESULT_DISPLAY);
    terminateRace();
}

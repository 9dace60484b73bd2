// UnlockManager: the story mode's challenges and the current player's progress (not built yet).
#include "progression/unlock_manager.hpp"

#include "audio/sfx_manager.hpp"
#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "progression/challenge_data.hpp"

UnlockManager* unlock_manager = nullptr;

UnlockManager::UnlockManager() = default;

UnlockManager::~UnlockManager()
{
    if (unlock_manager == this)
        unlock_manager = nullptr;
}

const ChallengeData* UnlockManager::getChallenge(const std::string& id) const
{
    const auto it = m_all_challenges.find(id);
    return it == m_all_challenges.end() ? nullptr : it->second.get();
}

void UnlockManager::addChallenge(std::unique_ptr<ChallengeData> challenge)
{
    const std::string id = challenge->getId();
    m_all_challenges[id] = std::move(challenge);
}

PlayerProfile* UnlockManager::getCurrentPlayer() const
{
    for (unsigned int i = 0; i < UserConfigParams::m_all_players.size(); i++)
    {
        PlayerProfile* p = UserConfigParams::m_all_players.get(i);
        if (p->getUniqueId() == m_current_player_id)
            return p;
    }
    return UserConfigParams::m_all_players.empty() ? nullptr : UserConfigParams::m_all_players.get(0);
}

void UnlockManager::playLockSound() const
{
    if (sfx_manager)
        sfx_manager->quickSound("locked");
}

// GameSlot: solving challenges, giving their rewards and writing a player's progress.
#include "progression/game_slot.hpp"

#include "progression/challenge.hpp"
#include "progression/challenge_data.hpp"
#include "progression/unlock_manager.hpp"
#include "utils/string_utils.hpp"

const int CHALLENGE_POINTS[RaceManager::DIFFICULTY_COUNT] = {8, 9, 10, 0};

namespace
{
const char* boolstr(bool b)
{
    return b ? "true" : "false";
}

/** The text inside an XML comment: "--" (which would end it) and "<" become safe look-alikes. */
std::string commentText(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '<')
            out += '(';
        else if (c == '-' && !out.empty() && out.back() == '-')
            out += '_';
        else
            out += c;
    }
    // A comment cannot end with "-" before its own "-->" either.
    if (!out.empty() && out.back() == '-')
        out.back() = '_';
    return out;
}
} // namespace

GameSlot::GameSlot(const std::string& player_id) : m_player_id(player_id) {}

GameSlot::~GameSlot() = default;

void GameSlot::addChallenge(std::unique_ptr<Challenge> challenge)
{
    const std::string id = challenge->getData()->getId();
    const auto old = m_challenges_state.find(id);
    if (old != m_challenges_state.end() && old->second.get() == m_current_challenge)
        m_current_challenge = nullptr;
    m_challenges_state[id] = std::move(challenge);
}

Challenge* GameSlot::getChallenge(const std::string& id) const
{
    const auto it = m_challenges_state.find(id);
    return it == m_challenges_state.end() ? nullptr : it->second.get();
}

bool GameSlot::isSolvedAtAnyDifficulty(const std::string& challenge_id) const
{
    const Challenge* c = getChallenge(challenge_id);
    return c && c->isSolvedAtAnyDifficulty();
}

void GameSlot::setCurrentChallenge(const std::string& challenge_id)
{
    m_current_challenge = challenge_id.empty() ? nullptr : getChallenge(challenge_id);
}

void GameSlot::computeActive()
{
    m_points = 0;
    m_num_easy = 0;
    m_num_medium = 0;
    m_num_hard = 0;
    m_locked_features.clear();

    // Unsolved challenges lock their rewards first, so that a reward shared with a solved
    // challenge ends unlocked whatever the order of the challenge ids.
    for (const auto& entry : m_challenges_state)
        if (!entry.second->isSolvedAtAnyDifficulty())
            lockFeature(entry.second.get());

    for (const auto& entry : m_challenges_state)
    {
        Challenge* c = entry.second.get();
        if (c->isSolvedAtAnyDifficulty())
        {
            if (c->isSolved(RaceManager::DIFFICULTY_EASY))
                unlockFeature(c, RaceManager::DIFFICULTY_EASY, false);
            if (c->isSolved(RaceManager::DIFFICULTY_MEDIUM))
                unlockFeature(c, RaceManager::DIFFICULTY_MEDIUM, false);
            if (c->isSolved(RaceManager::DIFFICULTY_HARD))
                unlockFeature(c, RaceManager::DIFFICULTY_HARD, false);

            if (c->isSolved(RaceManager::DIFFICULTY_HARD))
            {
                m_points += CHALLENGE_POINTS[RaceManager::DIFFICULTY_HARD];
                m_num_hard++;
            }
            else if (c->isSolved(RaceManager::DIFFICULTY_MEDIUM))
            {
                m_points += CHALLENGE_POINTS[RaceManager::DIFFICULTY_MEDIUM];
                m_num_medium++;
            }
            else
            {
                m_points += CHALLENGE_POINTS[RaceManager::DIFFICULTY_EASY];
                m_num_easy++;
            }
        }

        if (c->isSolved(RaceManager::DIFFICULTY_HARD))
            continue;
        c->setActive(RaceManager::DIFFICULTY_HARD);
        if (c->isSolved(RaceManager::DIFFICULTY_MEDIUM))
            continue;
        c->setActive(RaceManager::DIFFICULTY_MEDIUM);
        if (c->isSolved(RaceManager::DIFFICULTY_EASY))
            continue;
        c->setActive(RaceManager::DIFFICULTY_EASY);
    }

    // Challenges the player has not got the trophies for keep their track or grand prix locked.
    for (const auto& entry : m_challenges_state)
    {
        const ChallengeData* data = entry.second->getData();
        if (data->getNumTrophies() <= m_points)
            continue;
        if (data->getMajorMode() == ChallengeData::MAJOR_SINGLE_RACE)
            m_locked_features[data->getTrackId()] = true;
        else if (data->getMajorMode() == ChallengeData::MAJOR_GRAND_PRIX)
            m_locked_features[data->getGPId()] = true;
    }
    m_recently_unlocked.clear();
}

void GameSlot::lockFeature(const Challenge* c)
{
    for (const ChallengeData::UnlockableFeature& feature : c->getData()->getFeatures())
        m_locked_features[feature.m_name] = true;
}

void GameSlot::unlockFeature(Challenge* c, RaceManager::Difficulty d, bool do_save)
{
    // Every reward is given, also when an earlier one is already open (shared with another
    // challenge): stopping there would leave the later ones locked for good.
    bool opened = false;
    for (const ChallengeData::UnlockableFeature& feature : c->getData()->getFeatures())
        opened |= m_locked_features.erase(feature.m_name) > 0;
    // Solving a harder difficulty of a challenge whose rewards were open already is no news.
    if (opened || (c->getData()->getFeatures().empty() && !c->isSolvedAtAnyDifficulty()))
        m_recently_unlocked.push_back(c->getData());
    c->setSolved(d);
    if (do_save && unlock_manager)
        unlock_manager->save();
}

void GameSlot::raceFinished()
{
    if (!m_current_challenge || !race_manager)
        return;
    const RaceManager::Difficulty d = race_manager->getDifficulty();
    if (m_current_challenge->isActive(d) && m_current_challenge->getData()->isChallengeFulfilled())
        solveCurrentChallenge(d);
}

void GameSlot::solveCurrentChallenge(RaceManager::Difficulty d)
{
    const size_t news = m_recently_unlocked.size();
    unlockFeature(m_current_challenge, d, true);
    if (m_recently_unlocked.size() != news)
        return; // the reward scene follows, and its end recomputes the slot
    // A harder difficulty of a challenge won before: no reward scene follows, but the challenge
    // now brings the points of its new trophy at once (the overworld showed the old total until
    // the next start), and a track or grand prix those points reach opens with them. The list of
    // rewards not shown yet survives the recomputation.
    const std::vector<const ChallengeData*> pending = m_recently_unlocked;
    computeActive();
    m_recently_unlocked = pending;
}

void GameSlot::grandPrixFinished()
{
    if (m_current_challenge && race_manager)
    {
        const RaceManager::Difficulty d = race_manager->getDifficulty();
        if (m_current_challenge->isActive(d) && m_current_challenge->getData()->isGPFulfilled())
            solveCurrentChallenge(d);
    }
    if (race_manager)
        race_manager->setEnergyTarget(0);
}

void GameSlot::save(std::ostream& out, const std::string& name) const
{
    out << "    <gameslot playerID=\"" << StringUtils::escapeXmlAttribute(m_player_id) << "\" kart=\""
        << StringUtils::escapeXmlAttribute(m_kart_ident) << "\" firstTime=\"" << boolstr(m_first_time) << "\"> <!-- "
        << commentText(name) << " -->\n";
    for (const auto& entry : m_challenges_state)
        entry.second->save(out);
    out << "    </gameslot>\n";
}

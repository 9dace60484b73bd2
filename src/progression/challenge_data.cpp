// ChallengeData: reading a ".challenge" file, setting up its race and testing the result.
#include "progression/challenge_data.hpp"

#include "config/qvr_config.hpp"
#include "io/xml_node.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/grand_prix_data.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/linear_world.hpp"
#include "race/world.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace
{
// Turns a challenge's XML into a checked record, writes that record into the race manager, and
// later compares a finished race or grand prix with it. Bad values throw while the file is being
// read, so a broken file yields no object. The lookups give null when their manager does not
// exist, and callers treat that like an unknown id; tracks, karts and grands prix must therefore
// be loaded before a file that refers to them. Rewards collect in file order and become text only
// when they are announced.
const Track* findTrack(const std::string& id)
{
    return track_manager ? track_manager->getTrack(id) : nullptr;
}

const KartProperties* findKart(const std::string& id)
{
    return kart_properties_manager ? kart_properties_manager->getKart(id) : nullptr;
}

const GrandPrixData* findGrandPrix(const std::string& id)
{
    return grand_prix_manager ? grand_prix_manager->getGrandPrix(id) : nullptr;
}

/** The most karts a race can hold; a challenge asking for more is refused (starting it would
 *  build that many karts). */
int maxKarts()
{
    // A missing configuration, or one whose limit is below 1, falls back to 20, so the range test
    // in read() can accept at least one kart.
    return qvr_config && qvr_config->m_max_karts >= 1 ? qvr_config->m_max_karts : 20;
}

// Challenge files also come with downloaded tracks and karts, so every number is checked
// against what a race can use before anything is built from it.
constexpr int MAX_LAPS = 99;
// This is 86400 seconds, small enough for a float to hold each whole second up to it exactly, so
// the int to float conversion in read() loses nothing.
constexpr int MAX_TIME = 24 * 60 * 60; // seconds
constexpr int MAX_ENERGY = 1000;
constexpr int MAX_TROPHIES = 100000;
} // namespace

// The name is stored before anything else because read() derives the id from it and error() puts
// it into its messages. The unique_ptr frees the XML tree on the throwing paths too.
ChallengeData::ChallengeData(const std::string& filename)
{
    m_filename = filename;
    // XMLNode throws std::runtime_error itself when the file cannot be opened.
    std::unique_ptr<XMLNode> root(new XMLNode(filename));
    if (root->getName() != "challenge")
        throw std::runtime_error("Couldn't load challenge '" + filename + "': no challenge node.");
    read(*root);
}

// Goes through the file in dependent steps: version first, then the modes, which decide which
// nodes and attributes are mandatory, then the three levels and the rewards. Optional attributes
// rely on the members' defaults, so this is meant to run once on a fresh record.
void ChallengeData::read(const XMLNode& root)
{
    // The id comes from the file name, not from the XML. Challenge::save uses it as an element
    // name, so a file name has to be usable as one, and renaming a file makes Challenge::load miss
    // the flags saved under the old name.
    m_id = StringUtils::removeExtension(StringUtils::getBasename(m_filename));
    root.get("version", &m_version);
    // Only the file name, id and version are set at this point, so the version test can depend on
    // nothing else. On return the remaining members still have their defaults and the object
    // exists without an exception.
    if (!UnlockManager::isSupportedVersion(*this))
    {
        std::fprintf(stderr,
                     "[ChallengeData] WARNING: challenge <%s> is older or newer than this version of QVR, "
                     "will be ignored.\n",
                     m_filename.c_str());
        return;
    }

    const XMLNode* mode_node = root.getNode("mode");
    if (!mode_node)
        throw std::runtime_error("Challenge file " + m_filename + " has no <mode> node!");
    std::string mode;
    mode_node->get("major", &mode);
    if (mode == "grandprix")
        m_mode = MAJOR_GRAND_PRIX;
    else if (mode == "single")
        m_mode = MAJOR_SINGLE_RACE;
    else if (mode == "any")
        m_mode = MAJOR_ANY;
    else
        error("major");
    mode.clear();
    mode_node->get("minor", &mode);
    if (mode == "timetrial")
        m_minor = RaceManager::MINOR_MODE_TIME_TRIAL;
    else if (mode == "quickrace")
        m_minor = RaceManager::MINOR_MODE_NORMAL_RACE;
    else if (mode == "followtheleader")
        m_minor = RaceManager::MINOR_MODE_FOLLOW_LEADER;
    else
        error("minor");

    const XMLNode* track_node = root.getNode("track");
    const XMLNode* gp_node = root.getNode("grandprix");
    // A node is demanded only by the mode that needs it; a challenge with major mode "any" passes
    // with neither.
    if (m_mode == MAJOR_SINGLE_RACE && !track_node)
        throw std::runtime_error("Challenge file " + m_filename + " has no <track> node!");
    if (m_mode == MAJOR_GRAND_PRIX && !gp_node)
        throw std::runtime_error("Challenge file " + m_filename + " has no <grandprix> node!");
    if (track_node)
    {
        // The track must be known already while the file is read. A grand prix id is merely stored
        // here, and its existence is tested later by check() and setRace().
        if (!track_node->get("id", &m_track_id) || !findTrack(m_track_id))
            error("track");
        // Laps may be left out only in follow-the-leader, where the count then stays at -1. A
        // count that is given must be from 1 to 99 in every mode: 0 and 100 are both refused.
        if (!track_node->get("laps", &m_num_laps))
        {
            if (m_minor != RaceManager::MINOR_MODE_FOLLOW_LEADER)
                error("laps");
        }
        else if (m_num_laps < 1 || m_num_laps > MAX_LAPS)
            error("laps");
    }
    else if (gp_node)
    {
        if (!gp_node->get("id", &m_gp_id))
            error("grandprix");
    }

    const XMLNode* requirements = root.getNode("requirements");
    if (!requirements)
        throw std::runtime_error("Challenge file " + m_filename + " has no <requirements> node!");
    requirements->get("trophies", &m_num_trophies);
    if (m_num_trophies < 0 || m_num_trophies > MAX_TROPHIES)
        error("trophies");

    // The array order has to match the difficulty values, because d indexes the per-difficulty
    // members directly. The best difficulty has no element in the file and keeps the defaults from
    // the class.
    const char* const difficulties[] = {"easy", "medium", "hard"};
    const XMLNode* levels[3];
    for (int d = 0; d < 3; d++)
        levels[d] = root.getNode(difficulties[d]);
    if (!levels[0] || !levels[1] || !levels[2])
        error("<easy> or <medium> or <hard>");
    for (int d = 0; d < 3; d++)
    {
        const XMLNode* karts = levels[d]->getNode("karts");
        if (!karts)
            error("<karts .../>");
        // The kart count is read before the position because it is the upper limit for it: with 4
        // karts, position 4 is accepted and position 5 is an error.
        if (!karts->get("number", &m_num_karts[d]) || m_num_karts[d] < 1 || m_num_karts[d] > maxKarts())
            error("karts");
        karts->get("aiIdent", &m_ai_kart_ident[d]);
        std::string power;
        // An unknown power only prints a warning and leaves the value at 0, which setRace() and
        // isChallengeFulfilled() take as no superpower.
        if (karts->get("superPower", &power))
        {
            if (power == "zorvekBoss")
                m_ai_superpower[d] = 1;
            else
                std::fprintf(stderr, "[ChallengeData] WARNING: Unknown A superpower '%s'\n", power.c_str());
        }

        const XMLNode* need = levels[d]->getNode("requirements");
        if (!need)
            error("<requirements .../>");
        // Follow-the-leader and grand prix files must state a position. In other modes it may be
        // missing and stays at -1, provided that a time is given further down.
        if (!need->get("position", &m_position[d]) &&
            (m_minor == RaceManager::MINOR_MODE_FOLLOW_LEADER || m_mode == MAJOR_GRAND_PRIX))
            error("position");
        // -1 is the value of a missing requirement; 0 asks for no particular position.
        if (m_position[d] < -1 || m_position[d] > m_num_karts[d])
            error("position");
        int time = -1;
        if (need->get("time", &time))
        {
            if (time < -1 || time > MAX_TIME)
                error("time");
            m_time[d] = float(time);
        }
        // Each level needs a position or a time; energy alone is not enough. Position 0 without a
        // time passes, since only negative values count as missing, while -1 for both is refused.
        if (m_time[d] < 0.0f && m_position[d] < 0)
            error("position/time");
        if (need->get("energy", &m_energy[d]) && (m_energy[d] < -1 || m_energy[d] > MAX_ENERGY))
            error("energy");
    }

    // Goes over all children because a challenge may have several unlock entries. The attributes
    // are tried in a fixed order and the first one found wins, so one entry gives at most one
    // reward even if it has two attributes.
    for (unsigned int i = 0; i < root.getNumNodes(); i++)
    {
        const XMLNode* unlock = root.getNode(i);
        if (unlock->getName() != "unlock")
            continue;
        std::string value;
        if (unlock->get("kart", &value))
            setUnlocks(value, REWARD_KART);
        else if (unlock->get("track", &value))
            addUnlockTrackReward(value);
        else if (unlock->get("gp", &value))
            setUnlocks(value, REWARD_GP);
        else if (unlock->get("mode", &value))
            setUnlocks(value, REWARD_MODE);
        else if (unlock->get("difficulty", &value))
            setUnlocks(value, REWARD_DIFFICULTY);
        else
        {
            // Challenge files also come with downloaded tracks and karts: one broken file drops
            // that challenge, never the game.
            std::fprintf(stderr, "[ChallengeData] unknown unlock entry.\n"
                                 "Must be one of kart, track, gp, mode, difficulty.\n");
            throw std::runtime_error("Challenge file " + m_filename +
                                     " has an <unlock> entry without kart, track, gp, mode or difficulty.");
        }
    }

    // Only a challenge with a track node gets this text; for the others the description stays
    // empty.
    if (track_node)
        // I18N: in a challenge's description; %i is the number of laps
        m_challenge_description = _("Laps : %i", m_num_laps) + L"\n";
}

// Since this does not return, read() can call it as the last branch of a choice and go on as if
// the value were valid, for example when it dereferences the level nodes.
void ChallengeData::error(const char* id) const
{
    const std::string message =
        std::string("Undefined or incorrect value for '") + id + "' in challenge file '" + m_filename + "'.";
    std::printf("ChallengeData : %s\n", message.c_str());
    throw std::runtime_error(message);
}

// Looks the ids up again at the time of the call, so it needs the managers to be filled by then. A
// challenge with major mode "any" has nothing to look up and passes.
void ChallengeData::check() const
{
    if (m_mode == MAJOR_GRAND_PRIX)
    {
        const GrandPrixData* gp = findGrandPrix(m_gp_id);
        if (!gp || !gp->checkConsistency(false))
            error("gp");
    }
    else if (m_mode == MAJOR_SINGLE_RACE)
    {
        if (!findTrack(m_track_id))
            error("track");
    }
}

// Unknown ids are treated differently by kind: an unknown kart drops just that reward, whereas an
// unknown grand prix throws out of the reader and so costs the whole challenge. An empty id adds
// nothing.
void ChallengeData::setUnlocks(const std::string& id, RewardType reward)
{
    if (id.empty())
        return;
    switch (reward)
    {
    case REWARD_TRACK:
        // Track rewards are added by the reader itself.
        break;
    case REWARD_GP:
        addUnlockGPReward(id);
        break;
    case REWARD_MODE:
    {
        const char* name = nullptr;
        if (id == IDENT_STD)
            name = "Normal Race";
        else if (id == IDENT_TTRIAL)
            name = "Time Trial";
        else if (id == IDENT_FTL)
            name = "Follow the Leader";
        else if (id == IDENT_STRIKES)
            name = "3 Strikes Battle";
        else if (id == IDENT_EASTER)
            name = "Egg Hunt";
        else if (id == IDENT_SOCCER)
            name = "Soccer";
        // A mode id that matches none of the known ones is still added as a reward, with an empty
        // display name.
        addUnlockModeReward(id, name ? _(name) : irr::core::stringw());
        break;
    }
    case REWARD_KART:
    {
        const KartProperties* kart = findKart(id);
        if (!kart)
        {
            std::fprintf(stderr, "Challenge refers to kart %s, which is unknown. Ignoring reward.\n", id.c_str());
            return;
        }
        addUnlockKartReward(id, _LTR(kart->getName()));
        break;
    }
    case REWARD_DIFFICULTY:
        // The id itself serves as the display name here, so the announcement shows it
        // untranslated.
        addUnlockDifficultyReward(id, irr::core::stringw(id.c_str()));
        break;
    }
}

void ChallengeData::addUnlockTrackReward(const std::string& track_name)
{
    if (!findTrack(track_name))
        throw std::runtime_error(StringUtils::insertValues("Challenge refers to unknown track <%s> in '%s'", track_name,
                                                          m_filename));
    // The display name stays empty because getUnlockedMessage() fetches the track's name when the
    // message is built.
    m_features.push_back({track_name, irr::core::stringw(), REWARD_TRACK});
}

void ChallengeData::addUnlockGPReward(const std::string& gp_name)
{
    if (!findGrandPrix(gp_name))
        throw std::runtime_error(StringUtils::insertValues("Challenge refers to unknown Grand Prix <%s> in '%s'", gp_name,
                                                          m_filename));
    m_features.push_back({gp_name, irr::core::stringw(), REWARD_GP});
}

void ChallengeData::addUnlockModeReward(const std::string& mode_name, const irr::core::stringw& user_mode_name)
{
    m_features.push_back({mode_name, user_mode_name, REWARD_MODE});
}

// Throws for an unknown kart, unlike setUnlocks(), which has already skipped such karts before it
// calls this.
void ChallengeData::addUnlockKartReward(const std::string& kart_name, const irr::core::stringw& user_name)
{
    try
    {
        if (!kart_properties_manager)
            throw std::runtime_error("no karts");
        // The result is not used; the call is there for the exception it raises, which is turned
        // into a message that names the kart.
        kart_properties_manager->getKartId(kart_name);
    }
    catch (std::exception&)
    {
        throw std::runtime_error(StringUtils::insertValues("Challenge refers to unknown kart <%s>", kart_name));
    }
    m_features.push_back({kart_name, user_name, REWARD_KART});
}

void ChallengeData::addUnlockDifficultyReward(const std::string& id, const irr::core::stringw& user_name)
{
    m_features.push_back({id, user_name, REWARD_DIFFICULTY});
}

// Tracks, grands prix and karts are looked up by id at the time of the call, so the text uses
// their current names; for a kart the stored display name is not consulted. Modes and difficulties
// have no such lookup and use the name stored with the reward.
irr::core::stringw ChallengeData::UnlockableFeature::getUnlockedMessage() const
{
    switch (m_type)
    {
    case REWARD_TRACK:
    {
        const Track* track = findTrack(m_name);
        if (!track)
            return L"????";
        return _("New track '%s' now available", _LTR(track->getName()));
    }
    case REWARD_GP:
    {
        const GrandPrixData* gp = findGrandPrix(m_name);
        if (!gp)
            return L"????";
        return _("New Grand Prix '%s' now available", gp->getName());
    }
    case REWARD_MODE:
        return _("New game mode '%s' now available", m_user_name);
    case REWARD_KART:
    {
        const KartProperties* kart = findKart(m_name);
        if (!kart)
            return L"????";
        return _("New kart '%s' now available", _LTR(kart->getName()));
    }
    case REWARD_DIFFICULTY:
        return _("New difficulty '%s' now available", m_user_name);
    }
    return irr::core::stringw();
}

// Needs an existing race manager. Call it before the race starts, because isChallengeFulfilled()
// and isGPFulfilled() later read the difficulty and superpower back from there.
void ChallengeData::setRace(RaceManager::Difficulty d) const
{
    const int i = index(d);
    if (m_mode == MAJOR_GRAND_PRIX)
    {
        const GrandPrixData* gp = findGrandPrix(m_gp_id);
        if (!gp)
        {
            Log::error("challenge_data", "Challenge '%s' names the unknown grand prix '%s'; no race is set up.",
                       m_id.c_str(), m_gp_id.c_str());
            // Leaves before the first setter, so the race manager keeps its previous settings in
            // full, the AI ones included.
            return;
        }
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_GRAND_PRIX);
        race_manager->setMinorMode(m_minor);
        race_manager->setGrandPrix(*gp);
        race_manager->setDifficulty(d);
        race_manager->setNumKarts(m_num_karts[i]);
        race_manager->setNumLocalPlayers(1);
    }
    else if (m_mode == MAJOR_SINGLE_RACE)
    {
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
        race_manager->setMinorMode(m_minor);
        race_manager->setTrack(m_track_id);
        race_manager->setNumLaps(m_num_laps);
        race_manager->setNumKarts(m_num_karts[i]);
        race_manager->setNumLocalPlayers(1);
        // The energy target is handed over even when it is -1, but the time target below only when
        // the level has one.
        race_manager->setEnergyTarget(m_energy[i]);
        race_manager->setDifficulty(d);
        if (m_time[i] >= 0.0f)
            race_manager->setTimeTarget(m_time[i]);
    }
    else
    {
        Log::error("challenge_data", "Invalid mode %d in setRace.", int(m_mode));
    }
    // Applies to single races and grands prix alike. An empty kart name or a superpower of 0 means
    // that the level asks for nothing special, and the setter is not called.
    if (!m_ai_kart_ident[i].empty())
        race_manager->setAIKartOverride(m_ai_kart_ident[i]);
    if (m_ai_superpower[i] != 0)
        race_manager->setAISuperPower(m_ai_superpower[i]);
}

// Tests one requirement after another and gives up at the first that fails. Only the first
// player's kart counts, and the level is chosen by the race manager's current difficulty. A grand
// prix challenge is never decided here but in isGPFulfilled().
bool ChallengeData::isChallengeFulfilled() const
{
    if (m_mode == MAJOR_GRAND_PRIX)
        return false;
    World* world = World::m_world;
    if (!world || !race_manager)
        return false;
    const int d = index(race_manager->getDifficulty());
    AbstractKart* kart = world->getPlayerKart(0);
    if (!kart || kart->isEliminated())
        return false;
    if (!world->getTrack() || world->getTrack()->getIdent() != m_track_id)
        return false;
    // More opponents than required are fine, fewer are not: a level asking for 4 karts rejects a
    // race with 3.
    if ((int)world->getNumKarts() < m_num_karts[d])
        return false;
    if (m_energy[d] > 0 && kart->getEnergy() < float(m_energy[d]))
        return false;
    // The position is an upper limit: a requirement of 2 accepts first and second place and
    // rejects third. Values of 0 and -1 skip the test.
    if (m_position[d] > 0 && kart->getPosition() > m_position[d])
        return false;
    // Follow-the-leader ends here, so laps, time and superpower are not tested for it. This return
    // has to stay ahead of the lap test because such a challenge may have a lap count of -1.
    if (m_minor == RaceManager::MINOR_MODE_FOLLOW_LEADER)
        return true;
    // Laps are compared only in worlds that count them; the cast gives null for other worlds and
    // the test is skipped. The count must match exactly, so in a 3-lap challenge both 2 and 4
    // fail.
    if (const LinearWorld* linear = dynamic_cast<const LinearWorld*>(world))
    {
        if (linear->getLapForKart(kart->getWorldKartId()) != m_num_laps)
            return false;
    }
    // The limit itself still counts: with 90 seconds, a finish at 90.0 passes and one at 90.5
    // fails.
    if (m_time[d] > 0.0f && kart->getFinishTime() > m_time[d])
        return false;
    if (m_ai_superpower[d] != 0)
        return race_manager->getAISuperPower() == m_ai_superpower[d];
    return true;
}

// The conditions are evaluated left to right, so the grand prix is read only once the major mode
// is known to be grand prix. More than one player rules out success, and the local player must
// hold rank 0 in the overall standing.
bool ChallengeData::isGPFulfilled() const
{
    if (!race_manager)
        return false;
    const int d = index(race_manager->getDifficulty());
    return race_manager->getMajorMode() == RaceManager::MAJOR_MODE_GRAND_PRIX &&
           race_manager->getMinorMode() == m_minor && race_manager->getGrandPrix().getId() == m_gp_id &&
           race_manager->getNumberOfKarts() >= (unsigned int)m_num_karts[d] && race_manager->getNumPlayers() <= 1 &&
           race_manager->getLocalPlayerGPRank(0) == 0;
}

// UnlockManager: reading the challenges, keeping one game slot per player and the progress file.
#include "progression/unlock_manager.hpp"

#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "io/file_manager.hpp"
#include "io/safe_file_writer.hpp"
#include "io/xml_cut_short.hpp"
#include "io/xml_node.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/challenge.hpp"
#include "progression/challenge_data.hpp"
#include "tracks/track_manager.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

// Collects the challenges from the data, track and kart folders and tracks each player's progress
// in them. The challenge data lives in one map by id, and each player's game slot holds a
// Challenge object for every entry, pointing into that map. So challenges are read before the
// slots are loaded, and slots are destroyed before the challenges. Progress goes to one XML file,
// which load() reads and save() rewrites as a whole. The add and delete helpers for slots only
// report a change; saving is up to their caller.
UnlockManager* unlock_manager = nullptr;

namespace
{
/** Challenge ids become element names of the progress file: only letters, digits, '_' and '-',
 *  and not starting with a digit or '-'. */
bool isUsableId(const std::string& id)
{
    // The empty test comes first because the others read id[0]. "fast2" passes, "2fast" does not.
    if (id.empty() || (id[0] >= '0' && id[0] <= '9') || id[0] == '-')
        return false;
    for (char c : id)
    {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok)
            return false;
    }
    return true;
}
} // namespace

UnlockManager::UnlockManager()
{
    // The challenge reader asks the manager which versions it supports.
    unlock_manager = this;
    m_current_slot_id.clear();
    // The sound, file, track and kart managers may each be null here; the step that needs one is
    // then left out.
    if (sfx_manager)
        m_locked_sound = sfx_manager->createSoundSource("locked", true);

    if (file_manager)
    {
        // Without a file manager the name is not set here, and save() refuses to write while it is
        // empty.
        m_filename = file_manager->getChallengeFile("challenges.xml");
        std::set<std::string> names;
        file_manager->listFiles(names, "data/challenges");
        for (const std::string& name : names)
            if (StringUtils::hasSuffix(name, ".challenge"))
                addChallenge(file_manager->getDataFile("challenges/" + name));
    }
    // These folders come after the data folder, and the karts after the tracks. When two files use
    // the same id, the one read later replaces the earlier one.
    if (track_manager)
        readAllChallengesInDirs(track_manager->getTrackDirs());
    if (kart_properties_manager)
        readAllChallengesInDirs(kart_properties_manager->getAllKartDirs());
    // Comes last because a slot gets its Challenge objects from the map as it is now, and only
    // those read their state from the file.
    load();
}

UnlockManager::~UnlockManager()
{
    // Must run while the slots still exist, since their content is what gets written.
    save();
    // Slots point into the challenges: they go first.
    m_game_slots.clear();
    m_all_challenges.clear();
    // Another manager may have taken over the global pointer; then it is left alone.
    if (unlock_manager == this)
        unlock_manager = nullptr;
}

bool UnlockManager::isSupportedVersion(const ChallengeData& challenge)
{
    return challenge.getVersion() == 2;
}

// Returns null for an unknown id. The map keeps ownership, so the pointer ends with the challenge,
// for example when one with the same id replaces it.
const ChallengeData* UnlockManager::getChallenge(const std::string& id) const
{
    const auto it = m_all_challenges.find(id);
    return it == m_all_challenges.end() ? nullptr : it->second.get();
}

void UnlockManager::addChallenge(const std::string& filename)
{
    std::unique_ptr<ChallengeData> challenge;
    try
    {
        challenge = std::make_unique<ChallengeData>(filename);
        // An unsupported version skips the check and is turned away by addOrFreeChallenge(), which
        // prints its own message.
        if (isSupportedVersion(*challenge))
            challenge->check();
    }
    catch (std::runtime_error& e)
    {
        Log::warn("unlock_manager", "An error occurred while loading challenge file '%s' : %s challenge will be ignored.",
                  filename.c_str(), e.what());
        return;
    }
    addOrFreeChallenge(std::move(challenge));
}

void UnlockManager::readAllChallengesInDirs(const std::vector<std::string>& all_dirs)
{
    for (const std::string& dir : all_dirs)
    {
        // The set sorts the names, so the files of a folder are read in the same order on each
        // run.
        std::set<std::string> names;
        if (file_manager)
            file_manager->listFiles(names, dir, /*is_full_path*/ true);
        for (const std::string& name : names)
        {
            if (!StringUtils::hasSuffix(name, ".challenge"))
                continue;
            const std::string path = dir + "/" + name;
            // Only tests whether the file can be opened; one that cannot is passed over without a
            // warning.
            std::FILE* file = std::fopen(path.c_str(), "r");
            if (!file)
                continue;
            std::fclose(file);
            std::unique_ptr<ChallengeData> challenge;
            try
            {
                challenge = std::make_unique<ChallengeData>(path);
                // A challenge that names a missing grand prix could never be set up: it is
                // refused here rather than when a player picks it.
                if (isSupportedVersion(*challenge))
                    challenge->check();
            }
            catch (std::runtime_error& e)
            {
                Log::warn("unlock_manager", "An error occurred while loading challenge file '%s' : %s.\nChallenge will be ignored.",
                          path.c_str(), e.what());
                continue;
            }
            addOrFreeChallenge(std::move(challenge));
        }
    }
}

// Takes ownership in every case: the challenge ends up in the map, or is freed on return when its
// version or id is refused. The pointer must not be null, as it is used at once.
void UnlockManager::addOrFreeChallenge(std::unique_ptr<ChallengeData> challenge)
{
    if (!isSupportedVersion(*challenge))
    {
        std::printf("[challenge] Challenge '%s' is not supported - ignored.\n", challenge->getId().c_str());
        return;
    }
    if (!isUsableId(challenge->getId()))
    {
        Log::warn("unlock_manager",
                  "Challenge file '%s': the name '%s' may only hold letters, digits, '_' and '-'. Challenge will be "
                  "ignored.",
                  challenge->getFilename().c_str(), challenge->getId().c_str());
        return;
    }
    // Id and raw pointer are taken before the move, which leaves `challenge` empty. The object
    // itself does not move, so `data` stays valid for the slots.
    const std::string id = challenge->getId();
    const ChallengeData* data = challenge.get();
    // A replaced challenge stays alive until no slot points to it any more.
    std::unique_ptr<ChallengeData> replaced = std::move(m_all_challenges[id]);
    m_all_challenges[id] = std::move(challenge);
    // Slots that already exist need an entry for the new challenge as well. During construction
    // there are none yet; newSlot() covers those made later.
    for (auto& entry : m_game_slots)
    {
        entry.second->addChallenge(std::make_unique<Challenge>(data));
        entry.second->computeActive();
    }
}

// The entry for a ready-made challenge. Null is ignored, and check() is not called here, unlike
// for challenges read from files.
void UnlockManager::addChallenge(std::unique_ptr<ChallengeData> challenge)
{
    if (challenge)
        addOrFreeChallenge(std::move(challenge));
}

// The slot is neither stored in m_game_slots nor has its active challenges worked out. Callers do
// both, load() only after it has filled in the saved state.
std::unique_ptr<GameSlot> UnlockManager::newSlot(const std::string& player_id) const
{
    auto slot = std::make_unique<GameSlot>(player_id);
    for (const auto& entry : m_all_challenges)
        slot->addChallenge(std::make_unique<Challenge>(entry.second.get()));
    return slot;
}

void UnlockManager::keepBackup() const
{
    std::error_code error;
    // Tries ".bak" and then ".bak.1" to ".bak.9", ten names in all. If ".bak" and ".bak.1" exist,
    // the copy becomes ".bak.2".
    for (int n = 0; n <= 9; n++)
    {
        const std::string backup = m_filename + ".bak" + (n == 0 ? std::string() : "." + std::to_string(n));
        if (std::filesystem::exists(backup, error))
            continue;
        // An existing file is never overwritten: with this option it counts as an error. A failed
        // copy is only logged, and no further name is tried.
        std::filesystem::copy_file(m_filename, backup, std::filesystem::copy_options::none, error);
        if (error)
            Log::warn("unlock_manager", "Could not keep the unreadable progress file '%s' as '%s': %s",
                      m_filename.c_str(), backup.c_str(), error.message().c_str());
        else
            Log::warn("unlock_manager", "The unreadable progress file '%s' was kept as '%s'.", m_filename.c_str(),
                      backup.c_str());
        return;
    }
    Log::warn("unlock_manager", "The unreadable progress file '%s' was not kept: all backups are in use.",
              m_filename.c_str());
}

// Fills the slots from the progress file and then adds those missing for known players. With no
// readable file it starts with fresh slots and writes them out at once.
void UnlockManager::load()
{
    std::unique_ptr<XMLNode> root;
    std::error_code error;
    // Passing an error code keeps exists() from throwing; a failed query then counts as no file.
    const bool exists = !m_filename.empty() && std::filesystem::exists(m_filename, error);
    bool cut_short = false;
    if (exists && file_manager)
        root.reset(XMLCut::readPrefix(m_filename, &cut_short));
    // The root name is tested here too, so a cut file with another root is backed up once, by the
    // branch below, and not twice.
    if (root && cut_short && root->getName() == "challenges")
    {
        // The progress read before the cut is kept, and the whole file is copied before the
        // next save rewrites it without the rest.
        Log::warn("unlock_manager", "The progress file '%s' ends in the middle; the progress read "
                  "before the cut is kept.", m_filename.c_str());
        keepBackup();
    }
    if (!root || root->getName() != "challenges")
    {
        // A file that is there but cannot be read may still hold the player's progress: a copy is
        // kept before the new file replaces it.
        if (exists)
            keepBackup();
        Log::info("unlock_manager", "Challenge file '%s' will be created.", m_filename.c_str());
        createSlotsIfNeeded();
        save();
        return;
    }

    std::vector<XMLNode*> slots;
    root->getNodes("gameslot", slots);
    for (const XMLNode* node : slots)
    {
        std::string player_id;
        // Without an id the slot cannot be matched to a player. As it never enters the map, the
        // next save leaves it out.
        if (!node->get("playerID", &player_id))
        {
            Log::warn("unlock_manager", "Found game slot without a player ID attached. Discarding it.");
            continue;
        }
        std::unique_ptr<GameSlot> slot = newSlot(player_id);
        std::string kart;
        node->get("kart", &kart);
        slot->setKartIdent(kart);
        // Set beforehand so that a slot without this attribute counts as a first-time player.
        bool first_time = true;
        node->get("firstTime", &first_time);
        slot->setFirstTime(first_time);
        // Each challenge picks its own state out of the slot's element. This has to be done before
        // computeActive(), which would otherwise work on the state of a new slot.
        for (const auto& entry : slot->getChallengeState())
            entry.second->load(node);
        slot->computeActive();
        // A later slot with the same id replaces (and frees) the earlier one.
        m_game_slots[player_id] = std::move(slot);
    }
    // Saves only when a player had no slot. Slots without a matching profile stay in the map until
    // deleteSlotsIfNeeded() is called.
    if (createSlotsIfNeeded())
        save();
}

// Writes all slots to a temporary file through SafeFileWriter and returns whether that worked.
// Without a file name it returns false and logs nothing.
bool UnlockManager::save()
{
    if (m_filename.empty())
        return false;
    std::string error;
    const bool saved = SafeFileWriter::save(
        m_filename,
        [this](const std::string& temporary)
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out)
                return false;
            out << "<?xml version=\"1.0\"?>\n";
            out << "<challenges>\n";
            for (const auto& entry : m_game_slots)
            {
                // The name is looked up anew from the profiles. A slot whose player is gone is
                // still written, under this fallback; load() goes by the player id and does not
                // read the name.
                std::string name = "unknown player";
                for (unsigned int i = 0; i < UserConfigParams::m_all_players.size(); i++)
                {
                    const PlayerProfile* profile = UserConfigParams::m_all_players.get(i);
                    if (profile->getUniqueId() == entry.first)
                    {
                        name = Translations::wideToUtf8(profile->getName());
                        break;
                    }
                }
                entry.second->save(out, name);
            }
            out << "</challenges>\n\n";
            // Output is buffered, so an error such as a full disk may show only now. Flushing
            // first lets the returned stream state include it.
            out.flush();
            return bool(out);
        },
        &error);
    if (!saved)
        Log::warn("unlock_manager", "Failed to open '%s' for writing, challenges won't be saved\n%s",
                  m_filename.c_str(), error.c_str());
    return saved;
}

// Gives every profile without a slot a fresh one and leaves existing slots untouched. The result
// tells the caller whether there is something to save.
bool UnlockManager::createSlotsIfNeeded()
{
    bool changed = false;
    for (unsigned int i = 0; i < UserConfigParams::m_all_players.size(); i++)
    {
        const std::string id = UserConfigParams::m_all_players.get(i)->getUniqueId();
        if (m_game_slots.count(id))
            continue;
        std::unique_ptr<GameSlot> slot = newSlot(id);
        slot->computeActive();
        m_game_slots[id] = std::move(slot);
        changed = true;
    }
    return changed;
}

bool UnlockManager::deleteSlotsIfNeeded()
{
    bool changed = false;
    // The loop head has no step because erase() already returns the next element; stepping again
    // would skip one.
    for (auto it = m_game_slots.begin(); it != m_game_slots.end();)
    {
        bool has_profile = false;
        // The search ends at the first matching profile. With an empty player list it never runs,
        // so every slot is removed.
        for (unsigned int i = 0; i < UserConfigParams::m_all_players.size() && !has_profile; i++)
            has_profile = UserConfigParams::m_all_players.get(i)->getUniqueId() == it->first;
        if (has_profile)
        {
            ++it;
            continue;
        }
        it = m_game_slots.erase(it);
        changed = true;
    }
    return changed;
}

// Null when the player has no slot. The manager keeps ownership, and the pointer is valid until
// that slot is deleted or replaced.
GameSlot* UnlockManager::getGameSlot(const std::string& player_id) const
{
    const auto it = m_game_slots.find(player_id);
    return it == m_game_slots.end() ? nullptr : it->second.get();
}

GameSlot* UnlockManager::getCurrentGameSlot() const
{
    // A removed slot's id finds nothing, so no pointer to a freed slot is ever handed out.
    return getGameSlot(m_current_slot_id);
}

// Returns null only when there are no players at all. With an unknown current id this gives the
// first player, while getCurrentGameSlot() gives null, so the two need not belong together.
PlayerProfile* UnlockManager::getCurrentPlayer() const
{
    for (unsigned int i = 0; i < UserConfigParams::m_all_players.size(); i++)
    {
        PlayerProfile* profile = UserConfigParams::m_all_players.get(i);
        if (profile->getUniqueId() == m_current_slot_id)
            return profile;
    }
    // The menus start a race for somebody before a story-mode player was chosen: the first one.
    return UserConfigParams::m_all_players.empty() ? nullptr : UserConfigParams::m_all_players.get(0);
}

void UnlockManager::updateActiveChallengeList()
{
    if (GameSlot* slot = getCurrentGameSlot())
        slot->computeActive();
}

// Appends to both lists what opened between the two point counts, and keeps what they already
// hold. Without a current slot they stay unchanged.
void UnlockManager::findWhatWasUnlocked(int points_before, int points_now, std::vector<std::string>& tracks,
                                        std::vector<std::string>& gps) const
{
    const GameSlot* slot = getCurrentGameSlot();
    if (!slot)
        return;
    for (const auto& entry : m_all_challenges)
    {
        const ChallengeData* c = entry.second.get();
        const int t = c->getNumTrophies();
        // Only a threshold crossed by this gain counts. For 10 trophies, going from 8 to 10
        // passes; going from 10 to 12 does not, as it was reached before.
        if (!(points_before < t && points_now >= t))
            continue;
        // Several challenges may share a track or grand prix (a race and a time trial on one
        // track): what opened is listed once, or the reward scene showed it twice.
        const auto listOnce = [slot](std::vector<std::string>& list, const std::string& id) {
            // Enough points alone do not list an id: it must also be open in the slot, so the
            // slot's state has to be up to date before this call.
            if (!slot->isLocked(id) && std::find(list.begin(), list.end(), id) == list.end())
                list.push_back(id);
        };
        if (c->getMajorMode() == ChallengeData::MAJOR_SINGLE_RACE && !c->getTrackId().empty())
            listOnce(tracks, c->getTrackId());
        else if (c->getMajorMode() == ChallengeData::MAJOR_GRAND_PRIX && !c->getGPId().empty())
            listOnce(gps, c->getGPId());
    }
}

void UnlockManager::playLockSound() const
{
    // The sound is missing when there was no sound manager at construction; the call then does
    // nothing.
    if (m_locked_sound)
        m_locked_sound->play();
}

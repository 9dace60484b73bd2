// RaceManager: the race or grand prix to be driven: modes, participants, tracks, points and times.
#include "race/race_manager.hpp"

#include "config/player_profile.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/message_queue.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/controller.hpp"
#include "network/network_manager.hpp"
#include "progression/game_slot.hpp"
#include "progression/saved_grand_prix.hpp"
#include "progression/unlock_manager.hpp"
#include "race/cutscene_world.hpp"
#include "race/kart_choice.hpp"
#include "race/demo_world.hpp"
#include "race/overworld.hpp"
#include "race/profile_world.hpp"
#include "race/standard_race.hpp"
#include "race/tutorial_world.hpp"
#include "race/follow_the_leader.hpp"
#include "race/three_strikes_battle.hpp"
#include "race/soccer_world.hpp"
#include "race/easter_egg_hunt.hpp"
#include "race/world.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/log.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <iostream>
#include <stdexcept>

// Holds the setup of the coming race and leads a single race or a grand prix from start to end.
// startSingleRace and startGP store mode and tracks and hand over to startNew, which evens out the
// lists and builds m_kart_status, the table of points, times and ranks. startNextRace then builds
// the world for the current track, and next goes on to the following track or to exitRace. An
// index into m_kart_status is also the kart's id in the world, so the table is sorted between two
// races, before the new world is built.
RaceManager* race_manager = nullptr;

const std::string IDENT_STD = "STANDARD";
const std::string IDENT_TTRIAL = "STD_TIMETRIAL";
const std::string IDENT_FTL = "FOLLOW_LEADER";
const std::string IDENT_STRIKES = "BATTLE_3_STRIKES";
const std::string IDENT_SOCCER = "SOCCER";
const std::string IDENT_EASTER = "EASTER_EGG_HUNT";
const std::string IDENT_OVERWORLD = "OVERWORLD";
const std::string IDENT_CUSTSCENE = "CUTSCENE";

namespace
{
// Without a network manager this host is 0. startNew compares the result with each player's host
// id to tell local from network players.
int myHostId()
{
    return network_manager ? network_manager->getMyHostId() : 0;
}
} // namespace

RaceManager::RaceManager()
{
    // The defaults describe one forward race on one track, so the lists are not empty before a
    // caller chooses something.
    m_num_karts = UserConfigParams::m_num_karts;
    m_reverse_track.push_back(false);
    m_tracks.push_back("jungle");
    m_default_ai_list.clear();
    setNumLocalPlayers(0);
    // The worlds of the race modes; a mode without one cannot be started.
    m_world_factories[MINOR_MODE_NORMAL_RACE] = [] { return new StandardRace(); };
    m_world_factories[MINOR_MODE_TIME_TRIAL] = [] { return new StandardRace(); };
    m_world_factories[MINOR_MODE_TUTORIAL] = [] { return new TutorialWorld(); };
    m_world_factories[MINOR_MODE_OVERWORLD] = [] { return new OverWorld(); };
    m_world_factories[MINOR_MODE_CUTSCENE] = [] { return new CutsceneWorld(); };
    m_world_factories[MINOR_MODE_FOLLOW_LEADER] = [] { return new FollowTheLeaderRace(); };
    m_world_factories[MINOR_MODE_3_STRIKES] = [] { return new ThreeStrikesBattle(); };
    m_world_factories[MINOR_MODE_SOCCER] = [] { return new SoccerWorld(); };
    m_world_factories[MINOR_MODE_EASTER_EGG] = [] { return new EasterEggHunt(); };
}

RaceManager::~RaceManager()
{
    // The global is cleared only if it points to this object, so destroying a second manager
    // leaves the active one in place.
    if (race_manager == this)
        race_manager = nullptr;
}

void RaceManager::setNumPlayers(int n)
{
    // Resizing keeps the entries that still fit and adds default ones at the end. A negative count
    // is taken as 0.
    m_player_karts.resize(n < 0 ? 0 : (size_t)n);
}

void RaceManager::setNumLocalPlayers(unsigned int n)
{
    m_local_player_karts.resize(n);
}

void RaceManager::setPlayerKart(unsigned int i, const RemoteKartInfo& info)
{
    // The index is not checked: i must be below the count given to setNumPlayers before.
    m_player_karts[i] = info;
}

void RaceManager::setLocalKartInfo(unsigned int player_id, const std::string& kart)
{
    // The name comes from the profile active for this player at the time of the call, and is empty
    // if there is none. player_id must be below the count given to setNumLocalPlayers.
    const PlayerProfile* profile = StateManager::get()->getActivePlayerProfile((int)player_id);
    m_local_player_karts[player_id] =
        RemoteKartInfo((int)player_id, kart, profile ? profile->getName() : irr::core::stringw(), myHostId(),
                       SOCCER_TEAM_NONE);
}

void RaceManager::setLocalKartSoccerTeam(unsigned int player_id, SoccerTeam team)
{
    // setLocalKartInfo writes the whole entry with no team, so the team has to be set after it.
    m_local_player_karts[player_id].setSoccerTeam(team);
}

void RaceManager::setTrack(const std::string& track)
{
    // Replaces the whole list, so tracks left from a grand prix are gone. Laps and directions are
    // not touched here.
    m_tracks.clear();
    m_tracks.push_back(track);
    m_energy_target = 0;
}

void RaceManager::setNumKarts(int num)
{
    m_num_karts = num;
    // A new count also drops the kart override and the super power of the computer drivers; a
    // caller who wants them must set them after the count.
    m_ai_kart_override = "";
    m_ai_super_power = 0;
}

// Adds to the list without clearing it, so a second call extends the names of the first. Repeated
// names are kept.
void RaceManager::setDefaultAIKartList(const std::vector<std::string>& ai_list)
{
    for (const std::string& name : ai_list)
    {
        if (!KartChoice::isKnownKart(name))
        {
            Log::warn("RaceManager", "Kart '%s' is unknown and therefore ignored.", name.c_str());
            continue;
        }
        m_default_ai_list.push_back(name);
    }
}

void RaceManager::computeRandomKartList()
{
    // The places the players leave over: 6 karts with 2 players give 4 computer drivers. If the
    // default list holds 3 names, those are used first and 1 more is drawn at random.
    int n = m_num_karts - (int)m_player_karts.size();
    if (UserConfigParams::logMisc())
        std::cout << "AI karts count = " << n << " for m_num_karts=" << m_num_karts
                  << " and m_player_karts.size()=" << m_player_karts.size() << std::endl;
    if (n < 0)
    {
        // More players than karts: n is negative, so subtracting it raises the count. With 2 karts
        // and 4 players n is -2 and the count becomes 4.
        m_num_karts -= n;
        n = 0;
    }
    m_ai_kart_list.clear();
    const int from_default = std::min(n, (int)m_default_ai_list.size());
    for (int i = 0; i < from_default; i++)
        m_ai_kart_list.push_back(m_default_ai_list[i]);
    n -= from_default;
    // The random choice draws from the last used kart group and offers its karts again when it
    // runs out: with a small group computer drivers share karts, also with a player.
    if (n > 0)
        KartChoice::getRandomKartList(n, m_player_karts, &m_ai_kart_list);
    // The override replaces the names but not the number of drivers, so it comes after the list is
    // complete.
    if (!m_ai_kart_override.empty())
        for (std::string& kart : m_ai_kart_list)
            kart = m_ai_kart_override;
}

int RaceManager::getNumLaps() const
{
    // These two modes do not end by laps, so they report a number that is out of reach and ignore
    // the stored list.
    if (m_minor_mode == MINOR_MODE_FOLLOW_LEADER || m_minor_mode == MINOR_MODE_3_STRIKES)
        return 9999;
    // After the last race m_track_number equals the number of tracks; the check then gives 0
    // instead of reading past the end of a list of that length.
    return m_track_number < (int)m_num_laps.size() ? m_num_laps[m_track_number] : 0;
}

// Gives a display name for the modes listed here, and null for the others, such as the tutorial,
// the hub and cutscenes. A caller must check for null before using the text.
const wchar_t* RaceManager::getNameOf(MinorRaceModeType mode)
{
    const char* name = nullptr;
    switch (mode)
    {
    case MINOR_MODE_NORMAL_RACE:
        name = "Normal Race";
        break;
    case MINOR_MODE_TIME_TRIAL:
        name = "Time Trial";
        break;
    case MINOR_MODE_FOLLOW_LEADER:
        name = "Follow the Leader";
        break;
    case MINOR_MODE_3_STRIKES:
        name = "3 Strikes Battle";
        break;
    case MINOR_MODE_SOCCER:
        name = "Soccer";
        break;
    case MINOR_MODE_EASTER_EGG:
        name = "Egg Hunt";
        break;
    default:
        return nullptr;
    }
    if (!translations)
    {
        // Without the translation service the English text is shown; the pointers stay valid.
        static std::map<std::string, irr::core::stringw> untranslated;
        // Entries of a std::map do not move when others are added, and the map is static, so the
        // returned pointer outlives the call. The text is filled in on the first request for a
        // name.
        irr::core::stringw& text = untranslated[name];
        if (text.empty())
            text = irr::core::stringw(name);
        return text.c_str();
    }
    return translations->fribidize(translations->w_gettext(name));
}

void RaceManager::reset()
{
    m_num_finished_karts = 0;
    m_num_finished_players = 0;
}

// An empty factory removes the mode; startNextRace then reports an error for it instead of
// building a world.
void RaceManager::setWorldFactory(MinorRaceModeType mode, const WorldFactory& factory)
{
    if (factory)
        m_world_factories[mode] = factory;
    else
        m_world_factories.erase(mode);
}

std::string RaceManager::savedGPPlayerId() const
{
    // Saved grands prix belong to the first active player. Without a profile the id is empty, and
    // saving and looking up both use that same empty id.
    const PlayerProfile* profile = StateManager::get()->getActivePlayerProfile(0);
    return profile ? profile->getUniqueId() : std::string();
}

void RaceManager::startSingleRace(const std::string& track_ident, int num_laps, bool from_overworld)
{
    StateManager::get()->enterGameState();
    setTrack(track_ident);
    // -1 means that the lap count set earlier stays in force.
    if (num_laps != -1)
        setNumLaps(num_laps);
    m_major_mode = MAJOR_MODE_SINGLE;
    m_energy_target = 0;
    // The setup of the player karts has to come before startNew, which reads m_player_karts to
    // build the kart table.
    NetworkManager::setupPlayerKartInfo();
    startNew(from_overworld);
}

void RaceManager::startGP(const GrandPrixData& gp, bool from_overworld, bool continue_saved_gp)
{
    StateManager::get()->enterGameState();
    m_grand_prix = gp;
    m_energy_target = 0;
    NetworkManager::setupPlayerKartInfo();
    m_major_mode = MAJOR_MODE_GRAND_PRIX;
    // startNew acts on this flag once the kart table exists, as a saved grand prix is matched by
    // its number of karts and players too.
    m_continue_saved_gp = continue_saved_gp;
    startNew(from_overworld);
}

void RaceManager::startNew(bool from_overworld)
{
    m_started_from_overworld = from_overworld;
    if (m_major_mode == MAJOR_MODE_GRAND_PRIX)
    {
        // Only the races the current player may drive (the final track stays out while locked).
        m_tracks = m_grand_prix.getTrackNames();
        m_grand_prix.getLaps(&m_num_laps);
        // The copies from the definition may differ in length from the track list. The resizes
        // below cut what is too long and fill what is too short: laps 3 and 5 for four tracks
        // become 3, 5, 5, 5, while missing directions become false.
        m_grand_prix.getReverse(&m_reverse_track);
        // A definition with fewer laps or directions than tracks drives the rest with the last
        // values it has (or 1 lap forwards), so that every race has both.
        m_num_laps.resize(m_tracks.size(), m_num_laps.empty() ? 1 : m_num_laps.back());
        m_reverse_track.resize(m_tracks.size(), false);
    }
    // Leaves without a world and without touching the kart table; the caller finds the reason in
    // m_start_error.
    if (m_tracks.empty())
    {
        m_start_error = "There is no track to race on.";
        Log::error("RaceManager", "%s", m_start_error.c_str());
        return;
    }
    // For single races, where the lists were not rebuilt above. They are only lengthened here, so
    // longer lists keep their extra entries.
    if (m_num_laps.size() < m_tracks.size())
        m_num_laps.resize(m_tracks.size(), m_num_laps.empty() ? 1 : m_num_laps.back());
    if (m_reverse_track.size() < m_tracks.size())
        m_reverse_track.resize(m_tracks.size(), false);

    // A negative count stands for the largest number the configuration allows.
    if (m_num_karts < 0 && qvr_config)
        m_num_karts = qvr_config->m_max_karts;
    if (m_num_karts < (int)m_player_karts.size())
        m_num_karts = (int)m_player_karts.size();

    m_kart_status.clear();
    // In follow-the-leader the first kart in the table is the leader and takes rank -1, outside
    // the ranking. Five karts get -1 to 3 there, and 0 to 4 in the other modes.
    int init_gp_rank = m_minor_mode == MINOR_MODE_FOLLOW_LEADER ? -1 : 0;
    for (const std::string& ai : m_ai_kart_list)
    {
        if (UserConfigParams::m_ftl_debug)
            Log::debug("RaceManager", "[ftl] rank %d ai-kart %s", init_gp_rank, ai.c_str());
        m_kart_status.push_back(KartStatus(ai, 0, -1, -1, init_gp_rank, KT_AI));
        init_gp_rank++;
    }
    // The players follow from the last to the first, behind the computer drivers: the world
    // creates the karts (and the players' cameras) in this order.
    for (int i = (int)m_player_karts.size() - 1; i >= 0; i--)
    {
        const RemoteKartInfo& player = m_player_karts[i];
        // A player registered on another host becomes a network player; one on this host is driven
        // locally.
        const KartType type = player.getHostId() != myHostId() ? KT_NETWORK_PLAYER : KT_PLAYER;
        if (UserConfigParams::m_ftl_debug)
            Log::debug("RaceManager", "[ftl] rank %d kart %s", init_gp_rank, player.getKartName().c_str());
        m_kart_status.push_back(KartStatus(player.getKartName(), i, player.getLocalPlayerId(),
                                           player.getGlobalPlayerId(), init_gp_rank, type));
        init_gp_rank++;
    }
    // The karts the world creates are those of the status list; the count follows it.
    m_num_karts = (int)m_kart_status.size();

    m_track_number = 0;
    m_gp_end_scene = GP_END_NONE;
    m_gp_end_karts.clear();
    if (m_major_mode == MAJOR_MODE_GRAND_PRIX)
    {
        // The lookup uses player, grand prix, difficulty, kart count and player count. next and
        // exitRace look up with the same five values, so a grand prix begun with another number of
        // karts is a separate one.
        SavedGrandPrix* saved = SavedGrandPrix::getSavedGP(
            savedGPPlayerId(), m_grand_prix.getId(), m_difficulty, m_num_karts, (int)m_player_karts.size());
        if (saved)
        {
            if (m_continue_saved_gp)
            {
                // A hand-edited next race outside the grand prix starts it from the beginning.
                const int next = saved->getNextTrack();
                m_track_number = next >= 0 && next < (int)m_tracks.size() ? next : 0;
                // Loaded after the table is built, since the saved state goes into the entries
                // that exist.
                saved->loadKarts(m_kart_status);
            }
            else
            {
                // Starting afresh discards the earlier progress, so that it cannot be continued
                // later by mistake.
                saved->remove();
            }
        }
    }
    startNextRace();
}

void RaceManager::startNextRace()
{
    m_start_error.clear();
    m_score_for_position.clear();
    // The table of points depends on the number of karts, so it is fetched again for each race,
    // after the count is settled.
    if (qvr_config)
        qvr_config->getAllScores(&m_score_for_position, m_num_karts);
    m_num_finished_karts = 0;
    m_num_finished_players = 0;

    // The loading screen is shown (and stays visible) while the world is built.
    if (irr::video::IVideoDriver* driver = GUIEngine::getDriver())
    {
        GUIEngine::renderLoading();
        // Ending the scene brings the loading picture to the window. A new scene is begun at once,
        // so that the code that follows finds one open, as before.
        driver->endScene();
        driver->beginScene(true, true, irr::video::SColor(GUIEngine::LOADING_CLEAR_COLOR));
    }

    // The first race keeps the order from startNew. The leader in follow-the-leader stays at index
    // 0, and with the player-last option the players stay at the end; what lies between is sorted.
    if (m_track_number > 0)
    {
        // The starting grid of the following races of a grand prix.
        auto begin = m_kart_status.begin() + (m_minor_mode == MINOR_MODE_FOLLOW_LEADER ? 1 : 0);
        auto end = m_kart_status.end();
        // The players are the last entries of the table as startNew built it. The minimum keeps
        // the end from moving in front of the beginning when there are more players than entries
        // left.
        if (UserConfigParams::m_gp_player_last)
            end -= std::min((size_t)(end - begin), m_player_karts.size());
        if (begin < end)
        {
            std::sort(begin, end);
            // This option turns the sorted part round, so the order of the grid is exactly
            // opposite to the one without it.
            if (UserConfigParams::m_gp_most_points_first)
                std::reverse(begin, end);
        }
    }

    if (m_major_mode == MAJOR_MODE_GRAND_PRIX && UserConfigParams::logMisc() &&
        m_track_number < (int)m_tracks.size())
    {
        // Which race of the grand prix starts and the points the karts bring to it.
        std::cout << "[RaceManager] grand prix '" << m_grand_prix.getId() << "' race " << m_track_number + 1
                  << " of " << m_tracks.size() << " on '" << m_tracks[(size_t)m_track_number] << "', points:";
        for (const KartStatus& status : m_kart_status)
            std::cout << " " << status.m_ident << "=" << status.m_score;
        std::cout << std::endl;
    }

    // Demo and profiling come before the race mode: while one of them is on, the factory for the
    // chosen mode is not asked.
    World* world = nullptr;
    if (DemoWorld::m_do_demo)
        world = new DemoWorld();
    else if (ProfileWorld::isProfileMode())
        world = new ProfileWorld();
    else
    {
        // Looked up with find, since operator[] would add an empty factory for an unknown mode.
        auto factory = m_world_factories.find(m_minor_mode);
        if (factory == m_world_factories.end())
        {
            Log::error("RaceManager", "Could not create given race mode.");
            m_start_error = "Could not create given race mode.";
            return;
        }
        world = factory->second();
    }
    // Set before init and reset, so that code running inside them can already reach the new world
    // through World::m_world.
    World::m_world = world;
    try
    {
        world->init();
        world->reset();
    }
    catch (const IrrDriver::WindowClosed& e)
    {
        // The player closed the window while the race loaded: the half-built world goes and the
        // game ends at the next frame (or start-up ends), without a message about the race.
        m_start_error = e.what();
        // The global is cleared after the deletion, so World::m_world still refers to the world
        // while its destructor runs. This handler stands before the general one, which would also
        // show a message and switch to the menu.
        delete world;
        World::m_world = nullptr;
        return;
    }
    catch (std::exception& e)
    {
        // The race cannot start: the half-built world goes, and the reason is reported.
        m_start_error = e.what();
        Log::error("RaceManager", "The race cannot start: %s", m_start_error.c_str());
        delete world;
        World::m_world = nullptr;
        GUIEngine::showMessage(irr::core::stringw(m_start_error.c_str()));
        // The race had switched to the game state; with no world to show, control goes back to the
        // menu.
        StateManager::get()->setGameState(GUIEngine::MENU);
        return;
    }
    for (int i = 0; i < m_num_karts && i < (int)m_kart_status.size(); i++)
    {
        // Remembers the points from before the race for rerunRace. With a last time of 0,
        // restarting before a kart has finished takes nothing off its total.
        m_kart_status[i].m_last_score = m_kart_status[i].m_score;
        m_kart_status[i].m_last_time = 0.0f;
    }
}

void RaceManager::deleteWorld()
{
    delete World::m_world;
    World::m_world = nullptr;
}

void RaceManager::next()
{
    // The old world goes first, since startNextRace builds the new one and overwrites the global
    // pointer.
    deleteWorld();
    m_num_finished_karts = 0;
    m_num_finished_players = 0;
    // From here on m_track_number names the race to come. This is the value stored as the next
    // track, so a continued grand prix does not repeat the race just driven.
    m_track_number++;
    if (m_track_number >= (int)m_tracks.size())
    {
        // After the last race a server becomes idle, while the other modes wait for a new kart
        // list.
        if (network_manager)
            network_manager->setState(network_manager->getMode() == NetworkManager::NW_SERVER
                                          ? NetworkManager::NET_IDLE
                                          : NetworkManager::NET_AWAIT_KART_LIST);
        exitRace(true);
        return;
    }
    if (m_major_mode == MAJOR_MODE_GRAND_PRIX)
    {
        SavedGrandPrix* saved = SavedGrandPrix::getSavedGP(
            savedGPPlayerId(), m_grand_prix.getId(), m_difficulty, m_num_karts, (int)m_player_karts.size());
        if (saved)
        {
            // Points and next track are stored together, so a continued grand prix gets the points
            // that belong to the races already driven.
            saved->setKarts(m_kart_status);
            saved->setNextTrack(m_track_number);
        }
        else
        {
            UserConfigParams::m_saved_grand_prix_list.push_back(
                new SavedGrandPrix(savedGPPlayerId(), m_grand_prix.getId(), m_difficulty,
                                   (int)m_player_karts.size(), m_track_number, m_kart_status));
        }
        // Writes the progress to the configuration before the next race loads, so it is kept if
        // that race does not start.
        if (user_config)
            user_config->saveConfig();
    }
    if (network_manager)
    {
        // Set before startNextRace: the server opens a barrier for the common start, the others
        // wait for the data of the race.
        if (network_manager->getMode() == NetworkManager::NW_SERVER)
            network_manager->beginReadySetGoBarrier();
        else
            network_manager->setState(NetworkManager::NET_AWAIT_RACE_INFO);
    }
    startNextRace();
}

void RaceManager::exitRace(bool delete_world)
{
    // True when next has counted past the last race. Leaving a grand prix earlier skips this
    // block, so its saved progress stays and can be continued.
    if (m_major_mode == MAJOR_MODE_GRAND_PRIX && m_track_number == (int)m_tracks.size())
    {
        // The player's story mode learns how the grand prix ended (a grand-prix challenge may be won).
        if (GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr)
            slot->grandPrixFinished();
        SavedGrandPrix* saved = SavedGrandPrix::getSavedGP(
            savedGPPlayerId(), m_grand_prix.getId(), m_difficulty, m_num_karts, (int)m_player_karts.size());
        if (saved)
            saved->remove();
        // Without a GUI (a headless race) there is no menu to go back to.
        if (GUIEngine::getGUIEnv())
            StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());

        // Ranks 0, 1 and 2 are the slots of the podium. With two ranked karts the third name stays
        // empty.
        std::vector<std::string> winners(3);
        std::vector<std::string> losers;
        bool human_wins = false;
        for (const KartStatus& status : m_kart_status)
        {
            if (UserConfigParams::logMisc())
                std::cout << status.m_ident << " has GP final rank " << status.m_gp_rank << std::endl;
            const bool human = status.m_kart_type == KT_PLAYER || status.m_kart_type == KT_NETWORK_PLAYER;
            if (status.m_gp_rank >= 0 && status.m_gp_rank <= 2)
            {
                // The rank is the index, so the order of the table does not matter. A rank of -1,
                // the leader's in follow-the-leader, fits neither list.
                winners[status.m_gp_rank] = status.m_ident;
                human_wins |= human;
            }
            else if (human && status.m_gp_rank > 2)
            {
                losers.push_back(status.m_ident);
            }
        }
        // One human among the first three is enough for the winning scene, which gets all three
        // podium names. Otherwise the scene gets the humans ranked below them.
        if (human_wins)
        {
            m_gp_end_scene = GP_END_WIN;
            m_gp_end_karts = winners;
        }
        else
        {
            m_gp_end_scene = GP_END_LOSE;
            if (losers.empty())
            {
                std::cerr << "RaceManager::exitRace() : what's going on?? no winners and no losers??"
                          << std::endl;
                // Keeps the list for the losing scene from being empty when no human took part in
                // the ranking.
                losers.push_back(UserConfigParams::m_default_kart);
            }
            m_gp_end_karts = losers;
        }
    }
    // The world may already be gone, as after next; deleting a null pointer does nothing.
    if (delete_world)
        deleteWorld();
    m_track_number = 0;
}

void RaceManager::rerunRace()
{
    for (int i = 0; i < m_num_karts && i < (int)m_kart_status.size(); i++)
    {
        // Takes the result of the last run back before the world is reset. A kart that went from
        // 10 to 16 points in 90 seconds returns to 10, and its total time loses those 90 seconds.
        m_kart_status[i].m_score = m_kart_status[i].m_last_score;
        m_kart_status[i].m_overall_time -= m_kart_status[i].m_last_time;
    }
    if (World::m_world)
        World::m_world->reset();
}

void RaceManager::kartFinishedRace(const AbstractKart* kart, float time)
{
    const unsigned int id = kart->getWorldKartId();
    // An id without an entry in the table books nothing and does not count as finished.
    if (id >= m_kart_status.size())
        return;
    KartStatus& status = m_kart_status[id];
    // The old score is kept before the new points are added; the other way round rerunRace could
    // not take them back.
    status.m_last_score = status.m_score;
    // Only ranked positions (1 up to the table's size) book points.
    status.m_score += getPositionScore(kart->getPosition());
    status.m_last_time = time;
    status.m_overall_time += time;
    m_num_finished_karts++;
    // Players also count among the finished karts above, so the number of finished players is part
    // of that number.
    if (kart->getController() && kart->getController()->isPlayerController())
        m_num_finished_players++;
}

// Ranks the karts by points and total time without moving m_kart_status, whose order must match
// the ids in the world. It sorts small records that remember the index, then writes each rank back
// through that index.
void RaceManager::computeGPRanks()
{
    struct SortData
    {
        int m_score;
        int m_position;
        float m_race_time;
    };
    std::vector<SortData> sort_data;
    const int count = std::min(m_num_karts, (int)m_kart_status.size());
    unsigned int start = 0;
    if (m_minor_mode == MINOR_MODE_FOLLOW_LEADER && count > 0)
    {
        // A placeholder keeps the records aligned with the table indices. The sort begins behind
        // it, so its values are not compared.
        sort_data.push_back({-1, -1, -1.0f});
        m_kart_status[0].m_gp_rank = -1;
        if (UserConfigParams::m_ftl_debug)
            Log::debug("Race Manager", "[ftl] kart '%s' has position %d.", m_kart_status[0].m_ident.c_str(),
                       0);
        start = 1;
    }
    for (int i = (int)start; i < count; i++)
    {
        if (UserConfigParams::m_ftl_debug)
            Log::debug("Race Manager", "[ftl] kart '%s' has position %d score %d.",
                       m_kart_status[i].m_ident.c_str(), i, m_kart_status[i].m_score);
        sort_data.push_back({m_kart_status[i].m_score, i, m_kart_status[i].m_overall_time});
    }
    // Insertion towards the front: more points first; equal points, less time first. The first
    // step also passes a record with equal points and equal time (so among karts equal in both the
    // earliest one ends last), further steps only pass strictly worse records.
    for (unsigned int i = start + 1; i < sort_data.size(); i++)
    {
        const SortData current = sort_data[i];
        unsigned int j = i;
        auto passes_first = [&](const SortData& before)
        {
            return current.m_score > before.m_score ||
                   (current.m_score == before.m_score && current.m_race_time <= before.m_race_time);
        };
        auto passes_further = [&](const SortData& before)
        {
            return current.m_score > before.m_score ||
                   (current.m_score == before.m_score && current.m_race_time < before.m_race_time);
        };
        // i starts one past the first ranked record, so j - 1 is still inside the ranked part
        // here.
        if (!passes_first(sort_data[j - 1]))
            continue;
        sort_data[j] = sort_data[j - 1];
        j--;
        while (j > start && passes_further(sort_data[j - 1]))
        {
            sort_data[j] = sort_data[j - 1];
            j--;
        }
        sort_data[j] = current;
    }
    for (unsigned int i = start; i < sort_data.size(); i++)
    {
        const int kart = sort_data[i].m_position;
        // Subtracting start lets the ranks begin at 0 even when the leader holds the first record.
        m_kart_status[kart].m_gp_rank = (int)i - (int)start;
        if (UserConfigParams::m_ftl_debug)
            Log::debug("Race Manager", "[ftl] kart '%s' has now position %d.",
                       m_kart_status[kart].m_ident.c_str(), (int)i - (int)start);
    }
}

// Returns the kart in the running world, and null if no entry has the rank, there is no world, or
// the world has fewer karts than the table.
AbstractKart* RaceManager::getKartWithGPRank(unsigned int n)
{
    for (unsigned int i = 0; i < m_kart_status.size(); i++)
    {
        if (m_kart_status[i].m_gp_rank == (int)n)
            return World::m_world && i < World::m_world->getNumKarts() ? World::m_world->getKart(i) : nullptr;
    }
    return nullptr;
}

// The result -1 has two meanings: no entry for this player, or the rank of the leader in
// follow-the-leader. Computer drivers carry the local id -1, so they do not match ids from 0
// upwards.
int RaceManager::getLocalPlayerGPRank(int player_id) const
{
    for (const KartStatus& status : m_kart_status)
        if (status.m_local_player_id == player_id)
            return status.m_gp_rank;
    return -1;
}

// RaceInfoMessage and RaceResultMessage: encoding, checks and how a client takes them.
#include "network/race_info_message.hpp"

#include "config/qvr_config.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/grand_prix_data.hpp"
#include "progression/grand_prix_manager.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"

#include <algorithm>
#include <cmath>

namespace
{
// Carries a LAN race's set-up and its result between the server and its clients. For the set-up,
// the server gathers the race manager's settings into a RaceInfo and encodes them; a client
// decodes the fields in the same order, refusing values out of range, then compares the race with
// its own installed tracks, karts and players before its race manager is changed. Refusals are
// thrown as MessageError. The result holds a time and position per kart without a count, so both
// machines must hold the same karts in the same world order.
bool knownMinorMode(int mode)
{
    // The mode arrives as a plain int and is later cast to the enum, so it has to be one of these
    // values. A mode added to the race manager is refused by both checkSendable() and the packet
    // constructor until it is listed here as well.
    switch (mode)
    {
    case RaceManager::MINOR_MODE_NORMAL_RACE:
    case RaceManager::MINOR_MODE_TIME_TRIAL:
    case RaceManager::MINOR_MODE_FOLLOW_LEADER:
    case RaceManager::MINOR_MODE_OVERWORLD:
    case RaceManager::MINOR_MODE_TUTORIAL:
    case RaceManager::MINOR_MODE_3_STRIKES:
    case RaceManager::MINOR_MODE_SOCCER:
    case RaceManager::MINOR_MODE_CUTSCENE:
    case RaceManager::MINOR_MODE_EASTER_EGG:
        return true;
    default:
        return false;
    }
}

/** The modes whose lap count is the race's own: the count travels in one signed byte. */
bool modeHasLaps(int mode)
{
    return mode == RaceManager::MINOR_MODE_NORMAL_RACE || mode == RaceManager::MINOR_MODE_TIME_TRIAL;
}

/** The modes of the story alone (its hub, the tutorial, the cutscenes): no LAN race has them. */
bool storyMode(int mode)
{
    return mode == RaceManager::MINOR_MODE_OVERWORLD || mode == RaceManager::MINOR_MODE_TUTORIAL ||
           mode == RaceManager::MINOR_MODE_CUTSCENE;
}

/** Why the mode cannot be driven on the track (its kind, as the race set-up offers them:
 *  battle in an arena, soccer on a soccer field, the egg hunt on a race track with eggs, the
 *  races on a race track), or an empty text when it can. */
std::string modeOnTrack(int mode, const Track& track)
{
    // Each non-empty result is a phrase that checkTracks() throws unchanged as the MessageError
    // text, so it must read well on its own and name the track.
    const std::string name = "'" + track.getIdent() + "'";
    switch (mode)
    {
    case RaceManager::MINOR_MODE_3_STRIKES:
        return track.isArena() ? "" : "a battle on " + name + ", which is no arena";
    case RaceManager::MINOR_MODE_SOCCER:
        return track.isSoccer() ? "" : "a soccer match on " + name + ", which is no soccer field";
    // Eggs alone are not enough: an arena or soccer field is refused for the hunt even when it has
    // some.
    case RaceManager::MINOR_MODE_EASTER_EGG:
        if (track.isArena() || track.isSoccer() || !track.hasEasterEggs())
            return "an egg hunt on " + name + ", which has no eggs to hunt";
        return "";
    // Normal races, time trials and follow the leader end up here; they need a track that is
    // neither an arena nor a soccer field.
    default:
        if (track.isArena() || track.isSoccer())
            return "a race on " + name + ", which is an arena or a soccer field";
        return "";
    }
}

// The largest kart count a client accepts: its configured maximum, capped at 127 because the count
// is read from a signed byte. A configured 20 gives 20 and 200 gives 127; without a configuration,
// or with a maximum of 0 or less, it is 127.
int maxKarts()
{
    return qvr_config && qvr_config->m_max_karts > 0 ? std::min(qvr_config->m_max_karts, 127) : 127;
}
} // namespace

RaceInfo RaceInfoMessage::fromRaceManager(const std::vector<RemoteKartInfo>& players)
{
    RaceInfo info;
    info.m_major_mode = race_manager->getMajorMode();
    info.m_minor_mode = race_manager->getMinorMode();
    info.m_difficulty = race_manager->getDifficulty();
    info.m_num_karts = (int)race_manager->getNumberOfKarts();
    // Only one half is filled, the grand prix id or the track with its laps; the other keeps its
    // defaults. write() chooses by the same major mode, so the unfilled half is not sent.
    if (race_manager->getMajorMode() == RaceManager::MAJOR_MODE_GRAND_PRIX)
        info.m_grand_prix = race_manager->getGrandPrix().getId();
    else
    {
        info.m_track = race_manager->getTrackName();
        info.m_num_laps = race_manager->getNumLaps();
    }
    info.m_players = players;
    info.m_ai_karts = race_manager->getAIKartList();
    return info;
}

RaceInfoMessage::RaceInfoMessage(const std::vector<RemoteKartInfo>& players)
    : RaceInfoMessage(fromRaceManager(players))
{
}

// Works on its own copy of the race, so cutting the player list leaves the caller's RaceInfo as it
// was. The cut must come before write(), which takes both the count byte and the entries from that
// list.
RaceInfoMessage::RaceInfoMessage(const RaceInfo& info) : Message(MSG_RACE_INFO), m_info(info)
{
    // The counts travel in one signed byte: more than 127 would read back negative and shift
    // every field after them.
    if (m_info.m_players.size() > 127)
        m_info.m_players.resize(127);
    write();
}

// The order and width of the fields here must match the reads in the packet constructor exactly; a
// change to one needs the same change in the other.
void RaceInfoMessage::write()
{
    const bool gp = m_info.m_major_mode == RaceManager::MAJOR_MODE_GRAND_PRIX;
    // The 8 fixed bytes are the major mode (1), minor mode (4), difficulty (1), kart count (1) and
    // player count (1). A single race adds one more for its laps, which a grand prix does not
    // send.
    int size = 8 + (gp ? getStringLength(m_info.m_grand_prix) : getStringLength(m_info.m_track) + 1);
    // The 3 extra bytes for a player are its global id, host id and local id.
    for (const RemoteKartInfo& p : m_info.m_players)
        size += getStringLength(p.getKartName()) + getWideStringLength(p.getPlayerName()) + 3;
    size += getStringVectorLength(m_info.m_ai_karts);
    allocate(size);
    addChar((char)m_info.m_major_mode);
    addInt(m_info.m_minor_mode);
    addChar((char)m_info.m_difficulty);
    addChar((char)std::min(m_info.m_num_karts, 127));
    if (gp)
        addString(m_info.m_grand_prix);
    else
    {
        addString(m_info.m_track);
        // Only the low byte travels: 200 laps would read back as -56. checkSendable() refuses such
        // a count beforehand in the modes that count laps.
        addChar((char)(m_info.m_num_laps & 0xff));
    }
    addChar((char)m_info.m_players.size());
    for (const RemoteKartInfo& p : m_info.m_players)
    {
        addChar((char)p.getGlobalPlayerId());
        addChar((char)p.getHostId());
        addString(p.getKartName());
        addChar((char)p.getLocalPlayerId());
        addWideString(p.getPlayerName());
    }
    addStringVector(m_info.m_ai_karts);
}

// Each field is checked as soon as it is read, before later reads depend on it. A throw ends the
// construction, so a caller never holds a half-read race.
RaceInfoMessage::RaceInfoMessage(ENetPacket* packet) : Message(packet, MSG_RACE_INFO)
{
    m_info.m_major_mode = getChar();
    // This has to be settled first, since the major mode decides whether a grand prix id or a
    // track with a lap byte follows.
    if (m_info.m_major_mode != RaceManager::MAJOR_MODE_GRAND_PRIX &&
        m_info.m_major_mode != RaceManager::MAJOR_MODE_SINGLE)
        throw MessageError("unknown race kind " + std::to_string(m_info.m_major_mode));
    m_info.m_minor_mode = getInt();
    if (!knownMinorMode(m_info.m_minor_mode))
        throw MessageError("unknown race mode " + std::to_string(m_info.m_minor_mode));
    if (storyMode(m_info.m_minor_mode))
        throw MessageError("the story-mode race kind " + std::to_string(m_info.m_minor_mode) +
                           ", which is not raced on a LAN");
    m_info.m_difficulty = getChar();
    if (m_info.m_difficulty < 0 || m_info.m_difficulty >= RaceManager::DIFFICULTY_COUNT)
        throw MessageError("unknown difficulty " + std::to_string(m_info.m_difficulty));
    m_info.m_num_karts = getChar();
    // The limit is this machine's own, so a client configured for fewer karts than the server can
    // refuse a race the server finds valid.
    if (m_info.m_num_karts < 1 || m_info.m_num_karts > maxKarts())
        throw MessageError("a race of " + std::to_string(m_info.m_num_karts) + " karts (at most " +
                           std::to_string(maxKarts()) + ")");
    if (m_info.m_major_mode == RaceManager::MAJOR_MODE_GRAND_PRIX)
        m_info.m_grand_prix = getString();
    else
    {
        m_info.m_track = getString();
        m_info.m_num_laps = getChar();
        // Follow the leader and battles carry a byte that means nothing (their race has no
        // lap count); soccer and the egg hunt have none either.
        if (modeHasLaps(m_info.m_minor_mode) && m_info.m_num_laps < 1)
            throw MessageError("a race of " + std::to_string(m_info.m_num_laps) + " laps");
    }
    const int n = getChar();
    // The count is checked before the loop, so a negative or oversized one does not start reading
    // players.
    if (n < 0 || n > m_info.m_num_karts)
        throw MessageError("a race of " + std::to_string(m_info.m_num_karts) + " karts with " +
                           std::to_string(n) + " players");
    for (int i = 0; i < n; i++)
    {
        RemoteKartInfo p;
        p.setGlobalPlayerId(getChar());
        p.setHostId(getChar());
        p.setKartName(getString());
        p.setLocalPlayerId(getChar());
        p.setPlayerName(getWideString());
        // The global id must equal the place in the list because apply() hands entry i to player
        // slot i. Gaps, duplicates and a different order are all refused this way.
        if (p.getGlobalPlayerId() != i || p.getHostId() < 0 || p.getLocalPlayerId() < 0)
            throw MessageError("player " + std::to_string(i) + " has global id " +
                               std::to_string(p.getGlobalPlayerId()) + ", host " +
                               std::to_string(p.getHostId()) + ", local id " +
                               std::to_string(p.getLocalPlayerId()));
        m_info.m_players.push_back(p);
    }
    m_info.m_ai_karts = getStringVector();
    // The sum may be smaller than the kart count but not larger: with 8 karts and 3 players, 5 AI
    // karts pass and 6 are refused.
    if ((int)m_info.m_ai_karts.size() + n > m_info.m_num_karts)
        throw MessageError(std::to_string(m_info.m_ai_karts.size()) + " AI karts and " + std::to_string(n) +
                           " players in a race of " + std::to_string(m_info.m_num_karts) + " karts");
    checkFullyRead("race information");
}

void RaceInfoMessage::checkTracks(const RaceInfo& info)
{
    std::vector<std::string> tracks;
    if (info.m_major_mode == RaceManager::MAJOR_MODE_GRAND_PRIX)
    {
        // A missing manager is treated like an unknown id, so the caller gets a MessageError
        // instead of a null access.
        const GrandPrixData* gp = grand_prix_manager ? grand_prix_manager->getGrandPrix(info.m_grand_prix) : nullptr;
        if (!gp)
            throw MessageError("the server's grand prix '" + info.m_grand_prix + "' is not installed here");
        tracks = gp->getAllTracks();
    }
    else
        tracks.push_back(info.m_track);
    // Every track of a grand prix is checked up front, so a missing or unsuitable later one is
    // found before the first race starts.
    for (const std::string& ident : tracks)
    {
        const Track* track = track_manager ? track_manager->getTrack(ident) : nullptr;
        if (!track)
            throw MessageError("the server's track '" + ident + "' is not installed here");
        const std::string wrong = modeOnTrack(info.m_minor_mode, *track);
        if (!wrong.empty())
            throw MessageError(wrong);
    }
}

void RaceInfoMessage::checkSendable(const RaceInfo& info)
{
    // The same mode tests as in the packet constructor, so the server stops here instead of
    // sending a race its clients would refuse.
    if (!knownMinorMode(info.m_minor_mode) || storyMode(info.m_minor_mode))
        throw MessageError("the race kind " + std::to_string(info.m_minor_mode) + " is not raced on a LAN");
    // The clients read the count from one signed byte.
    if (info.m_major_mode != RaceManager::MAJOR_MODE_GRAND_PRIX && modeHasLaps(info.m_minor_mode) &&
        (info.m_num_laps < 1 || info.m_num_laps > 127))
        throw MessageError("a race of " + std::to_string(info.m_num_laps) + " laps (a LAN race has 1 to 127)");
    checkTracks(info);
}

void RaceInfoMessage::check(int my_host_id, int num_local_players) const
{
    checkTracks(m_info);

    // Every kart is checked now: a missing one would only show when the world is built, after
    // the server started waiting for this machine.
    const auto installed = [](const std::string& ident)
    { return kart_properties_manager && kart_properties_manager->getKart(ident); };
    for (const RemoteKartInfo& p : m_info.m_players)
        if (!installed(p.getKartName()))
            throw MessageError("player " + std::to_string(p.getGlobalPlayerId()) + "'s kart '" +
                               p.getKartName() + "' is not installed here");
    for (const std::string& ai : m_info.m_ai_karts)
        if (!installed(ai))
            throw MessageError("the AI kart '" + ai + "' is not installed here");

    // A negative host id means the caller has no local players to compare; the track and kart
    // checks above have still been made.
    if (my_host_id < 0)
        return;
    // One flag per local player; a negative player count is taken as 0.
    std::vector<bool> seen((size_t)std::max(num_local_players, 0), false);
    for (const RemoteKartInfo& p : m_info.m_players)
    {
        if (p.getHostId() != my_host_id)
            continue;
        const int local = p.getLocalPlayerId();
        // The range is tested before the id is used as an index. With 2 local players, ids 0 and 1
        // pass in either order, while 0 and 0 fail on the second entry and an id of 2 fails at
        // once.
        if (local < 0 || local >= num_local_players || seen[(size_t)local])
            throw MessageError("it gives this machine (host " + std::to_string(my_host_id) +
                               ") a player with local id " + std::to_string(local) + ", but it has " +
                               std::to_string(num_local_players) + " player(s)");
        seen[(size_t)local] = true;
    }
    // Catches what the loop cannot see: with 2 local players and only id 0 listed, flag 1 is still
    // false. With no local players the list is empty and passes.
    if (std::find(seen.begin(), seen.end(), false) != seen.end())
        throw MessageError("it leaves out some of this machine's " + std::to_string(num_local_players) +
                           " player(s) (host " + std::to_string(my_host_id) + ")");
}

void RaceInfoMessage::apply(int my_host_id, int num_local_players) const
{
    // Must come before the first setter: a refusal then leaves the race manager unchanged. It also
    // ensures that, for a grand prix, the manager exists and knows the id looked up next.
    check(my_host_id, num_local_players);
    const GrandPrixData* gp = m_info.m_major_mode == RaceManager::MAJOR_MODE_GRAND_PRIX
                                  ? grand_prix_manager->getGrandPrix(m_info.m_grand_prix)
                                  : nullptr;

    // The casts below rely on the packet constructor having refused numbers that name no mode or
    // difficulty.
    race_manager->setMajorMode((RaceManager::MajorRaceModeType)m_info.m_major_mode);
    race_manager->setMinorMode((RaceManager::MinorRaceModeType)m_info.m_minor_mode);
    race_manager->setDifficulty((RaceManager::Difficulty)m_info.m_difficulty);
    race_manager->setNumKarts(m_info.m_num_karts);
    if (gp)
        race_manager->setGrandPrix(*gp);
    else
    {
        race_manager->setTrack(m_info.m_track);
        race_manager->setNumLaps(m_info.m_num_laps);
    }
    race_manager->setNumPlayers((int)m_info.m_players.size());
    // Slot i gets global player i, an order the packet constructor enforces for received races.
    for (size_t i = 0; i < m_info.m_players.size(); i++)
        race_manager->setPlayerKart((unsigned int)i, m_info.m_players[i]);
    race_manager->setAIKartList(m_info.m_ai_karts);
}

// ---- race result ----

RaceResultMessage::RaceResultMessage() : Message(MSG_RACE_RESULT)
{
    World* world = World::m_world;
    const unsigned int n = world ? world->getNumKarts() : 0;
    // A kart takes 5 bytes, a 4-byte float and a 1-byte position, so 8 karts make 40. Without a
    // world the message has no entries.
    allocate(5 * (int)n);
    for (unsigned int i = 0; i < n; i++)
    {
        const AbstractKart* kart = world->getKart(i);
        m_entries.push_back({kart->getFinishTime(), kart->getPosition()});
        addFloat(kart->getFinishTime());
        addChar((char)kart->getPosition());
    }
}

RaceResultMessage::RaceResultMessage(ENetPacket* packet, unsigned int num_karts)
    : Message(packet, MSG_RACE_RESULT)
{
    // With no count in the message, its length is the only sign that both worlds have the same
    // number of karts. For 4 karts exactly 20 bytes must remain; this is tested before any entry
    // is read.
    if (getRemaining() != 5 * (int)num_karts)
        throw MessageError("a race result of " + std::to_string(getRemaining()) + " bytes for " +
                           std::to_string(num_karts) + " karts");
    for (unsigned int i = 0; i < num_karts; i++)
    {
        Entry e;
        e.m_time = getFloat();
        e.m_position = getChar();
        // The finite test is needed besides the sign test, because a NaN compares false with 0 and
        // would slip through.
        if (!std::isfinite(e.m_time) || e.m_time < 0.0f || e.m_position < 1 || e.m_position > (int)num_karts)
            throw MessageError("kart " + std::to_string(i) + " finished at " + std::to_string(e.m_time) +
                               " s in position " + std::to_string(e.m_position));
        m_entries.push_back(e);
    }
}

void RaceResultMessage::apply() const
{
    World* world = World::m_world;
    if (!world)
        return;
    // Bounded by both sizes, since the running world need not be the one whose kart count was
    // given when the message was read.
    for (unsigned int i = 0; i < world->getNumKarts() && i < m_entries.size(); i++)
    {
        AbstractKart* kart = world->getKart(i);
        kart->setPosition(m_entries[i].m_position);
        // A kart that has already finished here keeps its own time and takes only the server's
        // position, so it is not finished a second time.
        if (!kart->hasFinishedRace())
            kart->finishedRace(m_entries[i].m_time);
    }
}

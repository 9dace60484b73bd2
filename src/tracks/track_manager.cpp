// TrackManager: finding, loading, grouping and removing tracks.
#include "tracks/track_manager.hpp"

#include "config/qvr_config.hpp"
#include "io/file_manager.hpp"
#include "tracks/track.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>

// Finds track folders along a shared search path, turns each into a Track and files it under its
// group names. The track list, the directory list and the availability flags run in parallel:
// loading appends to all three and removal erases the same position from all three, so one index
// serves them all. The group maps store those indices, which is why a removal has to renumber
// them. A rebuild sets the old tracks aside undeleted and then reads the search path, so
// directories must be added before it.
TrackManager* track_manager = nullptr;
std::vector<std::string> TrackManager::m_track_search_path;

TrackManager::TrackManager() = default;

TrackManager::~TrackManager()
{
    // The two lists never share a track, because a rebuild empties the first after copying it to
    // the second; each track is therefore deleted once.
    for (Track* track : m_tracks)
        delete track;
    for (Track* track : m_released_tracks)
        delete track;
    // Destroying some other instance must not clear the pointer to the current one.
    if (track_manager == this)
        track_manager = nullptr;
}

void TrackManager::addTrackSearchDir(const std::string& dir)
{
    m_track_search_path.push_back(dir);
}

Track* TrackManager::getTrack(const std::string& ident) const
{
    for (Track* track : m_tracks)
        if (track->getIdent() == ident)
            return track;
    return nullptr;
}

std::vector<std::string> TrackManager::getAllTrackIdentifiers() const
{
    std::vector<std::string> all;
    all.reserve(m_tracks.size());
    for (const Track* track : m_tracks)
        all.push_back(track->getIdent());
    return all;
}

std::vector<std::string> TrackManager::setUnavailableTracks(const std::vector<std::string>& tracks)
{
    std::vector<std::string> disabled;
    for (size_t i = 0; i < m_tracks.size(); i++)
    {
        // Tracks that were off before are left out of the result, so it holds just what this call
        // changed. With A and C available, B already off and only A named, C alone is returned.
        if (!m_track_avail[i])
            continue;
        const std::string& ident = m_tracks[i]->getIdent();
        if (std::find(tracks.begin(), tracks.end(), ident) == tracks.end())
        {
            m_track_avail[i] = false;
            disabled.push_back(ident);
            fprintf(stderr, "Track '%s' not available on all clients, disabled.\n", ident.c_str());
        }
    }
    return disabled;
}

void TrackManager::reEnableTracks(const std::vector<std::string>& tracks)
{
    for (size_t i = 0; i < m_tracks.size(); i++)
    {
        if (m_track_avail[i])
            continue;
        const std::string& ident = m_tracks[i]->getIdent();
        if (std::find(tracks.begin(), tracks.end(), ident) != tracks.end())
        {
            m_track_avail[i] = true;
            fprintf(stderr, "Track '%s' available again.\n", ident.c_str());
        }
    }
}

void TrackManager::removeAllCachedData()
{
    for (Track* track : m_tracks)
        track->removeCachedData();
}

void TrackManager::loadTrackList()
{
    // Menus, the race set-up or a world may still hold pointers to the old tracks.
    m_released_tracks.insert(m_released_tracks.end(), m_tracks.begin(), m_tracks.end());
    // Everything that is indexed by track, or holds indices, is emptied together, because
    // numbering starts again at 0.
    m_tracks.clear();
    m_all_track_dirs.clear();
    m_track_avail.clear();
    m_track_groups.clear();
    m_arena_groups.clear();
    m_soccer_arena_groups.clear();
    m_track_group_names.clear();
    m_arena_group_names.clear();
    m_soccer_arena_group_names.clear();

    for (const std::string& dir : m_track_search_path)
    {
        // A search directory may itself be a track.
        if (loadTrack(dir))
            continue;

        // The set is sorted, so the order in which tracks get their indices does not depend on how
        // the file system lists a directory.
        std::set<std::string> entries;
        file_manager->listFiles(entries, dir, /*is_full_path*/ true, /*make_full_path*/ false);
        for (const std::string& entry : entries)
        {
            // These would lead back to the search directory itself and to its parent.
            if (entry == "." || entry == "..")
                continue;
            loadTrack(dir + entry + "/");
        }
    }
}

bool TrackManager::loadTrack(const std::string& dirname)
{
    // The path is joined without a separator: "snow/" gives "snow/track.xml", but "snow" would
    // give "snowtrack.xml".
    const std::string config_file = dirname + "track.xml";
    // With an error code the check does not throw for a path that cannot be examined; it yields
    // false and the folder is skipped.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(config_file, ec))
        return false;

    Track* track;
    // When the constructor throws, new releases the memory itself, so the handler has nothing to
    // delete.
    try
    {
        track = new Track(config_file);
    }
    catch (const std::exception& e)
    {
        fprintf(stderr, "[TrackManager] ERROR: Cannot load track <%s> : %s\n", dirname.c_str(), e.what());
        return false;
    }

    // Both limits are inclusive. Without a configuration the range is 0 to 0, and only a track of
    // version 0 is accepted.
    const int min_version = qvr_config ? qvr_config->m_min_track_version : 0;
    const int max_version = qvr_config ? qvr_config->m_max_track_version : 0;
    if (track->getVersion() < min_version || track->getVersion() > max_version)
    {
        fprintf(stderr,
                "[TrackManager] Warning: track '%s' is not supported by this binary, ignored. "
                "(Track is version %i, this executable supports from %i to %i)\n",
                track->getIdent().c_str(), track->getVersion(), min_version, max_version);
        delete track;
        return false;
    }

    // The track has to be in the list before updateGroups runs, which takes the last position as
    // the track's index.
    m_all_track_dirs.push_back(dirname);
    m_tracks.push_back(track);
    m_track_avail.push_back(true);
    updateGroups(track);
    return true;
}

void TrackManager::groupsFor(const Track* track, Group2Indices** groups, std::vector<std::string>** names)
{
    *groups = &m_track_groups;
    *names = &m_track_group_names;
    // Arena is asked first, so a track that reports both kinds counts as an arena. Adding and
    // removing both choose through this method and so look in the same map.
    if (track->isArena())
    {
        *groups = &m_arena_groups;
        *names = &m_arena_group_names;
    }
    else if (track->isSoccer())
    {
        *groups = &m_soccer_arena_groups;
        *names = &m_soccer_arena_group_names;
    }
}

void TrackManager::updateGroups(const Track* track)
{
    // Internal tracks have an index like the others but appear in no group.
    if (track->isInternal())
        return;
    const int index = (int)m_tracks.size() - 1;

    Group2Indices* groups = nullptr;
    std::vector<std::string>* names = nullptr;
    groupsFor(track, &groups, &names);

    for (const std::string& group : track->getGroups())
    {
        // The test must come before the map access below, which creates the entry. That way a name
        // is listed once, in the order groups are first met.
        if (groups->find(group) == groups->end())
            names->push_back(group);
        (*groups)[group].push_back(index);
    }
}

void TrackManager::removeTrack(const std::string& ident)
{
    Track* track = getTrack(ident);
    if (!track)
    {
        fprintf(stderr, "[TrackManager] ERROR: There is no track named '%s'!!\n", ident.c_str());
        return;
    }
    if (track->isInternal())
        return;

    const auto it = std::find(m_tracks.begin(), m_tracks.end(), track);
    if (it == m_tracks.end())
    {
        fprintf(stderr, "[TrackManager] INTERNAL ERROR: Cannot find track '%s' in map!!\n", ident.c_str());
        return;
    }
    const int index = (int)(it - m_tracks.begin());

    Group2Indices* groups = nullptr;
    std::vector<std::string>* names = nullptr;
    groupsFor(track, &groups, &names);

    for (const std::string& group : track->getGroups())
    {
        // A track naming the same group twice may have emptied and erased it on the first pass, so
        // the entry can be gone.
        auto entry = groups->find(group);
        if (entry == groups->end())
            continue;
        std::vector<int>& indices = entry->second;
        // Drops every occurrence of the index, including those from a group named twice.
        indices.erase(std::remove(indices.begin(), indices.end(), index), indices.end());
        if (indices.empty())
        {
            groups->erase(entry);
            names->erase(std::remove(names->begin(), names->end(), group), names->end());
        }
    }

    // Indices count through the whole list, so all three maps are affected, whatever kind was
    // removed. After removing index 2, a race group {1, 4} becomes {1, 3} and an arena group {3}
    // becomes {2}.
    for (Group2Indices* map : {&m_track_groups, &m_arena_groups, &m_soccer_arena_groups})
        for (auto& entry : *map)
            for (int& i : entry.second)
                if (i > index)
                    i--;

    m_tracks.erase(m_tracks.begin() + index);
    m_all_track_dirs.erase(m_all_track_dirs.begin() + index);
    m_track_avail.erase(m_track_avail.begin() + index);
    // Comes last because the steps above still read the track's groups. Unlike a rebuild, this
    // frees the track at once, so pointers to it end here.
    delete track;
}

const std::vector<int>& TrackManager::indicesOf(const Group2Indices& groups, const std::string& name)
{
    // A lasting empty list allows a reference to be returned for an unknown group, and using find
    // keeps a query from creating that group.
    static const std::vector<int> none;
    const auto it = groups.find(name);
    return it == groups.end() ? none : it->second;
}

const std::vector<int>& TrackManager::getTracksInGroup(const std::string& group) const
{
    return indicesOf(m_track_groups, group);
}

const std::vector<int>& TrackManager::getArenasInGroup(const std::string& group) const
{
    return indicesOf(m_arena_groups, group);
}

const std::vector<int>& TrackManager::getSoccerArenasInGroup(const std::string& group) const
{
    return indicesOf(m_soccer_arena_groups, group);
}

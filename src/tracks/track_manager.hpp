// TrackManager: the registry of all tracks and the directories they are loaded from.
#pragma once

#include <map>
#include <string>
#include <vector>

class Track;

/** Every installed track and arena (one instance, `track_manager`).
 *
 *  It finds the track folders in the search path, creates one Track per folder, rejects track
 *  files of versions this program does not support and sorts the tracks into groups: racing
 *  tracks, arenas and soccer fields, each by the group names their files give. Add-on
 *  installation adds and removes single tracks while the game runs. A track's index is its
 *  position in the list; the group lists hold indices. */
class TrackManager
{
public:
    TrackManager();
    /** Deletes every track, also those a rebuild of the list has let go of. */
    ~TrackManager();
    TrackManager(const TrackManager&) = delete;
    TrackManager& operator=(const TrackManager&) = delete;

    /** Appends a directory (ending with '/') to the track search path; duplicates are kept. */
    static void addTrackSearchDir(const std::string& dir);
    /** Empties the search path (for a test that chooses its own folders). */
    static void clearTrackSearchPath() { m_track_search_path.clear(); }
    /** The directories the track list is read from, in the order they were added. */
    static const std::vector<std::string>& getTrackSearchPath() { return m_track_search_path; }

    /** Rebuilds the registry from the search path. A search directory that is itself a track is
     *  loaded as one; otherwise each of its sub-directories is tried. */
    void loadTrackList();
    /** Loads the track in `dirname` (ending with '/'); false when it has no "track.xml", the file
     *  is broken (reported) or its version is not supported (reported). */
    bool loadTrack(const std::string& dirname);
    /** Removes and deletes a track and shifts the group indices above it down. Internal tracks
     *  stay; an unknown identifier is only reported. */
    void removeTrack(const std::string& ident);
    /** The first track with this identifier, or null. */
    Track* getTrack(const std::string& ident) const;
    Track* getTrack(unsigned int index) const { return m_tracks[index]; }
    unsigned int getNumberOfTracks() const { return (unsigned int)m_tracks.size(); }
    std::vector<std::string> getAllTrackIdentifiers() const;

    bool isAvailable(unsigned int index) const { return m_track_avail[index]; }
    /** Every available track not named in `tracks` becomes unavailable (a track that some LAN
     *  player does not have). Returns the idents it disabled now. */
    std::vector<std::string> setUnavailableTracks(const std::vector<std::string>& tracks);
    /** Makes the named tracks available again (a LAN machine that lacked them has left); idents
     *  no track has are ignored. */
    void reEnableTracks(const std::vector<std::string>& tracks);
    /** Makes every track read its cached materials again on its next load. */
    void removeAllCachedData();
    /** Adds the last track of the list to its groups. */
    void updateGroups(const Track* track);

    const std::vector<std::string>& getAllTrackGroups() const { return m_track_group_names; }
    const std::vector<std::string>& getAllArenaGroups() const { return m_arena_group_names; }
    const std::vector<std::string>& getAllSoccerArenaGroups() const { return m_soccer_arena_group_names; }
    /** The indices of the racing tracks (arenas, soccer fields) of a group; empty for no group. */
    const std::vector<int>& getTracksInGroup(const std::string& group) const;
    const std::vector<int>& getArenasInGroup(const std::string& group) const;
    const std::vector<int>& getSoccerArenasInGroup(const std::string& group) const;
    /** The directory each track was loaded from, parallel to the track list. */
    const std::vector<std::string>& getTrackDirs() const { return m_all_track_dirs; }

private:
    using Group2Indices = std::map<std::string, std::vector<int>>;

    static const std::vector<int>& indicesOf(const Group2Indices& groups, const std::string& name);
    /** The group map and group-name list a track belongs to: arenas, soccer fields or races. */
    void groupsFor(const Track* track, Group2Indices** groups, std::vector<std::string>** names);

    static std::vector<std::string> m_track_search_path;

    std::vector<std::string> m_all_track_dirs;
    std::vector<Track*> m_tracks;
    /** Tracks that loadTrackList let go of: others may still point at them, so they are kept
     *  until the manager goes. */
    std::vector<Track*> m_released_tracks;
    Group2Indices m_track_groups;
    Group2Indices m_arena_groups;
    Group2Indices m_soccer_arena_groups;
    std::vector<std::string> m_track_group_names;
    std::vector<std::string> m_arena_group_names;
    std::vector<std::string> m_soccer_arena_group_names;
    std::vector<bool> m_track_avail;
};

extern TrackManager* track_manager;

// TrackManager: the registry of all tracks and the directories they are loaded from.
#pragma once

#include <string>
#include <vector>

class Track;

/** Not built yet beyond the search directories and the look-up by identifier. */
class TrackManager
{
public:
    /** The first track in list order with this identifier, or null. */
    Track* getTrack(const std::string& ident) const;

    /** Appends a directory (ending with '/') to the track search path; duplicates are kept. */
    static void addTrackSearchDir(const std::string& dir);
    /** The directories the track list is read from, in the order they were added. */
    static const std::vector<std::string>& getTrackSearchPath() { return m_track_search_path; }
    /** Forgets all cached track data (not built yet: nothing is cached so far). */
    void removeAllCachedData();

private:
    static std::vector<std::string> m_track_search_path;
    std::vector<Track*> m_tracks;
};

extern TrackManager* track_manager;

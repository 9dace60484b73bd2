// TrackManager: the track search path.
#include "tracks/track_manager.hpp"

#include "tracks/track.hpp"

TrackManager* track_manager = nullptr;

std::vector<std::string> TrackManager::m_track_search_path;
void TrackManager::addTrackSearchDir(const std::string& dir)
{
    m_track_search_path.push_back(dir);
}

void TrackManager::removeAllCachedData()
{
}
Track* TrackManager::getTrack(const std::string& ident) const
{
    for (Track* track : m_tracks)
    {
        if (track->getIdent() == ident)
            return track;
    }
    return nullptr;
}

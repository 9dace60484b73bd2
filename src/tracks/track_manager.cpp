// TrackManager: the track search path.
#include "tracks/track_manager.hpp"

TrackManager* track_manager = nullptr;
std::vector<std::string> TrackManager::m_track_search_path;

void TrackManager::addTrackSearchDir(const std::string& dir)
{
    m_track_search_path.push_back(dir);
}

void TrackManager::removeAllCachedData()
{
}

// ReplayBase: the replay file of the current track.
#include "race/replay_base.hpp"

#include "io/file_manager.hpp"
#include "race/race_manager.hpp"
#include "race/record_text.hpp"

FILE* ReplayBase::openReplayFile(bool writable)
{
    const std::string track = race_manager ? race_manager->getTrackName() : std::string();
    m_filename = track + ".replay";
    // The name becomes a path: a track identifier that is not plain could leave the folder.
    if (!RecordText::isSafeIdent(track))
        return nullptr;
    const char* mode = writable ? "w" : "r";
    if (file_manager)
    {
        m_filename = file_manager->getConfigDir() + "/" + track + ".replay";
        if (FILE* file = std::fopen(m_filename.c_str(), mode))
            return file;
    }
    m_filename = track + ".replay";
    return std::fopen(m_filename.c_str(), mode);
}

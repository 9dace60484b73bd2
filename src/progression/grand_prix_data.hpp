// GrandPrixData: the definition of one grand prix (not built yet: what a race series needs).
#pragma once

#include <string>
#include <vector>

/** A grand prix: its id, name, file and its races (track, laps, direction). Not built yet: the
 *  values are set by whoever builds it; the progression subsystem reads them from ".grandprix"
 *  files. */
class GrandPrixData
{
public:
    GrandPrixData() = default;
    GrandPrixData(const std::string& id, const std::string& name, const std::vector<std::string>& tracks,
                  const std::vector<int>& laps, const std::vector<bool>& reverse)
        : m_id(id), m_name(name), m_tracks(tracks), m_laps(laps), m_reverse(reverse)
    {
    }

    const std::string& getId() const { return m_id; }
    const std::string& getName() const { return m_name; }
    const std::string& getFilename() const { return m_filename; }
    void setFilename(const std::string& filename) { m_filename = filename; }
    const std::vector<std::string>& getTrackNames() const { return m_tracks; }
    const std::vector<int>& getLaps() const { return m_laps; }
    const std::vector<bool>& getReverse() const { return m_reverse; }

private:
    std::string m_id;
    std::string m_name;
    std::string m_filename;
    std::vector<std::string> m_tracks;
    std::vector<int> m_laps;
    std::vector<bool> m_reverse;
};

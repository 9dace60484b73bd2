// GrandPrixData: the definition of one grand prix (its races: track, laps, direction), read from a ".grandprix" file.
#pragma once

#include <irrlicht.h>

#include <string>
#include <vector>

/**
 * One grand prix: a fixed series of races, each on a track with a number of laps, maybe in
 * reverse. Read from "grandprix/<id>.grandprix" in the data directory and owned by the grand-prix
 * manager; the race manager keeps a copy of the one being driven. The race lists handed out
 * (getTrackNames, getLaps, getReverse) leave out the races the current player may not drive yet
 * (the final track while the story mode keeps it locked), and always line up index by index.
 */
class GrandPrixData
{
public:
    /** An empty definition (no name, id or race). */
    GrandPrixData() = default;
    /** Reads "<data dir>/<filename>". Throws std::logic_error for a missing or incomplete file and
     *  std::runtime_error for an element other than "track" under the root. */
    explicit GrandPrixData(std::string filename);
    /** A definition made in code. Laps and directions shorter than the track list are filled
     *  with the last lap count (1 when none) and forwards, so that the three lists line up. */
    GrandPrixData(const std::string& id, const std::string& name, const std::vector<std::string>& tracks,
                  const std::vector<int>& laps, const std::vector<bool>& reverse);

    /** The translated name. */
    irr::core::stringw getName() const;
    /** The name exactly as the file stores it. */
    const irr::core::stringw& getUntranslatedName() const { return m_name; }
    const std::string& getId() const { return m_id; }
    const std::string& getFilename() const { return m_filename; }
    void setFilename(const std::string& filename) { m_filename = filename; }

    /** True when every track of the definition is installed; with `chatty` a missing track is
     *  logged with the two lines that say the grand prix is dropped. */
    bool checkConsistency(bool chatty = true) const;

    /** Whether the current player may race on this track in a grand prix ("emberhold" stays out
     *  while the player's progress keeps it locked). */
    bool isTrackAvailable(const std::string& id) const;
    /** The available tracks in race order; valid until the next call. */
    const std::vector<std::string>& getTrackNames() const;
    /** The laps of the available races, in race order. */
    void getLaps(std::vector<int>* laps) const;
    std::vector<int> getLaps() const;
    /** The reverse flags of the available races, in race order. */
    void getReverse(std::vector<bool>* reverse) const;
    std::vector<bool> getReverse() const;

    /** Every race of the definition, available or not. */
    const std::vector<std::string>& getAllTracks() const { return m_tracks; }
    const std::vector<int>& getAllLaps() const { return m_laps; }
    const std::vector<bool>& getAllReverse() const { return m_reverse; }

private:
    irr::core::stringw m_name;
    std::string m_id;
    std::string m_filename;
    std::vector<std::string> m_tracks;
    /** Rebuilt by every getTrackNames call. */
    mutable std::vector<std::string> m_really_available_tracks;
    std::vector<int> m_laps;
    std::vector<bool> m_reverse;
};

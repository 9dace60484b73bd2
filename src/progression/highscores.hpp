// Highscores: the three best times of one kind of race (mode, track, karts, difficulty, laps, direction).
#pragma once

#include <irrlicht.h>

#include <string>

class XMLNode;
class XMLWriter;

/** The three best times ever driven in one kind of race, best first. An entry is filled when its
 *  time is above 0; a new table has none. */
class Highscores
{
public:
    static constexpr int HIGHSCORE_LEN = 3;

    Highscores(const std::string& highscore_type, int num_karts, int difficulty,
               const std::string& track_name, int number_of_laps, bool reverse);
    /** A table read from a "highscore" element.
     *  @throws std::logic_error for a filled entry without kart or player name. */
    explicit Highscores(const XMLNode& node);

    /** Reads the key attributes and up to three entries of a table element over the current
     *  values. @throws std::logic_error for a filled entry without kart or player name. */
    void readEntry(const XMLNode& node);
    /** Writes the table's element, or nothing when no entry has a time of 0 or more. */
    void writeEntry(XMLWriter& writer) const;

    /** Whether the table's key is exactly this one. */
    bool matches(const std::string& highscore_type, int num_karts, int difficulty,
                 const std::string& track_name, int number_of_laps, bool reverse) const;
    /** Enters a time if it is among the three best: the 1-based place it took, or 0 when it was not
     *  good enough (an equal time ranks behind the one that was there first). */
    int addData(const std::string& kart_name, const irr::core::stringw& name, float time);
    /** The number of filled entries. */
    int getNumberEntries() const;
    /** Copies entry `number`; an index outside the filled entries prints an error and changes
     *  nothing. */
    void getEntry(int number, std::string& kart_name, irr::core::stringw& name, float* time) const;

    const std::string& getTrack() const { return m_track; }
    const std::string& getHighscoreType() const { return m_highscore_type; }
    int getNumKarts() const { return m_number_of_karts; }
    int getDifficulty() const { return m_difficulty; }
    int getNumberOfLaps() const { return m_number_of_laps; }
    bool getReverse() const { return m_reverse; }

private:
    std::string m_track;
    std::string m_highscore_type;
    int m_number_of_karts;
    int m_difficulty;
    int m_number_of_laps;
    bool m_reverse;
    std::string m_kart_name[HIGHSCORE_LEN];
    irr::core::stringw m_name[HIGHSCORE_LEN];
    float m_time[HIGHSCORE_LEN];
};

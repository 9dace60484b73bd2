// HighscoreManager: every highscore table of the game, kept in "highscore.xml".
#pragma once

#include "progression/highscores.hpp"
#include "utils/no_copy.hpp"

#include <memory>
#include <string>
#include <vector>

/** Owns all highscore tables and keeps them in "highscore.xml" in the config folder (or in the
 *  folder named by QUAVARO_HIGHSCOREDIR). The file is written safely: a failed save keeps the old
 *  file and stops further saves for the run; an unreadable file is kept as a backup. */
class HighscoreManager : public NoCopy
{
public:
    /** Finds the file name and loads the file. */
    HighscoreManager();
    /** Saves the file, then deletes the tables. */
    ~HighscoreManager();

    /** Reads the file; a missing or unreadable one is replaced by an empty one. */
    void loadHighscores();
    /** Writes every table that has an entry. */
    void saveHighscores();
    /** The table with this key; a new empty one is made when there is none. */
    Highscores* getHighscores(const std::string& highscore_type, int num_karts, int difficulty,
                              const std::string& track_name, int number_of_laps, bool reverse);

    const std::string& getFilename() const { return m_filename; }
    bool isWritable() const { return m_can_write; }
    unsigned int getNumTables() const { return (unsigned int)m_all_scores.size(); }

private:
    void setFilename();
    /** Copies an unreadable highscore file to "highscore.xml.bak" (or the first free
     *  "highscore.xml.bak.N") before it is replaced. */
    void keepBackup() const;

    std::vector<std::unique_ptr<Highscores>> m_all_scores;
    std::string m_filename;
    bool m_can_write = true;
};

extern HighscoreManager* highscore_manager;

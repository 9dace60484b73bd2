// The music manager: opens the audio device and plays one music description at a time.
#pragma once

#include "utils/no_copy.hpp"

#include <map>
#include <string>

class MusicInformation;

/** Opens the OpenAL device and context, loads every ".music" file of the music directories and
 *  plays one of them, the current music. */
class MusicManager : public NoCopy
{
public:
    MusicManager();
    virtual ~MusicManager();

    /** Loads every ".music" file of one directory; a later directory replaces equal names. */
    void loadMusicFromOneDir(const std::string& dir);
    /** Loads the descriptions of every music directory again. */
    void loadMusicInformation();
    /** The description of a ".music" file by its base name, loaded on first request. */
    MusicInformation* getMusicInformation(const std::string& filename);
    void addMusicToTracks();

    /** Makes a description (or none) the current music, starting it when asked to; the music
     *  that is current and playing is not restarted. */
    void startMusic(MusicInformation* mi, bool start_right_now = true);
    /** Stops the current music, which stays current. */
    void stopMusic();
    void setMasterMusicVolume(float gain);
    float getMasterMusicVolume() const { return m_master_gain; }

    MusicInformation* getCurrentMusic() { return m_current_music; }
    /** The audio device and context could be opened. */
    bool initialized() const { return m_initialized; }
    const std::map<std::string, MusicInformation*>& getAllMusic() const { return m_all_music; }

private:
    MusicInformation* m_current_music;
    bool m_initialized;
    std::map<std::string, MusicInformation*> m_all_music;
    float m_master_gain;
};

extern MusicManager* music_manager;

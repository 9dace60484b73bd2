// A music description: the Ogg file, its title, composer and gain, its tracks and fast variant.
#pragma once

#include <irrString.h>

#include <string>
#include <vector>

class Music;
class XMLNode;

/** One piece of music described by a ".music" file. It owns up to two streams, the normal and
 *  the fast one, and switches from the normal to the fast form near the end of a race, by a
 *  cross-fade when there is a fast file and by raising the pitch otherwise. */
class MusicInformation
{
public:
    /** Reads a ".music" file; null (with an error in the log) when it is not a usable description. */
    static MusicInformation* create(const std::string& filename);
    ~MusicInformation();

    /** Gives this description to every track that it names. */
    void addMusicToTracks();

    void startMusic();
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    bool isPlaying() const;
    /** Advances the streams and the switch to the fast music; called once per frame. */
    void update(float dt);
    /** Sets the volume: the given gain times the file's own gain. */
    void volumeMusic(float gain);
    /** Plays at this gain for the time being; the current volume is kept. */
    void setTemporaryVolume(float gain);
    void switchToFastMusic();

    const irr::core::stringw& getComposer() const { return m_composer; }
    const irr::core::stringw& getTitle() const { return m_title; }
    const std::string& getNormalFilename() const { return m_normal_filename; }
    const std::string& getFastFilename() const { return m_fast_filename; }
    const std::vector<std::string>& getTracks() const { return m_all_tracks; }
    bool enableFast() const { return m_enable_fast; }
    float getGain() const { return m_gain; }
    /** The volume last set with volumeMusic, the file's gain included. */
    float getCurrentVolume() const { return m_current_volume; }

    enum MusicMode
    {
        SOUND_NORMAL = 0,
        SOUND_FADING = 1,
        SOUND_FASTER = 2,
        SOUND_FAST = 3
    };
    MusicMode getMode() const { return m_mode; }
    /** The streams, null when not started (for tests and measurements). */
    Music* getNormalMusic() const { return m_normal_music; }
    Music* getFastMusic() const { return m_fast_music; }

private:
    MusicInformation(const XMLNode* root, const std::string& filename);

    irr::core::stringw m_composer;
    irr::core::stringw m_title;
    std::string m_normal_filename;
    std::string m_fast_filename;
    std::vector<std::string> m_all_tracks;
    bool m_enable_fast;
    float m_gain;
    float m_current_volume;
    float m_faster_time;
    float m_max_pitch;
    Music* m_normal_music;
    Music* m_fast_music;
    MusicMode m_mode;
    float m_time_since_faster;
};

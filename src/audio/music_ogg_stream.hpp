// Music streamed from an Ogg Vorbis file through two OpenAL buffers.
#pragma once

#include "audio/music.hpp"

#include <AL/al.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <string>

/** Decodes an Ogg Vorbis file piece by piece into two OpenAL buffers queued on one source and
 *  refills them as soon as they were played; at the end of the file it starts over, so the music
 *  loops forever. */
class MusicOggStream : public Music
{
public:
    MusicOggStream();
    ~MusicOggStream() override;

    bool load(const std::string& filename) override;
    bool playMusic() override;
    bool stopMusic() override;
    bool pauseMusic() override;
    bool resumeMusic() override;
    void volumeMusic(float gain) override;
    void updateFading(float percent) override;
    void updateFaster(float percent, float max_pitch) override;
    void update() override;
    bool isPlaying() override { return m_playing; }

    /** The most PCM bytes that one refill produces. */
    static constexpr int BUFFER_SIZE = 44100;
    /** The value of the source field while there is no OpenAL source. */
    static constexpr ALuint NO_SOURCE = (ALuint)-1;

    ALuint getSourceID() const { return m_sound_source; }
    bool isPaused() const { return m_paused; }
    const std::string& getFileName() const { return m_file_name; }
    /** How many refills ran since the stream was loaded (for tests and measurements). */
    unsigned long getRefillCount() const { return m_refill_count; }
    /** How often the source ran out of queued music and was started again since loading. */
    unsigned long getRestartCount() const { return m_restart_count; }

    static std::string errorString(int code);

private:
    bool streamIntoBuffer(ALuint buffer);
    bool empty();
    bool check(const char* what);
    void release();
    /** Logs a decoding failure and stops the stream, which stays silent afterwards. */
    void failDecoding(const std::string& message);

    std::string m_file_name;
    FILE* m_oggFile;
    OggVorbis_File m_oggStream;
    vorbis_info* m_vorbisInfo;
    bool m_error;
    bool m_playing;
    ALuint m_soundBuffers[2];
    ALuint m_sound_source;
    ALenum m_format;
    bool m_paused;
    /** The decoder is open and owns the file; cleared in every case when the stream closes. */
    bool m_decoder_open;
    unsigned long m_refill_count;
    unsigned long m_restart_count;
};

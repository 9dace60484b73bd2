// A sound file decoded whole into one OpenAL buffer, with the parameters it is played with.
#pragma once

#include <AL/al.h>

#include <string>

class XMLNode;

/** One Ogg Vorbis sound effect: the decoded OpenAL buffer and the playback parameters that the
 *  sound list gives to the file (positional or not, rolloff, gain, maximum audible distance). */
class SFXBuffer
{
public:
    SFXBuffer(const std::string& file, bool positional, float rolloff, float max_dist, float gain);
    /** Starts from the defaults and takes "rolloff", "positional", "volume" and "max_dist" from
     *  the element where present. */
    SFXBuffer(const std::string& file, const XMLNode* node);
    ~SFXBuffer() {}

    /** Decodes the file into a new OpenAL buffer; does nothing (false) while sound effects are
     *  off or when already loaded. */
    bool load();
    /** Frees the OpenAL buffer; the buffer can be loaded again later. */
    void unload();

    bool isLoaded() const { return m_loaded; }
    const std::string& getFileName() const { return m_file; }
    ALuint getBufferID() const { return m_buffer; }
    bool isPositional() const { return m_positional; }
    void setPositional(bool positional) { m_positional = positional; }
    float getRolloff() const { return m_rolloff; }
    float getGain() const { return m_gain; }
    float getMaxDist() const { return m_max_dist; }

    /** Sound effects larger than this many bytes of decoded samples are refused. */
    static constexpr size_t MAX_DECODED_BYTES = 64u * 1024u * 1024u;

private:
    bool loadVorbisBuffer(const std::string& file, ALuint buffer);

    bool m_loaded;
    std::string m_file;
    ALuint m_buffer;
    bool m_positional;
    float m_rolloff;
    float m_gain;
    float m_max_dist;
};

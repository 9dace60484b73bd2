// Loading a sound effect: decoding an Ogg Vorbis file into an OpenAL buffer.
#include "audio/sfx_buffer.hpp"

#include "audio/sfx_manager.hpp"
#include "config/user_config.hpp"
#include "io/xml_node.hpp"
#include "utils/log.hpp"

#include <AL/alc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

SFXBuffer::SFXBuffer(const std::string& file, bool positional, float rolloff, float max_dist, float gain)
    : m_loaded(false), m_file(file), m_buffer(0), m_positional(positional), m_rolloff(rolloff), m_gain(gain),
      m_max_dist(max_dist)
{
}

SFXBuffer::SFXBuffer(const std::string& file, const XMLNode* node)
    : m_loaded(false), m_file(file), m_buffer(0), m_positional(false), m_rolloff(0.1f), m_gain(1.0f),
      m_max_dist(300.0f)
{
    node->get("rolloff", &m_rolloff);
    node->get("positional", &m_positional);
    node->get("volume", &m_gain);
    node->get("max_dist", &m_max_dist);
}

bool SFXBuffer::load()
{
    if (!UserConfigParams::m_sfx || m_loaded)
        return false;
    // Without an audio device there is no context, and every OpenAL call would only fail: the game
    // runs silently instead of logging an error for each sound of the list.
    if (alcGetCurrentContext() == nullptr)
        return false;

    alGetError();
    alGenBuffers(1, &m_buffer);
    if (!SFXManager::checkError("generating a buffer"))
    {
        m_buffer = 0;
        return false;
    }

    if (!loadVorbisBuffer(m_file, m_buffer))
    {
        Log::error("SFXBuffer", "Could not load sound effect %s\n", m_file.c_str());
        // Give the unused buffer name back rather than leaking one per failed load.
        alDeleteBuffers(1, &m_buffer);
        alGetError();
        m_buffer = 0;
        return false;
    }
    m_loaded = true;
    return true;
}

void SFXBuffer::unload()
{
    if (m_loaded)
    {
        alDeleteBuffers(1, &m_buffer);
        m_buffer = 0;
    }
    m_loaded = false;
}

bool SFXBuffer::loadVorbisBuffer(const std::string& name, ALuint buffer)
{
    if (!alIsBuffer(buffer))
    {
        Log::error("SFXBuffer", "Error, bad OpenAL buffer");
        return false;
    }

    FILE* file = fopen(name.c_str(), "rb");
    if (!file)
    {
        Log::error("SFXBuffer", "[SFXBuffer] LoadVorbisBuffer() - couldn't open file!\n");
        return false;
    }

    OggVorbis_File ogg_file;
    if (ov_open_callbacks(file, &ogg_file, nullptr, 0, OV_CALLBACKS_NOCLOSE) != 0)
    {
        fclose(file);
        Log::error("SFXBuffer", "[SFXBuffer] LoadVorbisBuffer() - ov_open_callbacks() failed, "
                                "file isn't vorbis?\n");
        return false;
    }

    const vorbis_info* info = ov_info(&ogg_file, -1);
    const ogg_int64_t frames = ov_pcm_total(&ogg_file, -1);
    // A stream without samples, or one too big to hold in memory, cannot become a buffer.
    const bool usable = info && info->channels > 0 && frames > 0 &&
                        (unsigned long long)frames <= MAX_DECODED_BYTES / 2 / (unsigned)info->channels;
    std::vector<char> data;
    if (usable)
    {
        try
        {
            data.resize((size_t)frames * (size_t)info->channels * 2);
        }
        catch (const std::bad_alloc&)
        {
            data.clear();
        }
    }
    if (data.empty())
    {
        ov_clear(&ogg_file);
        fclose(file);
        Log::error("SFXBuffer", "[SFXBuffer] loadVorbisBuffer() - Error : LoadVorbisBuffer() - couldn't "
                                "allocate decode buffer\n");
        return false;
    }

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    const int big_endian = 1;
#else
    const int big_endian = 0;
#endif
    // Read until the buffer is full. The end of the stream before the announced length keeps what
    // was read; a decoding error refuses the file. Either way the loop cannot spin.
    size_t filled = 0;
    bool failed = false;
    while (filled < data.size())
    {
        int section = 0;
        const long read =
            ov_read(&ogg_file, data.data() + filled, (int)std::min<size_t>(data.size() - filled, 1 << 30),
                    big_endian, 2, 1, &section);
        if (read < 0)
        {
            failed = true;
            break;
        }
        if (read == 0)
            break;
        filled += (size_t)read;
    }

    bool ok = false;
    if (!failed && filled > 0)
    {
        const ALenum format = info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        alBufferData(buffer, format, data.data(), (ALsizei)filled, (ALsizei)info->rate);
        ok = SFXManager::checkError("filling the buffer");
    }

    ov_clear(&ogg_file);
    fclose(file);
    return ok;
}

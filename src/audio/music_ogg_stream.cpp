// Music streamed from an Ogg Vorbis file through two OpenAL buffers.
#include "audio/music_ogg_stream.hpp"

#include "audio/sfx_manager.hpp"
#include "utils/log.hpp"

#include <algorithm>
#include <stdexcept>

namespace
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
// Plays an Ogg Vorbis file as an endless loop without holding it decoded in memory. load opens the
// decoder and makes one source and two buffers, playMusic fills and queues both, and update, which
// must run regularly, refills whichever buffer has been played. The file name doubles as the sign
// that something may need closing, and NO_SOURCE marks a missing source. Read errors travel as
// exceptions from streamIntoBuffer to playMusic and update, which log them and close the stream
// through stopMusic.
const int BIG_ENDIAN_SAMPLES = 1;
#else
// Passed to ov_read so that the 16-bit samples come out in the byte order of the host, which
// alBufferData expects.
const int BIG_ENDIAN_SAMPLES = 0;
#endif
} // namespace

MusicOggStream::MusicOggStream()
    : m_oggFile(nullptr), m_oggStream(), m_vorbisInfo(nullptr), m_error(false),
      m_playing(false), m_soundBuffers{0, 0}, m_sound_source(NO_SOURCE), m_format(AL_FORMAT_STEREO16),
      m_paused(true), m_decoder_open(false), m_refill_count(0), m_restart_count(0)
{
}

MusicOggStream::~MusicOggStream()
{
    stopMusic();
}

bool MusicOggStream::load(const std::string& filename)
{
    // Anything still open (playing or not) is closed first, so that reloading never leaks.
    if (m_playing || !m_file_name.empty())
        stopMusic();

    m_error = true;
    // The name is set before anything is opened because stopMusic returns early on an empty name.
    // A load that fails halfway therefore still gets its decoder and buffers released by the next
    // stopMusic or load.
    m_file_name = filename;
    m_restart_count = 0;
    if (m_file_name.empty())
        return false;

    m_oggFile = fopen(m_file_name.c_str(), "rb");
    if (!m_oggFile)
    {
        Log::error("MusicOgg", "Loading Music: %s failed (fopen returned NULL)\n", m_file_name.c_str());
        return false;
    }

    const int result = ov_open(m_oggFile, &m_oggStream, nullptr, 0);
    if (result < 0)
    {
        // After a failed ov_open the file still belongs to the caller, so it is closed here and
        // not through ov_clear.
        fclose(m_oggFile);
        m_oggFile = nullptr;
        const char* name;
        switch (result)
        {
        case OV_EREAD:
            name = "OV_EREAD";
            break;
        case OV_EFAULT:
            name = "OV_EFAULT";
            break;
        case OV_ENOTVORBIS:
            name = "OV_ENOTVORBIS";
            break;
        case OV_EBADHEADER:
            name = "OV_EBADHEADER";
            break;
        case OV_EVERSION:
            name = "OV_EVERSION";
            break;
        default:
            name = "Unknown Error";
            break;
        }
        Log::error("MusicOgg", "Loading Music: %s failed : ov_open returned error code %i (%s)\n",
                   m_file_name.c_str(), result, name);
        return false;
    }
    // From here on the decoder owns the file and closes it.
    m_decoder_open = true;

    m_vorbisInfo = ov_info(&m_oggStream, -1);
    m_format = (m_vorbisInfo && m_vorbisInfo->channels == 1) ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;

    // Drops an error left by earlier OpenAL calls, which check would otherwise blame on
    // alGenBuffers.
    alGetError();
    alGenBuffers(2, m_soundBuffers);
    if (!check("alGenBuffers"))
    {
        // Zero tells stopMusic that there are no buffers to delete.
        m_soundBuffers[0] = m_soundBuffers[1] = 0;
        return false;
    }
    alGenSources(1, &m_sound_source);
    if (!check("alGenSources"))
    {
        m_sound_source = NO_SOURCE;
        return false;
    }

    alSource3f(m_sound_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(m_sound_source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSource3f(m_sound_source, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
    // With no rolloff and a position of zero relative to the listener, the music sounds the same
    // wherever the listener moves.
    alSourcef(m_sound_source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(m_sound_source, AL_GAIN, 1.0f);
    alSourcei(m_sound_source, AL_SOURCE_RELATIVE, AL_TRUE);

    m_error = false;
    return true;
}

// Takes every buffer off the source. OpenAL unqueues only buffers that are processed, so the
// source must be stopped first; stopMusic does this through pauseMusic.
bool MusicOggStream::empty()
{
    ALint queued = 0;
    alGetSourcei(m_sound_source, AL_BUFFERS_QUEUED, &queued);
    while (queued-- > 0)
    {
        ALuint buffer;
        alSourceUnqueueBuffers(m_sound_source, 1, &buffer);
        if (!check("alSourceUnqueueBuffers"))
            return false;
    }
    return true;
}

void MusicOggStream::release()
{
    stopMusic();
}

bool MusicOggStream::stopMusic()
{
    m_playing = false;
    if (m_file_name.empty())
        return true;

    // Has to come before the name is cleared, since pauseMusic does nothing to the source once the
    // name is empty.
    pauseMusic();
    m_file_name.clear();

    if (m_sound_source != NO_SOURCE)
    {
        empty();
        // The source goes before the buffers, because OpenAL refuses to delete a buffer that is
        // still attached to a source.
        alDeleteSources(1, &m_sound_source);
        check("alDeleteSources");
        alDeleteBuffers(2, m_soundBuffers);
        check("alDeleteBuffers");
    }
    else if (m_soundBuffers[0] || m_soundBuffers[1])
    {
        // Buffers were made but the source was not: give them back as well.
        alDeleteBuffers(2, m_soundBuffers);
        check("alDeleteBuffers");
    }
    m_soundBuffers[0] = m_soundBuffers[1] = 0;

    // The decoder is closed whenever it was opened, also after a failed load, so that its file
    // is never leaked.
    if (m_decoder_open)
    {
        ov_clear(&m_oggStream);
        m_decoder_open = false;
    }
    m_oggFile = nullptr;
    m_vorbisInfo = nullptr;

    m_sound_source = NO_SOURCE;
    m_playing = false;
    return true;
}

bool MusicOggStream::pauseMusic()
{
    m_playing = false;
    if (m_file_name.empty())
        return true;
    if (m_sound_source != NO_SOURCE)
        alSourceStop(m_sound_source);
    m_paused = true;
    return true;
}

bool MusicOggStream::resumeMusic()
{
    m_playing = true;
    if (m_file_name.empty())
        return true;
    if (m_sound_source != NO_SOURCE)
        alSourcePlay(m_sound_source);
    m_paused = false;
    return true;
}

void MusicOggStream::volumeMusic(float gain)
{
    gain = std::clamp(gain, 0.0f, 1.0f);
    if (m_sound_source != NO_SOURCE)
        alSourcef(m_sound_source, AL_GAIN, gain);
}

void MusicOggStream::updateFading(float percent)
{
    if (m_sound_source != NO_SOURCE)
        alSourcef(m_sound_source, AL_GAIN, percent);
    update();
}

void MusicOggStream::updateFaster(float percent, float max_pitch)
{
    if (m_sound_source != NO_SOURCE)
        alSourcef(m_sound_source, AL_PITCH, 1.0f + max_pitch * percent);
    update();
}

// Both buffers must hold data before the source starts, so that one can be refilled while the
// other plays. False means that nothing is loaded or that the file gave no samples even from its
// start.
bool MusicOggStream::playMusic()
{
    if (m_playing)
        return true;
    if (!m_decoder_open || m_sound_source == NO_SOURCE)
        return false;

    try
    {
        for (ALuint buffer : m_soundBuffers)
        {
            if (streamIntoBuffer(buffer))
                continue;
            // A piece shorter than one block ends while priming: start it over for the second.
            ov_time_seek(&m_oggStream, 0.0);
            if (!streamIntoBuffer(buffer))
                return false;
        }
    }
    catch (const std::runtime_error& e)
    {
        failDecoding(e.what());
        return false;
    }

    alSourceQueueBuffers(m_sound_source, 2, m_soundBuffers);
    alSourcePlay(m_sound_source);
    m_paused = false;
    m_playing = true;
    return true;
}

void MusicOggStream::update()
{
    // A paused stream has a stopped source, which the state test at the end would take for a queue
    // run dry and start again.
    if (m_paused || m_sound_source == NO_SOURCE)
        return;

    try
    {
        ALint processed = 0;
        // Both buffers may be finished after a slow frame, so the loop handles as many as were
        // played, oldest first, and queues each again at the end to keep the music in order.
        alGetSourcei(m_sound_source, AL_BUFFERS_PROCESSED, &processed);
        bool active = true;
        while (processed-- > 0)
        {
            ALuint buffer;
            alSourceUnqueueBuffers(m_sound_source, 1, &buffer);
            if (!check("alSourceUnqueueBuffers"))
                return;

            active = streamIntoBuffer(buffer);
            if (!active)
            {
                // The end of the file: start it over, which is how the music loops.
                ov_time_seek(&m_oggStream, 0.0);
                active = streamIntoBuffer(buffer);
            }

            alSourceQueueBuffers(m_sound_source, 1, &buffer);
            if (!check("alSourceQueueBuffers"))
                return;
        }

        if (!active)
        {
            Log::warn("MusicOgg", "Attempt to stream music into buffer failed twice in a row.\n");
            return;
        }
    }
    catch (const std::runtime_error& e)
    {
        failDecoding(e.what());
        return;
    }

    ALint state = 0;
    // A source stops by itself when its queue is used up, and queueing new buffers does not start
    // it again. The state is therefore read after the refills, when there is music to play.
    alGetSourcei(m_sound_source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
    {
        // The queue ran dry because frames came too slowly (a loaded machine, a slow window): a
        // frame that slow usually comes again, so only the first time is worth a warning.
        if (m_restart_count++ == 0)
            Log::warn("MusicOgg", "Music not playing when it should be. Source state: %d\n", state);
        else
            Log::debug("MusicOgg", "Music restarted after running dry (%lu times).\n", m_restart_count);
        alSourcePlay(m_sound_source);
    }
}

// Decodes up to one block into the buffer. False means that not a single byte was left, so a short
// last piece is still played and only the next call reports the end: with 10000 bytes left, this
// call uploads 10000 and the following one returns false. A decoding error throws and leaves the
// buffer as it was.
bool MusicOggStream::streamIntoBuffer(ALuint buffer)
{
    char pcm[BUFFER_SIZE];
    // Only whole sample frames are asked for, whatever the number of channels.
    const int frame_bytes = 2 * std::max(1, m_vorbisInfo ? m_vorbisInfo->channels : 2);
    // A stereo frame takes 4 bytes, so the block stays at 44100 bytes or 11025 frames; at 44100 Hz
    // that is a quarter of a second per buffer, and half a second for the queue.
    const int block = BUFFER_SIZE - BUFFER_SIZE % frame_bytes;
    int size = 0;
    // One ov_read usually delivers far less than it is asked for, hence the loop until the block
    // is full or the file ends.
    while (size < block)
    {
        int section = 0;
        const long result =
            ov_read(&m_oggStream, pcm + size, block - size, BIG_ENDIAN_SAMPLES, 2, 1, &section);
        if (result > 0)
            size += (int)result;
        else if (result < 0)
            throw std::runtime_error(errorString((int)result));
        else
            break;
    }

    if (size == 0)
        return false;

    alBufferData(buffer, m_format, pcm, size, (ALsizei)m_vorbisInfo->rate);
    check("alBufferData");
    m_refill_count++;
    return true;
}

void MusicOggStream::failDecoding(const std::string& message)
{
    // Logged before stopping, because stopMusic clears the file name.
    Log::error("MusicOgg", "Cannot decode music %s: %s\n", m_file_name.c_str(), message.c_str());
    stopMusic();
}

bool MusicOggStream::check(const char* what)
{
    const int error = alGetError();
    if (error == AL_NO_ERROR)
        return true;
    Log::error("MusicOgg", "[MusicOggStream] OpenAL error at %s : %s (%i)\n", what,
               SFXManager::getErrorString(error).c_str(), error);
    return false;
}

std::string MusicOggStream::errorString(int code)
{
    switch (code)
    {
    case OV_EREAD:
        return "Read error from media.";
    case OV_ENOTVORBIS:
        return "It is not Vorbis data.";
    case OV_EVERSION:
        return "Vorbis version mismatch.";
    case OV_EBADHEADER:
        return "Invalid Vorbis bitstream header.";
    case OV_EFAULT:
        return "Internal logic fault (bug or heap/stack corruption).";
    default:
        return "Unknown Vorbis error.";
    }
}

// Playing a sound effect through an OpenAL source.
#include "audio/sfx_openal.hpp"

#include "audio/sfx_buffer.hpp"
#include "audio/sfx_manager.hpp"
#include "config/user_config.hpp"
#include "utils/vec3.hpp"

#include <cmath>
#include <cstdio>

// Plays one buffer through one OpenAL source, which init() makes either in the constructor, when
// sound is allowed, or later from play(), resume() or onSoundEnabledBack(). m_ok tells whether
// that source is usable. Until it is, volume(), masterVolume() and setLoop() only store their
// values, which init() then applies, while speed(), stop(), pause() and setRolloff() return
// without effect. The buffer is unloaded and deleted with this object only when owns_buffer was
// given.
SFXOpenAL::SFXOpenAL(SFXBuffer* buffer, bool positional, float gain, bool owns_buffer)
    : m_sound_buffer(buffer), m_sound_source(0), m_ok(false), m_positional(positional), m_default_gain(gain),
      m_loop(false), m_gain(-1.0f), m_master_gain(1.0f), m_owns_buffer(owns_buffer)
{
    if (SFXManager::sfxAllowed())
        init();
}

SFXOpenAL::~SFXOpenAL()
{
    // The source goes first because OpenAL refuses to delete a buffer that is still attached to a
    // source.
    if (m_ok)
        alDeleteSources(1, &m_sound_source);
    if (m_owns_buffer && m_sound_buffer)
    {
        m_sound_buffer->unload();
        delete m_sound_buffer;
    }
}

float SFXOpenAL::getEffectiveGain() const
{
    // Only a negative m_gain means unset, so a volume of 0 stays silent. With default gain 0.5, no
    // own gain and master gain 0.8 the result is 0.4.
    return (m_gain < 0.0f ? m_default_gain : m_gain) * m_master_gain;
}

bool SFXOpenAL::init()
{
    alGenSources(1, &m_sound_source);
    if (!SFXManager::checkError("generating a source"))
        return false;

    alSourcei(m_sound_source, AL_BUFFER, (ALint)m_sound_buffer->getBufferID());
    if (!SFXManager::checkError("attaching the buffer to the source"))
    {
        // The source stays unusable: give it back instead of leaking it.
        alDeleteSources(1, &m_sound_source);
        // Reads away an error left by the delete, so that the next checkError() does not report it
        // under the wrong context.
        alGetError();
        m_sound_source = 0;
        return false;
    }

    alSource3f(m_sound_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(m_sound_source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSource3f(m_sound_source, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
    alSourcef(m_sound_source, AL_ROLLOFF_FACTOR, m_sound_buffer->getRolloff());
    alSourcef(m_sound_source, AL_MAX_DISTANCE, m_sound_buffer->getMaxDist());
    alSourcef(m_sound_source, AL_GAIN, getEffectiveGain());
    // A non-positional source is placed relative to the listener; with the zero position set above
    // it stays at the listener wherever that moves.
    alSourcei(m_sound_source, AL_SOURCE_RELATIVE, m_positional ? AL_FALSE : AL_TRUE);
    alSourcei(m_sound_source, AL_LOOPING, m_loop ? AL_TRUE : AL_FALSE);

    // One check covers the whole setup, as OpenAL keeps the first error until it is read.
    m_ok = SFXManager::checkError("setting up the source");
    if (!m_ok)
    {
        alDeleteSources(1, &m_sound_source);
        alGetError();
        m_sound_source = 0;
    }
    return m_ok;
}

void SFXOpenAL::speed(float factor)
{
    // NaN must be turned away here: both range comparisons below are false for it, so it would
    // reach OpenAL unclamped.
    if (!m_ok || std::isnan(factor))
        return;
    if (factor > 2.0f)
        factor = 2.0f;
    if (factor < 0.5f)
        factor = 0.5f;
    alSourcef(m_sound_source, AL_PITCH, factor);
    SFXManager::checkError("changing the speed");
}

void SFXOpenAL::volume(float gain)
{
    // The factor applies to the default gain, not to the current one, so repeated calls do not
    // compound: default 0.5 and volume(0.5) give 0.25 each time.
    m_gain = m_default_gain * gain;
    if (!m_ok)
        return;
    alSourcef(m_sound_source, AL_GAIN, m_gain * m_master_gain);
    SFXManager::checkError("setting volume");
}

void SFXOpenAL::masterVolume(float gain)
{
    m_master_gain = gain;
    if (!m_ok)
        return;
    alSourcef(m_sound_source, AL_GAIN, getEffectiveGain());
    SFXManager::checkError("setting volume");
}

void SFXOpenAL::setLoop(bool status)
{
    m_loop = status;
    if (!m_ok)
        return;
    alSourcei(m_sound_source, AL_LOOPING, status ? AL_TRUE : AL_FALSE);
    SFXManager::checkError("looping");
}

void SFXOpenAL::stop()
{
    if (!m_ok)
        return;
    // The stored flag is cleared too, so a later play() runs once unless setLoop(true) is called
    // again.
    m_loop = false;
    alSourcei(m_sound_source, AL_LOOPING, AL_FALSE);
    alSourceStop(m_sound_source);
    SFXManager::checkError("stoping");
}

void SFXOpenAL::pause()
{
    if (!m_ok)
        return;
    alSourcePause(m_sound_source);
    SFXManager::checkError("pausing");
}

void SFXOpenAL::resume()
{
    if (!m_ok)
    {
        init();
        if (!m_ok)
            return;
    }
    alSourcePlay(m_sound_source);
    SFXManager::checkError("resuming");
}

void SFXOpenAL::onSoundEnabledBack()
{
    if (!m_loop)
        return;
    if (!m_ok)
    {
        init();
        if (!m_ok)
            return;
    }
    // Prime the looping source silently so that a later resume() continues it.
    alSourcef(m_sound_source, AL_GAIN, 0.0f);
    play();
    pause();
    alSourcef(m_sound_source, AL_GAIN, getEffectiveGain());
}

void SFXOpenAL::play()
{
    if (!SFXManager::sfxAllowed())
        return;
    if (!m_ok)
    {
        init();
        if (!m_ok)
            return;
    }
    alSourcePlay(m_sound_source);
    SFXManager::checkError("playing");
}

void SFXOpenAL::position(const Vec3& position)
{
    if (!UserConfigParams::m_sfx)
        return;
    if (!m_ok)
    {
        fprintf(stderr, "WARNING, position called on non-ok SFX <%s>\n",
                m_sound_buffer ? m_sound_buffer->getFileName().c_str() : "");
        return;
    }
    if (!m_positional)
    {
        // In split screen every source is non-positional, so the call is expected there.
        if (SFXManager::getNumLocalPlayers() <= 1)
            fprintf(stderr, "WARNING, position called on non-positional SFX\n");
        return;
    }

    alSource3f(m_sound_source, AL_POSITION, (float)position.getX(), (float)position.getY(),
               (float)position.getZ());

    const Vec3 listener = sfx_manager ? sfx_manager->getListenerPos() : Vec3(0, 0, 0);
    // Beyond the buffer's maximum distance the source is muted but not stopped, so a later call
    // from within range makes it audible again. With the listener at (0,0,0), a source at (3,0,4)
    // is 5 away: audible with a maximum of 5, muted with 4.
    const float distance = (position - listener).length();
    if (distance > m_sound_buffer->getMaxDist())
        alSourcef(m_sound_source, AL_GAIN, 0.0f);
    else
        alSourcef(m_sound_source, AL_GAIN, getEffectiveGain());
    SFXManager::checkError("positioning");
}

void SFXOpenAL::setRolloff(float rolloff)
{
    if (!m_ok)
        return;
    alSourcef(m_sound_source, AL_ROLLOFF_FACTOR, rolloff);
}

SFXBase::SFXStatus SFXOpenAL::getStatus()
{
    if (!m_ok)
        return SFX_UNKNOWN;
    ALint state = 0;
    alGetSourcei(m_sound_source, AL_SOURCE_STATE, &state);
    switch (state)
    {
    case AL_STOPPED:
        return SFX_STOPPED;
    case AL_PAUSED:
        return SFX_PAUSED;
    case AL_PLAYING:
        return SFX_PLAYING;
    case AL_INITIAL:
        return SFX_INITIAL;
    default:
        return SFX_UNKNOWN;
    }
}

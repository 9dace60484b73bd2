// The interface of one playable sound effect.
#pragma once

#include "utils/no_copy.hpp"

class SFXBuffer;
class Vec3;

/** One playable sound with its own position, loop flag, volume and speed. Sources are created
 *  by the sound-effects manager; the only implementation plays through an OpenAL source. */
class SFXBase : public NoCopy
{
public:
    /** Playback status, mapped from the OpenAL source state. */
    enum SFXStatus
    {
        SFX_UNKNOWN = -1,
        SFX_STOPPED = 0,
        SFX_PAUSED = 1,
        SFX_PLAYING = 2,
        SFX_INITIAL = 3
    };

    virtual ~SFXBase() {}

    /** Creates and sets up the OpenAL source; false when that failed. */
    virtual bool init() = 0;
    virtual void position(const Vec3& position) = 0;
    virtual void setLoop(bool status) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    /** Playback speed (pitch factor). */
    virtual void speed(float factor) = 0;
    /** Volume relative to the sound file's own gain. */
    virtual void volume(float gain) = 0;
    /** The master sound-effects volume. */
    virtual void masterVolume(float gain) = 0;
    virtual SFXStatus getStatus() = 0;
    /** Sound effects were switched back on by the player. */
    virtual void onSoundEnabledBack() = 0;
    virtual void setRolloff(float rolloff) = 0;
    virtual SFXBuffer* getBuffer() const = 0;
};

// The interface of one streamed piece of music.
#pragma once

#include "utils/no_copy.hpp"

#include <string>

/** One music stream, driven once per frame by its music description. */
class Music : public NoCopy
{
public:
    /** Opens the file and creates the OpenAL objects. */
    virtual bool load(const std::string& filename) = 0;
    virtual bool playMusic() = 0;
    virtual bool stopMusic() = 0;
    virtual bool pauseMusic() = 0;
    virtual bool resumeMusic() = 0;
    /** Sets the gain, clamped to 0 to 1. */
    virtual void volumeMusic(float gain) = 0;
    /** Sets an absolute fade gain, then updates. */
    virtual void updateFading(float percent) = 0;
    /** Raises the pitch to 1 + percent * max_pitch, then updates. */
    virtual void updateFaster(float percent, float max_pitch) = 0;
    /** Refills the buffers that were played; called once per frame. */
    virtual void update() = 0;
    virtual bool isPlaying() = 0;

    virtual ~Music() {}
};

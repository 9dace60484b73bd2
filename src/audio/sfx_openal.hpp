// A sound effect played through one OpenAL source.
#pragma once

#include "audio/sfx_base.hpp"

#include <AL/al.h>

/** The OpenAL implementation of a sound effect. While sound is not allowed it has no OpenAL
 *  source and only records the values it is given; the source is made when first needed. */
class SFXOpenAL : public SFXBase
{
public:
    SFXOpenAL(SFXBuffer* buffer, bool positional, float gain, bool owns_buffer);
    ~SFXOpenAL() override;

    bool init() override;
    void position(const Vec3& position) override;
    void setLoop(bool status) override;
    void play() override;
    void stop() override;
    void pause() override;
    void resume() override;
    void speed(float factor) override;
    void volume(float gain) override;
    void masterVolume(float gain) override;
    SFXStatus getStatus() override;
    void onSoundEnabledBack() override;
    void setRolloff(float rolloff) override;
    SFXBuffer* getBuffer() const override { return m_sound_buffer; }

    /** Whether the OpenAL source exists and is set up. */
    bool isOK() const { return m_ok; }
    /** The OpenAL source name (0 while there is none). */
    ALuint getSourceID() const { return m_sound_source; }
    bool isPositional() const { return m_positional; }
    bool isLooping() const { return m_loop; }
    float getMasterGain() const { return m_master_gain; }
    /** (own gain, or the default gain when none was set) times the master gain. */
    float getEffectiveGain() const;

private:
    SFXBuffer* m_sound_buffer;
    ALuint m_sound_source;
    bool m_ok;
    bool m_positional;
    float m_default_gain;
    bool m_loop;
    /** Gain set by volume(); negative while none was set. */
    float m_gain;
    float m_master_gain;
    bool m_owns_buffer;
};

// OptionsScreenAudio: music and sound effects on or off, and their volumes.
#pragma once

#include "guiengine/screen.hpp"

class SFXBase;
class SFXManager;

/** The "Audio" tab. Changes take effect at once; the settings file is written when the screen is
 *  left. A changed effects volume plays a sample sound; switching effects on honks. */
class OptionsScreenAudio : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<OptionsScreenAudio>
{
public:
    OptionsScreenAudio();
    ~OptionsScreenAudio() override;

    void loadedFromFile() override {}
    void unloaded() override {}
    void init() override;
    void tearDown() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;

    /** The spinner value (0..10) shown for a volume: tenths, truncated (0.69 shows 6). */
    static int volumeToTenths(float volume);
    /** The sample played when the effects volume changes (null before the first change). */
    SFXBase* getSample() const { return m_sample; }

private:
    /** Made on the first volume change and kept for the next ones, listed with the manager so
     *  that the master volume and the sound switch reach it. */
    SFXBase* m_sample = nullptr;
    /** The manager the sample belongs to. */
    SFXManager* m_sample_manager = nullptr;
};

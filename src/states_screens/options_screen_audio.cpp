// OptionsScreenAudio: music and sound effects on or off, and their volumes.
#include "states_screens/options_screen_audio.hpp"

#include "audio/music_manager.hpp"
#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "config/user_config.hpp"
#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "states_screens/options_screen_tabs.hpp"

#include <iostream>

// Shows the sound settings and applies each change as soon as its widget reports it. init fills
// the widgets, eventCallback passes changes on to the sound managers and the settings, and
// tearDown saves the configuration when the screen is left. The sample played for a new effects
// volume is kept between events together with the manager that made it, and it is used or deleted
// only while that manager is still the current one.
OptionsScreenAudio::OptionsScreenAudio() : Screen("options_audio.qvrgui", true) {}

OptionsScreenAudio::~OptionsScreenAudio()
{
    // A sample of an earlier manager is left alone, since the current one doesn't own it.
    if (m_sample != nullptr && sfx_manager != nullptr && sfx_manager == m_sample_manager)
        sfx_manager->deleteSFX(m_sample);
}

int OptionsScreenAudio::volumeToTenths(float volume)
{
    // Truncates: a volume of 0.75 shows as 7, and the volume handlers divide by 10 to get back, so
    // a spinner event at 7 would set 0.7.
    return (int)(volume * 10.0f);
}

void OptionsScreenAudio::init()
{
    Screen::init();
    OptionsTabs::setUp(this, "tab_audio");

    auto* sfx_volume = getWidget<GUIEngine::SpinnerWidget>("sfx_volume");
    auto* music_volume = getWidget<GUIEngine::SpinnerWidget>("music_volume");
    auto* sfx = getWidget<GUIEngine::CheckBoxWidget>("sfx_enabled");
    auto* music = getWidget<GUIEngine::CheckBoxWidget>("music_enabled");
    // The manager's current volume is preferred; the stored setting stands in when there is no
    // manager.
    if (sfx_volume != nullptr)
        sfx_volume->setValue(volumeToTenths(sfx_manager ? sfx_manager->getMasterSFXVolume()
                                                        : (float)UserConfigParams::m_sfx_volume));
    if (music_volume != nullptr)
        music_volume->setValue(volumeToTenths(music_manager ? music_manager->getMasterMusicVolume()
                                                            : (float)UserConfigParams::m_music_volume));
    if (sfx != nullptr)
        sfx->setState(UserConfigParams::m_sfx);
    if (music != nullptr)
        music->setState(UserConfigParams::m_music);
}

void OptionsScreenAudio::tearDown()
{
    Screen::tearDown();
    // The event handlers don't write the file themselves, so stepping through many volumes costs
    // one save.
    user_config->saveConfig();
}

void OptionsScreenAudio::eventCallback(GUIEngine::Widget* widget, const std::string& name, const int /*player_id*/)
{
    // Tab events come first; once handled, none of the names below apply.
    if (OptionsTabs::handleEvent(this, name))
        return;
    if (name == "music_volume")
    {
        // If the event comes with a widget that is not a spinner, the spinner is looked up by name
        // instead.
        auto* spinner = dynamic_cast<GUIEngine::SpinnerWidget*>(widget);
        if (spinner == nullptr)
            spinner = getWidget<GUIEngine::SpinnerWidget>("music_volume");
        if (spinner != nullptr && music_manager != nullptr)
            music_manager->setMasterMusicVolume(spinner->getValue() / 10.0f);
    }
    else if (name == "sfx_volume")
    {
        auto* spinner = dynamic_cast<GUIEngine::SpinnerWidget*>(widget);
        if (spinner == nullptr)
            spinner = getWidget<GUIEngine::SpinnerWidget>("sfx_volume");
        if (spinner == nullptr)
            return;
        const float volume = spinner->getValue() / 10.0f;
        // Without the "pre_start_race" sound there is no sample: the volume changes silently.
        if (m_sample_manager != sfx_manager)
            m_sample = nullptr; // the manager it belonged to is gone with its sources
        // Made on the first volume change and reused for later ones.
        if (m_sample == nullptr && sfx_manager != nullptr)
        {
            m_sample = sfx_manager->createSoundSource("pre_start_race");
            m_sample_manager = sfx_manager;
        }
        SFXBase* sample = m_sample;
        if (sample != nullptr)
            sample->volume(1.0f);
        // Set before the sample is played, so that the player hears the level just chosen.
        if (sfx_manager != nullptr)
            sfx_manager->setMasterSFXVolume(volume);
        UserConfigParams::m_sfx_volume = volume;
        if (sample != nullptr)
            sample->play();
    }
    else if (name == "music_enabled")
    {
        auto* box = getWidget<GUIEngine::CheckBoxWidget>("music_enabled");
        if (box == nullptr)
            return;
        // Stored before the music manager is called, so that code reading the setting during the
        // call sees the new value.
        UserConfigParams::m_music = box->getState();
        std::cout << "music state is now " << (bool)UserConfigParams::m_music << std::endl;
        if (music_manager != nullptr)
        {
            if (UserConfigParams::m_music)
                music_manager->startMusic(music_manager->getCurrentMusic(), true);
            else
                music_manager->stopMusic();
        }
    }
    else if (name == "sfx_enabled")
    {
        auto* box = getWidget<GUIEngine::CheckBoxWidget>("sfx_enabled");
        if (box == nullptr)
            return;
        UserConfigParams::m_sfx = box->getState();
        if (sfx_manager != nullptr)
        {
            sfx_manager->soundToggled(UserConfigParams::m_sfx);
            // The horn sounds only when effects are switched on, after the manager has been told,
            // as an audible confirmation.
            if (UserConfigParams::m_sfx)
                sfx_manager->quickSound("horn");
        }
    }
}

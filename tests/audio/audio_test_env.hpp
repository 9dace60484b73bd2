// Test helper: a temporary data folder with the audio managers over OpenAL's null device.
#pragma once

#include "audio/music_manager.hpp"
#include "audio/sfx_manager.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <AL/al.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace AudioTest
{
/** Full path of one of the small generated Ogg files of the audio fixtures. */
inline std::string fixture(const std::string& name)
{
    return TestEnv::fixturesDir() + "/audio/" + name;
}

/** Polls the condition until it holds or the time runs out (OpenAL plays in real time on its
 *  own thread); returns whether it held. */
inline bool waitFor(const std::function<bool()>& condition, double seconds = 10.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline float sourceFloat(ALuint source, ALenum param)
{
    float value = -1.0f;
    alGetSourcef(source, param, &value);
    return value;
}

inline int sourceInt(ALuint source, ALenum param)
{
    ALint value = -1;
    alGetSourcei(source, param, &value);
    return value;
}

/** A fresh data root (with "data/sfx/" and "data/music/") and user folder, the audio settings
 *  at their defaults, and on request the graphics driver, file manager, music manager and
 *  sound-effects manager. Everything is torn down and restored afterwards. */
class Env : public ::testing::Test
{
protected:
    Env()
        : m_savedir("QUAVARO_SAVEDIR", m_user.str()), m_datadir("QUAVARO_DATADIR", m_data.path().string()),
          m_pwd("PWD", m_user.path().string()), m_no_display("DISPLAY", std::nullopt),
          m_music_path("QUAVARO_MUSIC_PATH", std::nullopt), m_old_sfx(UserConfigParams::m_sfx),
          m_old_music(UserConfigParams::m_music), m_old_sfx_volume(UserConfigParams::m_sfx_volume),
          m_old_music_volume(UserConfigParams::m_music_volume)
    {
        std::filesystem::create_directories(m_data.path() / "data" / "sfx");
        std::filesystem::create_directories(m_data.path() / "data" / "music");
        // The file manager creates its add-ons and screenshot folders in PWD's "Quavaro/".
        std::filesystem::create_directories(m_user.path() / "Quavaro");
        UserConfigParams::m_sfx = true;
        UserConfigParams::m_music = true;
        UserConfigParams::m_sfx_volume = 1.0f;
        UserConfigParams::m_music_volume = 0.7f;
    }

    ~Env() override
    {
        stopManagers();
        UserConfigParams::m_sfx = m_old_sfx;
        UserConfigParams::m_music = m_old_music;
        UserConfigParams::m_sfx_volume = m_old_sfx_volume;
        UserConfigParams::m_music_volume = m_old_music_volume;
    }

    /** The data root's sound folder and music folder. */
    std::string sfxDir() const { return (m_data.path() / "data" / "sfx").string() + "/"; }
    std::string musicDir() const { return (m_data.path() / "data" / "music").string() + "/"; }

    /** Writes a file below the data root. */
    std::string writeData(const std::string& relative, const std::string& content)
    {
        return m_data.write(relative, content);
    }
    /** Copies a fixture into a folder under a new name and returns the new path. */
    std::string copyFixture(const std::string& name, const std::string& dir, const std::string& as = "")
    {
        std::filesystem::create_directories(dir);
        const std::string target = dir + "/" + (as.empty() ? name : as);
        std::filesystem::copy_file(fixture(name), target, std::filesystem::copy_options::overwrite_existing);
        return target;
    }

    /** Writes "sfx.xml" (when the content is not empty) and copies the two beeps next to it. */
    void writeSoundList(const std::string& content)
    {
        copyFixture("beep_mono.ogg", sfxDir());
        copyFixture("beep_stereo.ogg", sfxDir());
        if (!content.empty())
            writeData("data/sfx/sfx.xml", content);
    }

    void startFileManager()
    {
        TestEnv::startFileManager();
        file_manager->reInit();
    }

    /** The graphics driver and file manager, then the music manager (which opens the device)
     *  and the sound-effects manager, in the game's start-up order. */
    void startManagers()
    {
        if (!file_manager)
            startFileManager();
        music_manager = new MusicManager();
        sfx_manager = new SFXManager();
    }

    void stopManagers()
    {
        delete sfx_manager;
        sfx_manager = nullptr;
        delete music_manager;
        music_manager = nullptr;
        TestEnv::stopFileManager();
    }

    TestEnv::TempDir m_data;
    TestEnv::TempDir m_user;
    TestEnv::ScopedEnv m_savedir;
    TestEnv::ScopedEnv m_datadir;
    TestEnv::ScopedEnv m_pwd;
    TestEnv::ScopedEnv m_no_display;
    TestEnv::ScopedEnv m_music_path;

private:
    bool m_old_sfx;
    bool m_old_music;
    float m_old_sfx_volume;
    float m_old_music_volume;
};

/** A sound list with the two beeps: "beep_mono" non-positional, "beep_stereo" positional. */
inline const char* twoBeeps()
{
    return "<sfx-config>\n"
           "  <sfx filename=\"beep_mono.ogg\" volume=\"0.8\"/>\n"
           "  <sfx filename=\"beep_stereo.ogg\" positional=\"true\" rolloff=\"0.5\" max_dist=\"300\"/>\n"
           "</sfx-config>\n";
}
} // namespace AudioTest

// The music manager: opens the audio device and plays one music description at a time.
#include "audio/music_manager.hpp"

#include "audio/music_information.hpp"
#include "config/user_config.hpp"
#include "io/file_manager.hpp"
#include "utils/string_utils.hpp"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdio>
#include <set>

// Opens the default OpenAL device and context, then keeps one description per base name in a map
// that it owns, with at most one of them current. The constructor settles the volume and the
// device before it loads the music directories, and the destructor takes things down in the
// reverse order. Requests go through getMusicInformation, which loads a missing description, and
// startMusic, which replaces the current one. Without a device the descriptions are still loaded,
// but startMusic starts nothing.
MusicManager* music_manager = nullptr;

MusicManager::MusicManager() : m_current_music(nullptr), m_initialized(false), m_master_gain(1.0f)
{
    // The stored setting may be out of range, so it is clamped and written back: 1.4 becomes 1.0
    // in both places.
    m_master_gain = std::clamp((float)UserConfigParams::m_music_volume, 0.0f, 1.0f);
    UserConfigParams::m_music_volume = m_master_gain;

    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device)
    {
        fprintf(stderr, "WARNING: Could not open the default sound device.\n");
        m_initialized = false;
    }
    else
    {
        ALCcontext* context = alcCreateContext(device, nullptr);
        if (!context)
        {
            fprintf(stderr, "WARNING: Could not create a sound context.\n");
            // Without a context the device is of no use: close it rather than leak it.
            alcCloseDevice(device);
            m_initialized = false;
        }
        else
        {
            alcMakeContextCurrent(context);
            m_initialized = true;
        }
    }
    alGetError();

    loadMusicInformation();
}

MusicManager::~MusicManager()
{
    // The descriptions own their streams, which hold OpenAL sources and buffers, so they have to
    // go while the context is still current.
    stopMusic();
    m_current_music = nullptr;
    for (auto& entry : m_all_music)
        delete entry.second;
    m_all_music.clear();

    if (m_initialized)
    {
        ALCcontext* context = alcGetCurrentContext();
        ALCdevice* device = context ? alcGetContextsDevice(context) : nullptr;
        // A context must not be destroyed while it is current, so it is detached first; the device
        // can close only once its context is gone.
        alcMakeContextCurrent(nullptr);
        if (context)
            alcDestroyContext(context);
        if (device)
            alcCloseDevice(device);
    }
    if (music_manager == this)
        music_manager = nullptr;
}

void MusicManager::loadMusicInformation()
{
    for (const std::string& dir : file_manager->getMusicDirs())
        loadMusicFromOneDir(dir);
}

void MusicManager::loadMusicFromOneDir(const std::string& dir)
{
    std::set<std::string> files;
    file_manager->listFiles(files, dir, /*is_full_path*/ true, /*make_full_path*/ true);
    for (const std::string& file : files)
    {
        if (StringUtils::getExtension(file) != "music")
            continue;
        MusicInformation* mi = MusicInformation::create(file);
        if (!mi)
            continue;
        const std::string key = StringUtils::getBasename(file);
        auto old = m_all_music.find(key);
        if (old != m_all_music.end())
        {
            // The description may be the current music: never leave a dangling pointer behind.
            if (m_current_music == old->second)
            {
                m_current_music->stopMusic();
                m_current_music = nullptr;
            }
            delete old->second;
            old->second = mi;
        }
        else
        {
            m_all_music[key] = mi;
        }
    }
}

MusicInformation* MusicManager::getMusicInformation(const std::string& filename)
{
    if (filename.empty())
        return nullptr;

    const std::string key = StringUtils::getBasename(filename);
    auto it = m_all_music.find(key);
    if (it != m_all_music.end())
        return it->second;

    MusicInformation* mi = MusicInformation::create(filename);
    if (!mi)
        return nullptr;
    // A description loaded on request takes the master volume here; those found in the directories
    // get it in startMusic.
    mi->volumeMusic(m_master_gain);
    m_all_music[key] = mi;
    return mi;
}

void MusicManager::addMusicToTracks()
{
    for (auto& entry : m_all_music)
        entry.second->addMusicToTracks();
}

void MusicManager::startMusic(MusicInformation* mi, bool start_right_now)
{
    if (m_current_music)
    {
        // The early return needs both conditions: a description that is current but was stopped
        // falls through and can start again.
        if (mi == m_current_music && m_current_music->isPlaying())
            return;
        m_current_music->stopMusic();
    }

    // The choice is recorded even when music is off or there is no device, so getCurrentMusic
    // still reports it.
    m_current_music = mi;
    if (!mi || !UserConfigParams::m_music || !m_initialized)
        return;

    mi->volumeMusic(m_master_gain);
    if (start_right_now)
        mi->startMusic();
}

void MusicManager::stopMusic()
{
    if (m_current_music)
        m_current_music->stopMusic();
}

void MusicManager::setMasterMusicVolume(float gain)
{
    m_master_gain = std::clamp(gain, 0.0f, 1.0f);
    if (m_current_music)
        m_current_music->volumeMusic(m_master_gain);
    UserConfigParams::m_music_volume = m_master_gain;
}

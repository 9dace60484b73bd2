// A music description: loading ".music" files and switching to the fast music.
#include "audio/music_information.hpp"

#include "audio/music_ogg_stream.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <filesystem>

MusicInformation* MusicInformation::create(const std::string& filename)
{
    XMLNode* root = file_manager->createXMLTree(filename);
    if (!root)
    {
        // A missing file is the caller's business (it may try another folder); a file that is
        // there but unreadable is a broken description and is reported.
        std::error_code ec;
        if (std::filesystem::is_regular_file(filename, ec))
            Log::error("MusicInformation", "Music file '%s' cannot be read as XML.\n", filename.c_str());
        return nullptr;
    }

    if (root->getName() != "music")
    {
        Log::error("MusicInformation", "Music file '%s' does not contain music node.\n", filename.c_str());
        delete root;
        return nullptr;
    }

    std::string title, composer, file;
    if (root->get("title", &title) == 0 || root->get("composer", &composer) == 0 ||
        root->get("file", &file) == 0)
    {
        Log::error("MusicInformation",
                   "One of 'title', 'composer' or 'file' attribute is missing in the music XML file '%s'!\n",
                   filename.c_str());
        delete root;
        return nullptr;
    }

    MusicInformation* info = new MusicInformation(root, filename);
    delete root;
    return info;
}

MusicInformation::MusicInformation(const XMLNode* root, const std::string& filename)
    : m_enable_fast(false), m_gain(1.0f), m_current_volume(1.0f), m_faster_time(1.0f), m_max_pitch(0.1f),
      m_normal_music(nullptr), m_fast_music(nullptr), m_mode(SOUND_NORMAL), m_time_since_faster(0.0f)
{
    std::string title, composer, file, fast_file;
    root->get("title", &title);
    root->get("composer", &composer);
    root->get("file", &file);
    root->get("gain", &m_gain);
    root->get("tracks", &m_all_tracks);
    root->get("fast", &m_enable_fast);
    root->get("fast-filename", &fast_file);

    m_title = StringUtils::decodeFromHtmlEntities(title);
    m_composer = StringUtils::decodeFromHtmlEntities(composer);

    const std::string dir = StringUtils::getPath(filename);
    m_normal_filename = dir + "/" + file;
    if (!fast_file.empty())
        m_fast_filename = dir + "/" + fast_file;
    m_current_volume = m_gain;
}

MusicInformation::~MusicInformation()
{
    delete m_normal_music;
    delete m_fast_music;
}

void MusicInformation::addMusicToTracks()
{
    if (!track_manager)
        return;
    for (const std::string& ident : m_all_tracks)
    {
        Track* track = track_manager->getTrack(ident);
        if (track)
            track->addMusic(this);
    }
}

void MusicInformation::startMusic()
{
    m_time_since_faster = 0.0f;
    m_mode = SOUND_NORMAL;

    if (m_normal_filename.empty())
        return;

    if (StringUtils::getExtension(m_normal_filename) != "ogg")
    {
        Log::warn("MusicInformation", "Music file %s is not found or file format is not recognized.\n",
                  m_normal_filename.c_str());
        return;
    }

    delete m_normal_music;
    m_normal_music = new MusicOggStream();
    if (!m_normal_music->load(m_normal_filename))
    {
        delete m_normal_music;
        m_normal_music = nullptr;
        Log::warn("MusicInformation", "Unable to load music %s, not supported or not found.\n",
                  m_normal_filename.c_str());
        return;
    }
    m_normal_music->volumeMusic(m_current_volume);
    m_normal_music->playMusic();

    delete m_fast_music;
    m_fast_music = nullptr;
    if (m_fast_filename.empty())
        return;

    if (StringUtils::getExtension(m_fast_filename) != "ogg")
    {
        Log::warn("MusicInformation", "Music file %s format not recognized, fast music is ignored\n",
                  m_fast_filename.c_str());
        return;
    }

    m_fast_music = new MusicOggStream();
    if (!m_fast_music->load(m_fast_filename))
    {
        delete m_fast_music;
        m_fast_music = nullptr;
        Log::warn("MusicInformation", "Unabled to load fast music %s, not supported or not found.\n",
                  m_fast_filename.c_str());
        return;
    }
    m_fast_music->volumeMusic(m_current_volume);
}

void MusicInformation::update(float dt)
{
    switch (m_mode)
    {
    case SOUND_FADING:
    {
        if (!m_normal_music || !m_fast_music)
            return;
        m_time_since_faster += dt;
        if (m_time_since_faster >= m_faster_time)
        {
            m_mode = SOUND_FAST;
            m_normal_music->stopMusic();
            m_fast_music->volumeMusic(m_current_volume);
            m_fast_music->update();
            return;
        }
        // The fade gains are scaled by the music volume, so that the fast music never plays
        // louder than the player asked for.
        const float fraction = m_time_since_faster / m_faster_time;
        m_normal_music->updateFading((1.0f - fraction) * m_current_volume);
        m_fast_music->updateFading(fraction * m_current_volume);
        break;
    }
    case SOUND_FASTER:
    {
        if (!m_normal_music)
            return;
        m_time_since_faster += dt;
        if (m_time_since_faster >= m_faster_time)
        {
            // The pitch stays where the ramp brought it.
            m_mode = SOUND_NORMAL;
            return;
        }
        m_normal_music->updateFaster(m_time_since_faster / m_faster_time, m_max_pitch);
        break;
    }
    case SOUND_FAST:
        if (m_fast_music)
            m_fast_music->update();
        break;
    case SOUND_NORMAL:
    default:
        if (m_normal_music)
            m_normal_music->update();
        break;
    }
}

void MusicInformation::stopMusic()
{
    if (m_normal_music)
    {
        m_normal_music->stopMusic();
        delete m_normal_music;
        m_normal_music = nullptr;
    }
    if (m_fast_music)
    {
        m_fast_music->stopMusic();
        delete m_fast_music;
        m_fast_music = nullptr;
    }
}

void MusicInformation::pauseMusic()
{
    if (m_normal_music)
        m_normal_music->pauseMusic();
    if (m_fast_music)
        m_fast_music->pauseMusic();
}

void MusicInformation::resumeMusic()
{
    // Once the fast music has taken over, the normal stream is finished and stays so.
    if (m_normal_music && m_mode != SOUND_FAST)
        m_normal_music->resumeMusic();
    // The fast stream is only started by the switch to the fast music; resuming it before would
    // mark it as playing without data, and the switch would then never start it.
    if (m_fast_music && (m_mode == SOUND_FADING || m_mode == SOUND_FAST))
        m_fast_music->resumeMusic();
}

bool MusicInformation::isPlaying() const
{
    return (m_normal_music && m_normal_music->isPlaying()) || (m_fast_music && m_fast_music->isPlaying());
}

void MusicInformation::volumeMusic(float gain)
{
    m_current_volume = gain * m_gain;
    if (m_normal_music)
        m_normal_music->volumeMusic(m_current_volume);
    if (m_fast_music)
        m_fast_music->volumeMusic(m_current_volume);
}

void MusicInformation::setTemporaryVolume(float gain)
{
    if (m_normal_music)
        m_normal_music->volumeMusic(gain);
    if (m_fast_music)
        m_fast_music->volumeMusic(gain);
}

void MusicInformation::switchToFastMusic()
{
    if (!m_enable_fast)
        return;
    // Asked again while switching or already fast (a battle asks on every hit): starting over
    // would fade the fast music in from silence or drop the pitch back.
    if (m_mode != SOUND_NORMAL)
        return;
    m_time_since_faster = 0.0f;
    if (m_fast_music)
    {
        m_mode = SOUND_FADING;
        // The cross-fade brings it in from silence.
        m_fast_music->volumeMusic(0.0f);
        m_fast_music->playMusic();
    }
    else
    {
        m_mode = SOUND_FASTER;
    }
}

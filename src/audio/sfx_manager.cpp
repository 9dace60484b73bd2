// The sound-effects manager: the sound list, the sources, the quick sounds and the listener.
#include "audio/sfx_manager.hpp"

#include "audio/music_manager.hpp"
#include "audio/sfx_buffer.hpp"
#include "audio/sfx_openal.hpp"
#include "config/user_config.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "race/race_manager.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <algorithm>
#include <iostream>
#include <stdexcept>

// Keeps the registered sound buffers by name, creates the sources that play them, and passes
// volume, pausing and listener changes on to OpenAL. The constructor reads the sound list,
// registers each entry and only then decodes them. Ordinary sources sit in m_all_sfx until
// deleteSFX or the destructor frees them, while quick sounds are held in a static map with one
// source per name. Buffers taken out of the name map are kept in a retired list, since sources may
// still point to them.
SFXManager* sfx_manager = nullptr;
std::map<std::string, SFXBase*> SFXManager::m_quick_sounds;

// The audio device belongs to the music manager, so that manager must exist before this one;
// otherwise m_initialized stays false for the whole lifetime.
SFXManager::SFXManager()
    : m_position(0, 0, 0), m_listener_orientation(6, 0.0f),
      m_initialized(music_manager != nullptr && music_manager->initialized()),
      m_master_gain(std::clamp((float)UserConfigParams::m_sfx_volume, 0.0f, 1.0f))
{
    // The six values are the front vector followed by the up vector; this makes up the positive z
    // axis.
    m_listener_orientation[5] = 1.0f;
    try
    {
        loadSfx();
    }
    catch (...)
    {
        // The destructor does not run for a failed construction: free what was registered.
        deleteAllBuffers();
        throw;
    }
    // sfx_manager is not set yet while the constructor runs, so ask the two switches directly.
    if (UserConfigParams::m_sfx && m_initialized)
        setMasterSFXVolume(m_master_gain);
}

SFXManager::~SFXManager()
{
    // Sources are deleted before the buffers, because they keep pointers to them and OpenAL does
    // not delete a buffer in use.
    for (SFXBase* sfx : m_all_sfx)
        delete sfx;
    m_all_sfx.clear();

    for (auto& quick : m_quick_sounds)
        delete quick.second;
    m_quick_sounds.clear();

    deleteAllBuffers();
    if (sfx_manager == this)
        sfx_manager = nullptr;
}

void SFXManager::deleteAllBuffers()
{
    for (auto& entry : m_all_sfx_types)
    {
        // The destructor of SFXBuffer frees nothing, so the OpenAL buffer has to be given back by
        // unload before the record is deleted.
        entry.second->unload();
        delete entry.second;
    }
    m_all_sfx_types.clear();
    for (SFXBuffer* buffer : m_retired_buffers)
    {
        buffer->unload();
        delete buffer;
    }
    m_retired_buffers.clear();
}

// Reads the global pointer and not this object, so it is false until the constructor has finished
// and the pointer is assigned.
bool SFXManager::sfxAllowed()
{
    return UserConfigParams::m_sfx && sfx_manager != nullptr && sfx_manager->m_initialized;
}

unsigned SFXManager::getNumLocalPlayers()
{
    if (race_manager)
        return race_manager->getNumLocalPlayers();
    return 1;
}

// Works in two passes: the list is read with loading switched off, then all registered files are
// decoded. An unknown element ends the construction with an exception, while a missing list only
// leaves the manager without sounds.
void SFXManager::loadSfx()
{
    const std::string sfx_config_name = file_manager->getSFXFile("sfx.xml");
    XMLNode* root = file_manager->createXMLTree(sfx_config_name);
    if (!root || root->getName() != "sfx-config")
        std::cerr << "Could not read sounf effects XML file " << sfx_config_name << std::endl;

    // Without a list the game carries on without registered sounds.
    if (root)
    {
        for (unsigned int i = 0; i < root->getNumNodes(); i++)
        {
            const XMLNode* node = root->getNode(i);
            if (node->getName() != "sfx")
            {
                std::cerr << "Unknown node in sfx XML file : " << node->getName() << std::endl;
                // The tree is not freed automatically, so it must go before the exception leaves.
                delete root;
                throw std::runtime_error("Unknown node in sfx XML file");
            }
            loadSingleSfx(node, "", false);
        }
        delete root;
    }

    for (auto& entry : m_all_sfx_types)
        entry.second->load();
}

// Registers one element of the list under its file name without the extension. A name already
// taken is refused here, whereas addSingleSfx called directly replaces the old entry.
SFXBuffer* SFXManager::loadSingleSfx(const XMLNode* node, const std::string& custom_path, bool load)
{
    std::string filename;
    if (node->get("filename", &filename) == 0)
    {
        Log::error("SFXManager", "/!\\ The 'filename' attribute is mandatory in the SFX XML file!\n");
        return nullptr;
    }

    const std::string sfx_name = StringUtils::removeExtension(filename);
    if (m_all_sfx_types.find(sfx_name) != m_all_sfx_types.end())
    {
        Log::error("SFXManager", "There is already a sfx named '%s' installed - new one is ignored.\n",
                   sfx_name.c_str());
        return nullptr;
    }

    const std::string full_path = custom_path.empty() ? file_manager->getSFXFile(filename) : custom_path;
    // A temporary buffer serves only to read the attributes with their defaults; it never loads
    // anything, so it has no OpenAL buffer to free.
    const SFXBuffer tmp(full_path, node);
    return addSingleSfx(sfx_name, full_path, tmp.isPositional(), tmp.getRolloff(), tmp.getMaxDist(),
                        tmp.getGain(), load);
}

// Registration happens before any test, so a null result does not mean that the name is unknown:
// it also comes back when load is false, when there is no device, or when decoding fails. In these
// cases getBuffer still finds the entry, and a later load can fill it.
SFXBuffer* SFXManager::addSingleSfx(const std::string& sfx_name, const std::string& sfx_file, bool positional,
                                    float rolloff, float max_dist, float gain, bool load)
{
    SFXBuffer* buffer = new SFXBuffer(sfx_file, positional, rolloff, max_dist, gain);
    auto old = m_all_sfx_types.find(sfx_name);
    if (old != m_all_sfx_types.end())
    {
        // Sources may still point to the replaced buffer: keep it until the manager goes.
        m_retired_buffers.push_back(old->second);
        old->second = buffer;
    }
    else
    {
        m_all_sfx_types[sfx_name] = buffer;
    }

    if (!m_initialized)
        return nullptr;

    if (UserConfigParams::logMisc())
        Log::debug("SFXManager", "Loading SFX %s\n", sfx_file.c_str());

    if (load && buffer->load())
        return buffer;
    return nullptr;
}

bool SFXManager::soundExist(const std::string& name) const
{
    return m_all_sfx_types.find(name) != m_all_sfx_types.end();
}

SFXBuffer* SFXManager::getBuffer(const std::string& name) const
{
    auto it = m_all_sfx_types.find(name);
    return it == m_all_sfx_types.end() ? nullptr : it->second;
}

// After this the name can be registered afresh. The retired record is unloaded a second time by
// deleteAllBuffers, which does nothing because it is no longer marked as loaded.
void SFXManager::deleteSFXMapping(const std::string& name)
{
    auto it = m_all_sfx_types.find(name);
    if (it == m_all_sfx_types.end())
    {
        Log::warn("SFXManager", "SFXManager::deleteSFXMapping : Warning: sfx not found in list.\n");
        return;
    }
    it->second->unload();
    // Sources made from this buffer may still point to it, so the record itself lives on.
    m_retired_buffers.push_back(it->second);
    m_all_sfx_types.erase(it);
}

// A source left out of m_all_sfx is not reached by pauseAll, resumeAll or deleteSFX, so whoever
// asks for one must keep track of it, as quickSound does with its own map.
SFXBase* SFXManager::createSoundSource(SFXBuffer* buffer, bool add_to_sfx_list, bool owns_buffer)
{
    // In split screen every sound effect is heard non-positionally.
    const bool positional = getNumLocalPlayers() <= 1 ? buffer->isPositional() : false;

    SFXBase* sfx = new SFXOpenAL(buffer, positional, buffer->getGain(), owns_buffer);
    // A new source has to be given the master volume here, since setMasterSFXVolume reaches only
    // the sources that exist when it is called.
    sfx->masterVolume(m_master_gain);
    if (add_to_sfx_list)
        m_all_sfx.push_back(sfx);
    return sfx;
}

SFXBase* SFXManager::createSoundSource(const std::string& name, bool add_to_sfx_list)
{
    auto it = m_all_sfx_types.find(name);
    if (it == m_all_sfx_types.end())
    {
        Log::error("SFXManager",
                   "SFXManager::createSoundSource could not find the requested sound effect : '%s'\n",
                   name.c_str());
        return nullptr;
    }
    return createSoundSource(it->second, add_to_sfx_list, false);
}

// Plays a sound without the caller managing a source. The first request creates the source and
// later ones play that same source again, so one name never has two quick sources. The manager
// owns the result, which must not be passed to deleteSFX.
SFXBase* SFXManager::quickSound(const std::string& sound_name)
{
    if (!sfxAllowed())
        return nullptr;

    auto it = m_quick_sounds.find(sound_name);
    if (it != m_quick_sounds.end())
    {
        it->second->play();
        return it->second;
    }

    SFXBase* new_sound = createSoundSource(sound_name, false);
    if (!new_sound)
        return nullptr;
    new_sound->play();
    m_quick_sounds[sound_name] = new_sound;
    return new_sound;
}

SFXBase* SFXManager::getQuickSound(const std::string& name)
{
    auto it = m_quick_sounds.find(name);
    return it == m_quick_sounds.end() ? nullptr : it->second;
}

void SFXManager::deleteSFX(SFXBase* sfx)
{
    if (sfx)
        sfx->stop();

    // Only a listed source is deleted. Null or an unlisted pointer ends in the warning, although
    // an unlisted source has already been stopped by then.
    auto it = std::find(m_all_sfx.begin(), m_all_sfx.end(), sfx);
    if (it == m_all_sfx.end())
    {
        Log::warn("SFXManager", "SFXManager::deleteSFX : Warning: sfx not found in list.\n");
        return;
    }
    delete *it;
    m_all_sfx.erase(it);
}

void SFXManager::pauseAll()
{
    for (SFXBase* sfx : m_all_sfx)
        sfx->pause();
}

void SFXManager::resumeAll()
{
    if (!sfxAllowed())
        return;
    for (SFXBase* sfx : m_all_sfx)
    {
        // Sources that were stopped or never started stay silent; only paused ones go on.
        if (sfx->getStatus() == SFXBase::SFX_PAUSED)
            sfx->resume();
    }
}

// When switching on, the setting m_sfx must already be true, because both SFXBuffer::load and
// resumeAll check it.
void SFXManager::soundToggled(bool on)
{
    if (!on)
    {
        pauseAll();
        return;
    }
    // Files skipped while sound was off are decoded now, before any source resumes; for those
    // already loaded the call changes nothing.
    for (auto& entry : m_all_sfx_types)
        entry.second->load();
    resumeAll();
    for (SFXBase* sfx : m_all_sfx)
        sfx->onSoundEnabledBack();
}

void SFXManager::setMasterSFXVolume(float gain)
{
    gain = std::clamp(gain, 0.0f, 1.0f);
    m_master_gain = gain;
    for (SFXBase* sfx : m_all_sfx)
        sfx->masterVolume(gain);
    // Quick sounds are not part of m_all_sfx, so they need their own pass.
    for (auto& quick : m_quick_sounds)
        quick.second->masterVolume(gain);
}

// The up vector is fixed, so only the front turns the listener: a front of (0, 1, 0) gives the
// orientation 0, 1, 0, 0, 0, 1.
void SFXManager::positionListener(const Vec3& position, const Vec3& front)
{
    if (!sfxAllowed())
        return;

    m_position = position;
    m_listener_orientation[0] = (float)front.getX();
    m_listener_orientation[1] = (float)front.getY();
    m_listener_orientation[2] = (float)front.getZ();
    m_listener_orientation[3] = 0.0f;
    m_listener_orientation[4] = 0.0f;
    m_listener_orientation[5] = 1.0f;

    alListener3f(AL_POSITION, (float)position.getX(), (float)position.getY(), (float)position.getZ());
    alListenerfv(AL_ORIENTATION, m_listener_orientation.data());
}

// Reading the error also clears it, so a call right after an OpenAL operation reports that
// operation, provided that older errors were cleared before it.
bool SFXManager::checkError(const std::string& context)
{
    const int error = alGetError();
    if (error == AL_NO_ERROR)
        return true;
    Log::error("SFXManager", "SFXOpenAL OpenAL error while %s: %s\n", context.c_str(),
               getErrorString(error).c_str());
    return false;
}

std::string SFXManager::getErrorString(int err)
{
    switch (err)
    {
    case AL_NO_ERROR:
        return "AL_NO_ERROR";
    case AL_INVALID_NAME:
        return "AL_INVALID_NAME";
    case AL_INVALID_ENUM:
        return "AL_INVALID_ENUM";
    case AL_INVALID_VALUE:
        return "AL_INVALID_VALUE";
    case AL_INVALID_OPERATION:
        return "AL_INVALID_OPERATION";
    case AL_OUT_OF_MEMORY:
        return "AL_OUT_OF_MEMORY";
    default:
        return "UNKNOWN";
    }
}

void SFXManager::dump()
{
    for (unsigned int i = 0; i < m_all_sfx.size(); i++)
    {
        // A source may have no buffer, in which case an empty name is logged.
        const SFXBuffer* buffer = m_all_sfx[i]->getBuffer();
        Log::debug("SFXManager", "Sound %i : %s \n", (int)i, buffer ? buffer->getFileName().c_str() : "");
    }
}

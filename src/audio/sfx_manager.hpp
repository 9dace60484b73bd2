// The sound-effects manager: the sound list, the sources, the quick sounds and the listener.
#pragma once

#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

#include <AL/al.h>

#include <map>
#include <string>
#include <vector>

class SFXBase;
class SFXBuffer;
class XMLNode;

/** Reads the sound list "sfx.xml", keeps one buffer per sound name, creates sound sources on
 *  request and keeps the managed ones so that they can be paused, resumed and re-volumed at
 *  once, caches fire-and-forget quick sounds, and places the OpenAL listener. */
class SFXManager : public NoCopy
{
public:
    /** Reads the sound list and loads every sound. Throws std::runtime_error when the list holds
     *  an element other than "sfx". */
    SFXManager();
    virtual ~SFXManager();

    /** Sound effects are switched on and the audio device could be opened. */
    static bool sfxAllowed();

    SFXBuffer* loadSingleSfx(const XMLNode* node, const std::string& custom_path = "", bool load = true);
    SFXBuffer* addSingleSfx(const std::string& sfx_name, const std::string& filename, bool positional,
                            float rolloff, float max_dist, float gain, bool load = true);
    bool soundExist(const std::string& name) const;
    void deleteSFXMapping(const std::string& name);

    /** A source for a buffer that need not be registered. */
    SFXBase* createSoundSource(SFXBuffer* buffer, bool add_to_sfx_list = true, bool owns_buffer = false);
    /** A source for a registered sound; null (with an error) for an unknown name. */
    SFXBase* createSoundSource(const std::string& name, bool add_to_sfx_list = true);
    /** Plays a sound through one cached source per name; the caller never deletes it. */
    SFXBase* quickSound(const std::string& sound_name);
    /** Stops and deletes a managed source. */
    void deleteSFX(SFXBase* sfx);

    void pauseAll();
    void resumeAll();
    void soundToggled(bool on);
    void setMasterSFXVolume(float gain);
    float getMasterSFXVolume() const { return m_master_gain; }

    void positionListener(const Vec3& position, const Vec3& front);
    const Vec3& getListenerPos() const { return m_position; }
    /** Front vector followed by the up vector, as sent to OpenAL. */
    const std::vector<float>& getListenerOrientation() const { return m_listener_orientation; }

    /** Logs a pending OpenAL error with the given context; true when there was none. */
    static bool checkError(const std::string& context);
    static std::string getErrorString(int err);
    /** The number of players on this machine; in split screen no sound is positional. */
    static unsigned getNumLocalPlayers();

    bool isInitialized() const { return m_initialized; }
    SFXBuffer* getBuffer(const std::string& name) const;
    const std::vector<SFXBase*>& getManagedSources() const { return m_all_sfx; }
    /** The cached quick sound of a name, or null. */
    static SFXBase* getQuickSound(const std::string& name);

    void dump();

private:
    void loadSfx();
    void deleteAllBuffers();

    Vec3 m_position;
    std::map<std::string, SFXBuffer*> m_all_sfx_types;
    std::vector<SFXBase*> m_all_sfx;
    std::vector<float> m_listener_orientation;
    /** Buffers taken out of the map while sources may still play them; deleted with the manager. */
    std::vector<SFXBuffer*> m_retired_buffers;
    bool m_initialized;
    float m_master_gain;

    static std::map<std::string, SFXBase*> m_quick_sounds;
};

extern SFXManager* sfx_manager;

// ParticleKindManager: the cache of particle kinds by file name, track folder first, then the graphics folder.
#pragma once

#include "utils/no_copy.hpp"

#include <map>
#include <string>

class ParticleKind;

/** Turns a particle file name into a `ParticleKind`, loading each file once. While a track is
 *  loaded its folder is searched first, and the kinds found there are deleted when the track is
 *  cleaned up; the kinds of the graphics folder live until `cleanup` or shut-down, and keep their
 *  materials as shared materials so that a track's clean-up does not take them away. */
class ParticleKindManager : public NoCopy
{
public:
    /** The one manager, created on first use. */
    static ParticleKindManager* get();
    /** Deletes the one manager (shut-down); `get` makes a new one afterwards. */
    static void destroy();

    virtual ~ParticleKindManager();

    /** The kind of a particle file name, or null when no readable file of that name exists. */
    ParticleKind* getParticles(const std::string& name);
    /** Deletes the kinds of the track's folder (the track's clean-up). */
    void cleanUpTrackSpecificGfx();
    /** Deletes every kind (before the graphics device is replaced). */
    void cleanup();

    /** The folder searched first: the loaded track's folder, or empty without a loaded track. */
    static std::string currentTrackDir();

private:
    ParticleKindManager() = default;

    static ParticleKindManager* singleton;
    std::map<std::string, ParticleKind*> m_per_track_kinds;
    std::map<std::string, ParticleKind*> m_kinds;
};

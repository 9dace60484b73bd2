// ParticleKindManager: loading and caching particle kinds, and forgetting a track's own kinds.
#include "graphics/particle_kind_manager.hpp"

#include "graphics/particle_kind.hpp"
#include "io/file_manager.hpp"
#include "race/world.hpp"
#include "tracks/track.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <filesystem>
#include <stdexcept>
#include <system_error>

ParticleKindManager* ParticleKindManager::singleton = nullptr;

namespace
{
bool isFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}
} // namespace

ParticleKindManager* ParticleKindManager::get()
{
    if (!singleton)
        singleton = new ParticleKindManager();
    return singleton;
}

void ParticleKindManager::destroy()
{
    delete singleton;
    singleton = nullptr;
}

ParticleKindManager::~ParticleKindManager()
{
    cleanup();
}

std::string ParticleKindManager::currentTrackDir()
{
    // Only a loaded track counts: the race manager names a track in the menus too, and a kind
    // found there would be deleted by the next clean-up while a shared material still used it.
    const Track* track = World::m_world ? World::m_world->getTrack() : nullptr;
    if (!track || track->getFilename().empty())
        return "";
    return StringUtils::getPath(track->getFilename());
}

ParticleKind* ParticleKindManager::getParticles(const std::string& name)
{
    auto per_track = m_per_track_kinds.find(name);
    if (per_track != m_per_track_kinds.end())
        return per_track->second;

    const std::string track_dir = currentTrackDir();
    if (!track_dir.empty())
    {
        const std::string path = track_dir + "/" + name;
        try
        {
            ParticleKind* kind = new ParticleKind(path, false);
            m_per_track_kinds[name] = kind;
            return kind;
        }
        catch (std::runtime_error& e)
        {
            // Not in the track's folder: the graphics folder is tried. A file that is there but
            // broken is worth a word.
            if (isFile(path))
                Log::warn("ParticleKindManager", "%s", e.what());
        }
    }

    auto global = m_kinds.find(name);
    if (global != m_kinds.end())
        return global->second;

    try
    {
        ParticleKind* kind = new ParticleKind(file_manager->getGfxFile(name), true);
        m_kinds[name] = kind;
        return kind;
    }
    catch (std::runtime_error& e)
    {
        if (isFile(file_manager->getGfxFile(name)))
            Log::warn("ParticleKindManager", "%s", e.what());
        return nullptr;
    }
}

void ParticleKindManager::cleanUpTrackSpecificGfx()
{
    for (auto& entry : m_per_track_kinds)
        delete entry.second;
    m_per_track_kinds.clear();
}

void ParticleKindManager::cleanup()
{
    cleanUpTrackSpecificGfx();
    for (auto& entry : m_kinds)
        delete entry.second;
    m_kinds.clear();
}

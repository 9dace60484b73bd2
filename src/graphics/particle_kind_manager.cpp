// ParticleKindManager: not built yet; the calls the graphics driver makes do nothing so far.
#include "graphics/particle_kind_manager.hpp"

ParticleKindManager* ParticleKindManager::get()
{
    static ParticleKindManager manager;
    return &manager;
}

void ParticleKindManager::cleanup()
{
}

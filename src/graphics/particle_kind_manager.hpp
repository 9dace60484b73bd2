// ParticleKindManager: the cache of particle kinds by file name (not built yet).
#pragma once

/** Not built yet: only what the graphics driver calls when it replaces its device. */
class ParticleKindManager
{
public:
    /** The one manager, created on first use. */
    static ParticleKindManager* get();
    /** Forgets every particle kind. */
    void cleanup();
};

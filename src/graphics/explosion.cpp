// Explosion: the burst, the fade to black and the end of an explosion.
#include "graphics/explosion.hpp"

#include "graphics/particle_emitter.hpp"
#include "graphics/particle_kind.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "utils/log.hpp"
#include "utils/vec3.hpp"

#include <stdexcept>

namespace
{
/** The time the particles take to fade to black after the burst. */
const float FADE_TIME = 1.5f;
} // namespace

Explosion::Explosion(const Vec3& coord, const char* explosion_sound, const char* particle_file)
    : HitSFX(coord, explosion_sound)
{
    ParticleKind* kind = ParticleKindManager::get()->getParticles(particle_file);
    if (!kind)
    {
        Log::warn("Explosion", "Particle file '%s' could not be loaded; the explosion only sounds.", particle_file);
        return;
    }
    try
    {
        m_emitter = new ParticleEmitter(kind, coord);
    }
    catch (std::runtime_error& e)
    {
        Log::warn("Explosion", "%s", e.what());
        m_emitter = nullptr;
    }
}

Explosion::~Explosion()
{
    delete m_emitter;
}

bool Explosion::updateAndDelete(float dt)
{
    m_remaining_time -= dt;
    irr::scene::IParticleSystemSceneNode* node = m_emitter ? m_emitter->getNode() : nullptr;

    if (m_remaining_time < 0.0f && m_remaining_time >= -FADE_TIME && node)
    {
        const int c = int(m_remaining_time / FADE_TIME * 255.0f + 255.0f);
        irr::video::SMaterial& m = node->getMaterial(0);
        for (irr::video::SColor* color : {&m.AmbientColor, &m.DiffuseColor, &m.EmissiveColor})
        {
            color->setRed(c);
            color->setGreen(c);
            color->setBlue(c);
        }
    }

    if (m_remaining_time > 0.0f)
        return false;

    if (m_remaining_time > -FADE_TIME)
    {
        // Set directly on the engine emitter: the burst is over, the live particles fade.
        if (node && node->getEmitter())
        {
            node->getEmitter()->setMinParticlesPerSecond(0);
            node->getEmitter()->setMaxParticlesPerSecond(0);
        }
        return false;
    }
    return true;
}

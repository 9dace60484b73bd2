// HitSFX: starting, watching and releasing the sound of a hit.
#include "graphics/hit_sfx.hpp"

#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "utils/vec3.hpp"

// Starts a positional sound on construction, reports through updateAndDelete when it no longer
// plays, and hands it back to the sound manager on destruction.
HitSFX::HitSFX(const Vec3& coord, const char* sfx_name)
{
    if (sfx_manager)
        m_sfx = sfx_manager->createSoundSource(sfx_name, true);
    if (!m_sfx)
        return;
    m_sfx->position(coord);
    m_sfx->volume(volumeFor(SFXManager::getNumLocalPlayers()));
    m_sfx->play();
}

HitSFX::~HitSFX()
{
    if (!m_sfx)
        return;
    if (m_sfx->getStatus() == SFXBase::SFX_PLAYING)
        m_sfx->stop();
    // A sound exists only if sfx_manager did at construction; the manager must still exist here.
    sfx_manager->deleteSFX(m_sfx);
}

bool HitSFX::updateAndDelete(float)
{
    return !m_sfx || m_sfx->getStatus() != SFXBase::SFX_PLAYING;
}

void HitSFX::setPlayerKartHit()
{
    if (m_sfx && SFXManager::getNumLocalPlayers() > 0)
        m_sfx->volume(1.0f);
}

// ParticleEmitter: building the engine emitter and affectors from a particle kind, rates and decay;
// the distance-fading and height-map affectors.
#include "graphics/particle_emitter.hpp"

#include "graphics/irr_driver.hpp"
#include "graphics/material.hpp"
#include "graphics/particle_kind.hpp"
#include "io/file_manager.hpp"
#include "tracks/track.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace irr;

// ----------------------------------------------------------------------------
core::vector3df FadeAwayAffector::getCameraPosition() const
{
    scene::ICameraSceneNode* camera = irr_driver->getSceneManager()->getActiveCamera();
    return camera ? camera->getPosition() : core::vector3df(0.0f, 0.0f, 0.0f);
}

// Each pass sets the alpha outright from the squared distance, so nothing accumulates between
// frames. Below m_start a particle is opaque, beyond m_end invisible, and in between alpha falls
// linearly with the squared distance. With m_start 100 and m_end 400 (distances 10 and 20), a
// squared distance of 250 gives 255 * 150 / 300 = 127.5, stored as 127.
void FadeAwayAffector::affect(u32, scene::SParticle* particlearray, u32 count)
{
    // Without this check getCameraPosition would fall back to the origin and particles would fade
    // by their distance from there. Alpha stays untouched instead.
    if (!irr_driver->getSceneManager()->getActiveCamera())
        return;
    const core::vector3df camera = getCameraPosition();
    for (u32 i = 0; i < count; i++)
    {
        scene::SParticle& p = particlearray[i];
        const float d2 = (p.pos - camera).getLengthSQ();
        if (d2 < m_start)
            p.color.setAlpha(255);
        else if (d2 > m_end)
            p.color.setAlpha(0);
        else
            p.color.setAlpha(u32(int(255.0f * (m_end - d2) / (m_end - m_start))));
    }
}

// ----------------------------------------------------------------------------
HeightMapCollisionAffector::HeightMapCollisionAffector(Track* track)
{
    // The map and box are stored once here, so later changes to the track do not reach this
    // affector.
    m_height_map = track->buildHeightMap();
    m_min = track->getAABBMin();
    m_max = track->getAABBMax();
}

HeightMapCollisionAffector::HeightMapCollisionAffector(std::vector<std::vector<float>> height_map, const Vec3& min,
                                                       const Vec3& max)
    : m_height_map(std::move(height_map)), m_min(min), m_max(max)
{
}

// Maps each particle's x and z to a cell of the 256 by 256 grid and compares its height with the
// ground there. Particles outside the box are left alone.
void HeightMapCollisionAffector::affect(u32, scene::SParticle* particlearray, u32 count)
{
    const float width = m_max.getX() - m_min.getX();
    const float depth = m_max.getZ() - m_min.getZ();
    // A flat box (or a track without height map) gives no cells to look into.
    if (width > 0.0f && depth > 0.0f && m_height_map.size() >= 256)
    {
        for (u32 i = 0; i < count; i++)
        {
            scene::SParticle& p = particlearray[i];
            // With the box from x = -100 to 100, a particle at x = 50 gives 150 / 200 * 256 = 192,
            // so column 192.
            const float fx = (p.pos.X - m_min.getX()) / width * 256.0f;
            const float fz = (p.pos.Z - m_min.getZ()) / depth * 256.0f;
            // The upper bound is exclusive because index 256 would be past the last cell. Written
            // as a negated range test, it also skips NaN positions, for which every comparison is
            // false.
            if (!(fx >= 0.0f && fx < 256.0f && fz >= 0.0f && fz < 256.0f))
                continue;
            const std::vector<float>& column = m_height_map[int(fx)];
            // Columns are separate vectors, so the outer size check says nothing about their
            // lengths.
            if (column.size() < 256)
                continue;
            const float h = column[int(fz)];
            // The random factor runs from 0 to 0.998. With ground at 2, a particle at 10 and a
            // factor of 0.5, the new height is 2 + 0.5 * 8 = 6.
            if (m_first_pass)
                p.pos.Y = h + (std::rand() % 500) / 500.0f * (p.pos.Y - h);
            else if (h > p.pos.Y)
                p.endTime = p.startTime;
        }
    }
    // The scattering happens in one call only. Repeating it would pull the particles closer to the
    // ground every frame.
    m_first_pass = false;
}

// ----------------------------------------------------------------------------
ParticleEmitter::ParticleEmitter(const ParticleKind* type, const Vec3& position, scene::ISceneNode* parent)
    : m_position(position), m_parent(parent)
{
    // m_node is still null here, so this takes the path that creates the node. It reads m_position
    // and m_parent, which the initialiser list has already set.
    setParticleType(type);
}

ParticleEmitter::~ParticleEmitter()
{
    // If something else removed the node, unsetNode must have been called before this, or the
    // pointer would be stale.
    if (m_node)
        m_node->remove();
    // Gives back this object's own reference; the node holds a separate one while the emitter is
    // attached.
    if (m_emitter)
        m_emitter->drop();
}

void ParticleEmitter::update(float dt)
{
    if (!m_node || !m_emitter || m_emitter->getMinParticlesPerSecond() == 0)
        return;
    // The particles leave in the node's current orientation.
    core::vector3df velocity = m_velocity;
    // Rotates a local copy. Rotating m_velocity itself would add the node's rotation again on
    // every frame.
    m_node->getAbsoluteTransformation().rotateVect(velocity);
    m_emitter->setDirection(velocity);

    // The decay is in particles per second, per second: a rate of 100 with decay 50 and dt 0.1
    // becomes 95. Clamping at zero lets setCreationRateAbsolute detach the emitter.
    if (m_emission_decay_rate > 0)
        setCreationRateAbsolute(std::max(0.0f, m_min_rate - m_emission_decay_rate * dt));
}

void ParticleEmitter::setCreationRateAbsolute(float rate)
{
    if (!m_emitter || !m_node)
        return;
    // Converting a negative float to u32 is undefined, so such rates become 0 first. Fractions are
    // cut off: 7.9 emits as 7.
    const u32 engine_rate = rate > 0.0f ? u32(rate) : 0u;
    m_emitter->setMinParticlesPerSecond(engine_rate);
    m_emitter->setMaxParticlesPerSecond(engine_rate);
    // The stored rate keeps its fraction, which the engine's whole number loses. Decay steps
    // smaller than one particle per frame therefore still add up.
    m_min_rate = rate;
    m_max_rate = rate;
    if (rate <= 0.0f)
    {
        // Only the node's reference goes. m_emitter keeps the object alive, so a later positive
        // rate can attach it again, and particles already in the air live out their time.
        if (m_node->getEmitter())
            m_node->setEmitter(nullptr);
    }
    else if (!m_node->getEmitter())
    {
        m_node->setEmitter(m_emitter);
    }
}

void ParticleEmitter::setCreationRateRelative(float f)
{
    // With kind rates 10 and 50, f = 0.5 gives 30. f = 0 gives the kind's minimum, which need not
    // be zero.
    setCreationRateAbsolute(m_kind_min_rate + (m_kind_max_rate - m_kind_min_rate) * f);
}

int ParticleEmitter::getCreationRate() const
{
    // Asks the node rather than m_emitter, because m_emitter stays set while emission is switched
    // off.
    if (!m_node || !m_node->getEmitter())
        return 0;
    return int(m_node->getEmitter()->getMinParticlesPerSecond());
}

void ParticleEmitter::setPosition(const Vec3& pos)
{
    if (m_node)
        m_node->setPosition(pos.toIrrVector());
}

void ParticleEmitter::clearParticles()
{
    if (m_node)
        m_node->clearParticles();
}

void ParticleEmitter::setParticleType(const ParticleKind* type)
{
    // Kinds are compared by address, not by name or content. A missing node also counts as new, so
    // the first call always builds everything.
    const bool is_new = type != m_particle_type || !m_node;
    if (is_new)
    {
        if (m_node)
        {
            m_node->removeAll();
            // Old affectors must go before the new kind adds its own, or both sets would act on
            // the particles.
            m_node->removeAllAffectors();
            if (m_emitter)
                m_emitter->drop();
            m_emitter = nullptr;
        }
        else
        {
            m_node = irr_driver->addParticleNode(/*default_emitter*/ false);
        }
        if (m_parent)
            m_node->setParent(m_parent);
        m_particle_type = type;
    }

    m_emission_decay_rate = type->getEmissionDecayRate();
    Material* material = type->getMaterial();

    if (!is_new)
    {
        if (m_emitter)
        {
            m_emitter->setMinParticlesPerSecond(type->getMinRate());
            m_emitter->setMaxParticlesPerSecond(type->getMaxRate());
        }
        // Refreshing the same kind also undoes what decay or setCreationRateAbsolute did to the
        // stored rates.
        m_min_rate = (float)type->getMinRate();
        m_max_rate = (float)type->getMaxRate();
    }
    else
    {
        m_min_rate = (float)type->getMinRate();
        m_max_rate = (float)type->getMaxRate();
        m_node->setPosition(m_position.toIrrVector());

        if (material)
        {
            // Must come before the ZWriteEnable assignment, which has the final say on depth
            // writing.
            material->setMaterialProperties(&m_node->getMaterial(0), nullptr);
            m_node->setMaterialTexture(0, material->getTexture());
            // Transparent particles are sorted by the engine and must not hide each other.
            m_node->getMaterial(0).ZWriteEnable =
                !(material->isAlphaTesting() || material->isAlphaBlending() || material->isAdditive());
        }
        else
        {
            const std::string fallback = file_manager->getGUIDir() + "main_help.png";
            m_node->setMaterialTexture(0, irr_driver->getTexture(fallback, false, false, true));
        }

        const core::vector3df velocity(type->getVelocityX(), type->getVelocityY(), type->getVelocityZ());
        const video::SColor min_color = type->getMinColor();
        const video::SColor max_color = type->getMaxColor();
        const u32 min_rate = type->getMinRate(), max_rate = type->getMaxRate();
        const u32 min_life = type->getMinLifetime(), max_life = type->getMaxLifetime();
        const s32 angle = type->getAngleSpread();
        // Each create call returns a reference that this object owns, kept in m_emitter until the
        // destructor or the next new kind drops it.
        switch (type->getShape())
        {
        case EMIT_SPHERE:
            m_emitter = m_node->createSphereEmitter(core::vector3df(0.0f, 0.0f, 0.0f), type->getSphereRadius(),
                                                    velocity, min_rate, max_rate, min_color, max_color, min_life,
                                                    max_life, angle);
            break;
        case EMIT_BOX:
        {
            const float bx = type->getBoxSizeX(), by = type->getBoxSizeY(), bz = type->getBoxSizeZ();
            core::aabbox3df box;
            // The box is centred on x and y and extends along negative z: sizes 2, 2 and 0.5 give
            // x and y from -1 to 1 and z edges at -0.6 and -1.1.
            box.MinEdge.set(-bx / 2.0f, -by / 2.0f, -0.6f);
            box.MaxEdge.set(bx / 2.0f, by / 2.0f, -0.6f - bz);
            m_emitter = m_node->createBoxEmitter(box, velocity, min_rate, max_rate, min_color, max_color, min_life,
                                                 max_life, angle);
            break;
        }
        case EMIT_POINT:
            m_emitter = m_node->createPointEmitter(velocity, min_rate, max_rate, min_color, max_color, min_life,
                                                   max_life, angle);
            break;
        default:
            std::fprintf(stderr, "[ParticleEmitter] Unknown shape\n");
            // m_emitter stays null here, which makes update, setCreationRateAbsolute and resizeBox
            // return early.
            return;
        }
    }

    // Copies of what the emitter needs of the kind later.
    m_velocity.set(type->getVelocityX(), type->getVelocityY(), type->getVelocityZ());
    m_kind_min_rate = type->getMinRate();
    m_kind_max_rate = type->getMaxRate();
    m_shape = type->getShape();
    // Kept for resizeBox, which takes the z length as its argument.
    m_box_x = type->getBoxSizeX();
    m_box_y = type->getBoxSizeY();

    if (!m_emitter)
        return;
    m_emitter->setMinStartSize(core::dimension2df(type->getMinSize(), type->getMinSize()));
    m_emitter->setMaxStartSize(core::dimension2df(type->getMaxSize(), type->getMaxSize()));

    // The same kind still has its affectors on the node; going on would add a second set.
    if (!is_new)
        return;

    m_node->setEmitter(m_emitter);

    // Fades towards zero alpha over the last part of a particle's life. With the default lifetime
    // and fade time, both 400 ms, fading begins at birth.
    scene::IParticleAffector* fade = m_node->createFadeOutParticleAffector(video::SColor(0, 255, 255, 255),
                                                                          type->getFadeoutTime());
    m_node->addAffector(fade);
    // The node took its own reference in addAffector, so dropping the creator's leaves the node as
    // sole owner. The affectors below follow the same pattern.
    fade->drop();

    if (type->getGravityStrength() != 0.0f)
    {
        scene::IParticleAffector* gravity = m_node->createGravityAffector(
            core::vector3df(0.0f, type->getGravityStrength(), 0.0f), type->getForceLostToGravityTime());
        m_node->addAffector(gravity);
        gravity->drop();
    }

    const float start = type->getFadeAwayStart(), end = type->getFadeAwayEnd();
    // Both distances default to -1, so a kind without them gets no distance fading.
    if (start > 0.0f && end > 0.0f)
    {
        // Squared because affect compares squared lengths, which spares a square root per
        // particle.
        scene::IParticleAffector* fade_away = new FadeAwayAffector(start * start, end * end);
        m_node->addAffector(fade_away);
        fade_away->drop();
    }

    if (type->hasScaleAffector())
    {
        scene::IParticleAffector* scale = m_node->createScaleParticleAffector(
            core::dimension2df(type->getScaleAffectorFactorX(), type->getScaleAffectorFactorY()));
        m_node->addAffector(scale);
        scale->drop();
    }
}

void ParticleEmitter::resizeBox(float size)
{
    // Only box emitters have a box; other shapes ignore the call.
    if (m_shape != EMIT_BOX || !m_emitter)
        return;
    // The cast is valid because m_shape is EMIT_BOX only after createBoxEmitter made the emitter.
    auto* box_emitter = static_cast<scene::IParticleBoxEmitter*>(m_emitter);
    core::aabbox3df box;
    box.MinEdge.set(-m_box_x / 2.0f, -m_box_y / 2.0f, -0.6f);
    // The near edge stays at -0.6 as at creation, so only the far end moves: size 5 puts it at
    // -5.6.
    box.MaxEdge.set(m_box_x / 2.0f, m_box_y / 2.0f, -0.6f - size);
    box_emitter->setBox(box);
}

void ParticleEmitter::addHeightMapAffector(Track* track)
{
    if (!m_node)
        return;
    // Every call adds another affector. Installing a new kind removes them all, so the height map
    // must then be added again.
    scene::IParticleAffector* affector = new HeightMapCollisionAffector(track);
    m_node->addAffector(affector);
    affector->drop();
}

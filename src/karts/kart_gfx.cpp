// KartGFX: a kart's particle effects (nitro flames and smoke, zipper fire, terrain, skid sparks).
#include "karts/kart_gfx.hpp"

#include "config/user_config.hpp"
#include "graphics/particle_emitter.hpp"
#include "graphics/particle_kind.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/kart_control.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties.hpp"
#include "karts/skidding.hpp"
#include "physics/bt_kart.hpp"
#include "race/race_manager.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

// ----------------------------------------------------------------------------------------------
KartGFX::KartGFX(const AbstractKart* kart)
{
    if (!UserConfigParams::m_graphical_effects)
    {
        // Null entries keep the list at full length, so a lookup by effect value stays in range
        // and each method sees "no emitter".
        m_all_emitters.assign(GFX_COUNT, nullptr);
        return;
    }
    m_kart = kart;

    const float height = kart->getKartHeight();
    const float length = kart->getKartLength();
    const KartModel* model = kart->getKartModel();

    // Fallback for a model without its own nitro emitters: both flames share one point at a fifth
    // of the kart's height, slightly behind the centre.
    Vec3 nitro_a(0.0f, 0.2f * height, -0.1f * length);
    Vec3 nitro_b = nitro_a;
    if (model && model->hasNitroEmitters())
    {
        nitro_a = model->getNitroEmittersPosition(0) + Vec3(0.0f, 0.0f, 0.6f);
        nitro_b = model->getNitroEmittersPosition(1) + Vec3(0.0f, 0.0f, 0.6f);
    }
    // In the wheel order used by KartModel, index 3 is rear-left and 2 is rear-right.
    const Vec3 rear_left = model ? model->getWheelGraphicsPosition(3) : kart->getWheelGraphicsPosition(3);
    const Vec3 rear_right = model ? model->getWheelGraphicsPosition(2) : kart->getWheelGraphicsPosition(2);

    // addEffect() appends to the list, while lookups use the enum value as index. These calls must
    // therefore stay in exactly the enum's order, with one call for each value before GFX_COUNT.
    addEffect(GFX_NITRO_1, "nitro.xml", nitro_a);
    addEffect(GFX_NITRO_2, "nitro.xml", nitro_b);
    addEffect(GFX_NITRO_SMOKE_1, "nitro-smoke.xml", nitro_b);
    addEffect(GFX_NITRO_SMOKE_2, "nitro-smoke.xml", nitro_a);
    addEffect(GFX_ZIPPER, "zipper_fire.xml", Vec3(0.0f, 0.35f * height, -0.35f * length));
    addEffect(GFX_TERRAIN, "smoke.xml", Vec3(0.0f, 0.0f, 0.0f));
    addEffect(GFX_SKID_1_LEFT, "skid1.xml", Vec3(rear_left.getX(), 0.05f, rear_left.getZ() - 0.1f));
    addEffect(GFX_SKID_1_RIGHT, "skid1.xml", Vec3(rear_right.getX(), 0.05f, rear_right.getZ() - 0.1f));
    // The second skid level reuses the first level's emitters: only its kind is loaded.
    addEffect(GFX_SKID_2_LEFT, "skid2.xml", Vec3(0.0f, 0.0f, 0.0f));
    addEffect(GFX_SKID_2_RIGHT, "skid2.xml", Vec3(0.0f, 0.0f, 0.0f));
}

// ----------------------------------------------------------------------------------------------
KartGFX::~KartGFX()
{
    // Entries without an emitter are null, and deleting null does nothing.
    for (ParticleEmitter* e : m_all_emitters)
        delete e;
}

// ----------------------------------------------------------------------------------------------
void KartGFX::addEffect(KartGFXType type, const char* file_name, const Vec3& position)
{
    // Loads the kind, decides whether the effect gets an emitter, and then appends exactly one
    // entry whatever happened. A file that can't be loaded costs the kart only that effect.
    const ParticleKind* kind = nullptr;
    ParticleEmitter* emitter = nullptr;
    try
    {
        // A kind that is null and a loader that throws end up in the same handler below.
        kind = ParticleKindManager::get()->getParticles(file_name);
        if (!kind)
            throw std::runtime_error(std::string("Cannot read the particle file '") + file_name + "'");
        // The terrain emitter gets no parent node, because updateTerrain() places it at a wheel's
        // contact point in world space. The other emitters hang on the kart's node, so their
        // positions are relative to the kart.
        if (type == GFX_SKID_2_LEFT || type == GFX_SKID_2_RIGHT)
            emitter = nullptr;
        else if (type == GFX_TERRAIN)
            emitter = m_kart->isWheeless() ? nullptr : new ParticleEmitter(kind, position, nullptr);
        else
            emitter = new ParticleEmitter(kind, position, m_kart->getNode());
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << "\n";
        emitter = nullptr;
        kind = nullptr;
    }
    // A null entry is appended too. Skipping it would shift the index of each later effect.
    m_all_emitters.push_back(emitter);
    // The left and right calls name the same file, so one pointer per skid level is enough. It
    // stays null when the file failed to load.
    if (type == GFX_SKID_1_LEFT || type == GFX_SKID_1_RIGHT)
        m_skid_kind1 = kind;
    else if (type == GFX_SKID_2_LEFT || type == GFX_SKID_2_RIGHT)
        m_skid_kind2 = kind;
}

// ----------------------------------------------------------------------------------------------
void KartGFX::reset()
{
    // The next update() flips this to 0, so the rear right wheel is the first to throw particles
    // after a reset.
    m_wheel_toggle = 1;
    for (ParticleEmitter* e : m_all_emitters)
    {
        if (!e)
            continue;
        e->setCreationRateAbsolute(0.0f);
        e->clearParticles();
    }
}

// ----------------------------------------------------------------------------------------------
void KartGFX::update(float dt)
{
    // Without effects the wheel toggle stands still as well; nothing reads it then, since
    // updateTerrain() finds no emitter.
    if (!UserConfigParams::m_graphical_effects)
        return;
    m_wheel_toggle = 1 - m_wheel_toggle;
    for (ParticleEmitter* e : m_all_emitters)
        if (e)
            e->update(dt);
}

// ----------------------------------------------------------------------------------------------
void KartGFX::setSkidLevel(unsigned int level)
{
    // Both levels are shown by the level 1 emitters, because the level 2 entries are null.
    // Switching level therefore means exchanging the kind on the same two emitters.
    const ParticleKind* kind = level == 1 ? m_skid_kind1 : m_skid_kind2;
    for (KartGFXType type : {GFX_SKID_1_LEFT, GFX_SKID_1_RIGHT})
    {
        ParticleEmitter* e = m_all_emitters[type];
        if (!e)
            continue;
        // If the kind failed to load, the emitter keeps the one it already shows.
        if (kind)
            e->setParticleType(kind);
        e->setCreationRateRelative(0.0f);
    }
}

// ----------------------------------------------------------------------------------------------
void KartGFX::setCreationRateAbsolute(KartGFXType type, float rate)
{
    if (ParticleEmitter* e = m_all_emitters[type])
        e->setCreationRateAbsolute(rate);
}

// ----------------------------------------------------------------------------------------------
void KartGFX::setCreationRateRelative(KartGFXType type, float f)
{
    ParticleEmitter* e = m_all_emitters[type];
    if (!e)
        return;
    // A relative rate of 0 means the kind's minimum rate, which need not be zero, so switching off
    // has to go through the absolute rate.
    if (f < 0.0f)
        e->setCreationRateAbsolute(0.0f);
    else
        e->setCreationRateRelative(f);
}

// ----------------------------------------------------------------------------------------------
void KartGFX::resizeBox(KartGFXType type, float speed, float dt)
{
    // The box covers the distance driven in this frame, so that fast karts leave no gaps. At speed
    // 30 and dt 0.02 it is 0.6 long; at speed 5 the product is 0.1 and the floor of 0.25 applies.
    if (ParticleEmitter* e = m_all_emitters[type])
        e->resizeBox(std::max(0.25f, speed * dt));
}

// ----------------------------------------------------------------------------------------------
void KartGFX::setParticleKind(KartGFXType type, const ParticleKind* kind)
{
    ParticleEmitter* e = m_all_emitters[type];
    if (e && kind)
        e->setParticleType(kind);
}

// ----------------------------------------------------------------------------------------------
void KartGFX::setXYZ(KartGFXType type, const Vec3& xyz)
{
    if (ParticleEmitter* e = m_all_emitters[type])
        e->setPosition(xyz);
}

// ----------------------------------------------------------------------------------------------
void KartGFX::updateTerrain(const ParticleKind* kind)
{
    // Null for wheelless karts, after a failed load and with effects off. This return also
    // protects the m_kart accesses below, as m_kart is null when effects are off.
    ParticleEmitter* pe = m_all_emitters[GFX_TERRAIN];
    if (!pe)
        return;
    // A null kind leaves the previous surface's particles in place; it doesn't stop the emission.
    if (kind)
        pe->setParticleType(kind);

    const btKart* vehicle = m_kart->getVehicle();
    // The toggle picks wheel 2 or 3, and update() flips it each frame, so one emitter serves both
    // rear wheels. The wheel count is checked first, because a vehicle may have fewer wheels; the
    // emitter then stays where it was.
    if (vehicle && vehicle->getNumWheels() > 2 + m_wheel_toggle)
    {
        const btWheelInfo& wi = vehicle->getWheelInfo(2 + m_wheel_toggle);
        Vec3 xyz(wi.m_raycastInfo.m_contactPointWS);
        xyz += Vec3(m_wheel_toggle ? 0.06f : -0.06f, 0.0f, 0.06f);
        pe->setPosition(xyz);
    }

    // From here on exactly one branch sets the rate: in the air, skidding, too slow or jumping,
    // and finally normal driving.
    if (!m_kart->isOnGround())
    {
        pe->setCreationRateAbsolute(0.0f);
        return;
    }
    const Skidding* skidding = m_kart->getSkidding();
    // A kart without a skidding object is treated as not skidding: factor 1 and no jump.
    const float skid_factor = skidding ? skidding->getSkidFactor() : 1.0f;
    const float jump_offset = skidding ? skidding->getGraphicalJumpOffset() : 0.0f;
    // While skidding, dust depends on steering as well: above 0.8 in either direction the rate is
    // the factor's excess over 1, so 1.4 gives 0.4 and 2.5 is capped at 1. With less steering the
    // kind's minimum rate remains.
    if (skid_factor > 1.0f)
    {
        if (jump_offset != 0.0f)
            pe->setCreationRateAbsolute(0.0f);
        else if (std::fabs(m_kart->getControls().m_steer) > 0.8f)
            pe->setCreationRateRelative(std::min(1.0f, skid_factor - 1.0f));
        else
            pe->setCreationRateRelative(0.0f);
        return;
    }
    // The absolute value lets a reversing kart raise dust too.
    const float speed = std::fabs(m_kart->getSpeed());
    if (speed < 0.5f || jump_offset != 0.0f)
    {
        pe->setCreationRateAbsolute(0.0f);
        return;
    }
    float max_speed = 0.0f;
    if (const KartProperties* kp = m_kart->getKartProperties())
    {
        const std::vector<float>& speeds = kp->getMaxSpeed();
        if (!speeds.empty())
        {
            size_t d =
                race_manager ? (size_t)race_manager->getDifficulty() : (size_t)RaceManager::DIFFICULTY_HARD;
            // The table may have fewer entries than there are difficulties, so the index is held
            // at the last one: difficulty 3 with three entries reads index 2.
            max_speed = speeds[std::min(d, speeds.size() - 1)];
        }
    }
    // The rate grows with the share of top speed: 10 of 25 gives 0.4. An unknown top speed would
    // mean dividing by zero, so the full rate is used instead.
    pe->setCreationRateRelative(max_speed > 0.0f ? std::min(1.0f, speed / max_speed) : 1.0f);
}

// KartWithStats: a kart that counts what happens to it during a race, for the profiling report.
#include "karts/kart_with_stats.hpp"

#include "items/item.hpp"
#include "karts/abstract_kart_animation.hpp"
#include "karts/controllers/kart_control.hpp"
#include "karts/skidding.hpp"
#include "race/linear_world.hpp"
#include "race/world.hpp"

// Wraps the normal kart's virtual methods: each override passes the call on to Kart and books what
// it observes in plain counters. update samples the state once per frame, while setKartAnimation
// and collectedItem count single events. The numbers accumulate until reset clears them.
KartWithStats::KartWithStats(const std::string& ident, unsigned int world_kart_id, int position,
                             const btTransform& init_transform)
    : Kart(ident, world_kart_id, position, init_transform)
{
}

void KartWithStats::reset()
{
    m_top_speed = 0.0f;
    m_explosion_time = 0.0f;
    m_explosion_count = 0;
    m_rescue_count = 0;
    m_bonus_count = 0;
    m_banana_count = 0;
    m_small_nitro_count = 0;
    m_large_nitro_count = 0;
    m_bubblegum_count = 0;
    m_brake_count = 0;
    m_off_track_count = 0;
    m_rescue_time = 0.0f;
    m_skidding_time = 0.0f;
    m_skid_bonus_count = 0;
    Kart::reset();
}

void KartWithStats::update(float dt)
{
    // The base update runs first so that the values sampled below belong to this frame.
    Kart::update(dt);
    if (getSpeed() > m_top_speed)
        m_top_speed = getSpeed();
    // Measures how long the skid control is held, whether or not the kart really slides.
    if (getControls().m_skid != KartControl::SC_NONE)
        m_skidding_time += dt;
    // Adds one for every update that sees a positive value, not one per distinct bonus.
    if (getSkidding() && getSkidding()->getSkidBonusPaid() > 0)
        m_skid_bonus_count++;
    // Counts frames, not presses: a brake held for 30 updates adds 30.
    if (getControls().m_brake)
        m_brake_count++;
    // The cast gives null without a world or in a mode that is not a LinearWorld, and the
    // off-track count then stays as it is.
    LinearWorld* world = dynamic_cast<LinearWorld*>(World::m_world);
    if (world && world->getSectorForKart(this) >= 0 && !world->getTrackSector(getWorldKartId()).isOnRoad())
        m_off_track_count++;
}

void KartWithStats::setKartAnimation(AbstractKartAnimation* animation)
{
    // Only an animation that really starts counts: an explosion while another animation runs,
    // or one the kart is protected from, never happens.
    const bool counts = animation && !getKartAnimation() && !isInvulnerable() && !isShielded();
    // The conditions above must be evaluated before this call, since it may change the kart's
    // current animation.
    Kart::setKartAnimation(animation);
    // The timer's value at the start is booked in full, so an animation that is cut short later
    // still counts with its whole duration.
    if (counts)
        countAnimation(animation->getName(), animation->getAnimationTimer());
}

void KartWithStats::countAnimation(const std::string& name, float duration)
{
    if (name == "ExplosionAnimation")
    {
        m_explosion_count++;
        m_explosion_time += duration;
    }
    else if (name == "RescueAnimation")
    {
        m_rescue_count++;
        m_rescue_time += duration;
    }
}

void KartWithStats::collectedItem(Item* item, int add_info)
{
    Kart::collectedItem(item, add_info);
    switch (item->getType())
    {
    case Item::ITEM_BONUS_BOX:
        m_bonus_count++;
        break;
    case Item::ITEM_BANANA:
        m_banana_count++;
        break;
    case Item::ITEM_NITRO_BIG:
        m_large_nitro_count++;
        break;
    case Item::ITEM_NITRO_SMALL:
        m_small_nitro_count++;
        break;
    case Item::ITEM_BUBBLEGUM:
        m_bubblegum_count++;
        break;
    default:
        break;
    }
}

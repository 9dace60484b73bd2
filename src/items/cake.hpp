// Cake: the homing explosive of the cake powerup, thrown on a ballistic arc at the kart ahead.
#pragma once

#include "items/flyable.hpp"

/** Thrown at the closest kart in front (behind when looking back) when one is in range and
 *  slower than the cake, else lobbed straight ahead; explodes on any contact. */
class Cake : public Flyable
{
public:
    explicit Cake(AbstractKart* kart);
    /** The common attributes, then "max-distance"; the gravity is fixed. */
    static void init(const XMLNode& node, irr::scene::IMesh* cake_model);

    /** The launch velocity record (not the body's). */
    Vec3 getVelocity() const override { return m_initial_velocity; }
    void setVelocity(const btVector3& v) override { m_initial_velocity = v; }
    irr::core::stringw getHitString(const AbstractKart* kart) const override;
    bool hit(AbstractKart* kart, PhysicalObject* object) override;
    void hitTrack() override { hit(nullptr, nullptr); }

    /** The throw was aimed at a kart (tests). */
    bool isAimed() const { return m_aimed; }
    static float getMaxDistanceSquared() { return m_st_max_distance_squared; }

    static float m_st_max_distance_squared;
    static float m_gravity;

private:
    Vec3 m_initial_velocity;
    bool m_aimed = false;
};

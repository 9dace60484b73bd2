// Bowling: the heavy ball of the bowling powerup that rolls, homes in and knocks over one kart.
#pragma once

#include "items/flyable.hpp"

class SFXBase;

/** Rolls and bounces under strong gravity, pushed towards the closest kart within range and in
 *  front of it; knocks over the one kart it hits. Ends after 20 s, at rest or on a reset surface. */
class Bowling : public Flyable
{
public:
    explicit Bowling(AbstractKart* kart);
    ~Bowling() override;
    /** The common attributes, then "max-distance" and "force-to-target". */
    static void init(const XMLNode& node, irr::scene::IMesh* bowling_model);

    bool updateAndDelete(float dt) override;
    irr::core::stringw getHitString(const AbstractKart* kart) const override;
    HitEffect* getHitEffect() const override;
    bool hit(AbstractKart* kart, PhysicalObject* object) override;

    /** The homing test: the angle between the velocity `v` and the direction `d` to a kart is
     *  below 1.3 radians (a zero vector never attracts). */
    static bool isInHomingCone(const Vec3& v, const Vec3& d);

    static float m_st_max_distance;
    static float m_st_max_distance_squared;
    static float m_st_force_to_target;

private:
    bool m_has_hit_kart = false;
    SFXBase* m_roll_sfx = nullptr;
};

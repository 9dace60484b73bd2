// ExplosionAnimation: throws a hit kart into the air, spinning, and makes it invulnerable.
#pragma once

#include "karts/abstract_kart_animation.hpp"
#include "utils/vec3.hpp"

/** The explosion of a kart. Only `create` starts one: it refuses invulnerable karts, spends a
 *  shield instead of exploding, and spares karts beyond the explosion radius of an indirect hit. */
class ExplosionAnimation : public AbstractKartAnimation
{
public:
    /** An explosion at `pos`: null (no explosion) for an invulnerable or shielded kart, or for an
     *  indirect hit farther than the kart's explosion radius. The kart owns the animation. */
    static ExplosionAnimation* create(AbstractKart* kart, const Vec3& pos, bool direct_hit);
    /** A direct hit at the kart's own position. */
    static ExplosionAnimation* create(AbstractKart* kart);

    ~ExplosionAnimation() override;
    void update(float dt) override;

private:
    ExplosionAnimation(AbstractKart* kart, const Vec3& pos, bool direct_hit);

    Vec3 m_xyz;
    float m_orig_y;
    /** Pitch, heading, roll in radians. */
    Vec3 m_curr_rotation;
    /** Spin per second. */
    Vec3 m_add_rotation;
    float m_velocity;
};

// Plunger: the projectile of the plunger powerup; trails a rubber band or sticks to a face.
#pragma once

#include "items/flyable.hpp"

class RubberBand;

/** In racing modes (fired forwards) it trails a RubberBand that pulls the owner towards what it
 *  catches; fired backwards or in arenas it sticks to a kart's face and blocks its view. */
class Plunger : public Flyable
{
public:
    explicit Plunger(AbstractKart* kart);
    ~Plunger() override;
    static void init(const XMLNode& node, irr::scene::IMesh* plunger_model);

    bool updateAndDelete(float dt) override;
    irr::core::stringw getHitString(const AbstractKart* kart) const override;
    /** No hit sound or particles. */
    HitEffect* getHitEffect() const override { return nullptr; }
    bool hit(AbstractKart* kart, PhysicalObject* object) override;
    void hitTrack() override { hit(nullptr, nullptr); }

    /** Seconds until the plunger goes (set by its band); negative while not counting. */
    void setKeepAlive(float t) { m_time_to_live = t; }
    /** Its band caught something: the plunger stops, hides, leaves the physics at its next
     *  update and counts down the owner's band duration. Nothing happens once it counts. */
    void hold();
    float getTimeToLive() const { return m_time_to_live; }
    RubberBand* getRubberBand() const { return m_rubber_band; }
    bool isFiredBackwards() const { return m_fired_backwards; }

private:
    RubberBand* m_rubber_band = nullptr;
    float m_time_to_live = -1.0f;
    bool m_fired_backwards = false;
};

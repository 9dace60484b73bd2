// RubberBand: the band between a kart and its plunger that pulls the kart towards what it caught.
#pragma once

#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

#include <irrlicht.h>

class AbstractKart;
class Plunger;

/** Drawn as a thin red quad from the owner to its end: the flying plunger, a caught kart or a
 *  fixed point on the track. Once caught it pulls the owner (and a caught kart towards the owner). */
class RubberBand : public NoCopy
{
public:
    enum BandState
    {
        BAND_ON_PLUNGER = 0,
        BAND_ON_KART = 1,
        BAND_ON_TRACK = 2
    };
    RubberBand(Plunger* plunger, AbstractKart* kart);
    ~RubberBand();

    void update(float dt);
    void updatePosition();
    /** A ray from the owner to the plunger: a kart on it is caught, anything else anchors the band. */
    void checkForHit(const Vec3& from, const Vec3& to);
    /** Catches a kart, or (kart null) anchors the band at `track_xyz`; only while on the plunger. */
    void hit(AbstractKart* kart_hit, const Vec3* track_xyz = nullptr);

    BandState getState() const { return m_state; }
    AbstractKart* getHitKart() const { return m_hit_kart; }
    const Vec3& getEndPosition() const { return m_end_position; }

private:
    BandState m_state = BAND_ON_PLUNGER;
    Vec3 m_hit_position;
    Plunger* m_plunger;
    AbstractKart* m_owner;
    irr::scene::ISceneNode* m_node = nullptr;
    irr::scene::IMesh* m_mesh = nullptr;
    irr::scene::IMeshBuffer* m_buffer = nullptr;
    AbstractKart* m_hit_kart = nullptr;
    Vec3 m_end_position;
};

/** The translated message shown when a band catches a kart ("%0" caught, "%1" owner). */
irr::core::stringw getPlungerString();

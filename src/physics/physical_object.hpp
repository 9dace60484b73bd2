// PhysicalObject: the physics side of a track object (not built yet: what the collision dispatch reads).
#pragma once

#include "physics/user_pointer.hpp"
#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

class Material;

/** A rigid body of a track object. Not built yet: the crash settings that decide what a kart
 *  touching it suffers, the soccer-ball test and the hit hook of the collision dispatch. */
class PhysicalObject : public NoCopy
{
public:
    /** The settings read from the object's scene element (only the crash reactions so far). */
    struct Settings
    {
        /** A kart touching the object is rescued. */
        bool m_crash_reset = false;
        /** A kart touching the object explodes. */
        bool m_explode_kart = false;
        /** A kart touching the object is squashed. */
        bool m_flatten_kart = false;
    };

    explicit PhysicalObject(const Settings& settings) : m_settings(settings) { m_user_pointer.setOwner(this); }
    virtual ~PhysicalObject() = default;

    bool isCrashReset() const { return m_settings.m_crash_reset; }
    bool isExplodeKartObject() const { return m_settings.m_explode_kart; }
    bool isFlattenKartObject() const { return m_settings.m_flatten_kart; }
    /** Whether the object is the ball of a soccer field. */
    virtual bool isSoccerBall() const { return false; }
    /** The object touched the track: the track's material (or none) and the normal pointing from
     *  the track towards the object. */
    virtual void hit(const Material* material, const Vec3& normal)
    {
        (void)material;
        (void)normal;
    }
    UserPointer* getUserPointer() { return &m_user_pointer; }

private:
    Settings m_settings;
    UserPointer m_user_pointer;
};

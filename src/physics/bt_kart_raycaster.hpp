// btKartRaycaster: the wheel ray caster of the kart vehicle, with optional smoothed normals.
#pragma once

#include <BulletDynamics/Vehicle/btVehicleRaycaster.h>

class btDynamicsWorld;

/** Casts the wheel rays into the dynamics world. A hit counts only on a rigid body that has
 *  contact response. With smooth normals, a hit on a triangle mesh of the game reports the
 *  mesh's vertex normals interpolated at the hit point instead of the flat triangle normal, so
 *  that the wheels follow a smooth surface. */
class btKartRaycaster : public btVehicleRaycaster
{
public:
    btKartRaycaster(btDynamicsWorld* world, bool smooth_normals = false)
        : m_dynamics_world(world), m_smooth_normals(smooth_normals)
    {
    }
    ~btKartRaycaster() override = default;

    /** Returns the hit object and fills `result`, or returns none and leaves `result` alone. */
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

private:
    btDynamicsWorld* m_dynamics_world;
    bool m_smooth_normals;
};

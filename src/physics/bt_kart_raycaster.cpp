// btKartRaycaster: the wheel ray caster of the kart vehicle, with optional smoothed normals.
#include "physics/bt_kart_raycaster.hpp"

#include "physics/triangle_mesh.hpp"
#include "physics/user_pointer.hpp"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletDynamics/Dynamics/btDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace
{
/** The closest hit, keeping the triangle index of the closest hit that had one. */
class ClosestWithNormal : public btCollisionWorld::ClosestRayResultCallback
{
public:
    ClosestWithNormal(const btVector3& from, const btVector3& to) : btCollisionWorld::ClosestRayResultCallback(from, to)
    {
        m_collisionFilterGroup = 1;
        m_collisionFilterMask = -1;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& ray_result, bool normal_in_world_space) override
    {
        // A closer hit without a triangle clears the index, so that an earlier, farther
        // triangle is never used for the smoothing.
        if (ray_result.m_localShapeInfo && ray_result.m_localShapeInfo->m_shapePart >= 0)
            m_triangle_index = ray_result.m_localShapeInfo->m_triangleIndex;
        else
            m_triangle_index = -1;
        return btCollisionWorld::ClosestRayResultCallback::addSingleResult(ray_result, normal_in_world_space);
    }
    int m_triangle_index = -1;
};
} // namespace

void* btKartRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result)
{
    ClosestWithNormal ray_callback(from, to);
    m_dynamics_world->rayTest(from, to, ray_callback);
    if (!ray_callback.hasHit())
        return nullptr;

    const btRigidBody* body = btRigidBody::upcast(ray_callback.m_collisionObject);
    if (!body || body->hasContactResponse() == false)
        return nullptr;

    result.m_hitPointInWorld = ray_callback.m_hitPointWorld;
    result.m_hitNormalInWorld = ray_callback.m_hitNormalWorld;
    result.m_hitNormalInWorld.normalize();
    result.m_distFraction = ray_callback.m_closestHitFraction;

    if (m_smooth_normals && ray_callback.m_triangle_index >= 0)
    {
        // The index belongs to the mesh that was hit; a body that is not one of the game's
        // meshes keeps its flat normal.
        const auto* tag = static_cast<const UserPointer*>(body->getUserPointer());
        const TriangleMesh* mesh = tag ? tag->asTriangleMesh() : nullptr;
        if (mesh && ray_callback.m_triangle_index < mesh->getNumTriangles())
            result.m_hitNormalInWorld = mesh->getInterpolatedNormal(ray_callback.m_triangle_index, result.m_hitPointInWorld);
    }
    return const_cast<btRigidBody*>(body);
}

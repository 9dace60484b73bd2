// QVRDynamicsWorld: the world's ray test, which lets the track's shape answer from its remembered areas.
#include "physics/qvr_dynamics_world.hpp"

#include "physics/cached_bvh_triangle_mesh_shape.hpp"

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>

namespace
{
/** The library's per-ray broadphase callback (same direction, signs and length, so the same
 *  bodies are visited in the same order), handing cached mesh shapes their own ray test. */
class SingleRayCallback : public btBroadphaseRayCallback
{
public:
    SingleRayCallback(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result)
        : m_result(result)
    {
        m_from.setIdentity();
        m_from.setOrigin(from);
        m_to.setIdentity();
        m_to.setOrigin(to);
        btVector3 direction = to - from;
        direction.normalize();
        for (int i = 0; i < 3; i++)
        {
            m_rayDirectionInverse[i] =
                direction[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0;
        }
        m_lambda_max = direction.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        // Once a hit at the ray's start is found, nothing can be closer.
        if (m_result.m_closestHitFraction == btScalar(0.f))
            return false;
        btCollisionObject* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!m_result.needsCollision(object->getBroadphaseHandle()))
            return true;
        const btCollisionShape* shape = object->getCollisionShape();
        const CachedBvhTriangleMeshShape* mesh = shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE
                                                     ? dynamic_cast<const CachedBvhTriangleMeshShape*>(shape)
                                                     : nullptr;
        if (mesh)
            mesh->rayTest(m_from, m_to, object, object->getWorldTransform(), m_result);
        else
            btCollisionWorld::rayTestSingle(m_from, m_to, object, object->getCollisionShape(),
                                            object->getWorldTransform(), m_result);
        return true;
    }

private:
    btTransform m_from;
    btTransform m_to;
    btCollisionWorld::RayResultCallback& m_result;
};
} // namespace

void QVRDynamicsWorld::rayTest(const btVector3& ray_from, const btVector3& ray_to,
                               RayResultCallback& result) const
{
    SingleRayCallback callback(ray_from, ray_to, result);
    m_broadphasePairCache->rayTest(ray_from, ray_to, callback);
}

// QVRDynamicsWorld: the physics library's discrete dynamics world with a resettable fixed-step clock.
#pragma once

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

/** The dynamics world of a race. Adds resetting its fixed-step remainder and a count of the
 *  fixed sub-steps run so far, by which the collision collection recognises a new sub-step. */
class QVRDynamicsWorld : public btDiscreteDynamicsWorld
{
public:
    QVRDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* pair_cache,
                     btConstraintSolver* constraint_solver, btCollisionConfiguration* collision_configuration)
        : btDiscreteDynamicsWorld(dispatcher, pair_cache, constraint_solver, collision_configuration)
    {
    }

    /** Drops the time left over from the last fixed step, so the next step starts afresh. */
    void resetLocalTime() { m_localTime = 0; }
    /** The time carried over to the next frame (less than one fixed step). */
    float getLocalTime() const { return m_localTime; }
    /** The number of actions (kart vehicles) in the world. */
    int getNumActions() const { return m_actions.size(); }
    /** The number of fixed sub-steps this world has run. */
    unsigned long getSubStepCount() const { return m_sub_step_count; }

    /** The library's ray test with the same results; bodies whose shape is a
     *  CachedBvhTriangleMeshShape (the track) are tested through the shape's remembered areas. */
    void rayTest(const btVector3& ray_from, const btVector3& ray_to, RayResultCallback& result) const override;

protected:
    void internalSingleStepSimulation(btScalar time_step) override
    {
        m_sub_step_count++;
        btDiscreteDynamicsWorld::internalSingleStepSimulation(time_step);
    }

private:
    unsigned long m_sub_step_count = 0;
};

// Physics: the rigid-body world of one race, its fixed-step update and the collision dispatch.
#pragma once

#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

#include <vector>

class AbstractKart;
class btAxisSweep3;
class btCollisionDispatcher;
class btDefaultCollisionConfiguration;
class IrrDebugDrawer;
class QVRDynamicsWorld;
class UserPointer;

/** The physics world of one race and, at the same time, the constraint solver of that world, so
 *  that it sees the contacts of every fixed sub-step right after they are solved.
 *
 *  Contacts of karts and physical objects with the track are handled at once inside the step.
 *  All other contacts between tagged bodies are collected once per pair and frame and
 *  dispatched after the step by the kinds of the two bodies. Removing a kart while the step and
 *  the dispatch run is deferred to the end of the update.
 *
 *  The library calls the solver once per simulation island (and once more for the rest), so the
 *  contacts are collected only on the first solver call of each fixed sub-step: one kart touching
 *  the track reports one crash per sub-step, not one per solver call. */
class Physics : public btSequentialImpulseConstraintSolver, public NoCopy
{
public:
    /** One contact between two tagged bodies; each contact point is in its own body's frame. */
    struct CollisionPair
    {
        const UserPointer* m_first;
        const UserPointer* m_second;
        Vec3 m_first_contact;
        Vec3 m_second_contact;
    };

    /** The pairs of one frame, each pair of bodies once. When a kart meets anything else the
     *  kart is second; a projectile is first; of two karts the one whose tag has the lower
     *  address is first (the callers pass the pairs in those orders, see solveGroup). */
    class CollisionList
    {
    public:
        /** Adds the pair unless the list holds it already (two karts are ordered by address
         *  first). */
        void push_back(const UserPointer* a, const Vec3& contact_a, const UserPointer* b, const Vec3& contact_b);
        void clear() { m_pairs.clear(); }
        int size() const { return (int)m_pairs.size(); }
        const CollisionPair& operator[](int i) const { return m_pairs[i]; }

    private:
        std::vector<CollisionPair> m_pairs;
    };

    /** The collision configuration and dispatcher; no world exists before init. */
    Physics();
    ~Physics() override;

    /** Creates the broadphase over the track's box, the dynamics world with this solver and the
     *  gravity of the running world's track, and the debug drawer. */
    void init(const Vec3& world_min, const Vec3& world_max);

    /** Adds the kart's body, vehicle and upright constraint; nothing when the body is already in
     *  the world. */
    void addKart(const AbstractKart* kart);
    /** Removes the kart's body, vehicle and upright constraint; while the step and the dispatch
     *  run, the removal is carried out at the end of the update. */
    void removeKart(const AbstractKart* kart);

    /** One frame: at most 3 fixed sub-steps of 1/60 s (time beyond that is dropped), then the
     *  dispatch of the collected pairs, then the deferred removals. */
    void update(float dt);

    /** The reaction to a contact of two karts: both crash, and each is pushed sideways by the
     *  other's collision impulse, scaled by their masses and speeds. Contact points are in each
     *  kart's own frame. Also called to replay a collision received over the network. */
    void KartKartCollision(AbstractKart* kart_a, const Vec3& contact_point_a, AbstractKart* kart_b,
                           const Vec3& contact_point_b);

    /** The library's solver entry: solves, then collects the contacts of the sub-step. */
    btScalar solveGroup(btCollisionObject** bodies, int num_bodies, btPersistentManifold** manifold,
                        int num_manifolds, btTypedConstraint** constraints, int num_constraints,
                        const btContactSolverInfo& info, btIDebugDraw* debug_drawer, btDispatcher* dispatcher) override;

    /** Draws the collision shapes and vehicles while the debug mode is on during a race. */
    void draw();

    QVRDynamicsWorld* getDynamicsWorld() const { return m_dynamics_world; }
    IrrDebugDrawer* getDebugDrawer() const { return m_debug_drawer; }
    /** The pairs collected during the last update. */
    const CollisionList& getCollisionList() const { return m_all_collisions; }

    /** The push factors of a kart-kart contact: P is pushed along its own +x axis, Q along -x.
     *  Inputs: masses, signed forward speeds and local x velocities of P and Q. */
    struct PushFactors
    {
        float m_p;
        float m_q;
    };
    static PushFactors computePushFactors(float mass_p, float mass_q, float speed_p, float speed_q,
                                          float side_velocity_p, float side_velocity_q);

private:
    /** Handles the track contacts and records the other pairs of the current sub-step. */
    void collectCollisions();
    /** Takes the kart's body, vehicle and constraint out of the world. */
    void removeKartNow(const AbstractKart* kart);
    /** Pushes `kart` along its own x axis (sign +1 or -1) with the other kart's impulse. */
    static void pushKart(AbstractKart* kart, float sign, const AbstractKart* other, float factor);

    QVRDynamicsWorld* m_dynamics_world = nullptr;
    IrrDebugDrawer* m_debug_drawer = nullptr;
    btCollisionDispatcher* m_dispatcher = nullptr;
    btAxisSweep3* m_axis_sweep = nullptr;
    btDefaultCollisionConfiguration* m_collision_conf = nullptr;

    /** True while update steps and dispatches. */
    bool m_physics_loop_active = false;
    /** Karts whose removal was asked for while the loop was active. */
    std::vector<const AbstractKart*> m_karts_to_delete;
    CollisionList m_all_collisions;
    /** The world's sub-step whose contacts were collected last. */
    unsigned long m_last_collected_sub_step = 0;
};

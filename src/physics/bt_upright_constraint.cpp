// btUprightConstraint: keeps a kart from tipping over.
#include "physics/bt_upright_constraint.hpp"

#include "karts/abstract_kart.hpp"

#include <BulletDynamics/ConstraintSolver/btSolverBody.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>

// Holds a kart's pitch and roll within a range by changing its spin. buildJacobian must run first:
// it samples both angles and the chassis inertia, and solveConstraintObsolete then works from
// those samples. The angles therefore stay fixed while the solver iterates, and only the angular
// velocity in the solver body changes from one pass to the next.
btUprightConstraint::btUprightConstraint(const AbstractKart* kart, const btTransform& frame)
    : btTypedConstraint(D6_CONSTRAINT_TYPE, *kart->getBody()), m_frame(frame), m_kart(kart)
{
    m_limit[0].m_axis = Vec3(1.0f, 0.0f, 0.0f);
    m_limit[1].m_axis = Vec3(0.0f, 0.0f, 1.0f);
}

void btUprightConstraint::buildJacobian()
{
    m_limit[0].m_angle = m_kart->getPitch();
    m_limit[1].m_angle = -m_kart->getRoll();
    for (int i = 0; i < 2; i++)
    {
        new (&m_jac[i]) btJacobianEntry(m_limit[i].m_axis, m_rbA.getCenterOfMassTransform().getBasis().transpose(),
                                        m_rbB.getCenterOfMassTransform().getBasis().transpose(),
                                        m_rbA.getInvInertiaDiagLocal(), m_rbB.getInvInertiaDiagLocal());
    }
}

void btUprightConstraint::solveConstraintObsolete(btSolverBody& body_a, btSolverBody& /*body_b*/, btScalar time_step)
{
    m_timeStep = time_step;
    for (int i = 0; i < 2; i++)
    {
        // A body that cannot turn (no inverse inertia about the axis) cannot be corrected.
        const btScalar diagonal = m_jac[i].getDiagonal();
        // Written as a negation so that a NaN diagonal is skipped too, before the division below.
        if (!(diagonal > 0.0f))
            continue;
        solveAngularLimit(&m_limit[i], time_step, 1.0f / diagonal, body_a);
    }
}

void btUprightConstraint::solveAngularLimit(btUprightConstraintLimit* limit, btScalar time_step, btScalar jac_inv,
                                            btSolverBody& body)
{
    // Both bounds are inclusive, and an angle in range gets no impulse, not even damping.
    if (limit->m_angle >= m_loLimit && limit->m_angle <= m_hiLimit)
        return;

    // The error is signed: negative below the range, positive above it, so the target velocity
    // below always points back inside.
    limit->m_currentLimitError =
        limit->m_angle < m_loLimit ? limit->m_angle - m_loLimit : limit->m_angle - m_hiLimit;

    // 0.3926875 is a little less than pi / 8.
    const btScalar target_velocity = -m_ERP * limit->m_currentLimitError / (time_step * 0.3926875f);
    // Read from the solver body, so each pass sees what earlier passes applied and adds only the
    // remaining correction.
    btVector3 angular_velocity;
    body.getAngularVelocity(angular_velocity);
    const btScalar relative_velocity =
        m_limitSoftness * (target_velocity - m_damping * limit->m_axis.dot(angular_velocity));

    // The inverse diagonal is the effective inertia about the axis, which turns a velocity change
    // into an impulse.
    btScalar impulse = (1.0f + m_bounce) * relative_velocity * jac_inv;
    // With the default force of 3000 and a step of 1/60 s, one pass applies at most 50.
    const btScalar max_impulse = m_maxLimitForce * time_step;
    if (impulse > max_impulse)
        impulse = max_impulse;
    if (impulse < -max_impulse)
        impulse = -max_impulse;

    const btScalar old_impulse = limit->m_accumulatedImpulse;
    btScalar sum = old_impulse + impulse;
    if (sum > 1e30f || sum < -1e30f)
        sum = 0.0f;
    limit->m_accumulatedImpulse = sum;
    const btScalar applied = sum - old_impulse;

    // The linear part is zero, so the correction turns the chassis without pushing it.
    const btVector3 angular_component = m_rbA.getInvInertiaTensorWorld() * limit->m_axis;
    body.internalApplyImpulse(btVector3(0.0f, 0.0f, 0.0f), angular_component, applied);
}

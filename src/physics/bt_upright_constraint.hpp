// btUprightConstraint: keeps a kart from tipping over.
#pragma once

#include "utils/vec3.hpp"

#include <BulletDynamics/ConstraintSolver/btJacobianEntry.h>
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

class AbstractKart;

/** A constraint on a kart's chassis alone: whenever the kart's pitch or roll leaves the allowed
 *  range, an angular impulse about the world's x (pitch) or z (roll) axis turns it back, limited
 *  by a maximum force. It reports no rows to the library's row solver; it builds its jacobians
 *  once per step and solves in every solver iteration through the solver body it is handed (the
 *  solver writes its own velocities back after solving, so impulses on the rigid body itself
 *  would be lost). */
class btUprightConstraint : public btTypedConstraint
{
public:
    /** One limited angle. */
    struct btUprightConstraintLimit
    {
        Vec3 m_axis;
        float m_angle = 0.0f;
        float m_accumulatedImpulse = 0.0f;
        float m_currentLimitError = 0.0f;
    };

    /** Constrains the chassis of `kart` with the default settings. `frame` is kept for reference. */
    btUprightConstraint(const AbstractKart* kart, const btTransform& frame);
    ~btUprightConstraint() override = default;

    void buildJacobian() override;
    void getInfo1(btConstraintInfo1* info) override
    {
        info->m_numConstraintRows = 0;
        info->nub = 0;
    }
    void getInfo2(btConstraintInfo2*) override {}
    void solveConstraintObsolete(btSolverBody& body_a, btSolverBody& body_b, btScalar time_step) override;
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

    void setAngleLimits(float lower, float upper)
    {
        m_loLimit = lower;
        m_hiLimit = upper;
    }
    void setMaximumForce(float force) { m_maxLimitForce = force; }
    void setBounce(float bounce) { m_bounce = bounce; }
    void setErp(float erp) { m_ERP = erp; }
    void setLimitSoftness(float softness) { m_limitSoftness = softness; }
    void setDamping(float damping) { m_damping = damping; }

    /** Limit 0 is the pitch limit, limit 1 the roll limit. */
    const btUprightConstraintLimit& getLimit(int i) const { return m_limit[i]; }

    /** One limit's correction on the given solver body (public for its tests). */
    void solveAngularLimit(btUprightConstraintLimit* limit, btScalar time_step, btScalar jac_inv, btSolverBody& body);

private:
    btTransform m_frame;
    const AbstractKart* m_kart;
    float m_timeStep = 0.0f;
    float m_ERP = 1.0f;
    float m_bounce = 0.0f;
    float m_damping = 1.0f;
    float m_maxLimitForce = 3000.0f;
    float m_hiLimit = 1.2566371f;
    float m_loLimit = -1.2566371f;
    float m_limitSoftness = 1.0f;
    btUprightConstraintLimit m_limit[2];
    btJacobianEntry m_jac[2];
};

// KartWheelTuning: sets up a kart's four wheels and upright constraint from its properties.
#include "physics/kart_wheel_tuning.hpp"

#include "karts/kart_properties.hpp"
#include "physics/bt_kart.hpp"
#include "physics/bt_upright_constraint.hpp"

// Carries a kart's property values over to its physics objects: one function adds the four wheels
// to the vehicle, the other configures the upright constraint. Neither keeps state or calls the
// other, so each works on just the objects passed in.
void KartWheelTuning::addWheels(btKart* vehicle, const KartProperties& properties, const Vec3 wheel_positions[4])
{
    btKart::btVehicleTuning tuning;
    tuning.m_maxSuspensionTravelCm = properties.getSuspensionTravelCM();
    tuning.m_maxSuspensionForce = properties.getMaxSuspensionForce();

    const btVector3 wheel_direction(0.0f, -1.0f, 0.0f);
    const btVector3 wheel_axle(-1.0f, 0.0f, 0.0f);
    for (int i = 0; i < 4; i++)
    {
        // Indices 0 and 1 are front wheels, 2 and 3 rear ones, so wheel_positions must list the
        // front pair first.
        const bool is_front_wheel = i < 2;
        // Bound by reference so that the settings below reach the wheel addWheel returned, not a
        // local copy.
        btWheelInfo& wheel =
            vehicle->addWheel(wheel_positions[i], wheel_direction, wheel_axle, properties.getSuspensionRest(),
                              properties.getWheelRadius(), tuning, is_front_wheel);
        wheel.m_suspensionStiffness = properties.getSuspensionStiffness();
        wheel.m_wheelsDampingRelaxation = properties.getWheelDampingRelaxation();
        wheel.m_wheelsDampingCompression = properties.getWheelDampingCompression();
        wheel.m_frictionSlip = properties.getFrictionSlip();
        wheel.m_rollInfluence = properties.getRollInfluence();
    }
}

void KartWheelTuning::setupUprightConstraint(btUprightConstraint* constraint, const KartProperties& properties)
{
    constraint->setBounce(0.0f);
    // One tolerance gives both limits: 0.5 allows -0.5 to 0.5. A negative value would put the
    // lower limit above the upper.
    constraint->setAngleLimits(-properties.getUprightTolerance(), properties.getUprightTolerance());
    constraint->setErp(1.0f);
    constraint->setLimitSoftness(1.0f);
    constraint->setMaximumForce(properties.getUprightMaxForce());
    constraint->setDamping(0.0f);
}

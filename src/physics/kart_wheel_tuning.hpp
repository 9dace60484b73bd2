// KartWheelTuning: sets up a kart's four wheels and upright constraint from its properties.
#pragma once

#include "utils/vec3.hpp"

class btKart;
class btUprightConstraint;
class KartProperties;

/** What a kart does with its vehicle right after creating it: the four wheels at the model's
 *  physical wheel positions with the suspension and tyre values of the kart's properties, and
 *  the settings of its upright constraint. */
namespace KartWheelTuning
{
/** Adds the wheels front right, front left, rear right, rear left (positions in that order, in
 *  chassis space), pointing down with the axle along -x: rest length "suspension rest", radius
 *  "wheels radius", travel and maximum force from "suspension"; then each wheel's stiffness,
 *  relaxation and compression damping, friction slip and roll influence from the properties. */
void addWheels(btKart* vehicle, const KartProperties& properties, const Vec3 wheel_positions[4]);

/** Bounce 0, limits +/- the "upright tolerance", ERP 1, softness 1, maximum force the "upright
 *  max-force", damping 0. */
void setupUprightConstraint(btUprightConstraint* constraint, const KartProperties& properties);
} // namespace KartWheelTuning

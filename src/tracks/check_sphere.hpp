// CheckSphere: a check structure that triggers when a kart enters or leaves a sphere.
#pragma once

#include "tracks/check_structure.hpp"

#include <vector>

/** A sphere that triggers for a kart on entering and on leaving it. */
class CheckSphere : public CheckStructure
{
public:
    /** Reads "xyz" (the centre) and "radius" (default 1).
     *  @throws std::runtime_error naming the file when the centre is missing or malformed. */
    CheckSphere(const XMLNode& node, unsigned int index);

    bool isTriggered(const Vec3& old_pos, const Vec3& new_pos, unsigned int kart_index) override;

    const Vec3& getCenter() const { return m_center_point; }
    float getRadius2() const { return m_radius2; }
    /** Whether the kart was inside at its last test. */
    bool isInside(unsigned int kart_index) const
    {
        return kart_index < m_is_inside.size() && m_is_inside[kart_index];
    }
    /** The kart's squared distance from the centre at its last test. */
    float getDistance2ForKart(unsigned int kart_index) const
    {
        return kart_index < m_distance2.size() ? m_distance2[kart_index] : 0.0f;
    }

private:
    Vec3 m_center_point;
    float m_radius2;
    std::vector<bool> m_is_inside;
    std::vector<float> m_distance2;
};

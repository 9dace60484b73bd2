// CheckSphere: reading a sphere and the enter/leave test.
#include "tracks/check_sphere.hpp"

#include "io/xml_node.hpp"

#include <stdexcept>

// Detects a kart crossing the surface of a sphere by comparing the squared distances of its old
// and new positions from the centre with the squared radius, which needs no square root. Each test
// also stores the kart's new distance and inside flag for the getters.
CheckSphere::CheckSphere(const XMLNode& node, unsigned int index) : CheckStructure(node, index)
{
    if (!node.get("xyz", &m_center_point))
        throw std::runtime_error("Check sphere " + std::to_string(index) + " in '" + node.getFilename() +
                                 "' lacks a valid centre 'xyz'.");
    float radius = 1.0f;
    node.get("radius", &radius);
    m_radius2 = radius * radius;
}

bool CheckSphere::isTriggered(const Vec3& old_pos, const Vec3& new_pos, unsigned int kart_index)
{
    if (kart_index >= m_is_inside.size())
    {
        m_is_inside.resize(kart_index + 1, false);
        m_distance2.resize(kart_index + 1, 0.0f);
    }
    const float now = (new_pos - m_center_point).length2();
    const float before = (old_pos - m_center_point).length2();
    m_is_inside[kart_index] = now < m_radius2;
    m_distance2[kart_index] = now;
    // With radius 2 the limit is 4: a move from squared distance 9 to 1 triggers, and so does one
    // from 1 to 4, because the boundary counts as outside.
    return (before >= m_radius2 && now < m_radius2) || (before < m_radius2 && now >= m_radius2);
}

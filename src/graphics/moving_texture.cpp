// MovingTexture: continuous and stepwise scrolling of a texture matrix.
#include "graphics/moving_texture.hpp"

#include "io/xml_node.hpp"

#include <cmath>

MovingTexture::MovingTexture(irr::core::matrix4* matrix, const XMLNode& node) : m_matrix(matrix)
{
    if (m_matrix)
    {
        m_x = (*m_matrix)[12];
        m_y = (*m_matrix)[13];
    }
    node.get("dx", &m_dx);
    node.get("dy", &m_dy);
    node.get("dt", &m_dt);
    node.get("animByStep", &m_isAnimatedByStep);
}

MovingTexture::MovingTexture(irr::core::matrix4* matrix, float dx, float dy) : m_dx(dx), m_dy(dy), m_matrix(matrix)
{
    if (m_matrix)
    {
        m_x = (*m_matrix)[12];
        m_y = (*m_matrix)[13];
    }
}

MovingTexture::MovingTexture(float dx, float dy) : m_dx(dx), m_dy(dy)
{
}

MovingTexture::~MovingTexture() = default;

void MovingTexture::update(float dt)
{
    if (m_isAnimatedByStep)
    {
        m_count += dt;
        // A step needs more than m_dt seconds gathered. With m_dt 0.1 and a frame of 0.35, one
        // step is made and 0.25 stays in m_count, so the next call steps again.
        if (m_count <= m_dt)
            return;
        // One step per call, even after a long frame.
        m_count -= m_dt;
        m_x += m_dx;
        m_y += m_dy;
    }
    else
    {
        m_x += m_dx * dt;
        m_y += m_dy * dt;
    }
    // Keeps the fraction, so 1.25 becomes 0.25, while exactly 1 stays as it is.
    if (m_x > 1.0f)
        m_x = std::fmod(m_x, 1.0f);
    if (m_y > 1.0f)
        m_y = std::fmod(m_y, 1.0f);
    // Without a matrix the offsets still advance and can be read through getX and getY.
    if (m_matrix)
    {
        (*m_matrix)[8] = m_x;
        (*m_matrix)[9] = m_y;
    }
}

// m_count is left alone, so stepwise motion keeps the time already gathered towards its next step.
void MovingTexture::reset()
{
    m_x = m_y = 0.0f;
    if (m_matrix)
    {
        (*m_matrix)[8] = 0.0f;
        (*m_matrix)[9] = 0.0f;
    }
}

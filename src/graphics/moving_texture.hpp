// MovingTexture: scrolls a texture by moving the translation of an engine texture matrix.
#pragma once

#include "utils/no_copy.hpp"

#include <irrlicht.h>

class XMLNode;

/** Scrolls a texture over a surface, either continuously (dx, dy per second) or in steps (dx, dy
 *  every dt seconds). Offsets above 1 wrap around; negative offsets keep falling. */
class MovingTexture : public NoCopy
{
public:
    /** Reads "dx", "dy", "dt" and "animByStep" from the node; starts at the matrix's translation. */
    MovingTexture(irr::core::matrix4* matrix, const XMLNode& node);
    /** Continuous motion starting at the matrix's translation. */
    MovingTexture(irr::core::matrix4* matrix, float dx, float dy);
    /** Continuous motion without a matrix yet (a subclass sets it). */
    MovingTexture(float dx, float dy);
    virtual ~MovingTexture();

    virtual void update(float dt);
    /** Moves the texture back to offset 0. */
    virtual void reset();

    float getX() const { return m_x; }
    float getY() const { return m_y; }
    bool isAnimatedByStep() const { return m_isAnimatedByStep; }

protected:
    float m_dx = 0.0f;
    float m_dy = 0.0f;
    float m_dt = 0.0f;
    float m_count = 0.0f;
    bool m_isAnimatedByStep = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
    /** The texture matrix moved; not owned, may be null. */
    irr::core::matrix4* m_matrix = nullptr;
};

// CheckCannon: a check line that launches the crossing kart along a curve.
#pragma once

#include "tracks/check_line.hpp"

#include <memory>

class Ipo;

/** A check line whose trigger starts a cannon flight of the kart along the cannon's curve
 *  (each kart flies along its own copy) instead of the common trigger. */
class CheckCannon : public CheckLine
{
public:
    /** Reads the line, the target line ("target-p1", "target-p2") and the "curve" child.
     *  @throws std::runtime_error naming the file when the target line or the curve is missing,
     *  or the curve is broken. */
    CheckCannon(const XMLNode& node, unsigned int index);
    ~CheckCannon() override;

    void trigger(unsigned int kart_index) override;

    const Vec3& getTargetLeft() const { return m_target_left; }
    const Vec3& getTargetRight() const { return m_target_right; }
    const Ipo& getCurve() const { return *m_curve; }

private:
    Vec3 m_target_left;
    Vec3 m_target_right;
    std::unique_ptr<Ipo> m_curve;
};

// Skidding: a kart's skid state (not built yet: only the visual skid rotation others read).
#pragma once

class Kart;
class SkiddingProperties;

/** The skidding of one kart. Not built yet: only the visual rotation of the kart body about its
 *  up axis, which the chase camera follows; the skid physics will set it every frame. */
class Skidding
{
public:
    /** For the kart (null for stand-ins) with its skidding properties (null: none). */
    explicit Skidding(Kart* /*kart*/ = nullptr, const SkiddingProperties* /*properties*/ = nullptr) {}
    /** The visual rotation of the kart about its up axis in radians (0 while not skidding). */
    float getVisualSkidRotation() const { return m_visual_rotation; }
    void setVisualSkidRotation(float rotation) { m_visual_rotation = rotation; }

private:
    float m_visual_rotation = 0.0f;
};

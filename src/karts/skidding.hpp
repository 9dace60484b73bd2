// Skidding: a kart's skid state (not built yet: only the visual skid rotation others read).
#pragma once

/** The skidding of one kart. Not built yet: only the visual rotation of the kart body about its
 *  up axis, which the chase camera follows; the skid physics will set it every frame. */
class Skidding
{
public:
    /** The visual rotation of the kart about its up axis in radians (0 while not skidding). */
    float getVisualSkidRotation() const { return m_visual_rotation; }
    void setVisualSkidRotation(float rotation) { m_visual_rotation = rotation; }

private:
    float m_visual_rotation = 0.0f;
};

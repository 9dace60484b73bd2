// KartControl: what a kart's controller asks of the kart this frame (steering, throttle, buttons).
#pragma once

#include <cstdint>

/** The control record of one kart. The controller writes it once per frame; the kart's physics,
 *  skidding, powerup and camera read it. Stored compactly (history lines, network messages) as
 *  the two floats plus one button byte (`getButtonsCompressed`). */
class KartControl
{
public:
    /** The skid (drift) request. */
    enum SkidControl
    {
        SC_NONE = 0,
        /** Skid pressed without steering: the direction is not known yet. */
        SC_NO_DIRECTION = 1,
        SC_LEFT = 2,
        SC_RIGHT = 3
    };

    /** -1 (full left) to 1 (full right), a fraction of the kart's maximum steering angle. */
    float m_steer = 0.0f;
    /** Throttle 0 to 1. */
    float m_accel = 0.0f;
    bool m_brake = false;
    bool m_nitro = false;
    SkidControl m_skid = SC_NONE;
    bool m_rescue = false;
    bool m_fire = false;
    bool m_look_back = false;

    KartControl() = default;
    /** Back to no input: all zero, SC_NONE. */
    void reset() { *this = KartControl(); }

    /** brake + 2 nitro + 4 rescue + 8 fire + 16 look back + 32 skid (always 0 to 127). */
    uint8_t getButtonsCompressed() const;
    /** The inverse of getButtonsCompressed; bit 7 is ignored. */
    void setButtonsCompressed(uint8_t c);

    bool operator==(const KartControl& o) const
    {
        return m_steer == o.m_steer && m_accel == o.m_accel && m_brake == o.m_brake && m_nitro == o.m_nitro &&
               m_skid == o.m_skid && m_rescue == o.m_rescue && m_fire == o.m_fire &&
               m_look_back == o.m_look_back;
    }
    bool operator!=(const KartControl& o) const { return !(*this == o); }
};

// KartControl: what a kart's controller asks of the kart this frame.
#include "karts/controllers/kart_control.hpp"

uint8_t KartControl::getButtonsCompressed() const
{
    return (uint8_t)((m_brake ? 1 : 0) + (m_nitro ? 2 : 0) + (m_rescue ? 4 : 0) + (m_fire ? 8 : 0) +
                     (m_look_back ? 16 : 0) + 32 * ((int)m_skid & 3));
}

void KartControl::setButtonsCompressed(uint8_t c)
{
    m_brake = (c & 1) != 0;
    m_nitro = (c & 2) != 0;
    m_rescue = (c & 4) != 0;
    m_fire = (c & 8) != 0;
    m_look_back = (c & 16) != 0;
    m_skid = (SkidControl)((c >> 5) & 3);
}

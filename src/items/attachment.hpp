// Attachment: what hangs on a kart (parachute, bomb, anvil, swatter, bubble-gum shield) (not built yet).
#pragma once

class AbstractKart;

/** Not built yet: the attachment kinds and `set`, which the kart's powerup calls. */
class Attachment
{
public:
    enum AttachmentType
    {
        ATTACH_PARACHUTE = 0,
        ATTACH_BOMB = 1,
        ATTACH_ANVIL = 2,
        ATTACH_SWATTER = 3,
        ATTACH_ZORVEK_SWATTER = 4,
        ATTACH_RESET = 5,
        ATTACH_BUBBLEGUM_SHIELD = 6,
        ATTACH_ZORVEK_BUBBLEGUM_SHIELD = 7,
        ATTACH_MAX = 8,
        ATTACH_NOTHING = 9
    };

    /** Attaches `type` for `time` seconds, handed over by `previous_owner` (or none). Not built
     *  yet: only the type and time are recorded. */
    void set(AttachmentType type, float time, AbstractKart* previous_owner = nullptr)
    {
        m_type = type;
        m_time_left = time;
        (void)previous_owner;
    }
    AttachmentType getType() const { return m_type; }
    float getTimeLeft() const { return m_time_left; }

private:
    AttachmentType m_type = ATTACH_NOTHING;
    float m_time_left = 0.0f;
};

// AttachmentPlugin: behaviour plugged into a kart's attachment (the swatter).
#pragma once

class AbstractKart;

/** Owned by the attachment, which calls `updateAndTestFinished` from its update and forwards its
 *  node's animation end to `onAnimationEnd`. */
class AttachmentPlugin
{
public:
    explicit AttachmentPlugin(AbstractKart* kart) : m_kart(kart) {}
    virtual ~AttachmentPlugin() = default;
    /** True when the attachment should be removed. */
    virtual bool updateAndTestFinished(float dt) = 0;
    virtual void onAnimationEnd() {}

protected:
    AbstractKart* m_kart;
};

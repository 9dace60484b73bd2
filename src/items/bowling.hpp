// Bowling: the bowling-ball projectile (not built yet: only its loader, which the powerup manager calls).
#pragma once

#include <irrlicht.h>

class XMLNode;

/** Not built yet: the loader of the bowling ball's tuning from its "powerup.xml" element. */
class Bowling
{
public:
    /** Reads the ball's tuning from its element with its loaded model. Not built yet. */
    static void init(const XMLNode& node, irr::scene::IMesh* bowling);
};

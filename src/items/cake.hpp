// Cake: the homing cake projectile (not built yet: only its loader, which the powerup manager calls).
#pragma once

#include <irrlicht.h>

class XMLNode;

/** Not built yet: the loader of the cake's tuning from its "powerup.xml" element. */
class Cake
{
public:
    /** Reads the cake's tuning from its element with its loaded model. Not built yet. */
    static void init(const XMLNode& node, irr::scene::IMesh* cake_model);
};

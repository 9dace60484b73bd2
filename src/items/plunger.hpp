// Plunger: the plunger projectile (not built yet: only its loader, which the powerup manager calls).
#pragma once

#include <irrlicht.h>

class XMLNode;

/** Not built yet: the loader of the plunger's tuning from its "powerup.xml" element. */
class Plunger
{
public:
    /** Reads the plunger's tuning from its element with its loaded model. Not built yet. */
    static void init(const XMLNode& node, irr::scene::IMesh* plunger_model);
};

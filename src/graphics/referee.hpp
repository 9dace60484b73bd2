// Referee: the figure that starts and ends races (not built yet).
#pragma once

/** Not built yet: only the shared-mesh calls the graphics driver makes when it replaces its
 *  device. */
class Referee
{
public:
    /** Loads the referee's mesh and textures. */
    static void init();
    /** Releases them. */
    static void cleanup();
};

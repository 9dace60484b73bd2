// ProfileWorld: a race run for timing, optionally without graphics (not built yet).
#pragma once

/** Not built yet: only the switch the graphics driver reads. */
class ProfileWorld
{
public:
    /** True when the program profiles without graphics: the driver keeps its window-less device. */
    static bool m_no_graphics;
};

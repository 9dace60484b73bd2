// DemoWorld: the race the game shows by itself after the menus stay idle (not built yet: only its kind).
#pragma once

#include "race/world.hpp"

#include <string>
#include <vector>

/** The demo race. Not built yet: only the class, by which the input code tells that the running
 *  world is a demo (any deliberate input ends it). */
class DemoWorld : public World
{
public:
    /** Seconds of idle time in the main menu before the demo starts (negative: never). */
    static float m_max_idle_time;
    /** Seconds the menus have been idle; any input in the menus sets it back to 0. */
    static float m_current_idle_time;
    /** The number of karts of a demo race. */
    static int m_num_karts;
    /** The tracks a demo picks from (empty: every track). */
    static void setTracks(const std::vector<std::string>& tracks) { m_demo_tracks = tracks; }
    static const std::vector<std::string>& getTracks() { return m_demo_tracks; }

private:
    static std::vector<std::string> m_demo_tracks;
};

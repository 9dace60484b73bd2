// ProfileWorld: a race run for timing, optionally without graphics (not built yet: its switches).
#pragma once

/** Not built yet: only the profiling switches that the command line sets and the main loop and
 *  the graphics driver read. */
class ProfileWorld
{
public:
    enum ProfileMode
    {
        PROFILE_NONE = 0,
        PROFILE_TIME = 1,
        PROFILE_LAPS = 2
    };

    /** The profiling mode: 0 off, 1 for a time, 2 for a number of laps. */
    static int m_profile_mode;
    /** The laps of the profiling race (also the demo's laps). */
    static int m_num_laps;
    /** The race time of the time mode, in seconds. */
    static float m_time;
    /** True when the program profiles without graphics: the driver keeps its window-less device. */
    static bool m_no_graphics;

    /** Profiles for `t` seconds of race time. */
    static void setProfileModeTime(float t);
    /** Profiles for `laps` laps. */
    static void setProfileModeLaps(int laps);
    static bool isProfileMode() { return m_profile_mode != PROFILE_NONE; }
};

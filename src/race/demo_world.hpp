// DemoWorld: the race the game shows by itself after the menus stay idle.
#pragma once

#include "race/profile_world.hpp"

#include <string>
#include <vector>

/**
 * The demo race: when the menus stay untouched for `m_max_idle_time` seconds, a race of computer
 * karts starts on the next track of the demo list, seen from the last kart. It races like a
 * profiling race (no ready-set-go, fixed steps) but prints nothing and does not end the program;
 * any input (the input manager) or the end of the race (the result screen) goes back to the main
 * menu.
 */
class DemoWorld : public ProfileWorld
{
public:
    /** The next world the race manager creates is a demo. */
    static bool m_do_demo;
    /** Seconds of idle time in the menus before the demo starts (negative: never). */
    static float m_max_idle_time;
    /** Seconds the menus have been idle; any input in the menus sets it back to 0. */
    static float m_current_idle_time;
    /** The number of karts of a demo race. */
    static int m_num_karts;

    /** The tracks of the demos, the next one first (empty: every track). */
    static void setTracks(const std::vector<std::string>& tracks) { m_demo_tracks = tracks; }
    static const std::vector<std::string>& getTracks() { return m_demo_tracks; }

    /** Adds `dt` seconds of menu idle time (none while a dialog is open) and starts the demo once
     *  the idle time is over; true when a demo race was started. */
    static bool updateIdleTimeAndStartDemo(float dt);
    /** Drops the tracks a demo cannot race on from the front of the list (filling an empty list
     *  with every track first); false, with the list emptied, when none is left. */
    static bool findValidDemoTrack();

    /** Sets the race up as a demo: laps, normal race at the hard difficulty, the demo's karts. */
    DemoWorld();
    /** The idle time starts again and the next world is no demo. */
    ~DemoWorld() override;

    /** The plain end of a race: no profiling report, the program goes on. */
    void enterRaceOverState() override;
    /** Every kart has finished. */
    bool isRaceOver() override;
    std::string getIdent() const override { return "DEMO"; }

private:
    static std::vector<std::string> m_demo_tracks;
};

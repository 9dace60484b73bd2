// ProfileWorld: a race of computer-driven karts run for timing, with or without graphics.
#pragma once

#include "race/standard_race.hpp"

#include <cstdint>
#include <string>

class KartWithStats;
namespace irr
{
namespace scene
{
class ISceneManager;
}
namespace video
{
class IVideoDriver;
}
} // namespace irr

/**
 * The profiling race: every kart is computer-driven and counts its statistics, the race runs from
 * its first frame (no ready-set-go), advances by a fixed step (the main loop's doing) and ends after
 * a number of laps or a race time. Then it prints the frame rate, the drawing load and each kart's
 * statistics on standard output and ends the program.
 */
class ProfileWorld : public StandardRace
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

    /** No local players, the lap count of the profile. */
    ProfileWorld();
    /** Profiling ends with its race. */
    ~ProfileWorld() override;

    /** The standard reset, then the race runs at once. */
    void reset() override;
    /** Every kart is a KartWithStats driven by the computer; the view follows the last one. */
    AbstractKart* createKart(const std::string& kart_ident, int index, int local_player_id,
                             int global_player_id, RaceManager::KartType type) override;
    /** Time mode: the clock passed the time; laps mode: every kart finished. */
    bool isRaceOver() override;
    /** The race's update, then this frame's drawing counts. */
    void update(float dt) override;
    /** Unfinished karts get estimated times, the report is printed, the program ends. */
    void enterRaceOverState() override;
    std::string getIdent() const override { return "PROFILE"; }

    /** The report of the finished race (what enterRaceOverState prints). */
    std::string report() const;

    /** The scene's nodes as one drawing from the active camera sees them. */
    struct NodeCounts
    {
        int m_culled = 0;
        int m_solid = 0;
        int m_transparent = 0;
        int m_effects = 0;
    };
    /** Counts the visible nodes of the scene: those outside the active camera's view (culled),
     *  and of the others those with solid materials, with transparent materials (a node can have
     *  both) and the transparent effects (particle systems). Cameras, lights and empty nodes are
     *  not counted; the children of any visible node are. The scene manager keeps such counters
     *  only when the graphics library is built for debugging, so the report counts itself. */
    static NodeCounts countSceneNodes(irr::scene::ISceneManager* scene, irr::video::IVideoDriver* driver);

private:
    uint32_t m_start_time = 0;
    int m_frame_count = 0;
    int64_t m_num_triangles = 0;
    int64_t m_num_culls = 0;
    int64_t m_num_solid = 0;
    int64_t m_num_transparent = 0;
    int64_t m_num_trans_effect = 0;
    int64_t m_num_calls = 0;
};

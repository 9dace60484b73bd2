// MainLoop: the program's one frame loop (frame timing and the frame-rate cap, the race step, music,
// input, the GUI and rendering).
#pragma once

#include <cstdint>
#include <functional>

/** The one frame loop of the program (the global `main_loop`). `run` repeats frames until `abort`
 *  was called: by the graphics driver when the window closed, by the state manager when the screen
 *  stack became empty, or by a profiling race that ended. */
class MainLoop
{
public:
    /** The frame-rate cap while the menus ask for throttling. */
    static constexpr int THROTTLED_FPS = 35;
    /** The lowest frame-rate cap: a smaller (or non-positive) "max_fps" setting is raised to it,
     *  since the cap divides by it and a tiny cap would stall the game. */
    static constexpr int MIN_FPS = 20;
    /** The largest step of one frame, in milliseconds: a stalled frame (loading, a dragged window)
     *  does not make karts jump. */
    static constexpr float MAX_DT_MS = 50.0f;
    /** The fixed step of a profiling race, in seconds. */
    static constexpr float PROFILE_DT = 1.0f / 60.0f;

    /** With a step of `seconds` (0 turns it off), every frame steps the game by that step
     *  whatever time it took ("--fixed-step=MS"), as a profiling race steps its world: a given
     *  sequence of inputs gives the same race on a fast and on a slow machine, only the wall time
     *  differs. The step is clamped to 1..MAX_DT_MS ms. Frames are still capped, to at most one
     *  step of real time each, so that a fast machine does not run ahead of its player. */
    static void setFixedStep(float seconds);
    /** The fixed step of every frame in seconds, 0 when frames step by the time they took. */
    static float getFixedStep() { return m_fixed_step; }
    /** The race step of a frame that took `dt` seconds: the fixed step when one is set, else
     *  PROFILE_DT in a profiling race, else `dt`. */
    static float getRaceStep(float dt);

    MainLoop();
    ~MainLoop() = default;
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    /** Runs frames until the loop is aborted. */
    void run();
    /** Ends the loop after the frame that is running; no further frame starts. */
    void abort() { m_abort = true; }
    bool isAborted() const { return m_abort; }

    /** The step of this frame in seconds, after sleeping as long as the frame-rate cap asks;
     *  the fixed step when one is set. */
    float getLimitedDt();
    /** The race step of one frame: network send and receive (not after the race finished) and
     *  the world's update; a profiling race advances by the fixed step. */
    void updateRace(float dt);

    /** The frame-rate cap in frames per second: 35 while the menus throttle, else `max_fps`
     *  raised to at least MIN_FPS. */
    static int getFrameRateCap(bool throttle, int max_fps);
    /** How long a frame that took `elapsed_ms` must still wait under `cap` frames per second:
     *  0 when it may go on (an elapsed time of 0 counts as within the cap), else at least 1 ms. */
    static unsigned int getWaitTime(unsigned int elapsed_ms, int cap);

    /** Replaces the engine timer and sleep (tests drive the loop with a clock of their own);
     *  empty functions restore the engine's. */
    void setTimeSource(std::function<uint32_t()> real_time, std::function<void(uint32_t)> sleep);

private:
    uint32_t getRealTime() const;
    void sleep(uint32_t ms) const;

    /** The step of every frame in seconds, or 0 (see setFixedStep). */
    static float m_fixed_step;

    bool m_abort = false;
    /** Engine real time in milliseconds taken for the current frame. */
    uint32_t m_curr_time = 0;
    /** Engine real time in milliseconds of the previous frame. */
    uint32_t m_prev_time = 0;
    std::function<uint32_t()> m_real_time;
    std::function<void(uint32_t)> m_sleep;
};

/** The main loop, or null before start-up has created it. */
extern MainLoop* main_loop;

// Profiler: named, coloured time sections of each frame and the overlay that shows them.
#pragma once

#include <irrlicht.h>

#include <deque>
#include <list>
#include <stack>
#include <string>
#include <vector>

/**
 * Measures how the time of each frame is spent. Code brackets a section with `pushCpuMarker` and
 * `popCpuMarker`; the main loop ends each frame with `synchronizeFrame`. The markers of the frame
 * being recorded go to one buffer while the other holds the last completed frame, which `draw`
 * shows as a bar at the top of the window (30 ms span 96 % of its width). A click on the bar
 * freezes the display on one frame; a second click resumes it. Main thread only.
 */
class Profiler
{
public:
    /** One timed section; times are milliseconds since the last synchronisation. */
    struct Marker
    {
        double start;
        /** -1.0 while the section is open. */
        double end;
        /** The nesting depth when it was opened (0: no other section open). */
        int layer;
        std::string name;
        irr::video::SColor color;
    };

    /** The two marker buffers of one thread: finished sections (latest closed first) and the
     *  stack of open ones. */
    struct ThreadInfo
    {
        std::list<Marker> markers_done[2];
        std::stack<Marker, std::deque<Marker>> markers_stack[2];
    };

    enum FreezeState
    {
        LIVE = 0,
        FREEZE_PENDING = 1,
        FROZEN = 2,
        THAW_PENDING = 3
    };

    Profiler();
    virtual ~Profiler() = default;

    /** Opens a section inside the innermost open one (ignored while frozen). */
    void pushCpuMarker(const char* name, const irr::video::SColor& color);
    /** Closes the innermost open section (ignored while frozen; without one it does nothing). */
    void popCpuMarker();
    /** Ends the frame: closes the open sections (they continue in the next frame) and swaps the
     *  buffers. Does nothing while frozen. */
    void synchronizeFrame();
    /** Draws the overlay of the last completed frame. */
    void draw();
    /** A left click at `pos` (window pixels): on the bar it freezes or resumes the display. */
    void onClick(const irr::core::vector2d<int>& pos);
    /** The bar's white background. */
    void drawBackground();

    /** The names of the sections open in the frame being recorded, outermost first. */
    std::vector<std::string> getOpenMarkers() const;
    /** The finished sections of the last completed frame (latest closed first). */
    const std::list<Marker>& getLastFrameMarkers() const
    {
        return m_thread_infos[0].markers_done[1 - m_write_id];
    }
    /** The duration of the last completed frame in milliseconds (0 before the first one). */
    double getLastFrameDuration() const { return m_time_between_sync; }
    FreezeState getFreezeState() const { return m_freeze_state; }

private:
    /** The time of day in milliseconds. */
    static double getTimeMilliseconds();
    /** The bar's rectangle for a window of w × h pixels. */
    static irr::core::recti barArea(int w, int h);

    std::vector<ThreadInfo> m_thread_infos;
    int m_write_id = 0;
    double m_time_last_sync;
    double m_time_between_sync = 0.0;
    FreezeState m_freeze_state = LIVE;
};

/** The program's profiler; lives for the whole run. */
extern Profiler profiler;

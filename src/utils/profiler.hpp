// Profiler: named, coloured time sections of a frame (not built yet: the calls the frame makes).
#pragma once

#include <irrlicht.h>

#include <string>
#include <vector>

/** Measures named sections of each frame and draws them as an overlay. Not built yet: the
 *  sections are only kept as an open stack (nothing is measured or drawn). */
class Profiler
{
public:
    /** Opens a named, coloured section inside the innermost open one. */
    void pushCpuMarker(const char* name, const irr::video::SColor& color);
    /** Closes the innermost open section; without one it does nothing. */
    void popCpuMarker();
    /** Draws the overlay. Not built yet: draws nothing. */
    void draw() {}
    /** Ends the frame's timing. Not built yet: nothing is timed. */
    void synchronizeFrame() {}

    /** The names of the open sections, outermost first. */
    const std::vector<std::string>& getOpenMarkers() const { return m_open; }

private:
    std::vector<std::string> m_open;
};

/** The program's profiler; lives for the whole run. */
extern Profiler profiler;

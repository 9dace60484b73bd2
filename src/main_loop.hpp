// MainLoop: the program's frame loop (not built yet: only its abort flag).
#pragma once

/** The one frame loop of the program. Not built yet: only the abort flag, which ends the loop
 *  after the current iteration (the graphics driver sets it when the window closes). */
class MainLoop
{
public:
    /** Ends the loop after the current iteration. */
    void abort() { m_abort = true; }
    bool isAborted() const { return m_abort; }

private:
    bool m_abort = false;
};

/** The main loop, or null before start-up has created it. */
extern MainLoop* main_loop;

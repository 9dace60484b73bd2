// FrameRateCounter: the numbers and the text of the frame-rate display, counted once per frame of
// the main loop.
#pragma once

#include <rect.h>

#include <string>

/**
 * What the frame-rate display shows. Every frame of the main loop is counted, drawn or not: an
 * idle menu keeps its last picture without presenting a frame, so the driver's own counter, which
 * counts presented frames only, would report a rate the player does not see. The rate is measured
 * over periods of PERIOD_MS of real time, and the text changes only when a period ends: the menu
 * then redraws the counter once a period instead of every frame.
 *
 * After a switch between the racing state and any other state the text is "FPS: ..." for
 * WAIT_FRAMES frames (and until a whole period was measured since the switch); after that
 * "FPS: min/fps/max - ktris KTris", with the lowest and the highest rate measured since the switch
 * (a rate of 1 or less never becomes the lowest) and the thousands of triangles the driver drew in
 * its last presented frame when the period ended. The artists' debug mode adds the lowest and the
 * highest triangle counts with two decimals.
 */
class FrameRateCounter
{
public:
    static constexpr unsigned int PERIOD_MS = 1000;
    static constexpr int WAIT_FRAMES = 200;

    /** Counts one frame of the main loop. `racing`: the game is in its racing state; `now_ms`: a
     *  real-time clock in milliseconds; `primitives`: what the driver drew in its last presented
     *  frame; `artist_mode`: the artists' debug setting. */
    void countFrame(bool racing, unsigned int now_ms, unsigned int primitives, bool artist_mode);

    /** The text to show now. */
    const std::string& getText() const { return m_text; }

    /** The text for measured values, cut to the 63 characters of the counter's buffer. */
    static std::string formatText(int min, int fps, int max, float low, float ktris, float high, bool artist_mode);

private:
    /** Starts a new measuring period at `now_ms` and forgets the rate measured before. */
    void restartPeriod(unsigned int now_ms);

    bool m_racing = false;
    int m_no_trust = WAIT_FRAMES;
    int m_min = 999;
    int m_max = 0;
    float m_low = 1000000.0f;
    float m_high = 0.0f;

    bool m_period_started = false;
    unsigned int m_period_start = 0;
    int m_period_frames = 0;
    /** A period ended since the last switch: m_rate and m_ktris hold its values. */
    bool m_measured = false;
    int m_rate = 0;
    float m_ktris = 0.0f;

    std::string m_text = "FPS: ...";
};

/** The frame-rate display's counter, kept for the whole run: the driver's frame counts each frame
 *  while the setting is on, the GUI draws its text. */
FrameRateCounter& frameRateCounter();

/** Where the counter's text is drawn now (see GUIEngine::frameRateCounterPlace), as wide and high
 *  as the text, in the GUI's font; empty without a font. */
irr::core::recti frameRateCounterArea();

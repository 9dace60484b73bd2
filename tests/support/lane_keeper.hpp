// Test helper: drives the player's kart of the real game around a track with xdotool key events,
// as a player at the keyboard would. It reads the kart's reports from the game's log file (the
// player's controller writes one per frame with --gamepad-debug: its speed and the angle to the
// road 15 m ahead), holds the up arrow, steers with the left and right arrows towards the road
// ahead and rescues the kart (backspace) when it has been stuck for a while. The arrows go through
// the X server's XTest extension, as xdotool sends them, over one connection kept open.
#pragma once

#include "support/fake_keyboard.hpp"
#include "support/key_road.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace TestEnv
{
/** One report of the player's kart: "kart K at X Y Z speed S road ahead A" (K: the kart's place in
 *  the world; with one player, only that player's controller reports). */
struct KartReport
{
    unsigned kart = 0;
    float x = 0, y = 0, z = 0, speed = 0, angle = 0;
};

/** Reads a report line; false for any other line (also the reports of worlds without a road). */
inline bool readKartReport(const std::string& line, KartReport* report)
{
    const size_t at = line.find("PlayerController: kart ");
    return at != std::string::npos &&
           std::sscanf(line.c_str() + at, "PlayerController: kart %u at %f %f %f speed %f road ahead %f", &report->kart,
                       &report->x, &report->y, &report->z, &report->speed, &report->angle) == 6;
}

/**
 * Keeps the player's kart on the road. Call drive() from a GameRunOptions::while_open callback once
 * the race is under way (keys before "Go!" earn a start penalty), and release() when the kart has
 * finished or the test leaves the race: keys still held would move the focus of the next screen.
 */
class LaneKeeper
{
public:
    explicit LaneKeeper(std::filesystem::path log) : m_log(std::move(log)) {}

    /** Reads the reports written since the last call and presses or releases keys. False when
     *  xdotool failed. `window` gets the keyboard focus the first time. */
    bool drive(const std::string& display, unsigned long window, double seconds)
    {
        if (!m_focused)
        {
            if (!xdotool(display, "windowfocus --sync " + std::to_string(window)))
                return false;
            m_keyboard = std::make_unique<FakeKeyboard>(display);
            m_focused = true;
            m_slow_since = seconds;
        }
        int fresh = 0;
        KartReport last, before;
        readNewReports(&last, &before, &fresh);
        if (fresh == 0)
        {
            // No frame reported: the game is busy (or the kart finished and is no longer the
            // player's). Keys held over a long silence would steer blindly.
            if (seconds - m_last_report > 1.0)
                return releaseSteering(display);
            return true;
        }
        m_last_report = seconds;
        // The angle a few frames from now: a key takes effect only some frames after the frame it
        // answers (the report, this process, the X server, the game's next frame), and the
        // kart goes on turning meanwhile. Steering by the angle as it will be then stops the turn
        // in time instead of swinging from one side of the road to the other.
        const float previous = fresh > 1 ? before.angle : (m_reports > 0 ? m_last.angle : last.angle);
        const float rate = std::clamp(last.angle - previous, -0.2f, 0.2f);
        const float soon = last.angle + LEAD_FRAMES * rate;
        m_reports += fresh;
        m_last = last;
        if (m_rescue_down && m_reports - m_rescue_reports >= 2 && !setKey(display, "BackSpace", false, &m_rescue_down))
            return false;
        // Off the throttle while the road ahead lies far to a side: a slower kart turns on a tighter
        // line, and each late key (a loaded machine answers slowly) takes it less far astray.
        const bool sharp = (last.angle > 0.6f || last.angle < -0.6f) && last.speed > 8.0f;
        if (!setKey(display, "Up", !sharp, &m_up))
            return false;
        // Steering: a dead zone around straight ahead, with a little hysteresis so that a kart
        // on course does not flicker between the two keys. A turn that will soon have gone far
        // enough is ended by letting go; the other key only comes once the road really lies on the
        // other side, so that the kart does not swing from one side to the other.
        const float on = 0.08f, off = 0.03f;
        int steer = m_steer;
        if (soon > on && last.angle > -off)
            steer = 1;
        else if (soon < -on && last.angle < off)
            steer = -1;
        else if ((soon > -off && soon < off) || (steer > 0 && soon < 0.0f) || (steer < 0 && soon > 0.0f))
            steer = 0;
        if (!setSteer(display, steer))
            return false;
        // Stuck against something (also rocking to and fro against it): rescued once the kart has
        // stayed within 5 m of one place for five seconds and at least 50 frames.
        const float dx = last.x - m_anchor.x, dz = last.z - m_anchor.z;
        if (dx * dx + dz * dz > 25.0f)
        {
            m_anchor = last;
            m_slow_since = seconds;
            m_slow_reports = m_reports;
        }
        else if (seconds - m_slow_since > 5.0 && m_reports - m_slow_reports > 50)
        {
            return rescue(display, seconds);
        }
        // Crawling: a kart caught on the scenery beside the road (or on its side) can creep on
        // a few metres at a time for a minute, never long enough in one place for the rule
        // above. Every report is one race step, so the distance of the last CRAWL_REPORTS
        // reports is the kart's progress in a fixed race time, whatever the machine's speed.
        // The first reports read may go back to before the start (and the world before this
        // race): the watch starts at the newest one.
        if (!m_progress_started)
        {
            m_progress_started = true;
            m_progress = last;
            m_progress_reports = m_reports;
        }
        const float px = last.x - m_progress.x, pz = last.z - m_progress.z;
        if (m_reports - m_progress_reports >= CRAWL_REPORTS)
        {
            if (px * px + pz * pz < CRAWL_DISTANCE * CRAWL_DISTANCE)
                return rescue(display, seconds);
            m_progress = last;
            m_progress_reports = m_reports;
        }
        return true;
    }

    /** Lets go of every key and closes the keeper's own connection to the X server (the server
     *  goes away with the game). */
    bool release(const std::string& display)
    {
        const bool steering = releaseSteering(display);
        const bool rescue_key = setKey(display, "BackSpace", false, &m_rescue_down);
        const bool up = setKey(display, "Up", false, &m_up) && rescue_key;
        if (m_keyboard)
            m_keyboard->close();
        m_keyboard.reset();
        return up && steering;
    }

    int reports() const { return m_reports; }
    int rescues() const { return m_rescues; }
    const KartReport& last() const { return m_last; }

private:
    /** How many frames ahead the steering looks (see drive()). */
    static constexpr float LEAD_FRAMES = 3.0f;
    /** A kart that got less than CRAWL_DISTANCE metres in CRAWL_REPORTS reports (5 s of race
     *  at the window tests' fixed step; a kart on the road goes 50 m and more) is rescued. */
    static constexpr int CRAWL_REPORTS = 100;
    static constexpr float CRAWL_DISTANCE = 20.0f;
    static constexpr int RESCUE_GRACE_REPORTS = 40;

    /** Rescues the kart and starts both watches again, the progress one with some reports of
     *  grace for the rescue itself and the start from standstill. */
    bool rescue(const std::string& display, double seconds)
    {
        // The kart reads the rescue key once a frame: a press released within the same frame
        // (xdotool's "key", on a slow frame) is never seen. It stays down until two more frames
        // have reported.
        if (!setKey(display, "BackSpace", true, &m_rescue_down))
            return false;
        m_rescue_reports = m_reports;
        m_rescues++;
        m_slow_since = seconds;
        m_slow_reports = m_reports;
        m_progress = m_last;
        m_progress_reports = m_reports + RESCUE_GRACE_REPORTS;
        return true;
    }

    /** `last`: the newest report; `before`: the one before it, when `fresh` is 2 or more. */
    void readNewReports(KartReport* last, KartReport* before, int* fresh)
    {
        std::ifstream in(m_log, std::ios::binary);
        if (!in)
            return;
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size < m_offset)
            m_offset = 0; // a new log file
        in.seekg(m_offset);
        std::string chunk((size_t)(size - m_offset), '\0');
        in.read(&chunk[0], (std::streamsize)chunk.size());
        chunk.resize((size_t)in.gcount());
        m_offset += (std::streamoff)chunk.size();
        m_partial += chunk;
        size_t start = 0;
        for (size_t end = m_partial.find('\n'); end != std::string::npos; end = m_partial.find('\n', start))
        {
            KartReport r;
            if (readKartReport(m_partial.substr(start, end - start), &r))
            {
                *before = *last;
                *last = r;
                (*fresh)++;
            }
            start = end + 1;
        }
        m_partial.erase(0, start);
    }

    bool setKey(const std::string& display, const char* key, bool down, bool* state)
    {
        if (*state == down)
            return true;
        *state = down;
        // Straight through XTest when it can: a key that lands frames late steers the kart too far.
        if (m_keyboard && m_keyboard->ok())
            return m_keyboard->key(key, down);
        return xdotool(display, std::string(down ? "keydown " : "keyup ") + key);
    }

    bool setSteer(const std::string& display, int steer)
    {
        m_steer = steer;
        return setKey(display, "Left", steer < 0, &m_left) && setKey(display, "Right", steer > 0, &m_right);
    }

    bool releaseSteering(const std::string& display) { return setSteer(display, 0); }

    std::filesystem::path m_log;
    std::streamoff m_offset = 0;
    std::string m_partial;
    bool m_focused = false;
    std::unique_ptr<FakeKeyboard> m_keyboard;
    bool m_up = false, m_left = false, m_right = false, m_rescue_down = false;
    /** The report count when the rescue key went down. */
    int m_rescue_reports = 0;
    int m_steer = 0;
    int m_reports = 0;
    int m_rescues = 0;
    int m_slow_reports = 0;
    double m_slow_since = 0.0;
    double m_last_report = 0.0;
    KartReport m_last;
    /** Where the kart was when it last got 5 m away from the place before. */
    KartReport m_anchor;
    /** Where the kart was CRAWL_REPORTS reports ago at most, and the report count then. */
    KartReport m_progress;
    int m_progress_reports = 0;
    bool m_progress_started = false;
};
} // namespace TestEnv

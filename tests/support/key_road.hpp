// Test helper: drives the real game's window through a list of steps with xdotool key events, each
// step waiting (with its own deadline) for what the game says in its output.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace TestEnv
{
/** Sends keys to a window of the X server `display` with xdotool; false when xdotool failed. */
inline bool xdotool(const std::string& display, const std::string& args)
{
    const std::string command = "DISPLAY=" + display + " xdotool " + args + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

/** How often `what` appears in `text`. */
inline size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); !what.empty() && at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

/**
 * One step of a road through the game's screens.
 *
 * Without `focus`, `keys` are sent (again every `resend` seconds without result: a key that arrives
 * while a screen is being built is lost) until `reached` appears in the output once more than when
 * the step began and `check`, when given, holds. A step without keys waits for what the game does
 * by itself.
 *
 * With `focus`, the keys move the menu focus one at a time, each after the game reported where the
 * previous one left it ("--debug=gui"), until `count` reports after the step began name `focus`.
 */
struct KeyStep
{
    std::string what;
    std::string keys;
    std::string reached;
    double deadline = 40.0;
    std::string focus = "";
    int count = 1;
    std::function<bool(const std::string& output)> check = nullptr;
};

/** The state of a road being driven; `callback` goes into GameRunOptions::while_open (with
 *  `output` as its live_output). When the last step is reached the window is closed. */
class KeyRoad
{
public:
    KeyRoad(std::vector<KeyStep> steps, const std::string* output) : m_steps(std::move(steps)), m_output(output) {}

    /** Empty while all went well, else which step failed and why. */
    const std::string& failure() const { return m_failure; }
    /** Whether every step was reached. */
    bool done() const { return m_done; }

    std::function<bool(const std::string&, unsigned long, double)> callback()
    {
        return [this](const std::string& display, unsigned long window, double seconds)
        { return step(display, window, seconds); };
    }

private:
    static constexpr const char* FOCUS_REPORT = "[EventHandler] player 0 on ";
    static constexpr double RESEND = 6.0;

    bool step(const std::string& display, unsigned long window, double seconds)
    {
        if (m_done || !m_failure.empty())
            return true;
        const KeyStep& s = m_steps[m_step];
        const std::string& output = *m_output;
        const size_t reports = occurrences(output, FOCUS_REPORT);
        if (m_started < 0.0)
        {
            m_started = seconds;
            m_last_sent = -1.0;
            // Only the first step may have been shown before the window was found.
            m_seen_before = m_step > 0 ? occurrences(output, s.reached) : 0;
            m_reports_before = m_reports_at_send = reports;
            m_focus_hits = 0;
        }
        bool arrived = false;
        if (!s.focus.empty())
        {
            if (reports > m_reports_at_send)
            {
                // An answer to the key sent: where did it leave the focus?
                const size_t at = output.rfind(FOCUS_REPORT);
                const std::string line = output.substr(at, output.find('\n', at) - at);
                if (line.find(s.focus) != std::string::npos)
                    m_focus_hits++;
                m_reports_at_send = reports;
                m_last_sent = -1.0; // the next key may go at once
            }
            arrived = m_focus_hits >= s.count;
        }
        else
        {
            arrived = (s.reached.empty() || occurrences(output, s.reached) > m_seen_before) &&
                      (!s.check || s.check(output));
        }
        if (arrived)
        {
            m_started = -1.0;
            if (++m_step == m_steps.size())
                m_done = true;
            return m_done;
        }
        if (seconds - m_started > s.deadline)
        {
            m_failure = "step " + std::to_string(m_step + 1) + ": no sign of " + s.what + " after " +
                        std::to_string((int)s.deadline) + " s";
            return true;
        }
        // The menus ignore a key that follows the previous one within a quarter of a second.
        if (s.keys.empty() || seconds - m_last_any_send < 1.0)
            return false;
        if (m_last_sent >= 0.0 && seconds - m_last_sent < RESEND)
            return false;
        const std::string id = std::to_string(window);
        xdotool(display, "windowfocus --sync " + id);
        xdotool(display, "key --window " + id + " " + s.keys);
        m_last_sent = m_last_any_send = seconds;
        return false;
    }

    std::vector<KeyStep> m_steps;
    const std::string* m_output;
    size_t m_step = 0;
    double m_started = -1.0, m_last_sent = -1.0, m_last_any_send = -10.0;
    size_t m_seen_before = 0, m_reports_before = 0, m_reports_at_send = 0;
    int m_focus_hits = 0;
    std::string m_failure;
    bool m_done = false;
};
} // namespace TestEnv

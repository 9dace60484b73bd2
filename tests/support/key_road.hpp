// Test helper: drives the real game's window through a list of steps with xdotool key events, each
// step waiting (with its own deadline) for what the game says in its output.
#pragma once

#include "support/game_process.hpp"
#include "support/test_env.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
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

/** Counts how often a text appears in an output that only grows, looking at each call only at what
 *  was added since the call before (a race's output grows by hundreds of kilobytes, and the road
 *  looks at it every 20 ms). */
class Tally
{
public:
    /** Starts counting `what` afresh. */
    void reset(const std::string& what)
    {
        m_what = what;
        m_scanned = 0;
        m_count = 0;
    }
    /** How often the text appears in `text`, which holds what it held at the last call and more. */
    size_t count(const std::string& text)
    {
        if (m_what.empty())
            return 0;
        if (text.size() < m_scanned)
            reset(m_what); // not the same output any more
        // Appearances that end within what was looked at are counted; one may start there.
        const size_t from = m_scanned >= m_what.size() ? m_scanned - m_what.size() + 1 : 0;
        for (size_t at = text.find(m_what, from); at != std::string::npos; at = text.find(m_what, at + 1))
            m_count++;
        m_scanned = text.size();
        return m_count;
    }

private:
    std::string m_what;
    size_t m_scanned = 0;
    size_t m_count = 0;
};

/** The folder that keeps a window test's pictures for a look (QUAVARO_TEST_SCREENSHOTS, created
 *  when missing), or an empty string when none was asked for: pictures that no check reads and no
 *  one will see are not taken. */
inline std::string keptPictureFolder()
{
    const char* keep = std::getenv("QUAVARO_TEST_SCREENSHOTS");
    if (!keep || !*keep)
        return "";
    std::filesystem::create_directories(keep);
    return keep;
}

/** Takes a picture of the whole screen of `display` into the PNG file `file`; false when it failed. */
inline bool screenPicture(const std::string& display, const std::string& file)
{
    const std::string converter =
        (std::filesystem::path(repositoryDataDir()).parent_path() / "tools" / "xwd-to-png.py").string();
    const std::string command =
        "xwd -silent -root -display " + display + " | python3 " + converter + " " + file + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

/** The GUI log's reports ("--debug=gui") of the menus' wait after a key they took: a key that comes
 *  before the wait ended is dropped. */
constexpr const char* MENU_WAIT_STARTED = "[InputManager] menu wait started";
constexpr const char* MENU_WAIT_ENDED = "[InputManager] menu wait ended";

/** The start of the GUI log's report ("--debug=gui") of where a menu key left player 0's focus. */
constexpr const char* FOCUS_REPORT = "[EventHandler] player 0 on ";

/** A focus report: the whole line, the focused widget's id and, inside ribbons, the item chosen. */
struct FocusReport
{
    bool known = false;
    std::string line;
    std::string id;
    std::string item;
};

/** The last focus report in `output` that starts at or after `from` (unknown when there is none). */
inline FocusReport lastFocusReport(const std::string& output, size_t from)
{
    FocusReport f;
    const size_t at = output.rfind(FOCUS_REPORT);
    if (at == std::string::npos || at < from)
        return f;
    f.line = output.substr(at, output.find('\n', at) - at);
    static const std::regex report("on '([^']*)' item '([^']*)'");
    std::smatch m;
    if (std::regex_search(f.line, m, report))
    {
        f.known = true;
        f.id = m[1];
        f.item = m[2];
    }
    return f;
}

/** A steering answer for a step that finds its way by the focus reports: the key to send next, or
 *  nullptr once the focus is where it should be. `answered` counts the reports of the step so far;
 *  it is asked once per report. */
using Steer = std::function<const char*(const FocusReport& focus, int answered)>;

/**
 * One step of a road through the game's screens.
 *
 * No key goes while the game reports that its menus wait after the key before (MENU_WAIT_STARTED
 * without its MENU_WAIT_ENDED): they would drop it. A game that does not report its waits gets
 * its keys a fixed time after each answer instead.
 *
 * Without `focus` or `steer`, `keys` are sent (again every few seconds without result: a key that
 * arrives while a screen is being built is lost) until `reached` appears in the output once more
 * than when the step began (or, with `total`, at least `total` times in the whole output) and
 * `check`, when given, holds. A step without keys waits for what the game does by itself. Keys
 * separated by spaces go one at a time: the next once the menus took the one before and their wait
 * ended, else a few seconds later (on a slow machine the menus' wait after one player's key can
 * swallow the next player's key). When `refused` shows up once more (the key chose something that
 * cannot be chosen), `fix` is sent before the keys are tried again.
 *
 * With `focus`, the keys move the menu focus one at a time, each after the game reported where the
 * previous one left it, until `count` reports after the step began name `focus`; `fix`, when given,
 * goes instead of the keys while the focus is outside any ribbon. With `steer`, the keys are chosen
 * by it, one per report, until it says the focus has arrived.
 *
 * `picture` names a picture of the screen taken before the keys are first sent (three seconds into
 * the step, once the screen is drawn and its panels have slid in); `shot` one taken `shot_delay`
 * seconds after the step was reached, before any key of the next step. Both are taken (and waited
 * for) only when the road has a folder for pictures.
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
    size_t total = 0;
    std::string refused = "";
    std::string fix = "";
    Steer steer = nullptr;
    std::string picture = "";
    std::string shot = "";
    double shot_delay = 0.0;
    /** Seconds without result before the keys go again. A key whose second arrival does harm
     *  (Escape, which quits from the main menu) waits longer: a loaded machine can hold the
     *  first one back for many seconds before the game acts on it. */
    double resend = 6.0;
    /** Whether the keys go to the menus, whose wait after a key holds them back. Escape never
     *  waits (the game takes it before the menus), nor do keys for a race or a cutscene. */
    bool menu_keys = true;
    /** Called on every poll while the step waits for `reached` (with `arrived` false), and once
     *  more when it is reached (with `arrived` true, to let go of held keys): a step that drives
     *  the game itself, as the lane keeper drives a race. Returning false fails the road. */
    std::function<bool(const std::string& display, unsigned long window, double seconds, bool arrived)> drive =
        nullptr;

    KeyStep refusing(const std::string& refused_text, const std::string& fix_keys) const
    {
        KeyStep s = *this;
        s.refused = refused_text;
        s.fix = fix_keys;
        return s;
    }
    /** For a `focus` step: `fix_keys` while the focus is outside any ribbon. */
    KeyStep outsideRibbons(const std::string& fix_keys) const
    {
        KeyStep s = *this;
        s.fix = fix_keys;
        return s;
    }
    KeyStep atLeast(size_t times) const
    {
        KeyStep s = *this;
        s.total = times;
        return s;
    }
    KeyStep withPicture(const std::string& name) const
    {
        KeyStep s = *this;
        s.picture = name;
        return s;
    }
    KeyStep withShot(const std::string& name, double delay) const
    {
        KeyStep s = *this;
        s.shot = name;
        s.shot_delay = delay;
        return s;
    }
    KeyStep drivenBy(
        std::function<bool(const std::string& display, unsigned long window, double seconds, bool arrived)> driver) const
    {
        KeyStep s = *this;
        s.drive = std::move(driver);
        return s;
    }
    /** For keys that go to a race or a cutscene, not to the menus. */
    KeyStep outsideTheMenus() const
    {
        KeyStep s = *this;
        s.menu_keys = false;
        return s;
    }
    KeyStep resentAfter(double seconds) const
    {
        KeyStep s = *this;
        s.resend = seconds;
        return s;
    }
};

/** The state of a road being driven; `callback` goes into GameRunOptions::while_open (with
 *  `output` as its live_output). When the last step is reached (and its shot taken) the window is
 *  closed. */
class KeyRoad
{
public:
    KeyRoad(std::vector<KeyStep> steps, const std::string* output) : m_steps(std::move(steps)), m_output(output)
    {
        m_report_tally.reset(FOCUS_REPORT);
        m_wait_started_tally.reset(MENU_WAIT_STARTED);
        m_wait_ended_tally.reset(MENU_WAIT_ENDED);
    }

    /** Where the pictures go. Without a folder (or with an empty one) the steps take no pictures
     *  and do not wait for them. */
    void setPictureFolder(const std::string& folder) { m_picture_folder = folder; }
    /** xdotool's delay for the keys sent (its --delay), in milliseconds (0: its default). */
    void setKeyDelay(int ms) { m_key_delay_ms = ms; }
    /** Sends the keys some other way than xdotool to the window (a test of the road itself). */
    void setSender(std::function<void(const std::string& keys)> sender) { m_sender = std::move(sender); }

    /** Empty while all went well, else which step failed and why. */
    const std::string& failure() const { return m_failure; }
    /** Whether every step was reached. */
    bool done() const { return m_step == m_steps.size(); }
    /** Which step is under way (the first is 1), and what it waits for, while the road is not done. */
    std::string position() const
    {
        return done() ? "the end" : "step " + std::to_string(m_step + 1) + " (" + m_steps[m_step].what + ")";
    }
    /** What the road did and when: steps reached and keys sent, for failure messages. */
    const std::string& journal() const { return m_journal; }
    /** The files of the pictures taken. */
    const std::vector<std::string>& pictures() const { return m_pictures; }

    std::function<bool(const std::string&, unsigned long, double)> callback()
    {
        return [this](const std::string& display, unsigned long window, double seconds)
        { return step(display, window, seconds); };
    }

private:
    /** Between the keys of a step that sends several, one at a time. */
    static constexpr double KEY_SPACING = 3.0;
    /** From the game's answer to a key (the step reached, a focus report) to the next key, for a
     *  game that does not report the menus' wait. The menus drop a key pressed within a quarter of
     *  a second of game time after the one before, and a frame steps them by 50 ms at most: five
     *  frames, which a loaded machine may take a second and more to draw. A key sent as soon as
     *  the answer shows is dropped then, and only sent again after the step's silence (`resend`,
     *  up to 40 s). */
    static constexpr double ANSWER_SPACING = 1.5;
    /** Between two keys when the game reports the menus' wait. */
    static constexpr double REPORTED_SPACING = 0.3;

    /** Whether a key may go now: the menus do not wait after the key before (or the key does not
     *  go to them: `held` false), or (a game that does not report its waits) long enough after
     *  the last key and answer. */
    bool menusTakeKeys(double seconds, size_t waits_started, size_t waits_ended, bool held) const
    {
        if (waits_started == 0)
            return seconds - m_last_any_send >= 1.0 && seconds - m_last_answer >= ANSWER_SPACING;
        return (!held || waits_ended >= waits_started) && seconds - m_last_any_send >= REPORTED_SPACING;
    }

    void picture(const std::string& display, const std::string& name)
    {
        const std::string file = m_picture_folder + "/" + name + ".png";
        if (!screenPicture(display, file))
            std::fprintf(stderr, "the picture %s could not be taken\n", file.c_str());
        m_pictures.push_back(file);
    }

    void send(const std::string& display, unsigned long window, double seconds, const std::string& keys)
    {
        m_last_sent = m_last_any_send = seconds;
        m_waits_at_send = m_wait_started_tally.count(*m_output);
        m_journal += std::to_string((int)seconds) + " s: " + keys + "\n";
        if (m_sender)
        {
            m_sender(keys);
            return;
        }
        const std::string id = std::to_string(window);
        const std::string delay = m_key_delay_ms > 0 ? " --delay " + std::to_string(m_key_delay_ms) : "";
        xdotool(display, "windowfocus --sync " + id);
        xdotool(display, "key --window " + id + delay + " " + keys);
    }

    static std::vector<std::string> split(const std::string& keys)
    {
        std::vector<std::string> out;
        for (size_t at = 0, end = 0; at < keys.size(); at = end + 1)
        {
            end = keys.find(' ', at);
            if (end == std::string::npos)
                end = keys.size();
            if (end > at)
                out.push_back(keys.substr(at, end - at));
        }
        return out;
    }

    bool step(const std::string& display, unsigned long window, double seconds)
    {
        if (!m_pending_shot.empty() && seconds >= m_shot_due)
        {
            picture(display, m_pending_shot);
            m_pending_shot.clear();
        }
        if (!m_failure.empty())
            return true;
        if (done())
            return m_pending_shot.empty();
        const KeyStep& s = m_steps[m_step];
        const std::string& output = *m_output;
        const size_t reports = m_report_tally.count(output);
        const size_t waits_started = m_wait_started_tally.count(output);
        const size_t waits_ended = m_wait_ended_tally.count(output);
        if (m_started < 0.0)
        {
            m_started = seconds;
            m_last_sent = -1.0;
            m_key_index = 0;
            m_reached_tally.reset(s.reached);
            m_refused_tally.reset(s.refused);
            // What the game said before the step does not count; only the first step may have
            // been shown before the window was found.
            m_seen_before = m_step > 0 ? m_reached_tally.count(output) : 0;
            m_refused_before = m_refused_tally.count(output);
            m_reports_seen = reports;
            m_output_at_start = output.size();
            m_answered = 0;
            m_focus_hits = 0;
            m_steered_for = -1;
            m_steer_key = nullptr;
        }
        const bool by_focus = !s.focus.empty() || s.steer;
        std::string key; // the key a focus step sends next
        bool arrived = false;
        if (by_focus)
        {
            const FocusReport focus = lastFocusReport(output, m_output_at_start);
            if (reports > m_reports_seen)
            {
                // An answer to the key sent: the next one may go once the menus take keys again.
                m_reports_seen = reports;
                m_answered++;
                m_last_sent = -1.0;
                m_last_answer = seconds;
                if (!s.focus.empty() && focus.line.find(s.focus) != std::string::npos)
                    m_focus_hits++;
            }
            if (s.steer)
            {
                if (m_steered_for != m_answered)
                {
                    m_steered_for = m_answered;
                    m_steer_key = s.steer(focus, m_answered);
                }
                arrived = m_steer_key == nullptr;
                key = m_steer_key ? m_steer_key : "";
            }
            else
            {
                arrived = m_focus_hits >= s.count;
                const bool in_ribbon = focus.known && !focus.item.empty();
                key = in_ribbon || s.fix.empty() ? s.keys : s.fix;
            }
        }
        else
        {
            const size_t seen = m_reached_tally.count(output);
            arrived = (s.reached.empty() || (s.total > 0 ? seen >= s.total : seen > m_seen_before)) &&
                      (!s.check || s.check(output));
        }
        // A step's driver waits for the picture of the step before, as its keys do.
        if (s.drive && m_pending_shot.empty() && !s.drive(display, window, seconds, arrived))
        {
            m_failure = "step " + std::to_string(m_step + 1) + " (" + s.what + "): its driver could not send keys";
            return true;
        }
        if (arrived)
        {
            m_last_answer = seconds;
            m_journal += std::to_string((int)seconds) + " s: reached " + s.what + "\n";
            if (!s.shot.empty() && !m_picture_folder.empty())
            {
                m_pending_shot = s.shot;
                m_shot_due = seconds + s.shot_delay;
            }
            m_started = -1.0;
            m_step++;
            return done() && m_pending_shot.empty();
        }
        if (seconds - m_started > s.deadline)
        {
            m_failure = "step " + std::to_string(m_step + 1) + ": no sign of " + s.what + " after " +
                        std::to_string((int)s.deadline) + " s";
            return true;
        }
        // No keys while a picture is due: it shows what the step before reached.
        if ((by_focus ? key.empty() : s.keys.empty()) || !m_pending_shot.empty())
            return false;
        // The menus ignore a key that follows the previous one within a quarter of a second (of
        // game time: see ANSWER_SPACING).
        if (!menusTakeKeys(seconds, waits_started, waits_ended, s.menu_keys && s.keys != "Escape"))
            return false;
        if (by_focus)
        {
            // One key per focus report: silence for a while means the key was lost.
            if (m_last_sent < 0.0 || seconds - m_last_sent >= s.resend)
                send(display, window, seconds, key);
            return false;
        }
        if (!s.refused.empty() && m_refused_tally.count(output) > m_refused_before)
        {
            m_refused_before = m_refused_tally.count(output);
            send(display, window, seconds, s.fix);
            m_last_sent = seconds - s.resend + 2.0; // the keys again in two seconds
            return false;
        }
        const std::vector<std::string> keys = split(s.keys);
        if (keys.empty())
            return false;
        // The next of several keys goes once the menus took the one before (and their wait ended),
        // else after a few seconds.
        const bool taken = waits_started > m_waits_at_send;
        const double wait = m_key_index % keys.size() == 0 ? s.resend : taken ? 0.0 : KEY_SPACING;
        if (m_last_sent >= 0.0 && seconds - m_last_sent < wait)
            return false;
        if (m_last_sent < 0.0 && !s.picture.empty() && !m_picture_folder.empty())
        {
            if (seconds - m_started < 3.0)
                return false;
            picture(display, s.picture);
        }
        send(display, window, seconds, keys[m_key_index++ % keys.size()]);
        return false;
    }

    std::vector<KeyStep> m_steps;
    const std::string* m_output;
    std::string m_picture_folder;
    int m_key_delay_ms = 0;
    size_t m_step = 0, m_key_index = 0;
    double m_started = -1.0, m_last_sent = -1.0, m_last_any_send = -10.0;
    /** When the game last answered a key: a step reached or a focus report. */
    double m_last_answer = -10.0;
    size_t m_seen_before = 0, m_refused_before = 0, m_reports_seen = 0, m_output_at_start = 0;
    /** How many menu waits had started when the last key was sent. */
    size_t m_waits_at_send = 0;
    Tally m_report_tally, m_reached_tally, m_refused_tally, m_wait_started_tally, m_wait_ended_tally;
    std::function<void(const std::string& keys)> m_sender;
    int m_answered = 0, m_focus_hits = 0, m_steered_for = -1;
    const char* m_steer_key = nullptr;
    std::string m_pending_shot;
    double m_shot_due = 0.0;
    std::string m_journal;
    std::vector<std::string> m_pictures;
    std::string m_failure;
};

/** What went wrong with a run of the game driven along `road` and closed by the test: the road's
 *  failure, a road not driven to its end, a window never closed or an exit status other than 0.
 *  Empty when nothing did. */
inline std::string drivenRunProblem(const KeyRoad& road, const GameRun& run)
{
    if (!road.failure().empty())
        return road.failure();
    if (!road.done())
        return "the road was not finished at " + road.position();
    if (!run.window_closed)
        return "the test never closed the window";
    if (run.exit_code != 0)
        return "the game ended with status " + std::to_string(run.exit_code);
    return "";
}
} // namespace TestEnv

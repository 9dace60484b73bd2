// Test helper: runs the real game executable and, when asked, closes its window as a player would.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TestEnv
{
/** A private Xvfb for one test (1280x1024, no auto-repeat, `extra_options` added): the windows of
 *  games that other tests run at the same time on the shared display would otherwise be found
 *  (and closed) too. It ends with its owner, or with the process that started it. */
class PrivateDisplay
{
public:
    explicit PrivateDisplay(const std::vector<std::string>& extra_options = {});
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    /** The display's name (":N"), empty when the server did not start within a minute. */
    const std::string& name() const { return m_name; }
    /** Whether the server still runs: when it could not take its display number, a connection
     *  to that number would reach another test's server. */
    bool running();
    /** Whether the server has ended within `seconds`. */
    bool endsWithin(int seconds);
    /** Ends the server. */
    void stop();

private:
    int m_pid = -1;
    std::string m_name;
};

/** A private X server made this process's display (DISPLAY) while the object lives, for a test
 *  that reads its own window back from the X server: on the shared display the windows of tests
 *  that run at the same time may cover it. Make it before the window and let it go after. */
class OwnDisplay
{
public:
    OwnDisplay();
    ~OwnDisplay();
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;
    /** The display's name (":N"), empty when no server could be started. */
    const std::string& name() const { return m_name; }

private:
    std::unique_ptr<PrivateDisplay> m_server;
    std::string m_name;
    std::string m_saved;
    bool m_had_display = false;
};
/** The option that window tests driving a race pass: every frame steps the game by 50 ms (the
 *  most a frame ever steps), however long it took. The race then depends only on the keys of each
 *  frame, not on the machine's speed: a loaded machine only takes longer in wall time, and the race
 *  needs as few frames as a race can. */
constexpr const char* FIXED_STEP = "--fixed-step=50";

/** The short track of the window tests that drive races: a wide, gently curved loop whose lap a
 *  kart at full speed drives in about 12 s of race time (a shipped lap takes 40 to 70 s, and every
 *  second of race costs 20 frames). Made by tools/make-tracks.py from its description in
 *  tests/fixtures/tracks/; the game finds it with `testTrackArgs()`. */
constexpr const char* TEST_TRACK = "test_loop";
/** A line of settings ("config.xml") of a player who raced the test track last: the track screen
 *  opens with the focus on it, so that a race chosen through the menus goes there too. */
constexpr const char* TEST_TRACK_LAST_RACED = "    <last_track value=\"test_loop\" />\n";
/** The test track's folder (ending in '/'). */
std::string testTrackDir();
/** The command-line options that add the test track to the game's tracks ("--trackdir"). */
std::vector<std::string> testTrackArgs();

/** How a run of the game ended. */
struct GameRun
{
    /** The exit status; -1000 - signal when a signal ended it, -2000 when it had to be killed. */
    int exit_code = 0;
    /** Standard output and standard error, interleaved. */
    std::string output;
    /** Seconds from the start until the window appeared (0 when none was waited for or seen). */
    double window_seconds = 0.0;
    /** Whether the window was found and asked to close. */
    bool window_closed = false;
    /** How many close requests were sent (one more every second until the game ended). */
    int close_requests = 0;
    /** How many different windows of the game were seen (a new mode replaces the window). */
    int windows_seen = 0;
    /** After a time-out: what the run was still waiting for. */
    std::string waited_for;
};

/** Options of one run. */
struct GameRunOptions
{
    /** Arguments after the program name. */
    std::vector<std::string> args;
    /** Working folder of the game (the folder its user folder is made below). */
    std::string cwd;
    /** Run without the X display (DISPLAY unset), as on a machine without graphics. */
    bool without_display = false;
    /** Close the game's window (as the window manager's close button does) once it shows.
     *  With `close_after_seconds` the window is left open that long first. The request is sent
     *  again every second until the game ends, to the window the game has then: a request can
     *  be lost, and a window can be replaced. */
    bool close_window = false;
    double close_after_seconds = 0.0;
    /** Called about every 20 ms once the window shows (on a private X server, as with
     *  `close_window`), with that server's name, the window and the seconds since the start;
     *  returning true asks the window to close (and from then on it is asked again every
     *  second, as with `close_window`). */
    std::function<bool(const std::string& display, unsigned long window, double seconds)> while_open;
    /** When set, holds the game's output so far (standard output and error) at each call of
     *  `while_open`: a test that drives the game waits for what the game said. */
    std::string* live_output = nullptr;
    /** When not empty, the wait of `close_after_seconds` starts only once the game's output
     *  contains this text (the window stays open until then, up to the time-out). */
    std::string close_after_output;
    /** Leak checking of the game process. Off for runs whose window is closed: a 112-byte leak
     *  shows there whose stack the sanitizer's fast unwinder cuts inside its own library, so no
     *  suppression can name it (the in-process tests check the game's own objects). */
    bool detect_leaks = true;
    /** The run is killed after this long and reported as such. */
    double timeout_seconds = 300.0;
};

/** Runs the game program of this build (gameBinary()) with the environment of this process (minus
 *  the display when asked) and the user name "tester". */
GameRun runGame(const GameRunOptions& options);

/** Turns the key repeat of the X server `display` on or off: a test that holds a key as a player
 *  does, whose desktop repeats it, turns it on for that key (the private servers of runGame start
 *  without it, so that a key tapped by a stalled xdotool stays one press). False when the server
 *  could not be reached. */
bool setKeyRepeat(const std::string& display, bool on);
} // namespace TestEnv

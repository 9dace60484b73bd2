// The two passes over the program's command line, and its usage text.
#include "utils/command_line.hpp"

#include "config/player_profile.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "karts/controllers/ai_base_controller.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "main_loop.hpp"
#include "network/network_manager.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "race/demo_world.hpp"
#include "race/history.hpp"
#include "race/profile_world.hpp"
#include "race/race_manager.hpp"
#include "race/replay_play.hpp"
#include "states_screens/state_manager.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"
#include "utils/constants.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <irrlicht.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
/** The sound settings as they were before a profiling run switched them off. */
bool g_sound_switched_off = false;
// Holds the player's setting only while g_sound_switched_off is true: handleCmdLine fills it just
// before it turns the sound effects off, and restoreSoundSettings copies it back. Outside that
// span the value is not read.
bool g_sfx_was_on = true;
bool g_music_was_on = true;

/** Whether `arg` scans with a format "<prefix>%1023s"; `text` receives at most 1023 characters. */
bool scanText(const char* arg, const char* format, char (&text)[1024])
{
    // The result is 1 only when something other than white space follows the prefix, so a bare
    // "--client=" does not match and ends as an invalid parameter. The scan also stops at white
    // space: "--ai=a,b c" yields "a,b". The limit of 1023 leaves room for the terminating zero in
    // `text`.
    return std::sscanf(arg, format, text) == 1;
}

/** Whether `arg` is one of the names; a name written "NAME" takes no value. */
bool is(const char* arg, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        // Whole strings are compared, so "--track" does not match "--track-debug", and such
        // branches may stand in either order.
        if (std::strcmp(arg, name) == 0)
            return true;
    }
    return false;
}

/** Whether `text` is a whole decimal number within int (an optional sign, then digits only). */
bool parseWholeNumber(const char* text, int* value)
{
    // strtol would skip leading white space and accept " 5", so that is refused here, together
    // with a null pointer and an empty text. The cast is needed because isspace is undefined for
    // negative character values.
    if (!text || !*text || std::isspace((unsigned char)text[0]))
        return false;
    // strtol reports an overflow through errno but does not clear it on success, so a value left
    // over from an earlier call would make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // ERANGE catches a number too large for long, `*end` a tail as in "12x", and the int limits a
    // number such as 3000000000 that fits a 64-bit long but not int. On refusal `*value` stays
    // untouched. "+5" is accepted and gives 5.
    if (errno == ERANGE || *end != '\0' || end == text || n < INT_MIN || n > INT_MAX)
        return false;
    *value = int(n);
    return true;
}

/** The rule every numeric option follows. A value that is no whole number, or that is below
 *  `range.min`, is refused with an error naming the option (false: start-up ends with exit
 *  status 1). Above `range.max` it is clamped with a warning when `range.clamp` is set, else
 *  refused too. */
struct NumberRange
{
    int min;
    int max;
    bool clamp = false;
};

// Writes `*value` only on success and `exit_code` only on refusal, so a caller can simply return
// false after a failure. With the range {1, 20, true}, "25" gives 20 and a warning, while "0" is
// refused; with `clamp` left false, "25" is refused as well.
bool readNumber(const char* option, const char* text, NumberRange range, int* value, int& exit_code)
{
    int n = 0;
    const bool parsed = parseWholeNumber(text, &n);
    if (parsed && n >= range.min && (n <= range.max || range.clamp))
    {
        if (n > range.max)
        {
            Log::warn("main", "The value %d of %s is more than the maximum %d: %d is used.", n, option,
                      range.max, range.max);
            n = range.max;
        }
        *value = n;
        return true;
    }
    // Errors reach the console whatever the console setting says.
    UserConfigParams::m_log_errors_to_console = true;
    // When the range has no upper limit, or clamps to it, a value cannot be refused for being too
    // large, so the message names just the minimum.
    if (range.max == INT_MAX || range.clamp)
        Log::error("main", "Invalid value '%s' for %s: a whole number of at least %d is expected.", text, option,
                   range.min);
    else
        Log::error("main", "Invalid value '%s' for %s: a whole number from %d to %d is expected.", text,
                   option, range.min, range.max);
    exit_code = 1;
    return false;
}

/** For the options written "--name=N": whether `arg` starts with `prefix` (which ends with '='),
 *  with the text after it in `*value`. */
bool hasPrefix(const char* arg, const char* prefix, const char** value)
{
    // On a match `*value` points into `arg`, not at a copy, and it is left alone otherwise. The
    // text may be empty, as for "--port=", which readNumber then refuses.
    const size_t length = std::strlen(prefix);
    if (std::strncmp(arg, prefix, length) != 0)
        return false;
    *value = arg + length;
    return true;
}

/** The number of a "--name=N" option under the rule of readNumber. */
bool readNumberOption(const char* arg, NumberRange range, int* value, int& exit_code)
{
    // "--port=8080" is split at its first '=' into the name "--port" for the messages and the text
    // "8080". An `arg` without '=' would break the pointer arithmetic, so callers test it with
    // hasPrefix first.
    const std::string option(arg, std::strchr(arg, '=') - arg);
    return readNumber(option.c_str(), std::strchr(arg, '=') + 1, range, value, exit_code);
}

// As the maximum of a range it means no upper limit: no int is above it, and readNumber leaves it
// out of the error text.
constexpr int ANY = INT_MAX;
/** Port numbers. */
constexpr NumberRange PORT{0, 65535};

/** The unlock manager's current player becomes the first player profile, whose game slot the
 *  lock tests then use. */
void useFirstPlayer()
{
    // Without an unlock manager or any profile the current slot stays as it was, and isLocked then
    // works with whatever slot is set.
    if (unlock_manager && UserConfigParams::m_all_players.size() > 0)
        unlock_manager->setCurrentGameSlotId(UserConfigParams::m_all_players.get(0)->getUniqueId());
}

// The answer depends on the slot selected last, which is why callers run useFirstPlayer
// beforehand. Without an unlock manager or a current slot nothing counts as locked. Since options
// are applied from left to right, profile mode lifts the locks just for the --track and --kart
// options that come after the one that switched it on.
bool isLocked(const std::string& feature)
{
    // A profiling run measures the game on any track or kart; the player's story progress does not
    // limit it.
    if (ProfileWorld::isProfileMode())
        return false;
    const GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr;
    return slot && slot->isLocked(feature);
}

/** "WxH" of the configured window size. */
std::string currentResolution()
{
    return std::to_string(int(UserConfigParams::m_width)) + "x" +
           std::to_string(int(UserConfigParams::m_height));
}

// The comparison is by exact text, so `res` must have the form that currentResolution builds: two
// plain decimal numbers with a lower-case x between them.
bool isBlacklisted(const std::string& res)
{
    const std::vector<std::string>& list = UserConfigParams::m_blacklist_res;
    return std::find(list.begin(), list.end(), res) != list.end();
}

void printVersion()
{
    Log::info("main", "==============================");
    Log::info("main", "Quavaro, %s.", Constants::GAME_VERSION);
    // The engine version this program was built with.
    Log::info("main", "Irrlicht version %i.%i.%i (%s)", IRRLICHT_VERSION_MAJOR, IRRLICHT_VERSION_MINOR,
              IRRLICHT_VERSION_REVISION, IRRLICHT_SDK_VERSION);
    Log::info("main", "==============================");
}

// The first player is selected before the loop so that the "(locked)" marks follow that profile's
// progress. Without a track manager just the heading and the closing hint are printed.
void listTracks()
{
    Log::info("main", "  Available tracks:");
    useFirstPlayer();
    if (track_manager)
    {
        for (unsigned int i = 0; i < track_manager->getNumberOfTracks(); i++)
        {
            const Track* track = track_manager->getTrack(i);
            const std::string& ident = track->getIdent();
            // The ident is padded to 18 characters to line up the names. The name is a wide string
            // and therefore needs %ls, while the ident is a narrow one.
            Log::info("main", "%-18s: %ls %s", ident.c_str(), track->getName().c_str(),
                      isLocked(ident) ? " (locked)" : "");
        }
    }
    Log::info("main", "Use --track N to choose track.");
}

/** The kart's translated display name. */
irr::core::stringw kartName(const KartProperties* kart)
{
    // Before the translations object exists the name is shown as the kart defines it. The string
    // is returned by value, so a c_str() taken from the result lasts only to the end of the
    // calling statement, which is long enough for a log call.
    const std::string& name = kart->getName();
    return translations ? irr::core::stringw(translations->w_gettext(name.c_str()))
                        : irr::core::stringw(name.c_str());
}

// Works like listTracks, with the first player's progress deciding the "(locked)" marks, but has
// no closing hint.
void listKarts()
{
    Log::info("main", "  Available karts:");
    useFirstPlayer();
    if (!kart_properties_manager)
        return;
    for (unsigned int i = 0; i < kart_properties_manager->getNumberOfKarts(); i++)
    {
        const KartProperties* kart = kart_properties_manager->getKartById((int)i);
        Log::info("main", " %-10s: %ls %s", kart->getIdent().c_str(), kartName(kart).c_str(),
                  isLocked(kart->getIdent()) ? "(locked)" : "");
    }
}

/** Logs every kart's model size and mesh buffer count, for checking new karts. */
void listKartSizes()
{
    if (!kart_properties_manager)
        return;
    for (unsigned int i = 0; i < kart_properties_manager->getNumberOfKarts(); i++)
    {
        const KartProperties* kart = kart_properties_manager->getKartById((int)i);
        const KartModel* model = kart->getMasterKartModel();
        // A kart without a master model has no size to report and is left out of the list.
        if (!model)
            continue;
        const std::string& ident = kart->getIdent();
        // A model may have no mesh; its buffer count is then given as 0 instead of following a
        // null pointer.
        const int buffers = model->getMesh() ? (int)model->getMesh()->getMeshBufferCount() : 0;
        // The extra tab lines up the columns at tab stops of eight: six letters and the colon take
        // 7 places and need two tabs to reach column 16, while seven letters and the colon take 8
        // and need one.
        Log::info("main", "%s:\t%swidth: %f length: %f height: %f mesh-buffer count %d", ident.c_str(),
                  ident.size() < 7 ? "\t" : "", model->getWidth(), model->getLength(), model->getHeight(),
                  buffers);
    }
}

/** The end of the second pass for an argument it does not know. */
bool invalidParameter(const char* arg, const char* program, int& exit_code)
{
    // Set before the message is logged, because the first pass may already have applied
    // --no-console and the user would otherwise not see why the game does not start.
    UserConfigParams::m_log_errors_to_console = true;
    Log::error("main", "Invalid parameter: %s.\n", arg);
    cmdLineHelp(program);
    exit_code = 1;
    return false;
}
} // namespace

// The whole text is one format string whose only conversion is the %s for the program name, so a
// literal percent sign added to it must be written twice. An option added to either pass needs its
// line here by hand; nothing derives this list from the parsers.
void cmdLineHelp(const char* program)
{
    Log::info("main",
              "Usage: %s [OPTIONS]\n"
              "\n"
              "Run Quavaro, a racing game with go-kart that features the Pim and friends.\n"
              "\n"
              "Options:\n"
              "  -N,  --no-start-screen  Immediately start race without showing a menu.\n"
              "  -R,  --race-now         Same as -N but also skip the ready-set-go phase and the music.\n"
              "  -t,  --track NAME       Start at track NAME (see --list-tracks).\n"
              "       --gp NAME          Start the specified Grand Prix.\n"
              "       --qvr-config FILE  use ./data/FILE instead of ./data/qvr_config.xml\n"
              "  -l,  --list-tracks      Show available tracks.\n"
              "  -k,  --numkarts NUM     Number of karts on the racetrack.\n"
              "       --kart NAME        Use kart number NAME (see --list-karts).\n"
              "       --ai=a,b,...       Use the karts a, b, ... for the AI.\n"
              "       --list-karts       Show available karts.\n"
              "       --laps N           Define number of laps to N.\n"
              "       --mode N           N=1 novice, N=2 driver, N=3 racer.\n"
              "       --type N           N=0 Normal, N=1 Time trial, N=2 FTL,\n"
              "                          N=3 Battle, N=4 Soccer, N=5 Egg hunt\n"
              "       --reverse          Play track in reverse (if allowed)\n"
              "  -f,  --fullscreen       Select fullscreen display.\n"
              "  -w,  --windowed         Windowed display (default).\n"
              "  -s,  --screensize WxH   Set the screen size (e.g. 320x200).\n"
              "  -v,  --version          Show version of Quavaro.\n"
              "       --trackdir DIR     A directory from which additional tracks are loaded.\n"
              "       --animations=n     Play karts' animations (All: 2, Humans only: 1, Nobody: 0).\n"
              "       --gfx=n            Play other graphical effects like impact stars dance,\n"
              "                            water animations or explosions (Enable: 1, Disable: 0).\n"
              "       --weather=n        Show weather effects like rain or snow (0 or 1 as --gfx).\n"
              "       --camera-style=n   Flexible (0) or hard like v0.6 (1) kart-camera link.\n"
              "       --profile-laps=n   Enable automatic driven profile mode for n laps.\n"
              "       --profile-time=n   Enable automatic driven profile mode for n seconds.\n"
              "       --no-graphics      Do not display the actual race.\n"
              "       --fixed-step=ms    Step the game by ms milliseconds (1 to 50) every frame,\n"
              "                          however long the frame took.\n"
              "       --demo-mode t      Enables demo mode after t seconds idle time in main menu.\n"
              "       --demo-tracks t1,t2 List of tracks to be used in demo mode. No\n"
              "                          spaces are allowed in the track names.\n"
              "       --demo-laps n      Number of laps in a demo.\n"
              "       --demo-karts n     Number of karts to use in a demo.\n"
              "       --ghost            Replay ghost data together with one player kart.\n"
              "       --no-console       Does not write messages in the console but to\n"
              "                          stdout.log.\n"
              "       --console          Write messages in the console and files\n"
              "       --kartdir DIR      A directory from which additional karts are loaded.\n"
              "       --history[=n]      Replay the race recorded in history.dat (F10 in a race writes it):\n"
              "                          n=1 (default) puts every kart where it was, n=2 lets the karts\n"
              "                          drive again by the recorded controls.\n"
              "       --server[=PORT]    Host a LAN race (on PORT; see --port).\n"
              "       --client=ADDRESS   Join the LAN race hosted at ADDRESS.\n"
              "       --port=PORT        The port of the LAN race.\n"
              "       --gamepad-visualisation  Show the gamepads' buttons and axes instead of the game.\n"
              "       --xmas=n           Christmas hats: 0 in season (default), 1 always, 2 never.\n"
              "       --log=n            Log only messages of level n and above\n"
              "                          (0 debug, 1 verbose, 2 info, 3 warning, 4 error, 5 fatal).\n"
              "       --log=nocolor      Log without terminal colours.\n"
              "       --debug=KIND       More messages about KIND: memory, addons, gui, flyable, misc or all.\n"
              "\n"
              "Debugging options:\n"
              "       --gamepad-debug    Debug output of the gamepads' buttons and axes.\n"
              "       --wiimote-debug    Debug output of the wiimotes.\n"
              "       --tutorial-debug   Debug output of the tutorial.\n"
              "       --track-debug[=n]  Debug view of the track (n: level, 1 when left out).\n"
              "       --material-debug   Debug output of the materials.\n"
              "       --ftl-debug        Debug output of follow the leader.\n"
              "       --kartsize-debug   Print the size of every kart.\n"
              "       --slipstream-debug Debug view of the slipstream.\n"
              "       --rendering-debug  Debug output of the rendering.\n"
              "       --ai-debug         Debug output of the computer drivers.\n"
              "     With the setting \"artist_debug_mode\" on:\n"
              "       --camera-debug     Debug camera.\n"
              "       --camera-wheel-debug  Debug camera at the wheels.\n"
              "       --physics-debug    Debug view of the physics.\n"
              "       --check-debug      Debug view of the check lines.\n"
              "\n"
              "  -h,  --help             Show this help.\n"
              "\n",
              program);
}

// First pass, for options that later start-up steps and the second pass build on, such as the log
// settings, the search directories, the configuration file and the window. A false result means
// that the program should end with `exit_code`: 0 after the help or version text, 1 after a bad
// value. Options unknown here are passed over in silence, since handleCmdLine reads the same
// arguments again and reports those it does not know either. `qvr_config` and `file_manager` must
// exist if --qvr-config is given.
bool handleCmdLinePreliminary(int argc, char** argv, int& exit_code)
{
    exit_code = 0;
    for (int i = 1; i < argc; i++)
    {
        const char* arg = argv[i];
        // Skips plain words, such as the values of options that only the second pass knows.
        if (arg[0] != '-')
            continue;
        // An option that needs a value but stands last on the line matches no branch in this pass;
        // the second pass then reports it as an invalid parameter.
        const bool has_value = i + 1 < argc;
        int n = 0;
        const char* text = nullptr;
        if (is(arg, {"--help", "-help", "-h"}))
        {
            cmdLineHelp(argv[0]);
            return false;
        }
        else if (is(arg, {"--gamepad-visualisation", "--gamepad-visualization"}))
            UserConfigParams::m_gamepad_visualisation = true;
        else if (is(arg,
                    {"--debug=memory", "--debug=addons", "--debug=gui", "--debug=flyable", "--debug=misc"}))
            UserConfigParams::applyDebugSwitch(arg);
        else if (hasPrefix(arg, "--xmas=", &text))
        {
            // The accepted numbers are the modes of useChristmasHats, which is given this setting
            // as a plain int.
            if (!readNumberOption(arg, {0, 2}, &n, exit_code))
                return false;
            UserConfigParams::m_xmas_mode = n;
        }
        else if (is(arg, {"--no-console"}))
            UserConfigParams::m_log_errors_to_console = false;
        else if (is(arg, {"--console"}))
            UserConfigParams::m_log_errors_to_console = true;
        else if (is(arg, {"--log=nocolor"}))
        {
            Log::m_no_colors = true;
            Log::verbose("main", "Colours disabled.\n");
        }
        else if (hasPrefix(arg, "--log=", &text))
        {
            // The range is left open on both sides so that a level outside the known ones merely
            // causes the warning below and start-up goes on. Text that is no number at all still
            // ends it.
            if (!readNumberOption(arg, {INT_MIN, ANY}, &n, exit_code))
                return false;
            if (n >= Log::LL_DEBUG && n <= Log::LL_FATAL)
                Log::m_min_log_level = n;
            else
                Log::warn("Log", "Log level %d not in range [%d-%d] - ignored.\n", n, int(Log::LL_DEBUG),
                          int(Log::LL_FATAL));
        }
        else if (is(arg, {"--debug=all"}))
            UserConfigParams::applyDebugSwitch(arg);
        else if (is(arg, {"--qvr-config"}) && has_value)
        {
            qvr_config->load(file_manager->getDataFile(argv[i + 1]));
            Log::info("main", "QVR config will be read from %s.\n", argv[i + 1]);
            // Steps over the value so that the loop does not examine it as an option of its own.
            // The second pass has to skip the same pair.
            i++;
        }
        else if (is(arg, {"--trackdir"}) && has_value)
        {
            TrackManager::addTrackSearchDir(argv[i + 1]);
            i++;
        }
        else if (is(arg, {"--kartdir"}) && has_value)
        {
            KartPropertiesManager::addKartSearchDir(argv[i + 1]);
            i++;
        }
        else if (is(arg, {"--no-graphics", "-l"}) || std::strncmp(arg, "--list-", 7) == 0)
        {
            ProfileWorld::m_no_graphics = true;
            UserConfigParams::m_log_errors_to_console = true;
        }
        else if (is(arg, {"--fullscreen", "-f"}))
        {
            // This is the size known at this point: the configured one, or the one from a
            // --screensize earlier on the line. A --screensize that comes later makes its own
            // check against the blacklist.
            const std::string res = currentResolution();
            if (!isBlacklisted(res))
                UserConfigParams::m_fullscreen = true;
            else
                Log::warn("main", "Resolution %s has been blacklisted, so it is not available!\n",
                          res.c_str());
        }
        else if (is(arg, {"--windowed", "-w"}))
            UserConfigParams::m_fullscreen = false;
        else if (is(arg, {"--screensize", "-s"}) && has_value)
        {
            // Two whole numbers; a window smaller than the game can show is refused here, and
            // one larger than the screen is reduced when the window opens.
            const std::string size = argv[i + 1];
            // The split is at the first x, so "800x600" gives "800" and "600". In "800x600x2" the
            // second part is "600x2", which parseWholeNumber refuses, and a missing number leaves
            // an empty part that is refused too.
            const size_t x = size.find('x');
            int width = 0, height = 0;
            if (x == std::string::npos || !parseWholeNumber(size.substr(0, x).c_str(), &width) ||
                !parseWholeNumber(size.substr(x + 1).c_str(), &height))
            {
                UserConfigParams::m_log_errors_to_console = true;
                Log::error("main", "Error: --screensize argument must be given as WIDTHxHEIGHT");
                exit_code = 1;
                return false;
            }
            if (width < IrrDriver::MIN_WINDOW_WIDTH || height < IrrDriver::MIN_WINDOW_HEIGHT)
            {
                UserConfigParams::m_log_errors_to_console = true;
                Log::error("main", "Invalid value '%s' for --screensize: the window must be at least %dx%d.",
                           argv[i + 1], IrrDriver::MIN_WINDOW_WIDTH, IrrDriver::MIN_WINDOW_HEIGHT);
                exit_code = 1;
                return false;
            }
            // Built again from the parsed numbers instead of using the argument, so that a
            // spelling such as "+800x0600" is compared with the blacklist as "800x600".
            const std::string res = std::to_string(width) + "x" + std::to_string(height);
            // The blacklist matters for fullscreen only. A blacklisted size is ignored with a
            // warning and start-up goes on with the former size, unlike a malformed or too small
            // one, which ends it.
            if (UserConfigParams::m_fullscreen && isBlacklisted(res))
                Log::warn("main", "Resolution %s has been blacklisted, so it is not available!\n",
                          res.c_str());
            else
            {
                // The previous size is set along with the current one, so that both settings
                // describe the window asked for here.
                UserConfigParams::m_width = UserConfigParams::m_prev_width = width;
                UserConfigParams::m_height = UserConfigParams::m_prev_height = height;
                Log::verbose("main", "You choose to use %dx%d.\n", width, height);
            }
            i++;
        }
        else if (is(arg, {"--version", "-v"}))
        {
            // The version text is all that was asked for: the game does not start (it could not
            // without a display anyway).
            printVersion();
            return false;
        }
    }
    return true;
}

// Second pass: applies the remaining options from left to right, so that of two options writing
// the same setting the later one wins. False means that the program should end with `exit_code`,
// which is 0 after a list was printed and 1 after an error. Options before the failing one have
// already taken effect and are not undone. `race_manager`, `network_manager` and `history` are
// used without a null test by their options and must exist by now, whereas the track, kart, Grand
// Prix and unlock managers may be missing.
bool handleCmdLine(int argc, char** argv, int& exit_code)
{
    exit_code = 0;
    const char* program = argv[0];
    for (int i = 1; i < argc; i++)
    {
        const char* arg = argv[i];
        const bool has_value = i + 1 < argc;
        // Each option that takes a value tests `has_value` in its condition, so the empty text
        // used for the last argument never reaches a parser.
        const char* value = has_value ? argv[i + 1] : "";
        int n = 0;
        char text[1024] = {0};
        const char* number = nullptr;

        // The system's process serial number, and what the first pass handled.
        if (std::strncmp(arg, "-psn", 3) == 0)
            continue;
        // An option handled only by the first pass must be listed here or in the next test, or it
        // would end below as an invalid parameter. --no-graphics and the list options are left out
        // on purpose, because this pass has its own work to do for them.
        if (is(arg,
               {"--gamepad-visualisation", "--gamepad-visualization", "--debug=memory", "--debug=addons",
                "--debug=gui", "--debug=flyable", "--debug=misc", "--debug=all", "--no-console", "--console",
                "--log=nocolor", "--fullscreen", "-f", "--windowed", "-w", "--version", "-v"}) ||
            hasPrefix(arg, "--xmas=", &number) || hasPrefix(arg, "--log=", &number))
            continue;
        // Skips the option together with its value. Without a value the test fails and the option
        // falls through to the invalid parameter error.
        if (is(arg, {"--qvr-config", "--trackdir", "--kartdir", "--screensize", "-s"}) && has_value)
        {
            i++;
            continue;
        }

        if (is(arg, {"--gamepad-debug"}))
            UserConfigParams::m_gamepad_debug = true;
        else if (is(arg, {"--wiimote-debug"}))
            UserConfigParams::m_wiimote_debug = true;
        else if (is(arg, {"--tutorial-debug"}))
            UserConfigParams::m_tutorial_debug = true;
        else if (hasPrefix(arg, "--track-debug=", &number))
        {
            if (!readNumberOption(arg, {0, ANY}, &n, exit_code))
                return false;
            UserConfigParams::m_track_debug = n;
        }
        else if (is(arg, {"--track-debug"}))
            UserConfigParams::m_track_debug = 1;
        else if (is(arg, {"--material-debug"}))
            UserConfigParams::m_material_debug = true;
        else if (is(arg, {"--ftl-debug"}))
            UserConfigParams::m_ftl_debug = true;
        else if (UserConfigParams::m_artist_debug_mode && is(arg, {"--camera-wheel-debug"}))
            UserConfigParams::m_camera_debug = 2;
        else if (UserConfigParams::m_artist_debug_mode && is(arg, {"--camera-debug"}))
            UserConfigParams::m_camera_debug = 1;
        else if (UserConfigParams::m_artist_debug_mode && is(arg, {"--physics-debug"}))
            UserConfigParams::m_physics_debug = true;
        else if (UserConfigParams::m_artist_debug_mode && is(arg, {"--check-debug"}))
            UserConfigParams::m_check_debug = true;
        else if (is(arg, {"--kartsize-debug"}))
            listKartSizes();
        else if (is(arg, {"--slipstream-debug"}))
            UserConfigParams::m_slipstream_debug = true;
        else if (is(arg, {"--rendering-debug"}))
            UserConfigParams::m_rendering_debug = true;
        else if (is(arg, {"--ai-debug"}))
            AIBaseController::m_ai_debug = true;
        else if (hasPrefix(arg, "--server=", &number))
        {
            // The port is checked before the mode changes, so a bad number does not leave the
            // network manager in server mode. --port= writes the same setting, and the later of
            // the two counts.
            if (!readNumberOption(arg, PORT, &n, exit_code))
                return false;
            network_manager->setMode(NetworkManager::NW_SERVER);
            UserConfigParams::m_server_port = n;
        }
        else if (is(arg, {"--server"}))
            network_manager->setMode(NetworkManager::NW_SERVER);
        else if (hasPrefix(arg, "--port=", &number))
        {
            if (!readNumberOption(arg, PORT, &n, exit_code))
                return false;
            UserConfigParams::m_server_port = n;
        }
        else if (scanText(arg, "--client=%1023s", text))
        {
            network_manager->setMode(NetworkManager::NW_CLIENT);
            UserConfigParams::m_server_address = std::string(text);
        }
        else if (hasPrefix(arg, "--gfx=", &number))
        {
            if (!readNumberOption(arg, {0, ANY}, &n, exit_code))
                return false;
            // Any number above 0 switches the effects on, so 2 means the same as 1; a negative
            // number has already been refused.
            UserConfigParams::m_graphical_effects = n != 0;
        }
        else if (hasPrefix(arg, "--weather=", &number))
        {
            if (!readNumberOption(arg, {0, ANY}, &n, exit_code))
                return false;
            UserConfigParams::m_weather_effects = n != 0;
        }
        else if (hasPrefix(arg, "--animations=", &number))
        {
            // All 2, humans only 1, nobody 0.
            if (!readNumberOption(arg, {0, 2}, &n, exit_code))
                return false;
            UserConfigParams::m_show_steering_animations = n;
        }
        else if (hasPrefix(arg, "--camera-style=", &number))
        {
            if (!readNumberOption(arg, {0, 1}, &n, exit_code))
                return false;
            UserConfigParams::m_camera_style = n;
        }
        else if (is(arg, {"--kart"}) && has_value)
        {
            i++;
            useFirstPlayer();
            // The lock is tested before the kart is looked up. A locked kart ends start-up with
            // exit status 1, while an unknown one is merely ignored and the configured kart stays.
            if (isLocked(value))
            {
                Log::warn("main", "Kart '%s' has not been unlocked yet.", value);
                Log::warn("main", "Use --list-karts to list available karts.");
                exit_code = 1;
                return false;
            }
            if (!kart_properties_manager || !kart_properties_manager->getKart(value))
                Log::warn("main", "Kart '%s' not found, ignored.", value);
            else
            {
                UserConfigParams::m_default_kart = std::string(value);
                // Only an existing player has a kart to change; the no-start-screen set-up gives
                // player 0 the kart of the settings later.
                if (StateManager::get()->activePlayerCount() > 0)
                    race_manager->setLocalKartInfo(0, value);
                Log::verbose("main", "You chose to use kart '%s'.", value);
            }
        }
        else if (scanText(arg, "--ai=%1023s", text))
        {
            const std::vector<std::string> karts = StringUtils::split(text, ',');
            race_manager->setDefaultAIKartList(karts);
            // One more than the listed karts, for the player: "--ai=a,b,c" makes a race of four. A
            // --numkarts further on the line replaces this number but leaves the list of AI karts
            // as it is.
            race_manager->setNumKarts(int(karts.size()) + 1);
        }
        else if (is(arg, {"--mode"}) && has_value)
        {
            i++;
            // A number is required; a number outside 0 to 3 is ignored with a warning.
            int difficulty = 0;
            if (!readNumber(arg, value, {INT_MIN, ANY}, &difficulty, exit_code))
                return false;
            // The test protects the cast: a number outside 0 to 3 must not become a Difficulty
            // value. The difficulty set before then stays in force.
            if (difficulty >= 0 && difficulty <= 3)
                race_manager->setDifficulty(RaceManager::Difficulty(difficulty));
            else
                Log::warn("main", "Invalid difficulty '%s' - ignored.\n", value);
        }
        else if (is(arg, {"--type"}) && has_value)
        {
            i++;
            // A number is required; a number other than 0, 1 or 2 is ignored with a warning.
            int type = 0;
            if (!readNumber(arg, value, {INT_MIN, ANY}, &type, exit_code))
                return false;
            switch (type)
            {
            case 0:
                race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
                break;
            case 1:
                race_manager->setMinorMode(RaceManager::MINOR_MODE_TIME_TRIAL);
                break;
            case 2:
                race_manager->setMinorMode(RaceManager::MINOR_MODE_FOLLOW_LEADER);
                break;
            case 3:
            case 4:
            case 5:
                // Battle, soccer and egg hunt have no computer drivers: the player alone.
                race_manager->setMinorMode(type == 3   ? RaceManager::MINOR_MODE_3_STRIKES
                                           : type == 4 ? RaceManager::MINOR_MODE_SOCCER
                                                       : RaceManager::MINOR_MODE_EASTER_EGG);
                // The empty list drops the karts of an earlier --ai, and the count of 1 replaces
                // that of an earlier --numkarts. Either option takes effect again if it follows
                // --type.
                race_manager->setDefaultAIKartList({});
                race_manager->setNumKarts(1);
                break;
            default:
                Log::warn("main", "Invalid race type '%d' - ignored.", type);
            }
        }
        else if (is(arg, {"--reverse"}))
            race_manager->setReverseTrack(true);
        else if (is(arg, {"--track", "-t"}) && has_value)
        {
            i++;
            useFirstPlayer();
            if (isLocked(value))
            {
                Log::warn("main", "Track '%s' has not been unlocked yet.", value);
                Log::warn("main", "Use --list-tracks to list available tracks.");
                exit_code = 1;
                return false;
            }
            // The track is set before it is looked up, so an unknown name causes a warning but
            // remains the chosen track.
            race_manager->setTrack(value);
            Log::verbose("main", "You choose to start in track '%s'.", value);
            const Track* track = track_manager ? track_manager->getTrack(value) : nullptr;
            if (!track)
                Log::warn("main", "Can't find track named '%s'.", value);
            else if (track->isArena() || track->isSoccer())
            {
                race_manager->setMinorMode(track->isArena() ? RaceManager::MINOR_MODE_3_STRIKES
                                                            : RaceManager::MINOR_MODE_SOCCER);
                race_manager->setDefaultAIKartList({});
                race_manager->setNumKarts(1);
            }
        }
        else if (is(arg, {"--gp"}) && has_value)
        {
            i++;
            const GrandPrixData* gp = grand_prix_manager ? grand_prix_manager->getGrandPrix(value) : nullptr;
            // A missing manager is treated like an unknown name. The test must come before
            // setGrandPrix, which is given the dereferenced pointer.
            if (!gp)
            {
                Log::warn("main", "There is no GP named '%s'.", value);
                exit_code = 1;
                return false;
            }
            race_manager->setMajorMode(RaceManager::MAJOR_MODE_GRAND_PRIX);
            race_manager->setGrandPrix(*gp);
            race_manager->setEnergyTarget(0);
        }
        else if (is(arg, {"--numkarts", "-k"}) && has_value)
        {
            i++;
            // At least the player's kart; more than the game constants allow is reduced to them.
            int karts = 0;
            if (!readNumber(arg, value, {1, ANY}, &karts, exit_code))
                return false;
            // The reduction is done here and not through NumberRange's `clamp`, so the message
            // differs from the usual one. A file named with --qvr-config was already loaded by the
            // first pass when this limit is read.
            if (karts > qvr_config->m_max_karts)
            {
                Log::warn("main", "Number of karts reset to maximum number %d.", qvr_config->m_max_karts);
                karts = qvr_config->m_max_karts;
            }
            // The number goes into the user settings as well as into the race manager, unlike the
            // counts set by --ai and --type, which reach only the race manager.
            UserConfigParams::m_num_karts = karts;
            race_manager->setNumKarts(karts);
            Log::verbose("main", "%d karts will be used.", karts);
        }
        else if (is(arg, {"--list-tracks", "-l"}))
        {
            // Ends with false while `exit_code` is still 0: the list was all that was asked for,
            // so the program closes without an error and later arguments are not examined.
            listTracks();
            return false;
        }
        else if (is(arg, {"--list-karts"}))
        {
            listKarts();
            return false;
        }
        else if (is(arg, {"--no-start-screen", "-N"}))
            UserConfigParams::m_no_start_screen = true;
        else if (is(arg, {"--race-now", "-R"}))
        {
            UserConfigParams::m_no_start_screen = true;
            UserConfigParams::m_race_now = true;
        }
        else if (is(arg, {"--laps"}) && has_value)
        {
            i++;
            // 0 laps is a race that ends at its first crossing of the line.
            int laps = 0;
            // Follows the same rule as readNumber with a minimum of 0 but words the error in its
            // own way; "3.5" and "-1" are both refused.
            if (!parseWholeNumber(value, &laps) || laps < 0)
            {
                UserConfigParams::m_log_errors_to_console = true;
                Log::error("main", "Invalid number of laps: %s.\n", value);
                exit_code = 1;
                return false;
            }
            Log::verbose("main", "You choose to have %d laps.", laps);
            race_manager->setNumLaps(laps);
        }
        else if (hasPrefix(arg, "--profile-laps=", &number))
        {
            // `number` points just behind the '=', so "--profile-laps=5" is read as "5".
            if (!parseWholeNumber(number, &n) || n < 0)
            {
                UserConfigParams::m_log_errors_to_console = true;
                Log::error("main", "Invalid number of profile-laps: %s.\n", number);
                exit_code = 1;
                return false;
            }
            Log::verbose("main", "Profiling %d laps.", n);
            UserConfigParams::m_no_start_screen = true;
            // The profile world and the race manager each keep a lap count, and the two are set
            // alike so that both expect the same end of the race.
            ProfileWorld::setProfileModeLaps(n);
            race_manager->setNumLaps(n);
        }
        else if (hasPrefix(arg, "--profile-time=", &number))
        {
            if (!readNumberOption(arg, {0, ANY}, &n, exit_code))
                return false;
            Log::verbose("main", "Profiling: %d seconds.", n);
            UserConfigParams::m_no_start_screen = true;
            ProfileWorld::setProfileModeTime(float(n));
            // The run is meant to end by time, so the lap count is set far beyond what karts could
            // drive in it.
            race_manager->setNumLaps(999999);
        }
        else if (is(arg, {"--no-graphics"}))
        {
            // A run without graphics has no one at the controls, so it becomes a profiling run of
            // one lap unless an earlier option already set one up. A profiling option further on
            // replaces the single lap: "--no-graphics --profile-laps=5" first sets 1 and then 5.
            if (!ProfileWorld::isProfileMode())
            {
                UserConfigParams::m_no_start_screen = true;
                ProfileWorld::setProfileModeLaps(1);
                race_manager->setNumLaps(1);
            }
        }
        else if (hasPrefix(arg, "--fixed-step=", &number))
        {
            if (!readNumberOption(arg, {1, int(MainLoop::MAX_DT_MS)}, &n, exit_code))
                return false;
            // The option is in milliseconds and the main loop takes seconds, so 20 becomes 0.02.
            // The minimum of 1 rules out a step of zero, with which game time would stand still.
            MainLoop::setFixedStep(float(n) * 0.001f);
        }
        else if (is(arg, {"--ghost"}))
        {
            // Frees the object of an earlier --ghost before the pointer is replaced; deleting a
            // null pointer does nothing, so the first use needs no test.
            delete ReplayPlay::m_replay_play;
            ReplayPlay::m_replay_play = new ReplayPlay();
        }
        else if (hasPrefix(arg, "--history=", &number))
        {
            if (!readNumberOption(arg, {0, ANY}, &n, exit_code))
                return false;
            history->setReplayHistory(n);
            UserConfigParams::m_no_start_screen = true;
        }
        else if (is(arg, {"--history"}))
        {
            history->setReplayHistory(1);
            UserConfigParams::m_no_start_screen = true;
        }
        else if (is(arg, {"--demo-mode"}) && has_value)
        {
            i++;
            useFirstPlayer();
            float seconds = 0.0f;
            // Unlike most options this one takes fractions. The negated comparison refuses NaN
            // along with negative numbers, and isfinite refuses infinity; 0 is allowed.
            if (!StringUtils::parseString(value, &seconds) || !(seconds >= 0.0f) || !std::isfinite(seconds))
            {
                UserConfigParams::m_log_errors_to_console = true;
                Log::error("main", "Invalid value '%s' for --demo-mode: a number of seconds is expected.", value);
                exit_code = 1;
                return false;
            }
            DemoWorld::m_max_idle_time = seconds;
            // Sets the default for demos, so a --demo-laps has to come after --demo-mode to keep
            // its own number.
            ProfileWorld::m_num_laps = 2;
        }
        else if (is(arg, {"--demo-laps"}) && has_value)
        {
            i++;
            if (!readNumber(arg, value, {0, ANY}, &n, exit_code))
                return false;
            ProfileWorld::m_num_laps = n;
        }
        else if (is(arg, {"--demo-karts"}) && has_value)
        {
            i++;
            // This range clamps: with a limit of 20, "30" gives 20 and a warning, while "0" is
            // still refused. Without the game constants there is no upper limit.
            if (!readNumber(arg, value, {1, qvr_config ? qvr_config->m_max_karts : ANY, true}, &n, exit_code))
                return false;
            DemoWorld::m_num_karts = n;
        }
        else if (is(arg, {"--demo-tracks"}) && has_value)
        {
            i++;
            // The list is split at the commas alone and the names are not looked up here, so a
            // misspelt track causes no message at this point.
            DemoWorld::setTracks(StringUtils::split(value, ','));
        }
        else
            return invalidParameter(arg, program, exit_code);
    }

    // Without the start screen no menu lets the user pick a player, so the first profile is taken.
    // This waits until the loop is over because several options can set the flag, and the saved
    // settings may hold it as well.
    if (UserConfigParams::m_no_start_screen)
        useFirstPlayer();
    // The flag keeps a second call from saving the values that are already off as if they were the
    // player's own, which would lose the real settings for good.
    if (ProfileWorld::isProfileMode() && !g_sound_switched_off)
    {
        // The profiling run is silent. The player's own settings come back before they are saved
        // at shut-down (restoreSoundSettings), so the next normal start has its sound.
        g_sound_switched_off = true;
        g_sfx_was_on = UserConfigParams::m_sfx;
        g_music_was_on = UserConfigParams::m_music;
        UserConfigParams::m_sfx = false;
        UserConfigParams::m_music = false;
    }
    return true;
}

// Has to run before the user settings are written to disk. Clearing the flag makes a further call
// do nothing, so a sound setting changed after the first call is not overwritten with the old
// value. After a run that was not a profiling run it changes nothing.
void restoreSoundSettings()
{
    if (!g_sound_switched_off)
        return;
    UserConfigParams::m_sfx = g_sfx_was_on;
    UserConfigParams::m_music = g_music_was_on;
    g_sound_switched_off = false;
}

// Mode 1 always gives hats, and any mode other than 0 and 1 never does. Mode 0 goes by the date,
// with months counted from 1: the season runs from 17 December to 5 January, both included, so 16
// December and 6 January give false. The two halves are tested separately because the season
// crosses the turn of the year. A caller using the C library's tm_mon, which counts from 0, must
// add 1.
bool useChristmasHats(int xmas_mode, int day, int month)
{
    if (xmas_mode == 1)
        return true;
    if (xmas_mode != 0)
        return false;
    return (month == 12 && day > 16) || (month == 1 && day <= 5);
}

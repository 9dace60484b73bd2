// A kart add-on in the real game's window, driven by another X client (xdotool) and served by a
// local add-ons server: the add-ons screen lists it, its dialog downloads it (slowly, so the
// progress shows) and installs it, kart selection offers it and a race starts with it. (Removal
// through the dialog is covered by the in-process add-on dialog tests.) Screenshots of the list,
// the dialog during the download, kart selection and the race go to the test's folder (or
// QUAVARO_TEST_SCREENSHOTS).
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/http_test_server.hpp"
#include "support/kart_addon_archive.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
void xdotool(const std::string& display, const std::string& args)
{
    const std::string command = "DISPLAY=" + display + " xdotool " + args + " >/dev/null 2>&1";
    std::system(command.c_str());
}

size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

/** The start of the GUI log's report of where a menu key left player 0's focus. */
const char* const FOCUS_REPORT = "[EventHandler] player 0 on ";

std::string lastFocusLine(const std::string& text)
{
    const size_t at = text.rfind(FOCUS_REPORT);
    return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

/**
 * One step. Without `focus`: `keys` are sent (again every few seconds: a key that arrives while a
 * screen is being built is lost) until the output shows `reached` once more than when the step
 * began (a step without keys waits for the game). With `focus`: `keys` are sent one at a time,
 * each after the game reported where the previous one left the focus, until the report contains
 * `focus` (`fix` instead while the focus is outside any ribbon). `refused`/`fix`: when `refused`
 * shows up, `fix` is sent before the keys again. `shot`
 * names a screenshot taken `shot_delay` seconds after the step was reached.
 */
struct Step
{
    const char* what;
    const char* keys;
    const char* reached;
    double deadline;
    const char* focus = nullptr;
    const char* refused = nullptr;
    const char* fix = nullptr;
    const char* shot = nullptr;
    double shot_delay = 0.0;
};

/** `fix` is sent instead of `keys` while the focus is outside any ribbon. */
Step focusStep(const char* what, const char* keys, const char* focus, double deadline = 60, const char* fix = nullptr)
{
    Step s{what, keys, "", deadline};
    s.focus = focus;
    s.fix = fix;
    return s;
}

Step withShot(Step s, const char* shot, double delay)
{
    s.shot = shot;
    s.shot_delay = delay;
    return s;
}
} // namespace

TEST(AddonKartWindow, InstallPickAndRaceAKartFromTheAddonsServer)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const std::string data = TestEnv::repositoryDataDir();
    const TestEnv::GameDirs dirs(fs::path(data).parent_path().string());
    const char* keep = std::getenv("QUAVARO_TEST_SCREENSHOTS");
    const std::string shots = keep ? std::string(keep) : (dirs.configDir() / "shots").string();
    fs::create_directories(shots);

    // The server: news, the list offering "Zippy" and its archive, sent in small pieces over
    // several seconds so that the dialog shows the download under way.
    HttpTestServer server;
    const std::string archive = KartAddonArchive::build("bruno", "Zippy");
    server.set("/dl/xml/news.xml", KartAddonArchive::news());
    server.set("/dl/xml/addons.xml",
               KartAddonArchive::list("zippy", "Zippy", server.url() + "/dl/zippy.zip", archive.size()));
    HttpTestServer::Answer slow;
    slow.body = archive;
    slow.drip_ms = 100;
    slow.drip_bytes = archive.size() / 60 + 1;
    server.set("/dl/zippy.zip", slow);

    // A remembered player who allowed the internet, with the test server as the add-ons server:
    // the game opens on the main menu and fetches the list at once.
    {
        fs::create_directories(dirs.configDir());
        std::ofstream config(dirs.configDir() / "config.xml");
        ASSERT_TRUE(config.good());
        config << "<qvrconfig version=\"8\">\n"
                  "    <default_player value=\"tester\" />\n"
                  "    <AddonAndNews enable_internet=\"1\" server_addons=\"" << server.url() << "/dl/xml\" />\n"
                  "    <Player name=\"tester\" guest=\"false\" use_frequency=\"0\" unique_id=\"1\" />\n"
                  "</qvrconfig>\n";
    }

    // From the main menu to the add-ons list, with the focus on its first row.
    const std::vector<Step> to_addons = {
        focusStep("the main menu's lower row", "Down", "'menu_bottomrow'"),
        focusStep("the add-ons entry", "Right", "item 'addons'"),
        {"the add-ons screen", "Return", "switching to screen addons_screen.qvrgui", 40},
        focusStep("the list's first row", "Down", "'list_addons'"),
        {"the add-on dialog", "Return", "[AddonsLoading] opened for 'addon_zippy'", 40},
    };
    // From the main menu to kart selection.
    const std::vector<Step> to_karts = {
        focusStep("the main menu's upper row", "Up", "'menu_toprow'"),
        focusStep("single race", "Left", "item 'new'"),
        {"kart selection", "Return", "switching to screen karts.qvrgui", 40},
    };

    std::vector<Step> road = {
        {"the main menu", "", "switching to screen main.qvrgui", 180},
        {"the add-ons list from the server", "", "[addons] Addons manager list downloaded", 120},
    };
    road.insert(road.end(), to_addons.begin(), to_addons.end());
    road.back() = withShot(road.back(), "addon-dialog", 1.0);
    road[road.size() - 3] = withShot(road[road.size() - 3], "addons-list", 2.0);
    const std::vector<Step> install = {
        focusStep("the install button", "Left", "item 'install'"),
        withShot({"the download", "Return", "[AddonsLoading] downloading", 40}, "addon-dialog-downloading", 2.0),
        withShot({"the kart installed", "", "[AddonsLoading] installed 'addon_zippy'", 120}, "addons-list-installed",
                 1.5),
        {"back to the main menu", "Escape", "switching to screen main.qvrgui", 40},
    };
    road.insert(road.end(), install.begin(), install.end());
    road.insert(road.end(), to_karts.begin(), to_karts.end());
    const std::vector<Step> race = {
        withShot(focusStep("the new kart", "Right", "item 'addon_zippy'"), "kart-selection", 0.5),
        {"the kart chosen: the race set-up", "Return", "switching to screen racesetup.qvrgui", 40},
        {"a race mode: the track list", "Return", "switching to screen tracks.qvrgui", 40},
        {"a track: its dialog", "Return", "[TrackInfoDialog] track '", 60, nullptr, "Clicked on track locked", "Right"},
        {"start", "Return", "[TrackInfoDialog] starting a race on '", 40},
        withShot({"the race under way", "", "World: Go!", 180}, "race", 1.0),
    };
    road.insert(road.end(), race.begin(), race.end());

    std::string output;
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--debug=gui", "--debug=misc", "--debug=addons", "--screensize", "1024x768", "--log=0"};
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.live_output = &output;
    options.timeout_seconds = 900;

    const std::string converter = (fs::path(data).parent_path() / "tools" / "xwd-to-png.py").string();
    size_t step = 0;
    size_t seen_before = 0, refused_before = 0, reports_before = 0, reports_at_send = 0;
    double step_started = -1.0, last_sent = -1.0, last_any_send = -10.0;
    double shot_due = -1.0;
    const char* pending_shot = nullptr;
    std::string failure;
    std::vector<std::string> shots_taken;
    // What the test did and when, for the failure messages.
    std::string journal;
    bool done = false;
    const double resend = 6.0;
    options.while_open = [&](const std::string& display, unsigned long window, double seconds)
    {
        if (pending_shot && seconds >= shot_due)
        {
            const std::string file = shots + "/" + pending_shot + ".png";
            const std::string command = "xwd -silent -root -display " + display + " | python3 " + converter + " " +
                                        file + " >/dev/null 2>&1";
            std::system(command.c_str());
            shots_taken.push_back(file);
            pending_shot = nullptr;
        }
        // The road is done once the last step's picture is taken.
        if (done)
            return pending_shot == nullptr;
        const Step& s = road[step];
        if (step_started < 0.0)
        {
            step_started = seconds;
            seen_before = step > 1 && *s.reached ? occurrences(output, s.reached) : 0;
            refused_before = s.refused ? occurrences(output, s.refused) : 0;
            reports_before = occurrences(output, FOCUS_REPORT);
        }
        const size_t reports = occurrences(output, FOCUS_REPORT);
        const std::string focus = reports > reports_before ? lastFocusLine(output) : "";
        const bool arrived = s.focus ? focus.find(s.focus) != std::string::npos
                                     : occurrences(output, s.reached) > seen_before;
        if (arrived)
        {
            journal += std::to_string((int)seconds) + " s: reached " + s.what + "\n";
            if (s.shot)
            {
                pending_shot = s.shot;
                shot_due = seconds + s.shot_delay;
            }
            if (++step == road.size())
            {
                done = true;
                return pending_shot == nullptr;
            }
            step_started = -1.0;
            last_sent = -1.0;
            return false;
        }
        if (seconds - step_started > s.deadline)
        {
            failure = "step " + std::to_string(step + 1) + ": no sign of " + s.what + " after " +
                      std::to_string((int)s.deadline) + " s";
            return true;
        }
        // No keys while a screenshot is due: the picture shows what the step reached.
        if (!*s.keys || pending_shot)
            return false;
        if (seconds - last_any_send < 1.0)
            return false;
        const std::string id = std::to_string(window);
        const auto send = [&](const std::string& keys)
        {
            last_sent = last_any_send = seconds;
            journal += std::to_string((int)seconds) + " s: " + keys + "\n";
            xdotool(display, "windowfocus --sync " + id);
            xdotool(display, "key --window " + id + " " + keys);
        };
        if (s.focus)
        {
            // One key per focus report: a new report answers the key, silence means it was lost.
            if (last_sent >= 0.0 && reports == reports_at_send && seconds - last_sent < resend)
                return false;
            reports_at_send = reports;
            const bool in_ribbon = !focus.empty() && focus.find("item ''") == std::string::npos;
            send(in_ribbon || !s.fix ? s.keys : s.fix);
            return false;
        }
        if (s.refused && occurrences(output, s.refused) > refused_before)
        {
            refused_before = occurrences(output, s.refused);
            send(s.fix);
            last_sent = seconds - resend + 2.0;
            return false;
        }
        if (last_sent < 0.0 || seconds - last_sent > resend)
            send(s.keys);
        return false;
    };
    const TestEnv::GameRun run = TestEnv::runGame(options);
    EXPECT_TRUE(failure.empty()) << failure << "\nsteps:\n" << journal << "output:\n" << run.output;
    ASSERT_TRUE(done) << "the road was not finished at step " << step + 1 << " (" << road[step].what
                      << ");\nsteps:\n" << journal << "output:\n" << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;

    // The archive was fetched once and the kart stays installed (closing the window saved it).
    EXPECT_EQ(1, server.hits("/dl/zippy.zip"));
    const fs::path addons = dirs.home() / "Quavaro" / "Addons";
    EXPECT_TRUE(fs::exists(addons / "karts" / "zippy" / "kart.xml"));
    EXPECT_FALSE(fs::exists(addons / "tmp" / "addon_zippy.zip"));
    const std::string installed = TestEnv::readFile(addons / "addons_installed.xml");
    EXPECT_NE(std::string::npos, installed.find("installed=\"true\"")) << installed;
    for (const std::string& file : shots_taken)
        EXPECT_TRUE(fs::exists(file)) << file;
}

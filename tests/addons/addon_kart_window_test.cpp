// A kart add-on in the real game's window, driven by another X client (xdotool) and served by a
// local add-ons server: the add-ons screen lists it, its dialog downloads it (slowly, so the
// progress shows) and installs it, kart selection offers it and a race starts with it. (Removal
// through the dialog is covered by the in-process add-on dialog tests.) Screenshots of the list,
// the dialog during the download, kart selection and the race go to the test's folder (or
// QUAVARO_TEST_SCREENSHOTS).
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/http_test_server.hpp"
#include "support/key_road.hpp"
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
using TestEnv::KeyStep;

/** A step moving the focus with `keys` until a report names `focus`. */
KeyStep focusStep(const char* what, const char* keys, const char* focus)
{
    return KeyStep{what, keys, "", 60, focus};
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
    const std::vector<KeyStep> to_addons = {
        focusStep("the main menu's lower row", "Down", "'menu_bottomrow'"),
        focusStep("the add-ons entry", "Right", "item 'addons'"),
        {"the add-ons screen", "Return", "switching to screen addons_screen.qvrgui", 40},
        focusStep("the list's first row", "Down", "'list_addons'"),
        {"the add-on dialog", "Return", "[AddonsLoading] opened for 'addon_zippy'", 40},
    };
    // From the main menu to kart selection.
    const std::vector<KeyStep> to_karts = {
        focusStep("the main menu's upper row", "Up", "'menu_toprow'"),
        focusStep("single race", "Left", "item 'new'"),
        {"kart selection", "Return", "switching to screen karts.qvrgui", 40},
    };

    std::vector<KeyStep> road = {
        {"the main menu", "", "switching to screen main.qvrgui", 180},
        // The list may have come before the main menu.
        KeyStep{"the add-ons list from the server", "", "[addons] Addons manager list downloaded", 120}.atLeast(1),
    };
    road.insert(road.end(), to_addons.begin(), to_addons.end());
    road.back() = road.back().withShot("addon-dialog", 1.0);
    road[road.size() - 3] = road[road.size() - 3].withShot("addons-list", 2.0);
    const std::vector<KeyStep> install = {
        focusStep("the install button", "Left", "item 'install'"),
        KeyStep{"the download", "Return", "[AddonsLoading] downloading", 40}.withShot("addon-dialog-downloading", 2.0),
        KeyStep{"the kart installed", "", "[AddonsLoading] installed 'addon_zippy'", 120}.withShot(
            "addons-list-installed", 1.5),
        {"back to the main menu", "Escape", "switching to screen main.qvrgui", 40},
    };
    road.insert(road.end(), install.begin(), install.end());
    road.insert(road.end(), to_karts.begin(), to_karts.end());
    const std::vector<KeyStep> race = {
        focusStep("the new kart", "Right", "item 'addon_zippy'").withShot("kart-selection", 0.5),
        {"the kart chosen: the race set-up", "Return", "switching to screen racesetup.qvrgui", 40},
        {"a race mode: the track list", "Return", "switching to screen tracks.qvrgui", 40},
        KeyStep{"a track: its dialog", "Return", "[TrackInfoDialog] track '", 60}.refusing("Clicked on track locked",
                                                                                           "Right"),
        {"start", "Return", "[TrackInfoDialog] starting a race on '", 40},
        KeyStep{"the race under way", "", "World: Go!", 180}.withShot("race", 1.0),
    };
    road.insert(road.end(), race.begin(), race.end());

    std::string output;
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--debug=gui", "--debug=misc", "--debug=addons", "--screensize", "1024x768", "--log=0"};
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.live_output = &output;
    options.timeout_seconds = 900;

    // The road is done once the last step's picture is taken.
    TestEnv::KeyRoad driver(road, &output);
    driver.setPictureFolder(shots);
    options.while_open = driver.callback();
    const TestEnv::GameRun run = TestEnv::runGame(options);
    EXPECT_TRUE(driver.failure().empty()) << driver.failure() << "\nsteps:\n" << driver.journal() << "output:\n"
                                          << run.output;
    ASSERT_TRUE(driver.done()) << "the road was not finished at " << driver.position() << ";\nsteps:\n"
                               << driver.journal() << "output:\n" << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;

    // The archive was fetched once and the kart stays installed (closing the window saved it).
    EXPECT_EQ(1, server.hits("/dl/zippy.zip"));
    const fs::path addons = dirs.home() / "Quavaro" / "Addons";
    EXPECT_TRUE(fs::exists(addons / "karts" / "zippy" / "kart.xml"));
    EXPECT_FALSE(fs::exists(addons / "tmp" / "addon_zippy.zip"));
    const std::string installed = TestEnv::readFile(addons / "addons_installed.xml");
    EXPECT_NE(std::string::npos, installed.find("installed=\"true\"")) << installed;
    for (const std::string& file : driver.pictures())
        EXPECT_TRUE(fs::exists(file)) << file;
}

// A kart add-on in the real game's window, driven by another X client (xdotool) and served by a
// local add-ons server. One run installs it: the add-ons screen lists it, its dialog downloads it
// (slowly, so the progress shows) and installs it, kart selection offers it and a race starts with
// it. Another starts with the kart installed (its files and the installed list as an install leaves
// them) and removes it through the dialog: the files go, the list says so and kart selection no
// longer offers it. QUAVARO_TEST_SCREENSHOTS names a folder that keeps pictures of the way (each
// picture costs many seconds on a loaded machine, so none is taken without it).
#include "support/game_dirs.hpp"
#include "support/game_process.hpp"
#include "support/http_test_server.hpp"
#include "support/key_road.hpp"
#include "support/kart_addon_archive.hpp"
#include "support/test_env.hpp"

#include "addons/zip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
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

/** The server's news and the list offering the kart "Zippy" (id "zippy") as `archive`. With
 *  `slowly`, the archive goes in small pieces over several seconds, so a dialog shows the
 *  download under way. */
void offerZippy(HttpTestServer& server, const std::string& archive, bool slowly)
{
    server.set("/dl/xml/news.xml", KartAddonArchive::news());
    server.set("/dl/xml/addons.xml",
               KartAddonArchive::list("zippy", "Zippy", server.url() + "/dl/zippy.zip", archive.size()));
    HttpTestServer::Answer answer;
    answer.body = archive;
    if (slowly)
    {
        answer.drip_ms = 100;
        answer.drip_bytes = archive.size() / 60 + 1;
    }
    server.set("/dl/zippy.zip", answer);
}

/** A remembered player who allowed the internet, with `server` as the add-ons server: the game
 *  opens on the main menu and fetches the list at once. The last track raced is the test track. */
void writeConfig(const TestEnv::GameDirs& dirs, const HttpTestServer& server)
{
    fs::create_directories(dirs.configDir());
    std::ofstream config(dirs.configDir() / "config.xml");
    ASSERT_TRUE(config.good());
    config << "<qvrconfig version=\"8\">\n"
              "    <default_player value=\"tester\" />\n"
              "    <AddonAndNews enable_internet=\"1\" server_addons=\"" << server.url() << "/dl/xml\" />\n"
              "    <Player name=\"tester\" guest=\"false\" use_frequency=\"0\" unique_id=\"1\" />\n"
           << TestEnv::LOWEST_GRAPHICS << TestEnv::TEST_TRACK_LAST_RACED << "</qvrconfig>\n";
}

/** From the main menu to the add-ons list, the dialog of its row (the only one) open. */
std::vector<KeyStep> toAddonDialog()
{
    return {
        focusStep("the main menu's lower row", "Down", "'menu_bottomrow'"),
        focusStep("the add-ons entry", "Right", "item 'addons'"),
        {"the add-ons screen", "Return", "switching to screen addons_screen.qvrgui", 40},
        // The list is the screen's last widget: Up reaches it at once from the top of the screen.
        focusStep("the list's row", "Up", "'list_addons'"),
        {"the add-on dialog", "Return", "[AddonsLoading] opened for 'addon_zippy'", 40},
    };
}

/** Escape back to the main menu. A second Escape there would quit the game, so the key goes again
 *  only after a long silence: on a loaded machine the game may act on the first one late. */
KeyStep escapeToMainMenu()
{
    return KeyStep{"back to the main menu", "Escape", "switching to screen main.qvrgui", 100}.resentAfter(40);
}

/** From the main menu to kart selection. */
std::vector<KeyStep> toKartSelection()
{
    return {
        focusStep("the main menu's upper row", "Up", "'menu_toprow'"),
        focusStep("single race", "Left", "item 'new'"),
        {"kart selection", "Return", "switching to screen karts.qvrgui", 40},
    };
}

/** The usual options of a driven run: the GUI, misc and add-ons logs, a 640x480 window (the
 *  software renderer draws its frames quicker than larger ones) and the test track. */
TestEnv::GameRunOptions drivenRun(const TestEnv::GameDirs& dirs, std::string* output, TestEnv::KeyRoad& driver)
{
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--debug=gui", "--debug=misc", "--debug=addons", "--screensize", "640x480", "--log=0"};
    for (const std::string& arg : TestEnv::testTrackArgs())
        options.args.push_back(arg);
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.live_output = output;
    options.timeout_seconds = 900;
    options.while_open = driver.callback();
    return options;
}
} // namespace

TEST(AddonKartWindow, InstallPickAndRaceAKartFromTheAddonsServer)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const std::string data = TestEnv::repositoryDataDir();
    const TestEnv::GameDirs dirs(fs::path(data).parent_path().string());
    const std::string shots = TestEnv::keptPictureFolder();

    HttpTestServer server;
    offerZippy(server, KartAddonArchive::build("bruno", "Zippy"), /*slowly*/ true);
    ASSERT_NO_FATAL_FAILURE(writeConfig(dirs, server));

    std::vector<KeyStep> road = {
        {"the main menu", "", "switching to screen main.qvrgui", 180},
        // The list may have come before the main menu.
        KeyStep{"the add-ons list from the server", "", "[addons] Addons manager list downloaded", 120}.atLeast(1),
    };
    const std::vector<KeyStep> to_addons = toAddonDialog();
    road.insert(road.end(), to_addons.begin(), to_addons.end());
    road.back() = road.back().withShot("addon-dialog", 1.0);
    // The list's picture once its row has the focus: the screen is drawn by then (a picture soon
    // after the switch may still show the main menu on a loaded machine).
    road[road.size() - 2] = road[road.size() - 2].withShot("addons-list", 1.0);
    const std::vector<KeyStep> install = {
        focusStep("the install button", "Left", "item 'install'"),
        KeyStep{"the download", "Return", "[AddonsLoading] downloading", 40}.withShot("addon-dialog-downloading", 2.0),
        KeyStep{"the kart installed", "", "[AddonsLoading] installed 'addon_zippy'", 120}.withShot(
            "addons-list-installed", 1.5),
        escapeToMainMenu(),
    };
    road.insert(road.end(), install.begin(), install.end());
    const std::vector<KeyStep> to_karts = toKartSelection();
    road.insert(road.end(), to_karts.begin(), to_karts.end());
    const std::vector<KeyStep> race = {
        focusStep("the new kart", "Right", "item 'addon_zippy'").withShot("kart-selection", 0.5),
        {"the kart chosen: the race set-up", "Return", "switching to screen racesetup.qvrgui", 40},
        {"a race mode: the track list", "Return", "switching to screen tracks.qvrgui", 40},
        KeyStep{"a track: its dialog", "Return", "[TrackInfoDialog] track '", 60}.refusing("Clicked on track locked",
                                                                                           "Right"),
        {"start", "Return", std::string("[TrackInfoDialog] starting a race on '") + TestEnv::TEST_TRACK + "'", 40},
        KeyStep{"the race under way", "", "World: Go!", 180}.withShot("race", 1.0),
    };
    road.insert(road.end(), race.begin(), race.end());

    // The road is done once the last step's picture is taken.
    std::string output;
    TestEnv::KeyRoad driver(road, &output);
    driver.setPictureFolder(shots);
    const TestEnv::GameRun run = TestEnv::runGame(drivenRun(dirs, &output, driver));
    std::printf("steps:\n%s", driver.journal().c_str()); // how long each took, on a slow machine too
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

TEST(AddonKartWindow, UninstallAnInstalledKartThroughItsDialog)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const std::string data = TestEnv::repositoryDataDir();
    const TestEnv::GameDirs dirs(fs::path(data).parent_path().string());
    const std::string shots = TestEnv::keptPictureFolder();

    HttpTestServer server;
    const std::string archive = KartAddonArchive::build("bruno", "Zippy");
    offerZippy(server, archive, /*slowly*/ false);
    ASSERT_NO_FATAL_FAILURE(writeConfig(dirs, server));

    // "Zippy" installed as an install leaves it: the archive unpacked into its folder and the
    // installed list naming it at the server's revision (so its dialog offers no update).
    const fs::path addons = dirs.home() / "Quavaro" / "Addons";
    const fs::path kart_dir = addons / "karts" / "zippy";
    fs::create_directories(kart_dir);
    const fs::path zip = dirs.tmp().path() / "zippy.zip";
    {
        std::ofstream out(zip, std::ios::binary);
        out << archive;
    }
    std::string error;
    ASSERT_TRUE(extract_zip(zip.string(), kart_dir.string(), &error)) << error;
    ASSERT_TRUE(fs::exists(kart_dir / "kart.xml"));
    {
        std::ofstream list(addons / "addons_installed.xml");
        list << "<?xml version=\"1.0\"?>\n<addons  xmlns='http://quavaro.invalid/addons'>\n"
                "  <kart name=\"Zippy\" id=\"zippy\" designer=\"\" status=\"1\" date=\"1700000000\" installed=\"true\" "
                "installed-revision=\"1\" size=\"" << archive.size() << "\" icon-revision=\"0\" icon-name=\"\"/>\n"
                "</addons>\n";
        ASSERT_TRUE(list.good());
    }

    // Every kart the ribbon shows after the removal, gathered by moving right until an item
    // comes round again (the kart ribbon wraps).
    std::vector<std::string> offered;
    const TestEnv::Steer every_kart = [&offered](const TestEnv::FocusReport& focus, int answered) -> const char*
    {
        // The ribbon's rows report as "karts_row0", "karts_row1"...
        if (answered == 0 || !focus.known || focus.id.rfind("karts_row", 0) != 0)
            return "Right";
        if (std::find(offered.begin(), offered.end(), focus.item) != offered.end())
            return nullptr;
        offered.push_back(focus.item);
        return "Right";
    };

    std::vector<KeyStep> road = {
        {"the main menu", "", "switching to screen main.qvrgui", 180},
        KeyStep{"the add-ons list from the server", "", "[addons] Addons manager list downloaded", 120}.atLeast(1),
    };
    // The installed kart is offered at first: the seeded state is one the game takes for installed.
    const std::vector<KeyStep> to_karts = toKartSelection();
    road.insert(road.end(), to_karts.begin(), to_karts.end());
    // (Left: it comes last but for the random kart, and the ribbon wraps.)
    road.push_back(focusStep("the installed kart", "Left", "item 'addon_zippy'").withShot("kart-selection-before", 0.5));
    road.push_back(escapeToMainMenu());
    const std::vector<KeyStep> to_addons = toAddonDialog();
    road.insert(road.end(), to_addons.begin(), to_addons.end());
    road.back() = road.back().withShot("addon-dialog-installed", 1.0);
    const std::vector<KeyStep> uninstall = {
        focusStep("the uninstall button", "Left", "item 'uninstall'"),
        // Again after a long silence only: a second Return would open the dialog again.
        KeyStep{"the kart removed", "Return", "[AddonsLoading] uninstalled 'addon_zippy'", 100}
            .resentAfter(40)
            .withShot("addons-list-uninstalled", 1.5),
        escapeToMainMenu(),
    };
    road.insert(road.end(), uninstall.begin(), uninstall.end());
    road.insert(road.end(), to_karts.begin(), to_karts.end());
    KeyStep gather{"every kart of the ribbon", "", "", 90};
    gather.steer = every_kart;
    road.push_back(gather.withShot("kart-selection-after", 0.5));

    std::string output;
    TestEnv::KeyRoad driver(road, &output);
    driver.setPictureFolder(shots);
    const TestEnv::GameRun run = TestEnv::runGame(drivenRun(dirs, &output, driver));
    std::printf("steps:\n%s", driver.journal().c_str()); // how long each took, on a slow machine too
    EXPECT_TRUE(driver.failure().empty()) << driver.failure() << "\nsteps:\n" << driver.journal() << "output:\n"
                                          << run.output;
    ASSERT_TRUE(driver.done()) << "the road was not finished at " << driver.position() << ";\nsteps:\n"
                               << driver.journal() << "output:\n" << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;

    // The ribbon went round the shipped karts without the removed one.
    std::string seen;
    for (const std::string& item : offered)
        seen += " " + item;
    EXPECT_GE(offered.size(), 2u) << seen;
    EXPECT_EQ(offered.end(), std::find(offered.begin(), offered.end(), "addon_zippy")) << seen;
    EXPECT_NE(offered.end(), std::find(offered.begin(), offered.end(), "bruno")) << seen;

    // The files are gone and the installed list says so; nothing was downloaded.
    EXPECT_FALSE(fs::exists(kart_dir));
    const std::string installed = TestEnv::readFile(addons / "addons_installed.xml");
    EXPECT_NE(std::string::npos, installed.find("id=\"zippy\"")) << installed;
    EXPECT_NE(std::string::npos, installed.find("installed=\"false\"")) << installed;
    EXPECT_EQ(std::string::npos, installed.find("installed=\"true\"")) << installed;
    EXPECT_EQ(0, server.hits("/dl/zippy.zip"));
    for (const std::string& file : driver.pictures())
        EXPECT_TRUE(fs::exists(file)) << file;
}

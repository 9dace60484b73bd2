// Clicks on list rows in the real game's window, sent by another X client (xdotool): the lobby's
// players, the add-ons screen's karts and its tracks. One click on a row only selects it; a second
// click on the selected row (a double click) chooses it.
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
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using TestEnv::KeyStep;

/** The rectangle of a list on screen, as the game's GUI log last reported it. */
struct ListRect
{
    bool found = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

ListRect lastListRect(const std::string& output, const std::string& id)
{
    ListRect r;
    const std::string mark = "[ListWidget] list '" + id + "' at ";
    const size_t at = output.rfind(mark);
    if (at == std::string::npos)
        return r;
    static const std::regex numbers("(-?\\d+),(-?\\d+) (-?\\d+),(-?\\d+)");
    const std::string line = output.substr(at + mark.size(), output.find('\n', at) - at - mark.size());
    std::smatch m;
    if (!std::regex_search(line, m, numbers))
        return r;
    r.found = true;
    r.x0 = std::stoi(m[1]);
    r.y0 = std::stoi(m[2]);
    r.x1 = std::stoi(m[3]);
    r.y1 = std::stoi(m[4]);
    return r;
}

/**
 * A step's driver that clicks with the left button on the first row of a list, once or twice in
 * quick succession (a double click), where the game last reported the list. A click the game has
 * not answered goes again after a while, never within the engine's half second in which a click on
 * the selected row counts as a second one.
 */
class RowClicker
{
public:
    RowClicker(const std::string* output, std::string list, int clicks)
        : m_output(output), m_list(std::move(list)), m_clicks(clicks)
    {
    }

    bool operator()(const std::string& display, unsigned long window, double seconds, bool arrived)
    {
        if (m_first < 0.0)
            m_first = seconds;
        if (arrived || seconds - m_first < WAIT_FIRST || (m_sent > 0 && seconds - m_last < AGAIN))
            return true;
        const ListRect r = lastListRect(*m_output, m_list);
        if (!r.found)
            return true;
        m_last = seconds;
        m_sent++;
        const std::string w = std::to_string(window);
        // A few pixels below the list's top edge: inside its first row, whatever the row height.
        const int x = (r.x0 + r.x1) / 2, y = r.y0 + 6;
        if (!TestEnv::xdotool(display, "mousemove --window " + w + " " + std::to_string(x) + " " + std::to_string(y)))
            return false;
        return TestEnv::xdotool(display, m_clicks > 1 ? "click --window " + w + " --repeat 2 --delay 80 1"
                                                      : "click --window " + w + " 1");
    }

private:
    /** Lets the screen draw before the first click. */
    static constexpr double WAIT_FIRST = 1.0;
    /** A click without answer goes again after this long. */
    static constexpr double AGAIN = 4.0;
    const std::string* m_output;
    std::string m_list;
    int m_clicks;
    double m_first = -1.0, m_last = 0.0;
    int m_sent = 0;
};

KeyStep focusStep(const char* what, const char* keys, const char* focus)
{
    return KeyStep{what, keys, "", 60, focus};
}

/** The report of a row the engine selected: a click on it; "\n" keeps "selected again" apart. */
std::string selected(const std::string& list)
{
    return "[EventHandler] list '" + list + "' row 0 selected\n";
}
} // namespace

TEST(ListClickWindow, OneClickSelectsARowAndASecondClickOnThatRowChoosesIt)
{
    ASSERT_EQ(0, std::system("command -v xdotool >/dev/null 2>&1")) << "xdotool is missing (tools/install-deps.sh)";
    const std::string data = TestEnv::repositoryDataDir();
    const TestEnv::GameDirs dirs(fs::path(data).parent_path().string());

    // An add-ons server offering a kart and a track (only their dialogs open here).
    HttpTestServer server;
    server.set("/dl/xml/news.xml", KartAddonArchive::news());
    server.set("/dl/xml/addons.xml",
               "<addons>\n"
               "  <kart name=\"Zippy\" id=\"zippy\" designer=\"\" revision=\"1\" format=\"2\" status=\"1\" "
               "rating=\"2.5\" date=\"1700000000\" size=\"1000\" file=\"" + server.url() +
                   "/dl/zippy.zip\" description=\"A test kart.\"/>\n"
                   "  <track name=\"Dunes\" id=\"dunes\" designer=\"\" revision=\"1\" format=\"5\" status=\"1\" "
                   "rating=\"2.5\" date=\"1700000000\" size=\"1000\" file=\"" +
                   server.url() + "/dl/dunes.zip\" description=\"A test track.\"/>\n</addons>\n");
    // A player who is not remembered: the game opens on the lobby.
    fs::create_directories(dirs.configDir());
    {
        std::ofstream config(dirs.configDir() / "config.xml");
        ASSERT_TRUE(config.good());
        config << "<qvrconfig version=\"8\">\n"
                  "    <AddonAndNews enable_internet=\"1\" server_addons=\"" << server.url() << "/dl/xml\" />\n"
                  "    <Player name=\"tester\" guest=\"false\" use_frequency=\"0\" unique_id=\"1\" />\n"
               << TestEnv::LOWEST_GRAPHICS << "</qvrconfig>\n";
    }

    std::string output;
    RowClicker lobby_once(&output, "gameslots", 1), lobby_twice(&output, "gameslots", 2);
    RowClicker karts_once(&output, "list_addons", 1), karts_twice(&output, "list_addons", 2);
    RowClicker tracks_once(&output, "list_addons", 1), tracks_twice(&output, "list_addons", 2);
    // Down from the add-ons list leaves it and wraps to the top of the screen, then to the tabs.
    KeyStep to_tabs{"the tabs", "", "", 60};
    to_tabs.steer = [](const TestEnv::FocusReport& focus, int answered) -> const char*
    { return answered > 0 && focus.known && focus.id == "category" ? nullptr : "Down"; };
    const std::vector<KeyStep> road = {
        KeyStep{"the lobby's list", "", "[ListWidget] list 'gameslots' at", 180}.atLeast(1),
        KeyStep{"one click on the player: selected", "", selected("gameslots"), 60}
            .drivenBy(std::ref(lobby_once))
            .withShot("lobby-row-selected", 1.0),
        KeyStep{"a double click on the player: the main menu", "", "switching to screen main.qvrgui", 60}.drivenBy(
            std::ref(lobby_twice)),
        KeyStep{"the add-ons list from the server", "", "[addons] Addons manager list downloaded", 120}.atLeast(1),
        focusStep("the main menu's lower row", "Down", "'menu_bottomrow'"),
        focusStep("the add-ons entry", "Right", "item 'addons'"),
        {"the add-ons screen", "Return", "switching to screen addons_screen.qvrgui", 40},
        KeyStep{"the add-ons list", "", "[ListWidget] list 'list_addons' at", 60}.atLeast(1),
        KeyStep{"one click on the kart: selected", "", selected("list_addons"), 60}.drivenBy(std::ref(karts_once)),
        KeyStep{"a double click on the kart: its dialog", "", "[AddonsLoading] opened for 'addon_zippy'", 60}
            .drivenBy(std::ref(karts_twice)),
        {"the dialog closed", "Escape", "[AddonsLoading] closed", 40},
        to_tabs,
        focusStep("the tracks tab", "Right", "item 'tab_track'"),
        KeyStep{"one click on the track: selected", "", selected("list_addons"), 60}
            .drivenBy(std::ref(tracks_once))
            .withShot("addons-track-selected", 1.0),
        KeyStep{"a double click on the track: its dialog", "", "[AddonsLoading] opened for 'addon_dunes'", 60}
            .drivenBy(std::ref(tracks_twice)),
    };

    TestEnv::KeyRoad driver(road, &output);
    driver.setPictureFolder(TestEnv::keptPictureFolder()); // pictures only when asked for
    TestEnv::GameRunOptions options;
    options.cwd = dirs.home().string();
    options.args = {"--debug=gui", "--debug=addons", "--screensize", "640x480", "--log=0"};
    options.detect_leaks = false; // see GameRunOptions: runs whose window is closed
    options.live_output = &output;
    options.timeout_seconds = 900;
    options.while_open = driver.callback();
    const TestEnv::GameRun run = TestEnv::runGame(options);
    std::printf("steps:\n%s", driver.journal().c_str());
    EXPECT_TRUE(driver.failure().empty()) << driver.failure() << "\nsteps:\n" << driver.journal() << "output:\n"
                                          << run.output;
    ASSERT_TRUE(driver.done()) << "the road was not finished at " << driver.position() << ";\nsteps:\n"
                               << driver.journal() << "output:\n" << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;

    // Each choice came from the engine's "selected again" of the second click, after the first
    // click's "selected": never from a first click.
    const std::string& out = run.output;
    const auto after = [&](const std::string& earlier, const std::string& later, size_t from)
    {
        const size_t a = out.find(earlier, from);
        const size_t b = out.find(later, from);
        return a != std::string::npos && b != std::string::npos && a < b;
    };
    const std::string again_lobby = "[EventHandler] list 'gameslots' row 0 selected again";
    const std::string again_addons = "[EventHandler] list 'list_addons' row 0 selected again";
    EXPECT_TRUE(after(selected("gameslots"), again_lobby, 0)) << out;
    EXPECT_TRUE(after(again_lobby, "switching to screen main.qvrgui", 0)) << out;
    const size_t screen = out.find("switching to screen addons_screen.qvrgui");
    ASSERT_NE(std::string::npos, screen);
    EXPECT_TRUE(after(selected("list_addons"), again_addons, screen)) << out;
    EXPECT_TRUE(after(again_addons, "[AddonsLoading] opened for 'addon_zippy'", screen)) << out;
    const size_t tracks = out.find("item 'tab_track'", screen);
    ASSERT_NE(std::string::npos, tracks);
    EXPECT_TRUE(after(selected("list_addons"), again_addons, tracks)) << out;
    EXPECT_TRUE(after(again_addons, "[AddonsLoading] opened for 'addon_dunes'", tracks)) << out;
}

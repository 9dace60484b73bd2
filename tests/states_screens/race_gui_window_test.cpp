// The race display drawn by the game's frame in a real OpenGL window under Xvfb: split-screen races
// of two and three players on a shipped track (timer, mini-map with markers, rank, lap and
// speedometer in every viewport, the fourth quarter black with three players, the start
// sequence), the marker texture's orientation and the lightning flash. The pictures are kept for a
// person to look at.
#include "states_screens/race_gui.hpp"

#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/scalable_font.hpp"
#include "items/powerup.hpp"
#include "items/powerup_manager.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "race/race_manager.hpp"
#include "race/race_test_doubles.hpp"
#include "states_screens/race_gui_draw.hpp"
#include "states_screens/race_gui_window_env.hpp"
#include "states_screens/state_manager.hpp"
#include "support/hebrew_translations.hpp"
#include "support/test_env.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/track.hpp"
#include "utils/translation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace irr;
namespace fs = std::filesystem;

namespace
{
using HudWindow::Picture;
using HudWindow::WindowRace;

/** The pixels of `area` (clipped to the picture) whose colour differs by more than 40 in one
 *  channel between two pictures of one size. */
int changedPixels(const Picture& a, const Picture& b, core::recti area,
                  const std::vector<core::recti>& except = {})
{
    area.clipAgainst(core::recti(0, 0, a.w, a.h));
    int n = 0;
    for (int y = area.UpperLeftCorner.Y; y < area.LowerRightCorner.Y; y++)
        for (int x = area.UpperLeftCorner.X; x < area.LowerRightCorner.X; x++)
        {
            if (std::any_of(except.begin(), except.end(),
                            [&](const core::recti& r) { return r.isPointInside(core::vector2di(x, y)); }))
                continue;
            n += a.differs(b, x, y) ? 1 : 0;
        }
    return n;
}

int area(const core::recti& r) { return r.getWidth() * r.getHeight(); }

/** A kart of the test race with the rail speed on its speedometer once the race runs and a
 *  powerup in hand. */
class DisplayKart : public HudWindow::MarkedKart
{
public:
    DisplayKart(unsigned int id, const std::string& ident, int start_position, float speed)
        : MarkedKart(id, ident, start_position), m_speed(speed), m_powerup(this)
    {
    }
    float getSpeed() const override
    {
        return World::m_world && World::m_world->getPhase() >= WorldStatus::PHASE_GO ? m_speed : 0.0f;
    }
    Powerup* getPowerup() override { return &m_powerup; }
    const Powerup* getPowerup() const override { return &m_powerup; }

private:
    float m_speed;
    Powerup m_powerup;
};

/** A race of display karts, each a little slower than the one before it, with cakes and bowling
 *  balls in hand. */
class DisplayRace : public HudWindow::RailDisplayRace
{
protected:
    float railSpeed(int index) const override { return 24.0f - 1.5f * (float)index; }
    HudWindow::MarkedKart* makeKart(const std::string& ident, int index) override
    {
        DisplayKart* kart = new DisplayKart((unsigned int)index, ident, index + 1, railSpeed(index));
        kart->getPowerup()->set(index % 2 ? PowerupManager::POWERUP_CAKE : PowerupManager::POWERUP_BOWLING,
                                2 + index % 2);
        return kart;
    }
};

/** A race of place karts without track and with the game's race display. */
class BareDisplayRace : public RaceDoubles::BareRace
{
public:
    void init() override
    {
        BareRace::init();
        m_race_gui = new RaceGUI();
        m_race_gui->init();
    }
};

/** The rectangles where the race display draws its parts for the current race. */
struct Layout
{
    core::recti timer, map;
    std::vector<core::recti> speedometers, rank_laps;
};

Layout layoutOf(const RaceGUI* gui, int players)
{
    const int w = UserConfigParams::m_width, h = UserConfigParams::m_height;
    Layout out;
    const int timer_y = players == 3 ? h / 2 : 0;
    // The widths as the fonts measure the texts.
    gui::IGUIFont* font = GUIEngine::getFont();
    gui::IGUIFont* line_font = players > 2 ? GUIEngine::getSmallFont() : font;
    auto width = [](gui::IGUIFont* f, const core::stringw& text) { return (int)f->getDimension(text.c_str()).Width; };
    out.timer = core::recti(w - width(font, L"99:99:99") - 10, timer_y + 10, w, timer_y + 50);
    const int lines_w = std::max({width(font, _("Lap")), width(line_font, L"9/9") + 26, width(line_font, _("Rank"))});
    const RaceGUI::Layout& l = gui->getLayout();
    out.map = core::recti(l.map_left, h - l.map_bottom - l.map_height, l.map_left + l.map_width, h - l.map_bottom);
    for (const Camera* camera : Camera::m_all_cameras)
    {
        const core::recti& vp = camera->getViewport();
        const core::vector2df s = camera->getScaling() * (float(vp.getWidth()) / 800.0f);
        const int W = int(128.0f * std::min(s.X, s.Y));
        const int X = vp.LowerRightCorner.X - W - int(24.0f * s.X);
        const int Y = vp.LowerRightCorner.Y - int(10.0f * s.Y);
        out.speedometers.push_back(core::recti(X, Y - W, X + W, Y));
        // Below the timer where the timer shares the viewport's corner.
        const int top = vp.UpperLeftCorner.Y + (vp.UpperLeftCorner.Y == 0 && vp.LowerRightCorner.X == w && players != 3
                                                    ? 50
                                                    : 0);
        out.rank_laps.push_back(
            core::recti(vp.LowerRightCorner.X - lines_w - 10, top, vp.LowerRightCorner.X, top + 110));
    }
    return out;
}

class RaceGUIWindow : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
    }
};
} // namespace

// Every viewport shows its speedometer and its rank and lap lines, the screen its timer and its
// mini-map with a marker on each kart: each where the layout puts it, against the same frame
// drawn without the display. With three players the fourth quarter is black but for the timer, the
// map and the icon column. The start sequence (referee, "Ready", "Set", "Go" with the icon column and powerups)
// and the middle of the race are kept as pictures.
TEST_P(RaceGUIWindow, EveryViewportShowsItsDisplayFromTheStartToTheMiddleOfTheRace)
{
    const int players = GetParam();
    WindowRace<DisplayRace> game;
    ASSERT_TRUE(game.ok());
    DisplayRace* world = game.start("meadow", 5, players, 2);
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    ASSERT_EQ((size_t)players, Camera::m_all_cameras.size());
    auto* gui = dynamic_cast<RaceGUI*>(world->getRaceGUI());
    ASSERT_NE(nullptr, gui);
    const std::string name = std::to_string(players) + "_players_";

    // The start: the referee comes down with "Ready", then "Set".
    for (WorldStatus::Phase phase : {WorldStatus::PHASE_READY, WorldStatus::PHASE_SET})
    {
        ASSERT_TRUE(game.runUntil([&] { return world->getPhase() == phase; }, 20.0f))
            << "the race did not reach phase " << phase << " in 20 s of race time (now " << world->getPhase()
            << ")";
        // Half a second into the phase, with the referee on his way down.
        game.runUntil([] { return false; }, 0.5f);
        ASSERT_EQ(phase, world->getPhase());
        const Picture with = game.frame(true);
        game.keep(name + (phase == WorldStatus::PHASE_READY ? "ready" : "set"));
        const Picture without = game.frame(false);
        ASSERT_GT(with.w, 0) << "no screenshot";
        const int w = with.w, h = with.h;
        // The title is centred on the screen; no race parts yet (no speedometer, where the title
        // does not reach).
        const core::recti title(w / 2 - 120, h / 2 - 50, w / 2 + 120, h / 2 + 50);
        EXPECT_GT(changedPixels(with, without, title), 100) << "no start text in the middle of the screen";
        for (const core::recti& r : layoutOf(gui, players).speedometers)
            EXPECT_EQ(0, changedPixels(with, without, r, {title})) << "a speedometer before the start";
    }

    auto checkRaceParts = [&](const std::string& when)
    {
        SCOPED_TRACE(when);
        const Picture with = game.frame(true);
        game.keep(name + when);
        const Picture without = game.frame(false);
        ASSERT_GT(with.w, 0) << "no screenshot";
        ASSERT_EQ(with.w, without.w);
        const Layout l = layoutOf(gui, players);
        EXPECT_GT(changedPixels(with, without, l.timer), 60) << "the timer";
        EXPECT_GT(changedPixels(with, without, l.map), area(l.map) / 10) << "the mini-map";
        for (size_t v = 0; v < l.speedometers.size(); v++)
        {
            SCOPED_TRACE("viewport " + std::to_string(v));
            // The dial's frame, bar and number (the middle is clear).
            EXPECT_GT(changedPixels(with, without, l.speedometers[v]), area(l.speedometers[v]) / 8)
                << "the speedometer";
            EXPECT_GT(changedPixels(with, without, l.rank_laps[v]), 80) << "the rank and lap lines";
            // The speed number stays in its viewport: nothing of it in the view to its right
            // (the centred "Go!" may reach there).
            const core::recti& vp = Camera::m_all_cameras[v]->getViewport();
            const core::recti& dial = l.speedometers[v];
            const core::recti right(vp.LowerRightCorner.X, dial.UpperLeftCorner.Y, vp.LowerRightCorner.X + 30,
                                    dial.LowerRightCorner.Y);
            const bool view_to_the_right =
                std::any_of(Camera::m_all_cameras.begin(), Camera::m_all_cameras.end(),
                            [&](const Camera* c) { return c->getViewport().isRectCollided(right); });
            if (view_to_the_right)
                EXPECT_EQ(0, changedPixels(with, without, right,
                                           {core::recti(with.w / 2 - 120, with.h / 2 - 50, with.w / 2 + 120,
                                                        with.h / 2 + 50)}))
                    << "the speedometer runs into the next viewport";
        }

        // The markers: hiding the karts from the map changes it only where their markers are,
        // and at each of them.
        std::vector<core::recti> markers;
        const int lower_y = with.h - gui->getLayout().map_bottom;
        for (unsigned int i = 0; i < world->getNumKarts(); i++)
        {
            Vec3 at;
            world->getTrack()->mapPoint2MiniMap(world->getKart(i)->getXYZ(), &at);
            const bool player = world->getKart(i)->getController()->isPlayerController();
            const int half = (player ? gui->getLayout().marker_player_size : gui->getLayout().marker_ai_size) / 2;
            markers.push_back(core::recti(l.map.UpperLeftCorner.X + int(at.getX()) - half,
                                          lower_y - int(at.getY()) - half,
                                          l.map.UpperLeftCorner.X + int(at.getX()) + half + 1,
                                          lower_y - int(at.getY()) + half + 1));
            static_cast<DisplayKart*>(world->getKart(i))->m_hidden = true;
        }
        const Picture no_markers = game.frame(true);
        for (unsigned int i = 0; i < world->getNumKarts(); i++)
            static_cast<DisplayKart*>(world->getKart(i))->m_hidden = false;
        int outside = 0;
        for (int y = l.map.UpperLeftCorner.Y; y < l.map.LowerRightCorner.Y; y++)
            for (int x = l.map.UpperLeftCorner.X; x < l.map.LowerRightCorner.X; x++)
            {
                const bool in_marker = std::any_of(markers.begin(), markers.end(), [&](const core::recti& m) {
                    return m.isPointInside(core::vector2di(x, y));
                });
                if (!in_marker)
                    outside += changedPixels(with, no_markers, core::recti(x, y, x + 1, y + 1));
            }
        EXPECT_EQ(0, outside) << "the map changed away from the markers";
        for (size_t i = 0; i < markers.size(); i++)
            EXPECT_GT(changedPixels(with, no_markers, markers[i]), area(markers[i]) / 5) << "the marker of kart " << i;

        if (players == 3)
        {
            // The quarter no viewport covers: black, but for the timer, the map (with markers that
            // may stand out of its edge) and the icon column that move into it, and the start's
            // title reaching in from the middle.
            const int W = with.w, H = with.h;
            const int icon = RaceGUIBase::iconSizes(W, H, (int)world->getNumKarts(), H - (H / 2 + 20)).Width;
            const core::recti column(W / 2, H / 2, W / 2 + 10 + icon + 8, H);
            const core::recti title(W / 2 - 120, H / 2 - 50, W / 2 + 120, H / 2 + 50);
            int black = 0, total = 0, black_without = 0;
            for (int y = H / 2; y < H; y++)
                for (int x = W / 2; x < W; x++)
                {
                    const core::vector2di p(x, y);
                    if (l.timer.isPointInside(p) || l.map.isPointInside(p) || column.isPointInside(p) ||
                        title.isPointInside(p) ||
                        std::any_of(markers.begin(), markers.end(),
                                    [&](const core::recti& m) { return m.isPointInside(p); }))
                        continue;
                    total++;
                    black += with.black(x, y) ? 1 : 0;
                    black_without += without.black(x, y) ? 1 : 0;
                }
            EXPECT_EQ(total, black) << "the fourth quarter is not black";
            EXPECT_LT(black_without, total / 2) << "the fourth quarter is black without the display too";
        }
    };

    ASSERT_TRUE(game.runUntil([&] { return world->getPhase() >= WorldStatus::PHASE_GO; }, 20.0f))
        << "no \"Go\" in 20 s of race time (phase " << world->getPhase() << ")";
    game.runUntil([] { return false; }, 0.3f);
    checkRaceParts("go");

    // The middle of the first lap: the karts have spread along the track.
    const float half_lap = QuadGraph::m_quad_graph->getLapLength() / 2.0f;
    ASSERT_TRUE(game.runUntil([&] { return world->getDistanceDownTrackForKart(0) > half_lap; }, 60.0f))
        << "the leading kart did not reach half a lap (" << half_lap << " m) in 60 s of race time";
    ASSERT_LT(world->getPhase(), WorldStatus::PHASE_RESULT_DISPLAY);
    checkRaceParts("mid_race");
}

INSTANTIATE_TEST_SUITE_P(SplitScreen, RaceGUIWindow, ::testing::Values(2, 3),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Players";
                         });

namespace
{
/** Copies a shipped kart to `dir`/`ident` with its mini-map icon replaced by `minimap` (none when
 *  empty) and its colour by `rgb`. */
void fixtureKart(const fs::path& dir, const std::string& ident, const std::string& minimap, const std::string& rgb)
{
    const fs::path to = dir / ident;
    fs::create_directories(to);
    fs::copy(TestEnv::repositoryDataDir() + "/karts/pim", to, fs::copy_options::recursive);
    std::string xml = TestEnv::readFile((to / "kart.xml").string());
    const std::string icon = "minimap-icon-file=\"pim-minimap.png\"";
    const size_t at = xml.find(icon);
    ASSERT_NE(std::string::npos, at) << "the shipped kart changed: no " << icon;
    xml.replace(at, icon.size(), minimap.empty() ? std::string() : "minimap-icon-file=\"" + minimap + "\"");
    const std::string colour = "rgb=\"1 0.55 0.1\"";
    const size_t c = xml.find(colour);
    ASSERT_NE(std::string::npos, c) << "the shipped kart changed: no " << colour;
    xml.replace(c, colour.size(), "rgb=\"" + rgb + "\"");
    std::ofstream(to / "kart.xml") << xml;
}

/** Lit (non-black) pixels of row y from x0 to x1. */
int litInRow(const std::vector<unsigned char>& rgb, int width, int y, int x0, int x1)
{
    int n = 0;
    for (int x = x0; x < x1; x++)
    {
        const unsigned char* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        n += p[0] + p[1] + p[2] > 96 ? 1 : 0;
    }
    return n;
}
} // namespace

// The marker texture is drawn into a render target, which OpenGL keeps bottom-up: a cell copied
// to the screen as the mini-map copies it shows the kart's mini-map icon the right way up (an
// arrow pointing up still points up), and a kart without icon gets a disc in its colour.
TEST(RaceGUIWindowMarkers, ACellShowsTheIconTheRightWayUpAndADiscInTheKartsColour)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    WindowRace<BareDisplayRace> game;
    ASSERT_TRUE(game.ok());
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    // An arrow pointing up: one pixel wide at the top, the cell's width at the bottom.
    const fs::path karts = game.dirs().home() / "fixture-karts";
    const int N = 64;
    ASSERT_NO_FATAL_FAILURE(fixtureKart(karts, "arrow", "arrow-minimap.png", "1 1 1"));
    ASSERT_NO_FATAL_FAILURE(fixtureKart(karts, "disc", "", "0.1 0.3 1"));
    {
        video::IImage* arrow = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(N, N));
        ASSERT_NE(nullptr, arrow);
        arrow->fill(video::SColor(0, 0, 0, 0));
        for (int y = 4; y < N - 4; y++)
        {
            const int half = (y - 4) / 2;
            for (int x = N / 2 - half; x <= N / 2 + half; x++)
                arrow->setPixel((u32)x, (u32)y, video::SColor(255, 255, 255, 255));
        }
        ASSERT_TRUE(driver->writeImageToFile(arrow, (karts / "arrow" / "arrow-minimap.png").string().c_str()));
        arrow->drop();
    }
    ASSERT_TRUE(kart_properties_manager->loadKart((karts / "arrow").string()));
    ASSERT_TRUE(kart_properties_manager->loadKart((karts / "disc").string()));
    ASSERT_NE(nullptr, kart_properties_manager->getKart("arrow")->getMinimapIcon());
    ASSERT_EQ(nullptr, kart_properties_manager->getKart("disc")->getMinimapIcon());

    race_manager->setNumLocalPlayers(1);
    race_manager->setNumPlayers(1);
    race_manager->setPlayerKart(0, RemoteKartInfo(0, "arrow", L"Ann", 0));
    race_manager->setNumKarts(2);
    race_manager->setAIKartList({"disc"});
    race_manager->setTrack("meadow");
    race_manager->setNumLaps(1);
    race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
    race_manager->startNew(false);
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    const RaceGUIBase* gui = World::m_world->getRaceGUI();
    ASSERT_NE(nullptr, gui);
    video::ITexture* marker = gui->getMarkerTexture();
    ASSERT_NE(nullptr, marker) << "no marker texture under OpenGL";
    const int S = gui->getMarkerCellSize();
    ASSERT_GT(S, 8);
    const std::string arrow_kart = race_manager->getKartIdent(0) == "arrow" ? "arrow" : "disc";
    const int arrow_cell = arrow_kart == "arrow" ? 0 : 1;

    // Each cell four times enlarged on a black screen, as the mini-map draws it.
    const int Z = 4 * S;
    driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
    for (int cell = 0; cell < 2; cell++)
        RaceGUIDraw::image(driver, marker, core::recti(cell * (Z + 8), 0, cell * (Z + 8) + Z, Z), nullptr, nullptr,
                           core::recti(cell * S, 0, (cell + 1) * S, S));
    const std::vector<unsigned char> rgb = TestEnv::readBackBuffer(driver, 2 * (Z + 8), Z);
    driver->endScene();
    const fs::path dir = TestEnv::pictureDir("QUAVARO_RACE_GUI_PICTURES", "race_gui_pictures");
    EXPECT_TRUE(TestEnv::savePicture(driver, rgb, 2 * (Z + 8), Z, (dir / "marker_cells.png").string()));
    const int width = 2 * (Z + 8);

    // The arrow's cell: narrow at the top, wide at the bottom.
    const int x0 = arrow_cell * (Z + 8), x1 = x0 + Z;
    const int top = litInRow(rgb, width, Z / 4, x0, x1);
    const int bottom = litInRow(rgb, width, Z * 3 / 4, x0, x1);
    EXPECT_GT(bottom, 0) << "the arrow's cell is empty";
    EXPECT_GT(bottom, 2 * top) << "the arrow points down: " << top << " lit pixels a quarter from the top, "
                               << bottom << " a quarter from the bottom";

    // The disc's cell: its colour in the middle, nothing in the corners.
    const int d0 = (1 - arrow_cell) * (Z + 8);
    const unsigned char* centre = &rgb[(size_t(Z / 2) * size_t(width) + size_t(d0 + Z / 2)) * 3];
    EXPECT_LT(centre[0], 60);
    EXPECT_GT(centre[1], 50);
    EXPECT_LT(centre[1], 110);
    EXPECT_GT(centre[2], 220);
    EXPECT_EQ(0, litInRow(rgb, width, 1, d0, d0 + Z / 6)) << "the disc reaches the cell's corner";
}

// A lightning flash brightens the race's picture, and once the display has run it down (one second)
// the next picture is the one without flash.
TEST(RaceGUIWindowFlash, BrightensTheFrameOnceAndIsGoneInTheNext)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    WindowRace<BareDisplayRace> game;
    ASSERT_TRUE(game.ok());
    race_manager->setNumLocalPlayers(1);
    race_manager->setNumPlayers(1);
    race_manager->setPlayerKart(0, RemoteKartInfo(0, "pim", L"Ann", 0));
    race_manager->setNumKarts(3);
    race_manager->setAIKartList({"kessa", "bruno"});
    race_manager->setTrack("meadow");
    race_manager->setNumLaps(1);
    race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
    race_manager->startNew(false);
    auto* world = static_cast<BareDisplayRace*>(World::m_world);
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    Camera::m_all_cameras.push_back(new Camera(0, world->getPlayerKart(0)));
    StateManager::get()->enterGameState();
    world->setPhase(WorldStatus::PHASE_RACE);
    RaceGUIBase* gui = world->getRaceGUI();

    // The icon column glides to its places a third of the way each frame: settled first.
    for (int i = 0; i < 20; i++)
        irr_driver->update(0.0f);
    const Picture before = game.frame(true);
    ASSERT_GT(before.w, 0) << "no screenshot";
    gui->startLightningFlash();
    const Picture flash = game.frame(true, 1.0f);
    game.keep("lightning_flash");
    EXPECT_EQ(0.0f, std::max(0.0f, gui->getLightning())) << "a second of display runs the flash out";
    const Picture after = game.frame(true);
    EXPECT_GT(flash.brightness(), before.brightness() + 40.0) << "the flash did not brighten the picture";
    EXPECT_NEAR(before.brightness(), after.brightness(), 1.0) << "the flash is still there a frame later";
    // Right of the icon column (whose players' frames pulse) the picture is the one before.
    EXPECT_EQ(0, changedPixels(before, after, core::recti(150, 0, before.w, before.h)));
}

// In Hebrew the rank and lap lines are aligned to the right side of their rectangle, which is the
// viewport's right edge: at 1920x1080 they end on the window's last column, and they show every
// column that the font draws for them away from any edge (no glyph reaches past its advance, so
// none is cut there). The timer above them is drawn left to right in both pictures.
TEST(RaceGUIWindowRightToLeft, TheRankAndLapLinesEndOnTheWindowsLastColumnWithEveryLetterWhole)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    TestEnv::HebrewTranslations hebrew;
    WindowRace<BareDisplayRace> game(1920, 1080);
    ASSERT_TRUE(game.ok());
    ASSERT_TRUE(translations->isRTLLanguage());
    race_manager->setNumLocalPlayers(1);
    race_manager->setNumPlayers(1);
    race_manager->setPlayerKart(0, RemoteKartInfo(0, "pim", L"Ann", 0));
    race_manager->setNumKarts(4);
    race_manager->setAIKartList({"kessa", "bruno", "tilly"});
    race_manager->setTrack("meadow");
    race_manager->setNumLaps(3);
    race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
    race_manager->startNew(false);
    auto* world = static_cast<BareDisplayRace*>(World::m_world);
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    AbstractKart* player = world->getPlayerKart(0);
    Camera::m_all_cameras.push_back(new Camera(0, player));
    StateManager::get()->enterGameState();
    world->setPhase(WorldStatus::PHASE_RACE);
    world->setKartPosition(player->getWorldKartId(), 2);
    world->kartInfo(player->getWorldKartId()).m_race_lap = 0;

    const Picture with = game.frame(true);
    game.keep("hebrew_rank_lap_1920x1080");
    const Picture without = game.frame(false);
    ASSERT_EQ(1920, with.w);
    ASSERT_EQ(1080, with.h);

    // The same texts drawn by the same fonts on the race's background, right-aligned to x = 960
    // (the timer left to right, 10 pixels left of it), as the display places them at x = 1920.
    auto* font = dynamic_cast<gui::ScalableFont*>(GUIEngine::getFont());
    ASSERT_NE(nullptr, font);
    const int line_h = (int)font->getDimension(L"X").Height;
    const int timer_w = (int)font->getDimension(L"99:99:99").Width;
    const int top = std::max(40, 10 + (int)font->getDimension(L"99:99:99").Height);
    const core::stringw lines[] = {_("Rank"), L"2/4", _("Lap"), L"1/3"};
    ASSERT_NE(core::stringw(L"Rank"), lines[0]) << "no Hebrew catalog";
    const int edge = 960;
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    const unsigned char* background = without.at(1500, 5);
    driver->beginScene(true, true, video::SColor(255, background[0], background[1], background[2]));
    const video::SColor white(255, 255, 255, 255);
    font->draw(L"00:00:00", core::recti(edge - timer_w - 10, 10, edge, 50), white, false, false, nullptr, true);
    for (int i = 0; i < 4; i++)
        font->draw(lines[i], core::recti(edge - 300, top + i * line_h, edge, 1080 + i * line_h), white, false, false,
                   nullptr, false);
    const std::vector<unsigned char> reference = TestEnv::readBackBuffer(driver, 1920, 1080);
    driver->endScene();
    const fs::path dir = TestEnv::pictureDir("QUAVARO_RACE_GUI_PICTURES", "race_gui_pictures");
    EXPECT_TRUE(TestEnv::savePicture(driver, reference, 1920, 1080, (dir / "hebrew_rank_lap_reference.png").string()));
    auto lit = [&](int x, int y) {
        const unsigned char* p = &reference[(size_t(y) * 1920 + size_t(x)) * 3];
        return std::abs(p[0] - background[0]) > 40 || std::abs(p[1] - background[1]) > 40 ||
               std::abs(p[2] - background[2]) > 40;
    };

    // Nothing of the texts at or right of their rectangles' side: what the window's edge would cut.
    const int bottom = top + 5 * line_h;
    int past_edge = 0;
    for (int y = 0; y < bottom; y++)
        for (int x = edge; x < edge + 40; x++)
            past_edge += lit(x, y) ? 1 : 0;
    EXPECT_EQ(0, past_edge) << "the font draws past the right side of a text's rectangle";

    // The window's top right corner shows the reference's texts column for column, ending where
    // the reference ends at x = 960. (The two are drawn with other 2-D material settings, so a
    // glyph's smoothed edge may differ by a pixel.)
    const int span = 400;
    std::vector<char> expected(size_t(span) * size_t(bottom)), shown(expected.size());
    int last_column = -1, expected_last_column = -1;
    for (int y = 0; y < bottom; y++)
        for (int x = 0; x < span; x++)
        {
            const int wx = 1920 - span + x;
            expected[size_t(y) * span + size_t(x)] = lit(edge - span + x, y);
            shown[size_t(y) * span + size_t(x)] = changedPixels(with, without, core::recti(wx, y, wx + 1, y + 1)) > 0;
            if (shown[size_t(y) * span + size_t(x)] && y >= top)
                last_column = std::max(last_column, wx);
            if (expected[size_t(y) * span + size_t(x)] && y >= top)
                expected_last_column = std::max(expected_last_column, wx);
        }
    auto near = [&](const std::vector<char>& mask, int x, int y) {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (x + dx >= 0 && x + dx < span && y + dy >= 0 && y + dy < bottom &&
                    mask[size_t(y + dy) * span + size_t(x + dx)])
                    return true;
        return false;
    };
    int ink = 0, differ = 0;
    for (int y = 0; y < bottom; y++)
        for (int x = 0; x < span; x++)
        {
            ink += expected[size_t(y) * span + size_t(x)] ? 1 : 0;
            if ((expected[size_t(y) * span + size_t(x)] && !near(shown, x, y)) ||
                (shown[size_t(y) * span + size_t(x)] && !near(expected, x, y)))
                differ++;
        }
    EXPECT_GT(ink, 500) << "the reference shows no texts";
    EXPECT_LE(differ, ink / 50) << "the rank and lap lines differ from the font's own drawing of them";
    EXPECT_GT(expected_last_column, 1900);
    EXPECT_NEAR(expected_last_column, last_column, 1) << "the lines do not end where the window's edge puts them";
}

// The mini-map's kart markers in a real OpenGL window under Xvfb, over races one after the other in
// one run on the same track with different numbers of players and map sizes: each race's markers
// land on its own map's road. Each kart's marker is drawn by itself where the kart starts and at
// one of the driveline's outermost corners, and its middle is compared with the road pixels of the
// map as drawn. The pictures are kept for a person to look at.
#include "states_screens/race_gui.hpp"

#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/referee.hpp"
#include "guiengine/engine.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_properties_manager.hpp"
#include "race/race_manager.hpp"
#include "race/race_world_env.hpp"
#include "states_screens/state_manager.hpp"
#include "support/test_env.hpp"
#include "support/window_picture.hpp"
#include "tracks/quad.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/quad_set.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace irr;
namespace fs = std::filesystem;

namespace
{
/** An RGB picture of the window, rows from the top. */
struct Picture
{
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;

    /** Whether the pixel differs from `other`'s by more than 40 in one channel. */
    bool differs(const Picture& other, int x, int y) const
    {
        const unsigned char* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
        const unsigned char* q = &other.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
        return std::abs(p[0] - q[0]) > 40 || std::abs(p[1] - q[1]) > 40 || std::abs(p[2] - q[2]) > 40;
    }
};

/** A kart that its rail driver moves along the driveline; its marker can be hidden. */
class MapKart : public RaceWorldEnv::RailKart
{
public:
    MapKart(unsigned int id, const std::string& ident, int start_position)
        : RailKart(id, ident, start_position)
    {
        m_kart_properties = kart_properties_manager->getKart(ident);
    }
    bool isEliminated() const override { return m_hidden || RailKart::isEliminated(); }
    bool m_hidden = false;
};

/** A standard race with the game's race display and rail karts; the players' karts get a camera
 *  each, as their drivers would give them. */
class MapRace : public RaceWorldEnv::TestRace
{
public:
    void createRaceGUI() override { m_race_gui = new RaceGUI(); }
    AbstractKart* createKart(const std::string& ident, int index, int, int,
                             RaceManager::KartType type) override
    {
        const bool player = type == RaceManager::KT_PLAYER;
        MapKart* kart = new MapKart((unsigned int)index, ident, index + 1);
        kart->setTrans(m_track->getStartTransform((unsigned int)index));
        kart->setController(new RaceWorldEnv::RailDriver(kart, player, 20.0f));
        if (player)
            m_num_players++;
        return kart;
    }
};

/** The game in a real OpenGL window of 1024 x 768: shipped materials, tracks and karts, the GUI
 *  engine, and a race manager whose normal race is a `MapRace`. */
class WindowGame
{
public:
    WindowGame() : m_window(1024, 768, /*reinit_file_manager*/ true)
    {
        if (!m_window.ok())
            return;
        UserConfigParams::m_sfx = false;
        UserConfigParams::m_music = false;
        GUIEngine::init(irr_driver->getDevice(), irr_driver->getVideoDriver(), StateManager::get());
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        material_manager = new MaterialManager();
        material_manager->loadMaterial();
        track_manager = new TrackManager();
        track_manager->loadTrackList();
        kart_properties_manager = new KartPropertiesManager();
        kart_properties_manager->unloadAllKarts();
        KartPropertiesManager::addKartSearchDir(TestEnv::repositoryDataDir() + "/karts/");
        kart_properties_manager->loadAllKarts(false);
        const std::string model_dir = file_manager->getDataDir() + "models/";
        file_manager->pushTextureSearchPath(model_dir);
        material_manager->addSharedMaterial(model_dir + "materials.xml");
        Referee::init();
        file_manager->popTextureSearchPath();
        race_manager = new RaceManager();
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE, [] { return new MapRace(); });
        RaceWorldEnv::TestRace::rail = true;
    }
    ~WindowGame()
    {
        if (!m_window.ok())
            return;
        RaceWorldEnv::TestRace::rail = false;
        race_manager->exitRace(true);
        delete race_manager;
        race_manager = nullptr;
        Referee::cleanup();
        kart_properties_manager->unloadAllKarts();
        delete kart_properties_manager;
        kart_properties_manager = nullptr;
        delete track_manager;
        track_manager = nullptr;
        delete material_manager;
        material_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        GUIEngine::cleanUp();
        UserConfigParams::m_sfx.revertToDefaults();
        UserConfigParams::m_music.revertToDefaults();
    }
    bool ok() const { return m_window.ok(); }

    /** Ends the race that runs (as the game does when the players leave it) and starts a single
     *  race of `karts` shipped karts on `track`, the first `players` of them players' (each with a
     *  camera), in the game's race state. */
    MapRace* start(const std::string& track, int karts, int players)
    {
        race_manager->exitRace(true);
        const std::vector<std::string> idents = {"pim", "kessa", "bruno", "tilly", "oskar", "zorvek"};
        race_manager->setNumLocalPlayers((unsigned int)players);
        race_manager->setNumPlayers(players);
        for (int i = 0; i < players; i++)
            race_manager->setPlayerKart(
                (unsigned int)i,
                RemoteKartInfo(i, idents[size_t(i)], (L"Player " + std::to_wstring(i + 1)).c_str(), 0));
        race_manager->setNumKarts(karts);
        std::vector<std::string> ai;
        for (int i = players; i < karts; i++)
            ai.push_back(idents[size_t(i) % idents.size()]);
        race_manager->setAIKartList(ai);
        race_manager->setTrack(track);
        race_manager->setNumLaps(1);
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
        race_manager->startNew(false);
        auto* world = dynamic_cast<MapRace*>(World::m_world);
        if (!world)
            return nullptr;
        for (unsigned int p = 0; p < world->getNumKarts(); p++)
        {
            AbstractKart* kart = world->getKart(p);
            if (kart->getController() && kart->getController()->isPlayerController())
                Camera::m_all_cameras.push_back(new Camera((int)Camera::m_all_cameras.size(), kart));
        }
        StateManager::get()->enterGameState();
        return world;
    }

    /** Runs the world until `done` or `seconds` of race time, a fixed step a frame. */
    bool runUntil(const std::function<bool()>& done, float seconds)
    {
        const float dt = 1.0f / 60.0f;
        for (float t = 0.0f; t < seconds; t += dt)
        {
            if (done())
                return true;
            World::updateCurrentWorld(dt);
        }
        return done();
    }

    /** One frame of the game at the race's current time, with or without the race display, read
     *  through the game's screenshot; kept under `name` in the picture folder when one is given. */
    Picture frame(bool display, const std::string& name = "")
    {
        RaceGUIBase* gui = World::m_world->getRaceGUI();
        gui->setEnabled(display);
        const std::string dir = file_manager->getScreenshotDir();
        for (const auto& entry : fs::directory_iterator(dir))
            fs::remove(entry.path());
        irr_driver->requestScreenshot();
        irr_driver->update(0.0f);
        gui->setEnabled(true);
        // The screenshot announces itself in the display: not part of the next picture.
        gui->clearAllMessages();
        Picture picture;
        for (const auto& entry : fs::directory_iterator(dir))
        {
            video::IImage* image =
                irr_driver->getVideoDriver()->createImageFromFile(entry.path().string().c_str());
            if (!image)
                continue;
            picture.w = (int)image->getDimension().Width;
            picture.h = (int)image->getDimension().Height;
            picture.rgb.resize(size_t(picture.w) * size_t(picture.h) * 3);
            for (int y = 0; y < picture.h; y++)
                for (int x = 0; x < picture.w; x++)
                {
                    const video::SColor c = image->getPixel((u32)x, (u32)y);
                    unsigned char* p = &picture.rgb[(size_t(y) * size_t(picture.w) + size_t(x)) * 3];
                    p[0] = (unsigned char)c.getRed();
                    p[1] = (unsigned char)c.getGreen();
                    p[2] = (unsigned char)c.getBlue();
                }
            image->drop();
            if (!name.empty())
            {
                const fs::path keep = TestEnv::pictureDir("QUAVARO_RACE_GUI_PICTURES", "race_gui_pictures");
                fs::create_directories(keep);
                fs::copy_file(entry.path(), keep / (name + ".png"), fs::copy_options::overwrite_existing);
                std::printf("mini-map picture: %s\n", (keep / (name + ".png")).c_str());
            }
        }
        return picture;
    }

private:
    TestEnv::WindowPicture m_window;
};

/** The corners of the driveline's drawn quads (the mini-map leaves out invisible ones) that lie
 *  farthest in -x, +x, -z and +z. */
std::vector<Vec3> outermostCorners()
{
    const QuadSet& quads = QuadGraph::m_quad_graph->getQuadSet();
    std::vector<Vec3> best(4);
    std::vector<bool> found(4, false);
    for (unsigned int q = 0; q < quads.getNumberOfQuads(); q++)
    {
        const Quad& quad = quads.getQuad(q);
        if (quad.isInvisible())
            continue;
        for (int k = 0; k < 4; k++)
        {
            const Vec3& p = quad[k];
            const bool farther[4] = {p.getX() < best[0].getX(), p.getX() > best[1].getX(),
                                     p.getZ() < best[2].getZ(), p.getZ() > best[3].getZ()};
            for (int e = 0; e < 4; e++)
                if (!found[e] || farther[e])
                {
                    best[size_t(e)] = p;
                    found[size_t(e)] = true;
                }
        }
    }
    return best;
}

/** Pixels of a rectangle that one picture shows different from another. */
struct Changed
{
    int n = 0;
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    std::vector<bool> at;
    core::recti area;

    Changed(const Picture& a, const Picture& b, core::recti r)
    {
        r.clipAgainst(core::recti(0, 0, a.w, a.h));
        area = r;
        at.assign(size_t(r.getWidth()) * size_t(r.getHeight()), false);
        for (int y = r.UpperLeftCorner.Y; y < r.LowerRightCorner.Y; y++)
            for (int x = r.UpperLeftCorner.X; x < r.LowerRightCorner.X; x++)
                if (a.differs(b, x, y))
                {
                    n++;
                    at[index(x, y)] = true;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
    }
    bool has(int x, int y) const
    {
        return x >= area.UpperLeftCorner.X && x < area.LowerRightCorner.X && y >= area.UpperLeftCorner.Y &&
               y < area.LowerRightCorner.Y && at[index(x, y)];
    }
    /** Whether a changed pixel lies within `d` pixels of (x, y) in both directions. */
    bool near(int x, int y, int d) const
    {
        for (int j = y - d; j <= y + d; j++)
            for (int i = x - d; i <= x + d; i++)
                if (has(i, j))
                    return true;
        return false;
    }

private:
    size_t index(int x, int y) const
    {
        return size_t(y - area.UpperLeftCorner.Y) * size_t(area.getWidth()) +
               size_t(x - area.UpperLeftCorner.X);
    }
};

/** The minimal race display setting for a scope. */
struct MinimalDisplay
{
    explicit MinimalDisplay(bool on) { UserConfigParams::m_minimal_race_gui = on; }
    ~MinimalDisplay() { UserConfigParams::m_minimal_race_gui.revertToDefaults(); }
};

/** Within this many pixels a marker's middle counts as on the road pixel of its point: the
 *  marker's rectangle is truncated to whole pixels, and the map's edge is filtered when the
 *  texture is drawn smaller. */
constexpr int kSlack = 3;

/** In the race that runs, each kart by itself on the map, first where it starts, then at one of
 *  the driveline's outermost corners (kart i at corner i modulo 4): its marker's middle must be on
 *  the road of the map as drawn, and at a corner at the road's outermost pixel on that side. */
void expectMarkersOnTheRoad(WindowGame& game, MapRace* world, const std::string& name)
{
    SCOPED_TRACE(name);
    auto* gui = dynamic_cast<RaceGUI*>(world->getRaceGUI());
    ASSERT_NE(nullptr, gui);
    ASSERT_TRUE(game.runUntil([&] { return world->getPhase() >= WorldStatus::PHASE_GO; }, 20.0f))
        << "no \"Go\" in 20 s of race time (phase " << world->getPhase() << ")";
    ASSERT_LT(world->getPhase(), WorldStatus::PHASE_RESULT_DISPLAY);
    ASSERT_NE(nullptr, world->getTrack()->getMiniMap()) << "no mini-map texture under OpenGL";

    // Every marker at the start, for a person to look at.
    game.frame(true, name + "_start");
    for (unsigned int i = 0; i < world->getNumKarts(); i++)
        static_cast<MapKart*>(world->getKart(i))->m_hidden = true;
    const Picture scene = game.frame(false);
    const Picture map = game.frame(true, name + "_map");
    ASSERT_GT(scene.w, 0) << "no screenshot";
    const RaceGUI::Layout& l = gui->getLayout();
    const int lower_y = scene.h - l.map_bottom;
    const core::recti map_rect(l.map_left, lower_y - l.map_height, l.map_left + l.map_width, lower_y);
    // The road: where the map's texture is drawn over the scene.
    const Changed road(map, scene, map_rect);
    ASSERT_GT(road.n, map_rect.getArea() / 20) << "the map shows no road";

    // The middle of kart i's marker, drawn by itself (kept under `shot`); false without a marker.
    auto markerMiddle = [&](unsigned int i, const std::string& shot, int* mx, int* my)
    {
        MapKart* kart = static_cast<MapKart*>(world->getKart(i));
        kart->m_hidden = false;
        const Picture with = game.frame(true, shot);
        kart->m_hidden = true;
        // The marker may stand out of the map's edge by half its size.
        const int half = l.marker_player_size / 2 + 2;
        const Changed marker(with, map,
                             core::recti(map_rect.UpperLeftCorner - core::vector2di(half, half),
                                         map_rect.LowerRightCorner + core::vector2di(half, half)));
        *mx = (marker.left + marker.right) / 2;
        *my = (marker.top + marker.bottom) / 2;
        return marker.n > 0;
    };

    // The start: the grid stands on the driveline's first quads.
    for (unsigned int i = 0; i < world->getNumKarts(); i++)
    {
        SCOPED_TRACE("kart " + std::to_string(i) + " at its start");
        int mx, my;
        ASSERT_TRUE(markerMiddle(i, "", &mx, &my)) << "no marker drawn";
        EXPECT_TRUE(road.near(mx, my, kSlack))
            << "the marker's middle (" << mx << ", " << my << ") is off the road";
    }

    const std::vector<Vec3> corners = outermostCorners();
    const char* side_names[4] = {"left", "right", "bottom", "top"};
    for (unsigned int i = 0; i < world->getNumKarts(); i++)
    {
        const int side = int(i % 4);
        SCOPED_TRACE("kart " + std::to_string(i) + " at the driveline's " + side_names[side] + " end");
        MapKart* kart = static_cast<MapKart*>(world->getKart(i));
        btTransform t = kart->getTrans();
        t.setOrigin(corners[size_t(side)] + Vec3(0, 0.3f, 0));
        kart->setTrans(t);
        int mx, my;
        ASSERT_TRUE(markerMiddle(i, name + "_kart" + std::to_string(i), &mx, &my)) << "no marker drawn";
        const int road_end[4] = {road.left, road.right, road.bottom, road.top};
        const int at = side < 2 ? mx : my;
        EXPECT_NEAR(road_end[side], at, kSlack)
            << "the marker's middle (" << mx << ", " << my << ") is off the road's " << side_names[side]
            << " end; the road spans x " << road.left << ".." << road.right << ", y " << road.top << ".."
            << road.bottom;
        EXPECT_TRUE(road.near(mx, my, kSlack))
            << "the marker's middle (" << mx << ", " << my << ") is off the road";
    }
}
} // namespace

// Races one after the other on one track in one run: two players, then four, then one with the
// minimal race display (whose map is larger). The track and its driveline are loaded anew for
// each race and its mini-map made for that race's display, and every race's markers stand on its
// own map's road, from the start grid to the driveline's outermost corners.
TEST(MiniMapWindow, EveryRaceOfARunPutsItsMarkersOnItsOwnMapsRoad)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    WindowGame game;
    ASSERT_TRUE(game.ok());
    struct Race
    {
        int players;
        bool minimal;
    };
    std::vector<unsigned int> sizes;
    for (const Race& r : {Race{2, false}, Race{4, false}, Race{1, true}})
    {
        const MinimalDisplay setting(r.minimal);
        MapRace* world = game.start("harbour", 5, r.players);
        ASSERT_NE(nullptr, world) << race_manager->getStartError();
        ASSERT_EQ((size_t)r.players, Camera::m_all_cameras.size());
        sizes.push_back(world->getRaceGUI()->getMiniMapSize().Width);
        ASSERT_NO_FATAL_FAILURE(expectMarkersOnTheRoad(game, world,
                                                       "minimap_harbour_" + std::to_string(r.players) +
                                                           "_players" + (r.minimal ? "_minimal" : "")));
    }
    // The last race's map has another size, or it would not show a mapping kept from a race before.
    EXPECT_NE(sizes[1], sizes[2]);
}

// The mini-map's kart markers in a real OpenGL window under Xvfb, over races one after the other in
// one run on the same track with different numbers of players and map sizes: each race's markers
// land on its own map's road. Each kart's marker is drawn by itself where the kart starts and at
// one of the driveline's outermost corners, and its middle is compared with the road pixels of the
// map as drawn. The pictures are kept for a person to look at.
#include "states_screens/race_gui.hpp"

#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "race/race_manager.hpp"
#include "states_screens/race_gui_window_env.hpp"
#include "tracks/quad.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/quad_set.hpp"
#include "tracks/track.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

using namespace irr;

namespace
{
using HudWindow::MarkedKart;
using HudWindow::Picture;

/** A race of rail karts all driven at one speed. */
class MapRace : public HudWindow::RailDisplayRace
{
protected:
    float railSpeed(int) const override { return 20.0f; }
};

using WindowGame = HudWindow::WindowRace<MapRace>;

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
    game.frame(true);
    game.keep(name + "_start");
    for (unsigned int i = 0; i < world->getNumKarts(); i++)
        static_cast<MarkedKart*>(world->getKart(i))->m_hidden = true;
    const Picture scene = game.frame(false);
    const Picture map = game.frame(true);
    game.keep(name + "_map");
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
        MarkedKart* kart = static_cast<MarkedKart*>(world->getKart(i));
        kart->m_hidden = false;
        const Picture with = game.frame(true);
        if (!shot.empty())
            game.keep(shot);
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
        MarkedKart* kart = static_cast<MarkedKart*>(world->getKart(i));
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
        MapRace* world = game.start("harbour", 5, r.players, 1);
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

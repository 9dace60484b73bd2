// Headless races of computer drivers on every shipped race track and on a generated figure-of-eight
// with a fork (real karts and physics, fixed 1/60 s steps): four karts finish two laps at the
// easiest and at the hardest difficulty, are rarely rescued, the hardest are faster, finished karts
// slow down under the end driver, and both lanes of the fork are driven.
#include "ai_race_env.hpp"
#include "figure_eight_track.hpp"

#include "karts/kart.hpp"
#include "race/linear_world.hpp"
#include "tracks/quad_graph.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>

using AIRaceEnv::AIRace;
using AIRaceEnv::AIRaceTest;

namespace
{
struct RaceResult
{
    std::vector<float> times;
    float average = 0.0f;
};

class AIRaceRunner : public AIRaceTest
{
protected:
    /** Runs one race of four AI karts over two laps on `track` and checks what every race must
     *  show. Every driveline node a kart was on is counted into `visited` when given. */
    RaceResult runRace(const std::string& track, RaceManager::Difficulty difficulty, const char* name,
                       std::vector<int>* visited = nullptr)
    {
        RaceResult result;
        // The drivers' random choices (start delays, forks, skids) come from rand().
        const unsigned int seed = 1;
        std::printf("seed %u\n", seed);
        std::srand(seed);
        const std::vector<std::string> karts = {"tilly", "bruno", "kessa", "oskar"};
        start(track, karts, 2, difficulty);
        EXPECT_NE(nullptr, World::m_world) << race_manager->getStartError();
        if (!World::m_world)
            return result;
        AIRace* world = race();
        const float lap_length = QuadGraph::m_quad_graph->getLapLength();
        // Generous: two laps and the way to the line at 8 m/s.
        const float limit = (2.0f * lap_length + 100.0f) / 8.0f + 20.0f;
        const float dt = 1.0f / 60.0f;
        int frames = 0;
        // Speeds of finished karts 4 s after their finish, against their speed at the finish.
        std::vector<float> finish_speed(karts.size(), -1.0f), later_speed(karts.size(), -1.0f);
        std::vector<float> finish_time(karts.size(), -1.0f);
        while (World::m_world && world->getPhase() < WorldStatus::PHASE_RESULT_DISPLAY && frames * dt < limit)
        {
            World::updateCurrentWorld(dt);
            frames++;
            if (visited)
            {
                visited->resize(QuadGraph::m_quad_graph->getNumNodes(), 0);
                for (unsigned int i = 0; i < karts.size(); i++)
                {
                    const auto* ai =
                        dynamic_cast<const AIBaseController*>(world->getKart(i)->getController());
                    if (ai && ai->getTrackNode() >= 0 && ai->getTrackNode() < (int)visited->size())
                        (*visited)[(size_t)ai->getTrackNode()]++;
                }
            }
            for (unsigned int i = 0; i < karts.size(); i++)
            {
                AbstractKart* kart = world->getKart(i);
                if (!kart->hasFinishedRace())
                    continue;
                if (finish_time[i] < 0.0f)
                {
                    finish_time[i] = world->getTime();
                    finish_speed[i] = kart->getSpeed();
                }
                else if (later_speed[i] < 0.0f && world->getTime() > finish_time[i] + 4.0f)
                    later_speed[i] = kart->getSpeed();
            }
        }
        EXPECT_EQ(WorldStatus::PHASE_RESULT_DISPLAY, world->getPhase())
            << name << ": after " << frames * dt << " s";
        for (unsigned int i = 0; i < karts.size(); i++)
        {
            SCOPED_TRACE(std::string(name) + " kart " + karts[i]);
            AbstractKart* kart = world->getKart(i);
            EXPECT_TRUE(kart->hasFinishedRace());
            EXPECT_TRUE(dynamic_cast<EndController*>(kart->getController()));
            result.times.push_back(kart->getFinishTime());
            const std::vector<int>& rescues = world->rescues(i);
            for (size_t lap = 0; lap < rescues.size(); lap++)
            {
                EXPECT_LE(rescues[lap], 2) << "lap " << lap;
            }
            // The end driver slows the kart to 30 % of its top speed within 2 s.
            if (later_speed[i] >= 0.0f && finish_speed[i] > 10.0f)
            {
                EXPECT_LT(later_speed[i], 0.75f * finish_speed[i])
                    << "at the finish " << finish_speed[i] << ", 4 s later " << later_speed[i];
            }
        }
        result.average =
            std::accumulate(result.times.begin(), result.times.end(), 0.0f) / (float)result.times.size();
        std::printf("[ %s %s ] lap length %.0f m, finish times:", track.c_str(), name, lap_length);
        for (unsigned int i = 0; i < karts.size(); i++)
        {
            int total = 0;
            for (int r : world->rescues(i))
                total += r;
            std::printf(" %s %.2f s (%d rescues)", karts[i].c_str(), result.times[i], total);
        }
        std::printf(", average %.2f s\n", result.average);
        race_manager->exitRace();
        return result;
    }
};

class AIRaceOnTrack : public AIRaceRunner, public ::testing::WithParamInterface<std::string>
{
};

/** The generated figure-of-eight, written into the temporary data folder and found by the track
 *  manager next to the shipped tracks. */
class AIRaceOnFigureEight : public AIRaceRunner
{
protected:
    void SetUp() override
    {
        m_saved_search_path = TrackManager::getTrackSearchPath();
        const std::string dir = m_dirs.tmp().str() + "tracks/figure8/";
        std::filesystem::create_directories(dir);
        FigureEightTrack::write(dir, m_layout);
        TrackManager::addTrackSearchDir(m_dirs.tmp().str() + "tracks/");
        AIRaceRunner::SetUp();
    }
    void TearDown() override
    {
        AIRaceRunner::TearDown();
        TrackManager::clearTrackSearchPath();
        for (const std::string& dir : m_saved_search_path)
            TrackManager::addTrackSearchDir(dir);
    }
    FigureEightTrack::Layout m_layout;
    std::vector<std::string> m_saved_search_path;
};
} // namespace

TEST_F(AIRaceOnFigureEight, FourKartsFinishTwoLapsOverTheBridgeAndThroughBothLanesOfTheFork)
{
    // A road folding over itself (an edge running backwards on a bend tighter than the road's
    // half-width) leaves steps in the surface that stop and launch karts.
    ASSERT_TRUE(FigureEightTrack::edgesAdvance(m_layout));
    const auto started = std::chrono::steady_clock::now();
    std::vector<int> visited;
    const RaceResult easy = runRace("figure8", RaceManager::DIFFICULTY_EASY, "easy", &visited);
    const RaceResult best = runRace("figure8", RaceManager::DIFFICULTY_BEST, "best", &visited);
    ASSERT_EQ(4u, easy.times.size());
    ASSERT_EQ(4u, best.times.size());
    EXPECT_LT(best.average, easy.average);
    ASSERT_EQ(FigureEightTrack::numQuads(m_layout), visited.size());
    // The left lane is the main road's nodes inside the fork, the right lane the extra nodes; the
    // drivers choose a lane at random on every lap.
    int left = 0, right = 0;
    for (unsigned int i = m_layout.fork_from; i < m_layout.fork_to; i++)
        left += visited[i];
    for (unsigned int i = m_layout.n; i < visited.size(); i++)
        right += visited[i];
    std::printf("[ figure8 ] frames on the fork's left lane %d, right lane %d\n", left, right);
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    // Both halves of the crossing: the node under the bridge and the bridge itself.
    EXPECT_GT(visited[0], 0);
    EXPECT_GT(visited[m_layout.n / 2], 0);
    std::printf("[ figure8 ] both races took %.1f s of wall time\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

TEST_P(AIRaceOnTrack, FourKartsFinishTwoLapsAndTheHardestAreFaster)
{
    const auto started = std::chrono::steady_clock::now();
    const RaceResult easy = runRace(GetParam(), RaceManager::DIFFICULTY_EASY, "easy");
    const RaceResult best = runRace(GetParam(), RaceManager::DIFFICULTY_BEST, "best");
    ASSERT_EQ(4u, easy.times.size());
    ASSERT_EQ(4u, best.times.size());
    EXPECT_LT(best.average, easy.average);
    std::printf("[ %s ] both races took %.1f s of wall time\n", GetParam().c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

INSTANTIATE_TEST_SUITE_P(Shipped, AIRaceOnTrack, ::testing::ValuesIn(TestEnv::shippedRaceTracks()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// The crossing has two levels: a kart rescued just past it goes back onto the road it came from,
// under the bridge or on it, and is found there by the driveline again.
TEST_F(AIRaceOnFigureEight, ARescueAtTheCrossingPutsTheKartBackOnItsOwnLevel)
{
    start("figure8", {"tilly"}, 1, RaceManager::DIFFICULTY_EASY);
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    AIRace* world = race();
    AbstractKart* kart = world->getKart(0);
    const float dt = 1.0f / 60.0f;
    for (const unsigned int node : {0u, m_layout.n / 2})
    {
        SCOPED_TRACE("rescue to node " + std::to_string(node));
        // The computer driver drives on to the node after the crossing; the rescue takes the kart
        // one node back from where it was last on the road.
        int frames = 0;
        while (world->getSectorForKart(kart) != (int)node + 1 && frames++ < 60 * 60)
            World::updateCurrentWorld(dt);
        ASSERT_EQ((int)node + 1, world->getSectorForKart(kart));
        new RescueAnimation(kart, false); // owned by the kart
        for (frames = 0; frames < 600 && kart->getKartAnimation(); frames++)
            World::updateCurrentWorld(dt);
        ASSERT_EQ(nullptr, kart->getKartAnimation());
        const float road = QuadGraph::m_quad_graph->getNode(node).getCenter().getY();
        EXPECT_NEAR(road, kart->getXYZ().getY(), 1.0f);
        EXPECT_EQ((int)node, world->getSectorForKart(kart));
    }
    race_manager->exitRace();
}

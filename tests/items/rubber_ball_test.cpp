// The rubber ball in lap races on generated drivelines: it follows the road to the leader (over
// and under the figure-eight's bridge, down the right branch of a fork) and hits it; the leader's
// own ball and a ball that overtook its target end on the delete timer; karts on the way are
// squashed; unreachable targets and degenerate drivelines give no NaN and no endless search.
#include "items/rubber_ball.hpp"

#include "items/attachment.hpp"
#include "items/projectile_test_env.hpp"
#include "karts/max_speed.hpp"
#include "support/driveline_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace ProjectileTestEnv;

namespace
{
bool finite(const Vec3& v)
{
    return std::isfinite(v.getX()) && std::isfinite(v.getY()) && std::isfinite(v.getZ());
}

/** The figure-eight of these tests: 80 quads, 100 wide; the road climbs 6 over the crossing at
 *  node 40 and passes under it at node 0. */
const unsigned int kEight = 80;
std::string eight()
{
    return TestEnv::figureEightQuads(kEight, 100.0f);
}

// The fork: a ring of 48 quads (radius 120, 8 wide, node i from 7.5 i degrees) and a shortcut of
// 15 quads straight through the middle from the end of node 5 (45 degrees) to the start of node
// 30 (225 degrees); node 63 is a stub beside the ring at 90 degrees that no way leads to.
const double kPi = 3.141592653589793;
const float kRadius = 120.0f;
const unsigned int kRing = 48, kShortcutFirst = 48, kShortcutLast = 62, kStub = 63;
std::string forkQuads()
{
    std::string text = "<quads>\n";
    auto ring = [](unsigned int i, float r) { return TestEnv::ringPoint(2 * kPi * i / kRing, r); };
    for (unsigned int i = 0; i < kRing; i++)
        text += TestEnv::quadElement(ring(i, kRadius - 4), ring(i, kRadius + 4), ring(i + 1, kRadius + 4),
                                     ring(i + 1, kRadius - 4));
    const Vec3 from = TestEnv::ringPoint(kPi / 4, kRadius - 4),
               to = TestEnv::ringPoint(5 * kPi / 4, kRadius - 4);
    Vec3 dir = to - from;
    const unsigned int n = kShortcutLast - kShortcutFirst + 1;
    const Vec3 step = dir / (float)n;
    dir.normalize();
    const Vec3 half(dir.getZ() * 4, 0, -dir.getX() * 4);
    for (unsigned int i = 0; i < n; i++)
    {
        const Vec3 a = from + step * (float)i, b = from + step * (float)(i + 1);
        text += TestEnv::quadElement(a - half, a + half, b + half, b - half);
    }
    const Vec3 stub = TestEnv::ringPoint(kPi / 2, kRadius + 20);
    text += TestEnv::quadElement(stub + Vec3(-4, 0, -4), stub + Vec3(4, 0, -4), stub + Vec3(4, 0, 4),
                                 stub + Vec3(-4, 0, 4));
    return text + "</quads>\n";
}
std::string forkGraph()
{
    return "<graph><node-list from-quad=\"0\" to-quad=\"47\"/><node-list from-quad=\"48\" to-quad=\"62\"/>"
           "<node quad=\"63\"/><edge-loop from=\"0\" to=\"47\"/><edge from=\"5\" to=\"48\"/>"
           "<edge-line from=\"48\" to=\"62\"/><edge from=\"62\" to=\"30\"/><edge from=\"63\" "
           "to=\"12\"/></graph>";
}
bool onShortcut(int node)
{
    return node >= (int)kShortcutFirst && node <= (int)kShortcutLast;
}

class RubberBallTest : public RaceProjectileTest
{
protected:
    RubberBall* fire(Kart* owner)
    {
        Flyable* f = projectile_manager->newProjectile(owner, PowerupManager::POWERUP_RUBBERBALL);
        EXPECT_NE(f, nullptr);
        return static_cast<RubberBall*>(f);
    }
    bool ballGone() const { return projectile_manager->getProjectiles().empty(); }
    int hitMessages() const
    {
        int n = 0;
        for (const std::string& m : messages())
            n += m.find("bounced around") != std::string::npos ||
                 m.find("Fetch the ball") != std::string::npos;
        return n;
    }

    /** What a chase saw while the ball was alive. */
    struct Flight
    {
        bool hit = false;
        bool all_finite = true;
        /** Largest distance from the driveline's centre line while following it. */
        float widest = 0.0f;
        /** Highest ground under the ball, and whether it passed under the bridge. */
        float highest_ground = -100.0f;
        bool under_bridge = false;
        bool on_shortcut = false;
    };
    /** Runs the race until the ball is gone or `seconds` pass. */
    Flight chase(RubberBall* ball, float seconds)
    {
        Flight f;
        f.hit = raceUntil(seconds,
                          [&]
                          {
                              if (ballGone())
                                  return true;
                              const Vec3 xyz = ball->getXYZ();
                              f.all_finite = f.all_finite && finite(xyz);
                              if (!ball->isAimingAtTarget())
                                  f.widest = std::max(f.widest, std::fabs(ball->getDistanceToCenter()));
                              f.highest_ground = std::max(f.highest_ground, ball->getHoT());
                              f.under_bridge =
                                  f.under_bridge || (std::fabs(xyz.getX()) < 3.0f &&
                                                     std::fabs(xyz.getZ()) < 3.0f && xyz.getY() < 6.0f);
                              f.on_shortcut = f.on_shortcut || onShortcut(ball->getCurrentGraphNode());
                              return false;
                          });
        return f;
    }

    /** On the fork: the owner before it, the leader at `leader_node`; the ball takes the way
     *  that leads there and hits it. */
    void forkChase(unsigned int leader_node, bool shortcut)
    {
        startRace({}, forkQuads(), forkGraph());
        Kart* owner = kartOnNode(1);
        Kart* leader = kartOnNode(leader_node);
        settle();
        RubberBall* ball = fire(owner);
        ASSERT_EQ(ball->getTarget(), leader);
        const Flight f = chase(ball, 8.0f);
        EXPECT_TRUE(f.hit);
        EXPECT_TRUE(f.all_finite);
        EXPECT_EQ(f.on_shortcut, shortcut);
        EXPECT_TRUE(exploded(leader));
        EXPECT_FALSE(exploded(owner));
    }

    /** A race on a degenerate driveline with the target ranked first: the ball is made and flies
     *  for 1.5 s (or until it hits) without a NaN anywhere. Returns the ball when it is still there. */
    const RubberBall* degenerateRace(const std::vector<TrackQuad>& extra, const std::string& quads,
                                     const Vec3& owner_at, const Vec3& target_at)
    {
        startRace(extra, quads);
        Kart* owner = placeKart(owner_at);
        Kart* target = placeKart(target_at);
        settle();
        m_race->setLap(target->getWorldKartId(), 0);
        m_race->placesUpdate();
        RubberBall* ball = fire(owner);
        EXPECT_EQ(ball->getTarget(), target);
        bool finite_all = true;
        const bool gone = raceUntil(1.5f,
                                    [&]
                                    {
                                        if (ballGone())
                                            return true;
                                        finite_all = finite_all && finite(ball->getXYZ());
                                        for (int i = 0; i < 4; i++)
                                            finite_all = finite_all && finite(ball->getControlPoint(i));
                                        return false;
                                    });
        EXPECT_TRUE(finite_all);
        return gone ? nullptr : ball;
    }

    /** On the figure-eight: the owner, a kart half way and the leader ahead (a lap ahead when
     *  it is past the start line); the ball hunts the leader along the road and hits it. */
    Flight chaseOnTheEight(unsigned int owner_node, unsigned int leader_node)
    {
        startRace({}, eight());
        Kart* owner = kartOnNode(owner_node);
        Kart* leader = kartOnNode(leader_node);
        const unsigned int gap = (leader_node + kEight - owner_node) % kEight;
        Kart* between = kartOnNode((owner_node + gap / 2) % kEight);
        settle();
        if (leader_node < owner_node)
            m_race->setLap(leader->getWorldKartId(), 0);
        m_race->placesUpdate();
        EXPECT_EQ(leader->getPosition(), 1);
        RubberBall* ball = fire(owner);
        EXPECT_EQ(ball->getTarget(), leader);
        EXPECT_LT(ball->getDeleteTimer(), 0.0f);
        const Flight f = chase(ball, 8.0f);
        EXPECT_TRUE(f.hit);
        EXPECT_TRUE(f.all_finite);
        EXPECT_LT(f.widest, 4.0f) << "the ball left the road";
        EXPECT_TRUE(exploded(leader));
        EXPECT_FALSE(exploded(owner));
        EXPECT_FALSE(exploded(between));
        EXPECT_EQ(hitMessages(), 1);
        return f;
    }
};
} // namespace

TEST_F(RubberBallTest, OverTheBridgeToTheLeader)
{
    const Flight f = chaseOnTheEight(28, 48);
    EXPECT_GT(f.highest_ground, 5.5f);
}

TEST_F(RubberBallTest, UnderTheBridgeAndOverTheStartLineToTheLeader)
{
    const Flight f = chaseOnTheEight(68, 12);
    EXPECT_TRUE(f.under_bridge);
}

TEST_F(RubberBallTest, AtAForkTheBallTakesTheShortcutToALeaderOnIt)
{
    forkChase(55, true);
}

TEST_F(RubberBallTest, AtAForkTheBallKeepsToTheRingForALeaderOnIt)
{
    forkChase(10, false);
}

TEST_F(RubberBallTest, AnUnreachableTargetLeavesTheBallOnTheMainWay)
{
    startRace({}, forkQuads(), forkGraph());
    Kart* owner = kartOnNode(1);
    Kart* target = kartOnNode(kStub);
    settle();
    m_race->setLap(target->getWorldKartId(), 0);
    m_race->placesUpdate();
    RubberBall* ball = fire(owner);
    ASSERT_EQ(ball->getTarget(), target);
    int furthest = 0;
    bool finite_all = true;
    EXPECT_FALSE(raceUntil(3.0f,
                           [&]
                           {
                               if (ballGone())
                                   return true;
                               finite_all = finite_all && finite(ball->getXYZ());
                               for (int i = 0; i < 4; i++)
                                   finite_all = finite_all && finite(ball->getControlPoint(i));
                               EXPECT_FALSE(onShortcut(ball->getCurrentGraphNode()));
                               if (ball->getCurrentGraphNode() < (int)kRing)
                                   furthest = std::max(furthest, ball->getCurrentGraphNode());
                               return false;
                           }));
    EXPECT_TRUE(finite_all);
    // Past the fork, on along the ring.
    EXPECT_GT(furthest, 8);
    EXPECT_FALSE(exploded(target));
}

TEST_F(RubberBallTest, CoincidentQuadCentresGiveNoNaN)
{
    // Four quads on one spot: every control point is the same and the lap is 0 long. The target
    // waits on a platform too high above to be aimed at, so the ball keeps to the driveline.
    const std::string same =
        TestEnv::quadElement(Vec3(-4, 0, -4), Vec3(4, 0, -4), Vec3(4, 0, 4), Vec3(-4, 0, 4));
    const TrackQuad platform = {Vec3(26, 20, -4), Vec3(34, 20, -4), Vec3(34, 20, 4), Vec3(26, 20, 4)};
    const RubberBall* ball =
        degenerateRace({platform}, "<quads>\n" + same + same + same + same + "</quads>\n",
                       Vec3(0, -0.3f, -20), Vec3(30, 20, 0));
    // It stays (bouncing on the spot) rather than hitting anything.
    ASSERT_NE(ball, nullptr);
    EXPECT_FALSE(ballGone());
    EXPECT_FALSE(ball->isAimingAtTarget());
}

TEST_F(RubberBallTest, ALapShorterThanTheControlPointDistanceEndsTheSearch)
{
    // Three 5-long quads: searching 30 ahead for the next control point goes round and round.
    degenerateRace({}, DrivelineBuilder::road(3, 5.0f), Vec3(0, 0, 2), Vec3(0, 0, 12));
}

TEST_F(RubberBallTest, TheLeadersOwnBallExplodesWhereItIsAfterTheDeleteTime)
{
    RubberBall::m_st_delete_time = 2.0f;
    startRace({}, eight());
    Kart* owner = kartOnNode(20);
    Kart* second = kartOnNode(14);
    settle();
    ASSERT_EQ(owner->getPosition(), 1);
    RubberBall* ball = fire(owner);
    // Nobody else to hunt: it hunts its owner, and the timer runs from the start.
    EXPECT_EQ(ball->getTarget(), owner);
    EXPECT_FLOAT_EQ(ball->getDeleteTimer(), 2.0f);
    EXPECT_FALSE(raceUntil(1.9f, [&] { return ballGone(); }));
    EXPECT_TRUE(raceUntil(0.2f, [&] { return ballGone(); }));
    EXPECT_FALSE(exploded(owner));
    EXPECT_FALSE(exploded(second));
    EXPECT_EQ(hitMessages(), 0);
}

TEST_F(RubberBallTest, WithNobodyLeftToHuntTheBallEndsOnTheDeleteTimer)
{
    RubberBall::m_st_delete_time = 1.0f;
    startRace({}, eight());
    Kart* owner = kartOnNode(20);
    Kart* leader = kartOnNode(30);
    settle();
    RubberBall* ball = fire(owner);
    ASSERT_EQ(ball->getTarget(), leader);
    raceUntil(0.2f, [] { return false; });
    EXPECT_LT(ball->getDeleteTimer(), 0.0f);
    // Everybody finishes while the ball flies: it falls back on its owner and the timer runs down.
    leader->finishedRace(10.0f);
    owner->finishedRace(11.0f);
    raceFrame();
    EXPECT_EQ(ball->getTarget(), owner);
    EXPECT_FALSE(raceUntil(0.9f, [&] { return ballGone(); }));
    EXPECT_TRUE(raceUntil(0.2f, [&] { return ballGone(); }));
    EXPECT_FALSE(exploded(leader));
}

TEST_F(RubberBallTest, ABallThatOvertookItsTargetEndsOnTheDeleteTimer)
{
    RubberBall::m_st_delete_time = 1.0f;
    startRace({}, eight());
    Kart* owner = kartOnNode(20);
    Kart* leader = kartOnNode(34);
    settle();
    RubberBall* ball = fire(owner);
    ASSERT_TRUE(raceUntil(3.0f, [&] { return ball->isAimingAtTarget(); }));
    EXPECT_LT(ball->getDeleteTimer(), 0.0f);
    // The target is put back behind the ball (a rescue): the ball has passed it.
    const unsigned int behind = (unsigned int)(ball->getCurrentGraphNode() + kEight - 3) % kEight;
    const GraphNode& n = m_graph->getNode(behind);
    m_race->moveKartTo(leader, at(n.getLowerCenter()));
    raceFrame();
    EXPECT_FALSE(ball->isAimingAtTarget());
    EXPECT_GT(ball->getDeleteTimer(), 0.9f);
    EXPECT_TRUE(raceUntil(1.1f, [&] { return ballGone(); }));
    EXPECT_FALSE(exploded(leader));
}

TEST_F(RubberBallTest, KartsOnTheWayAreSquashedOrLoseTheirBombAndAShieldSavesTheTarget)
{
    startRace({}, DrivelineBuilder::road(20));
    Kart* owner = kartOnNode(1);
    Kart* bystander = kartOnNode(6);
    Kart* bomber = kartOnNode(9);
    Kart* target = kartOnNode(16);
    settle();
    bomber->getAttachment()->set(Attachment::ATTACH_BOMB, 20.0f);
    RubberBall* ball = fire(owner);
    ASSERT_EQ(ball->getTarget(), target);

    EXPECT_FALSE(ball->hit(bystander, nullptr));
    EXPECT_TRUE(bystander->isSquashed());
    // Squashed for the ball's squash time, down to its squash share of the cap.
    ASSERT_NE(RubberBall::m_st_squash_duration, RubberBall::m_st_squash_slowdown);
    const MaxSpeed::SpeedDecrease& squash =
        bystander->getMaxSpeed()->getSpeedDecrease(MaxSpeed::SLOW_DOWN_SQUASH);
    EXPECT_FLOAT_EQ(RubberBall::m_st_squash_duration, squash.m_duration);
    EXPECT_FLOAT_EQ(RubberBall::m_st_squash_slowdown, squash.m_max_speed_fraction);
    EXPECT_FALSE(exploded(bystander));
    EXPECT_FALSE(ball->hit(bomber, nullptr));
    EXPECT_TRUE(exploded(bomber));
    EXPECT_FALSE(bomber->isSquashed());
    EXPECT_FALSE(ball->hasHit());

    target->getAttachment()->set(Attachment::ATTACH_BUBBLEGUM_SHIELD, 10.0f);
    EXPECT_TRUE(ball->hit(target, nullptr));
    EXPECT_FALSE(exploded(target));
    EXPECT_EQ(target->getAttachment()->getTimeLeft(), 0.0f);
    EXPECT_TRUE(raceUntil(2 * kStep, [&] { return ballGone(); }));

    // Without the shield the next ball throws it.
    raceUntil(0.1f, [] { return false; });
    ASSERT_FALSE(target->isShielded());
    RubberBall* second = fire(owner);
    EXPECT_TRUE(second->hit(target, nullptr));
    EXPECT_TRUE(exploded(target));
}

TEST_F(ProjectileTest, ARubberBallOutsideALapRaceGoesAtItsFirstUpdate)
{
    Kart* owner = kartAt(0, 0);
    Kart* ahead = kartAt(0, 20);
    run(0.3f);
    RubberBall* ball = static_cast<RubberBall*>(
        projectile_manager->newProjectile(owner, PowerupManager::POWERUP_RUBBERBALL));
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->getTarget(), nullptr);
    frame();
    EXPECT_TRUE(projectile_manager->getProjectiles().empty());
    EXPECT_FALSE(exploded(ahead));
}

// The tutorial on its own shipped track: the tutorial mode runs a TutorialWorld on "tutorial",
// whose start points along the course are where a rescued kart goes back to.
#include "race_world_env.hpp"

#include "race/tutorial_world.hpp"

#include <gtest/gtest.h>

#include <string>

using RaceWorldEnv::ShippedRace;

namespace
{
/** The tutorial world with karts of a box body (they settle on the road). */
class BoxTutorial : public TutorialWorld
{
public:
    AbstractKart* createKart(const std::string& ident, int index, int, int,
                             RaceManager::KartType type) override
    {
        const bool player = type == RaceManager::KT_PLAYER;
        auto* kart = new RaceWorldEnv::BoxKart((unsigned int)index, ident, index + 1,
                                               m_track->getStartTransform((unsigned int)index), m_physics);
        kart->setController(new RaceDoubles::TestController(kart, player));
        if (player)
            m_num_players++;
        return kart;
    }
};

class TutorialRaceTest : public ShippedRace
{
};
} // namespace

TEST_F(TutorialRaceTest, TheTutorialRunsOnItsTrackAndRescuesToTheNearestCourseStart)
{
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_TUTORIAL, [] { return new BoxTutorial(); });
    race_manager->setMinorMode(RaceManager::MINOR_MODE_TUTORIAL);
    start("tutorial", 1, 1, 1);
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    auto* world = dynamic_cast<TutorialWorld*>(World::m_world);
    ASSERT_NE(nullptr, world);
    ASSERT_EQ("tutorial", world->getTrack()->getIdent());

    // The grid start and seven start points along the course.
    ASSERT_EQ(8u, world->getNumberOfRescuePositions());
    AbstractKart* kart = world->getKart(0);
    const Vec3 grid = world->getTrack()->getStartTransform(0).getOrigin();
    for (int i = 0; i < 3 * 60; i++)
        World::updateCurrentWorld(1.0f / 60.0f);
    EXPECT_LT((kart->getXYZ() - grid).length(), 2.0f) << "the kart did not settle at its start";

    // A kart near a course start is rescued to it, facing along the road as the start does.
    for (unsigned int i = 1; i < world->getNumberOfRescuePositions(); i++)
    {
        SCOPED_TRACE(i);
        const btTransform start = world->getTrack()->getStartTransform(i);
        EXPECT_GT((Vec3(start.getOrigin()) - grid).length(), 50.0f) << "course starts lie along the lap";
        btTransform near = start;
        near.setOrigin(start.getOrigin() + btVector3(3.0f, 0.5f, -2.0f));
        kart->setTrans(near);
        const int index = world->getRescuePositionIndex(kart);
        EXPECT_EQ((int)i, index);
        const btTransform rescue = world->getRescueTransform((unsigned int)index);
        EXPECT_LT((rescue.getOrigin() - start.getOrigin()).length(), 1e-4f);
    }
}

// Races one after the other in one process leave nothing behind: after a race of real karts on a
// shipped track is left and its world deleted, the engine's mesh cache, the driver's textures,
// the scene and the materials are back where the same race left them before
// (the null graphics driver, fixed 1/60 s steps).
#include "ai/ai_race_env.hpp"

#include "graphics/irr_driver.hpp"
#include "race/race_manager.hpp"

#include <irrlicht.h>

#include <sstream>

using AIRaceEnv::AIRaceTest;
using namespace irr;

namespace
{
u32 countNodes(scene::ISceneNode* node)
{
    u32 n = 1;
    for (scene::ISceneNode* child : node->getChildren())
        n += countNodes(child);
    return n;
}

/** What a race may load and must give back when it is cleaned up. */
struct LeftOver
{
    u32 meshes = 0, textures = 0, nodes = 0, materials = 0;
    bool operator==(const LeftOver& o) const
    {
        return meshes == o.meshes && textures == o.textures && nodes == o.nodes && materials == o.materials;
    }
    std::string text() const
    {
        std::ostringstream s;
        s << "meshes " << meshes << ", textures " << textures << ", scene nodes " << nodes << ", materials "
          << materials;
        return s.str();
    }
};

LeftOver leftOver()
{
    LeftOver l;
    scene::ISceneManager* sm = irr_driver->getSceneManager();
    l.meshes = sm->getMeshCache()->getMeshCount();
    l.textures = irr_driver->getVideoDriver()->getTextureCount();
    l.nodes = countNodes(sm->getRootSceneNode());
    l.materials = material_manager->getNumMaterials();
    return l;
}

class RaceCleanup : public AIRaceTest
{
protected:
    /** Starts a race of two computer karts on `track`, drives it for two seconds and leaves it
     *  the way the menus do (the world deleted by the race manager). */
    void raceAndLeave(const std::string& track)
    {
        SCOPED_TRACE(track);
        start(track, {"tilly", "bruno"}, 1, RaceManager::DIFFICULTY_HARD);
        ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
        for (int frame = 0; frame < 120 && World::m_world; frame++)
            World::updateCurrentWorld(1.0f / 60.0f);
        ASSERT_NE(nullptr, World::m_world) << "the race ended by itself within two seconds";
        race_manager->exitRace(true);
        EXPECT_EQ(nullptr, World::m_world);
    }
};
} // namespace

TEST_F(RaceCleanup, RacesOnTwoTracksInTurnLeaveTheCachesTheSceneAndTheMaterialsAsTheyFoundThem)
{
    // The first round loads what stays for the whole game (the karts' models and effects, shared
    // textures); from then on every round must end where the one before ended.
    const std::vector<std::string> tracks = {"meadow", "jungle"};
    for (const std::string& track : tracks)
        raceAndLeave(track);
    const LeftOver after_first_round = leftOver();
    for (int round = 2; round <= 3; round++)
    {
        SCOPED_TRACE(round);
        for (const std::string& track : tracks)
            raceAndLeave(track);
        const LeftOver now = leftOver();
        EXPECT_TRUE(now == after_first_round) << "after round " << round << ": " << now.text()
                                              << "; after the first: " << after_first_round.text();
    }
}

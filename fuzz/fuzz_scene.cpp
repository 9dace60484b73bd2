// Fuzz target: arbitrary bytes read as a track's "scene.xml" and loaded for a race, then cleaned up.
#include "fuzz/fuzz_game_folder.hpp"
#include "fuzz/fuzz_target.hpp"

#include "graphics/material_manager.hpp"
#include "physics/physics.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "race/world.hpp"
#include "tests/tracks/b3d_fixture.hpp"
#include "tracks/track.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace
{
/** A running world on the input's track over one physics object made (and sized) once for all
 *  inputs: building a physics world took about half the time of an input. */
class FuzzWorld : public World
{
public:
    FuzzWorld(Track* track, Physics* physics)
    {
        m_track = track;
        m_physics = physics;
    }
    ~FuzzWorld() override { m_physics = nullptr; }
};

/** The shared physics object, initialised over bounds larger than any track of the folder. */
Physics* sharedPhysics()
{
    static Physics* physics = []
    {
        Physics* p = new Physics();
        p->init(Vec3(-10000.0f, -10000.0f, -10000.0f), Vec3(10000.0f, 10000.0f, 10000.0f));
        return p;
    }();
    return physics;
}

/** An arena folder with a small road model ("main.b3d", "box.b3d"), its texture and materials;
 *  the inputs become its scene file. */
const std::string& trackFolder()
{
    static const std::string folder = []
    {
        const std::string dir = FuzzGameFolder::folder("fuzz_scene", "tracks/fuzzed_scene");
        const std::string track = "<track name=\"Fuzzed\" arena=\"true\"/>";
        FuzzGameFolder::writeBytes(dir + "track.xml", reinterpret_cast<const uint8_t*>(track.data()),
                                   track.size());
        const std::string materials = "<materials><material name=\"road.tga\"/></materials>";
        FuzzGameFolder::writeBytes(dir + "materials.xml", reinterpret_cast<const uint8_t*>(materials.data()),
                                   materials.size());
        B3dFixture::writeTexture(dir + "road.tga");
        std::vector<B3dFixture::Vertex> vertices;
        std::vector<B3dFixture::Group> groups{{"road.tga", B3dFixture::square(vertices, 0, 0, 100, 0)}};
        B3dFixture::writeMesh(dir + "main.b3d", vertices, groups);
        std::vector<B3dFixture::Vertex> box;
        std::vector<B3dFixture::Group> box_groups{{"road.tga", B3dFixture::square(box, 0, 0, 4, 1)}};
        B3dFixture::writeMesh(dir + "box.b3d", box, box_groups);
        return dir;
    }();
    return folder;
}

/** The folder's track, read once like the game's track list does: each race loads and cleans up
 *  the model of the same object. */
Track& sharedTrack()
{
    static Track* track = new Track(trackFolder() + "track.xml");
    return *track;
}

/** The material list the track's materials go on for each load, made once. */
MaterialManager* sharedMaterials()
{
    static MaterialManager* materials = new MaterialManager();
    return materials;
}

/** In a fuzz executable the track folder stays mounted for the whole run: the track's own push
 *  and pop of its folder then cost no listing of it. */
void holdTrackFolder()
{
    static const bool held = []
    {
        if (FuzzTargets::ownsProcess())
        {
            file_manager->pushTextureSearchPath(trackFolder());
            return true;
        }
        return false;
    }();
    (void)held;
}
} // namespace

QUAVARO_FUZZ_TARGET(scene)
{
    const std::string& dir = trackFolder();
    FuzzGameFolder::writeBytes(dir + "scene.xml", data, size);
    holdTrackFolder();
    // The target's own material list stands in only when the process has none: the test binary
    // replays this among tests that make and delete theirs.
    MaterialManager* const outside_materials = material_manager;
    if (outside_materials == nullptr)
        material_manager = sharedMaterials();
    const unsigned int materials_before = material_manager->getNumMaterials();
    Physics* physics = sharedPhysics();
    Track& track = sharedTrack();
    {
        FuzzWorld world(&track, physics);
        try
        {
            track.loadTrackModel(false, 0);
            // A loaded race must run, restart and answer ground queries.
            track.update(1.0f / 60.0f);
            track.reset();
            Vec3 point(1, 50, 1);
            track.setTerrainHeight(&point);
            track.getStartTransform(0);
            track.cleanup();
        }
        catch (const std::runtime_error&)
        {
            // A rejected scene is an expected outcome; the load has cleaned up after itself.
        }
    }
    // Whatever the load did, the track took all it added to the physics world away again, and
    // its materials with it.
    if (physics->getDynamicsWorld()->getNumCollisionObjects() != 0)
    {
        std::fprintf(stderr, "fuzz_scene: the track left %d bodies in the physics world\n",
                     physics->getDynamicsWorld()->getNumCollisionObjects());
        std::abort();
    }
    if (material_manager->getNumMaterials() != materials_before)
    {
        std::fprintf(stderr, "fuzz_scene: the track left %u materials behind\n",
                     material_manager->getNumMaterials() - materials_before);
        std::abort();
    }
    material_manager = outside_materials;
    return 0;
}

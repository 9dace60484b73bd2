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
} // namespace

QUAVARO_FUZZ_TARGET(scene)
{
    const std::string dir = trackFolder();
    FuzzGameFolder::writeBytes(dir + "scene.xml", data, size);
    const bool own_materials = material_manager == nullptr;
    if (own_materials)
        material_manager = new MaterialManager();
    Physics* physics = sharedPhysics();
    {
        Track track(dir + "track.xml");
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
    // Whatever the load did, the track took all it added to the physics world away again.
    if (physics->getDynamicsWorld()->getNumCollisionObjects() != 0)
    {
        std::fprintf(stderr, "fuzz_scene: the track left %d bodies in the physics world\n",
                     physics->getDynamicsWorld()->getNumCollisionObjects());
        std::abort();
    }
    if (own_materials)
    {
        delete material_manager;
        material_manager = nullptr;
    }
    return 0;
}

// Tests of loading a track's main model and static objects into the scene and the collision meshes,
// and of the ground queries over them, with generated fixture meshes on the null device.
#include "tracks/track.hpp"

#include "graphics/irr_driver.hpp"
#include "graphics/lod_node.hpp"
#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/material_test_env.hpp"
#include "karts/abstract_kart.hpp"
#include "physics/physics.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "physics/triangle_mesh.hpp"
#include "race/world.hpp"
#include "tests/support/test_world.hpp"
#include "tracks/b3d_fixture.hpp"
#include "tracks/track_load_env.hpp"
#include "utils/string_utils.hpp"

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btDefaultMotionState.h>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cmath>
#include <memory>
#include <stdexcept>

using namespace irr;
using B3dFixture::Group;
using B3dFixture::square;
using B3dFixture::Vertex;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace
{
using MainModelWorld = TestDoubles::TrackPhysicsWorld;

/** A kart with a body of its own and no properties (so it is dropped onto the hit point). */
class GroundKart : public TestDoubles::StillKart
{
public:
    explicit GroundKart(const btVector3& position)
    {
        btTransform t;
        t.setIdentity();
        t.setOrigin(position);
        m_motion = std::make_unique<btDefaultMotionState>(t);
        m_shape = std::make_unique<btSphereShape>(0.5f);
        m_body = new btRigidBody(1.0f, m_motion.get(), m_shape.get());
    }
    ~GroundKart() override { delete m_body; }

private:
    std::unique_ptr<btDefaultMotionState> m_motion;
    std::unique_ptr<btCollisionShape> m_shape;
};

/** A 10 x 10 square centred on (cx, cz) at height y with one texture (or none). */
void addSquare(std::vector<Vertex>& vertices, std::vector<Group>& groups, const std::string& texture,
               float cx, float cz, float y)
{
    groups.push_back({texture, square(vertices, cx, cz, 10, y)});
}

class TrackMainModelTest : public MaterialTestEnv::MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        m_dir = m_dirs.tmp().str() + "tracks/test/";
        m_dirs.tmp().write("tracks/test/track.xml", "<track name=\"Test\" gravity=\"5.5\"/>");
        for (const char* t : {"road.tga", "water.tga", "ghost.tga", "both.tga", "lava.tga"})
            B3dFixture::writeTexture(m_dir + t);
        const std::unique_ptr<XMLNode> materials = parse(R"(<materials>
            <material name="road.tga"/>
            <material name="water.tga" surface="Y"/>
            <material name="ghost.tga" ignore="Y"/>
            <material name="both.tga" surface="Y" ignore="Y"/>
            <material name="lava.tga" reset="Y"/>
        </materials>)");
        material_manager->pushTempMaterial(materials.get(), "materials.xml");

        // The main model: six squares along x = 0, 20, 40 and z = 0, 20.
        std::vector<Vertex> vertices;
        std::vector<Group> groups;
        addSquare(vertices, groups, "road.tga", 0, 0, 0);
        addSquare(vertices, groups, "", 20, 0, 1);
        addSquare(vertices, groups, "ghost.tga", 40, 0, 2);
        addSquare(vertices, groups, "water.tga", 0, 20, 3);
        addSquare(vertices, groups, "both.tga", 20, 20, 4);
        addSquare(vertices, groups, "lava.tga", 40, 20, 5);
        B3dFixture::writeMesh(m_dir + "main.b3d", vertices, groups);

        // A small road square with normals leaning towards +x.
        std::vector<Vertex> leaning;
        std::vector<Group> leaning_groups{{"road.tga", square(leaning, 0, 0, 4, 0)}};
        for (Vertex& v : leaning)
        {
            v.nx = 0.3f;
            v.ny = 1.0f;
        }
        B3dFixture::writeMesh(m_dir + "box.b3d", leaning, leaning_groups);

        m_track = std::make_unique<Track>(m_dir + "track.xml");
        m_world = std::make_unique<MainModelWorld>(m_track.get());
    }

    void TearDown() override
    {
        m_track->cleanupMainModel();
        m_world.reset();
        m_track.reset();
        MaterialTest::TearDown();
    }

    /** Loads a scene file whose "track" element has the given attributes and children. */
    void load(const std::string& attributes, const std::string& children = "")
    {
        m_scene =
            parse("<scene><track model=\"main.b3d\" " + attributes + ">" + children + "</track></scene>");
        ASSERT_TRUE(m_track->loadMainTrack(*m_scene));
        m_track->createPhysicsModel(m_track->getNumberOfSceneNodes());
    }

    /** What a ray straight down from (x, 50, z) finds in the track mesh. */
    bool groundAt(float x, float z, btVector3* hit, const Material** material) const
    {
        return m_track->getTriangleMesh()->castRay(btVector3(x, 50, z), btVector3(x, -50, z), hit, material);
    }

    Material* material(const std::string& name) const
    {
        return material_manager->getMaterial(name, false, false, false);
    }

    std::string m_dir;
    std::unique_ptr<XMLNode> m_scene;
    std::unique_ptr<Track> m_track;
    std::unique_ptr<MainModelWorld> m_world;
};
} // namespace

TEST_F(TrackMainModelTest, TrianglesReachTheMeshTheirMaterialAsks)
{
    load("");
    // Road, the untextured square and lava collide; ghost ("ignore") does not; water and the
    // square marked both "surface" and "ignore" go to the effect mesh.
    EXPECT_EQ(m_track->getTriangleMesh()->getNumTriangles(), 6);
    EXPECT_EQ(m_track->getGFXEffectMesh()->getNumTriangles(), 4);

    struct Case
    {
        float x, z;
        bool hit;
        const char* material; // null: no material
        float y;
    };
    const Case cases[] = {{0, 0, true, "road.tga", 0},  {20, 0, true, nullptr, 1},
                          {40, 0, false, nullptr, 0},   {0, 20, false, nullptr, 0},
                          {20, 20, false, nullptr, 0},  {40, 20, true, "lava.tga", 5},
                          {100, 100, false, nullptr, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.z);
        btVector3 hit;
        const Material* m = nullptr;
        ASSERT_EQ(groundAt(c.x, c.z, &hit, &m), c.hit);
        if (!c.hit)
            continue;
        EXPECT_NEAR(hit.getY(), c.y, 1e-4);
        if (c.material)
            EXPECT_EQ(m, material(c.material));
        else
            EXPECT_EQ(m, nullptr);
    }

    // The effect mesh answers rays from below.
    for (const auto& c : {std::make_pair(0.0f, "water.tga"), std::make_pair(20.0f, "both.tga")})
    {
        btVector3 hit;
        const Material* m = nullptr;
        ASSERT_TRUE(m_track->getGFXEffectMesh()->castRay(btVector3(c.first, -10, 20),
                                                         btVector3(c.first, 100, 20), &hit, &m));
        EXPECT_EQ(m, material(c.second));
    }

    // The bounding box is the model's, raised by 30 at the top.
    EXPECT_NEAR(m_track->getAABBMin().getX(), -5, 1e-4);
    EXPECT_NEAR(m_track->getAABBMax().getX(), 45, 1e-4);
    EXPECT_NEAR(m_track->getAABBMax().getY(), 35, 1e-4);
    // The merged main model is drawn through one octree node.
    EXPECT_EQ(m_track->getNumberOfSceneNodes(), 1u);
}

TEST_F(TrackMainModelTest, CollisionConversionSkipsBuffersWith32BitIndicesWithAWarning)
{
    load("");
    // Two triangles far from the model: one in a buffer with 16-bit indices, one with 32-bit.
    const video::S3DVertex corners[3] = {
        video::S3DVertex(100, 0, 100, 0, 1, 0, video::SColor(255, 255, 255, 255), 0, 0),
        video::S3DVertex(100, 0, 101, 0, 1, 0, video::SColor(255, 255, 255, 255), 0, 1),
        video::S3DVertex(101, 0, 100, 0, 1, 0, video::SColor(255, 255, 255, 255), 1, 0)};
    auto* narrow = new scene::SMeshBuffer();
    auto* wide = new scene::CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_32BIT);
    for (u32 i = 0; i < 3; i++)
    {
        narrow->Vertices.push_back(corners[i]);
        narrow->Indices.push_back(u16(i));
        video::S3DVertex far = corners[i];
        far.Pos.X += 10.0f;
        wide->getVertexBuffer().push_back(far);
        wide->getIndexBuffer().push_back(i);
    }
    auto* mesh = new scene::SMesh();
    mesh->addMeshBuffer(narrow);
    mesh->addMeshBuffer(wide);
    narrow->drop();
    wide->drop();
    mesh->recalculateBoundingBox();
    scene::ISceneNode* node = irr_driver->addMesh(mesh);
    mesh->drop();

    const int before = m_track->getTriangleMesh()->getNumTriangles();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    m_track->convertTrackToBullet(node);
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    irr_driver->removeNode(node);
    EXPECT_EQ(m_track->getTriangleMesh()->getNumTriangles(), before + 1);
    EXPECT_EQ(m_track->getGFXEffectMesh()->getNumTriangles(), 4);
    EXPECT_NE(out.find("convertTrackToBullet: Ignoring a buffer with 32-bit indices."), std::string::npos) << out;
}

TEST_F(TrackMainModelTest, RotatedAndScaledObjectsCollideWhereTheyAreDrawn)
{
    CaptureStdout();
    // "h", "p", "r" are the node's rotation about x, y and z: "p" 90 turns the model about y.
    load("p=\"90\" x=\"100\"",
         R"(<static-object model="box.b3d" xyz="0 10 -40" hpr="0 90 0" scale="2 1 1"/>
            <static-object model="box.b3d" xyz="0 7 40" interaction="physics-only"/>
            <static-object model="missing.b3d"/>
            <foo/>
            <animated-texture name="road.tga"/>)");
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Object model '" + m_dir + "missing.b3d' not found, ignored."), std::string::npos)
        << out;
    EXPECT_NE(out.find("Incorrect tag 'foo' inside <model> of scene file - ignored"), std::string::npos)
        << out;

    // The main model turned by 90 degrees about y and moved by 100 along x: the lava square
    // centred at (40, 20) in the model lies where the engine draws it.
    ASSERT_EQ(m_track->getSceneNode(0)->getRotation(), core::vector3df(0, 90, 0));
    core::matrix4 m;
    m.setRotationDegrees(core::vector3df(0, 90, 0));
    m.setTranslation(core::vector3df(100, 0, 0));
    core::vector3df lava(40, 0, 20);
    m.transformVect(lava);
    btVector3 hit;
    const Material* found = nullptr;
    ASSERT_TRUE(groundAt(lava.X, lava.Z, &hit, &found));
    EXPECT_EQ(found, material("lava.tga"));
    EXPECT_FALSE(groundAt(40, 20, &hit, &found)) << "the unrotated place must be empty";

    // The scaled, turned object: a 4 x 4 square stretched to 8 along its x, which the turn
    // lays along z. A point 3.5 along its x is inside only when both scale and turn apply.
    core::matrix4 object;
    object.setRotationDegrees(core::vector3df(0, 90, 0));
    core::vector3df end(3.5f, 0, 0);
    object.transformVect(end);
    ASSERT_TRUE(groundAt(end.X, -40 + end.Z, &hit, &found));
    EXPECT_NEAR(hit.getY(), 10, 1e-4);
    EXPECT_FALSE(groundAt(3.5f, -40, &hit, &found)) << "the unturned place must be empty";
    EXPECT_FALSE(groundAt(0, -40 - 5, &hit, &found)) << "the object must not be longer than 8";

    // Its vertex normals turn with it: (0.3, 1, 0) normalised, turned like the object.
    core::vector3df normal = core::vector3df(0.3f, 1, 0).normalize();
    core::matrix4 normal_turn;
    normal_turn.setRotationDegrees(core::vector3df(0, 90, 0));
    core::matrix4 inverse_scale;
    inverse_scale.setScale(core::vector3df(0.5f, 1, 1));
    (normal_turn * inverse_scale).rotateVect(normal);
    normal.normalize();
    const TriangleMesh* mesh = m_track->getTriangleMesh();
    // Main model 6 triangles first, then the turned object's two.
    const Vec3& stored = mesh->getNormal(6, 0);
    EXPECT_NEAR(stored.getX(), normal.X, 1e-4);
    EXPECT_NEAR(stored.getY(), normal.Y, 1e-4);
    EXPECT_NEAR(stored.getZ(), normal.Z, 1e-4);
    EXPECT_GT(std::fabs(normal.Z), 0.1f);

    // The physics-only object collides but is neither drawn nor a scene node of the track.
    ASSERT_TRUE(groundAt(0, 40, &hit, &found));
    EXPECT_NEAR(hit.getY(), 7, 1e-4);
    EXPECT_EQ(m_track->getNumberOfSceneNodes(), 2u);
}

TEST_F(TrackMainModelTest, TangentObjectsAreDrawnAndCollideOnce)
{
    // The same model also as an ordinary object: clean-up must free it once, after both uses.
    load("", R"(<static-object model="box.b3d" xyz="0 12 -40" tangents="Y"/>
                <static-object model="box.b3d" xyz="0 13 -60" tangents="Y" interaction="physics-only"/>
                <static-object model="box.b3d" xyz="0 14 -80"/>)");
    // Six triangles of the main model, two of each object (a tangent object's not twice).
    EXPECT_EQ(m_track->getTriangleMesh()->getNumTriangles(), 12);
    ASSERT_EQ(m_track->getNumberOfSceneNodes(), 4u);
    auto* node = static_cast<scene::IMeshSceneNode*>(m_track->getSceneNode(1));
    ASSERT_EQ(node->getType(), scene::ESNT_MESH);
    ASSERT_GT(node->getMesh()->getMeshBufferCount(), 0u);
    EXPECT_EQ(node->getMesh()->getMeshBuffer(0)->getVertexType(), video::EVT_TANGENTS);
    btVector3 hit;
    const Material* found = nullptr;
    ASSERT_TRUE(groundAt(0, -40, &hit, &found));
    EXPECT_NEAR(hit.getY(), 12, 1e-4);
    EXPECT_EQ(found, material("road.tga"));
    ASSERT_TRUE(groundAt(0, -60, &hit, &found));
    EXPECT_NEAR(hit.getY(), 13, 1e-4);
}

TEST_F(TrackMainModelTest, PhysicsTakesTheGravityOfTheTrack)
{
    load("");
    const Physics* physics = World::m_world->getPhysics();
    ASSERT_NE(physics->getDynamicsWorld(), nullptr);
    EXPECT_FLOAT_EQ(physics->getDynamicsWorld()->getGravity().getY(), -5.5f);
    EXPECT_FLOAT_EQ(physics->getDynamicsWorld()->getGravity().getX(), 0.0f);
    // The track mesh became a static body of that world.
    ASSERT_NE(m_track->getTriangleMesh()->getBody(), nullptr);
    EXPECT_TRUE(m_track->getTriangleMesh()->getBody()->isStaticObject());
}

TEST_F(TrackMainModelTest, LevelOfDetailGroupsBecomeSceneNodesThatCollide)
{
    CaptureStderr();
    load("", R"(<static-object model="box.b3d" lod_group="bush" lod_distance="50"/>
                <static-object model="main.b3d" lod_group="bush" lod_distance="200"/>
                <static-object lod_group="bush" lod_instance="true" xyz="0 20 60"/>
                <static-object lod_group="bush" lod_instance="true" xyz="0 30 90"/>
                <static-object lod_group="nothing" lod_instance="true" xyz="0 0 0"/>)");
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("LOD group 'nothing' is empty"), std::string::npos) << err;

    ASSERT_EQ(m_track->getNumberOfSceneNodes(), 3u);
    for (unsigned int i = 1; i < 3; ++i)
    {
        scene::ISceneNode* node = m_track->getSceneNode(i);
        ASSERT_EQ(node->getType(), static_cast<scene::ESCENE_NODE_TYPE>(MAKE_IRR_ID('l', 'o', 'd', 'n')));
        EXPECT_EQ(static_cast<LODNode*>(node)->getAllNodes().size(), 2u);
    }
    // Only the most detailed level collides: the small box, at each instance.
    btVector3 hit;
    const Material* found = nullptr;
    ASSERT_TRUE(groundAt(1, 60, &hit, &found));
    EXPECT_NEAR(hit.getY(), 20, 1e-4);
    ASSERT_TRUE(groundAt(1, 90, &hit, &found));
    EXPECT_NEAR(hit.getY(), 30, 1e-4);
    EXPECT_FALSE(groundAt(4, 60, &hit, &found)) << "the far level must not collide";
}

TEST_F(TrackMainModelTest, MissingMainModelRejectsTheTrack)
{
    m_scene = parse(R"(<scene><track model="nowhere.b3d"/></scene>)");
    try
    {
        m_track->loadMainTrack(*m_scene);
        FAIL() << "a missing main model must be refused";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_NE(std::string(e.what()).find("Main track model 'nowhere.b3d'"), std::string::npos)
            << e.what();
    }
    m_scene = parse(R"(<scene><sky-box/></scene>)");
    EXPECT_THROW(m_track->loadMainTrack(*m_scene), std::runtime_error);
}

TEST_F(TrackMainModelTest, KartsAreDroppedOnlyFromNearTheGround)
{
    load("");
    struct Case
    {
        float x, y, z;
        bool dropped;
        const char* message;
    };
    const Case cases[] = {
        {0, 4.9f, 0, true, nullptr},
        {0, 5.1f, 0, false, "is too high above ground"},
        {0, -0.5f, 0, false, "can not be dropped"}, // the ray only looks down
        {40, 6, 20, false, "over reset terrain 'lava.tga'"},
        {40, 6, 0, false, "can not be dropped"},
        {20, 3, 0, false, "can not be dropped"}, // the untextured square has no material
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        GroundKart kart(btVector3(c.x, c.y, c.z));
        CaptureStdout();
        const bool dropped = m_track->findGround(&kart);
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(dropped, c.dropped);
        if (c.dropped)
        {
            EXPECT_NEAR(kart.getTrans().getOrigin().getY(), 0.0f, 1e-4);
            EXPECT_NEAR(kart.getTrans().getOrigin().getX(), c.x, 1e-4);
        }
        else
        {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
            EXPECT_NEAR(kart.getTrans().getOrigin().getY(), c.y, 1e-4);
        }
    }
}

TEST_F(TrackMainModelTest, HeightMapSamplesTheGroundOverTheBox)
{
    load("");
    const std::vector<std::vector<float>> heights = m_track->buildHeightMap();
    ASSERT_EQ(heights.size(), 256u);
    ASSERT_EQ(heights[0].size(), 256u);
    // Cell (i, j) lies at x = -5 + i * 50 / 256, z = -5 + j * 30 / 256.
    auto cell = [](float x, float z)
    { return std::make_pair(int((x + 5) * 256 / 50), int((z + 5) * 256 / 30)); };
    const auto road = cell(1, 1), plain = cell(21, 1), ghost = cell(41, 1), lava = cell(41, 21);
    EXPECT_NEAR(heights[road.first][road.second], 0.0f, 1e-4);
    EXPECT_NEAR(heights[plain.first][plain.second], 1.0f, 1e-4);
    EXPECT_NEAR(heights[lava.first][lava.second], 5.0f, 1e-4);
    EXPECT_FLOAT_EQ(heights[ghost.first][ghost.second], Track::NOHIT);

    Vec3 point(1, 40, 1);
    m_track->setTerrainHeight(&point);
    EXPECT_FLOAT_EQ(point.getY(), 0.0f);
}

namespace
{
/** The main model of a shipped track alone, loaded the way a race loads it. */
class ShippedMainModelTest : public ::testing::TestWithParam<std::string>
{
};
} // namespace

TEST_P(ShippedMainModelTest, CollisionTrianglesAreTheModelsTrianglesWithTheirMaterials)
{
    TrackLoadEnv::ShippedData data;
    const std::string dir = TrackLoadEnv::ShippedData::trackDir(GetParam());
    Track* track = track_manager->getTrack(GetParam());
    ASSERT_NE(track, nullptr);
    TrackLoadEnv::LoadWorld world(track);
    file_manager->pushTextureSearchPath(dir);
    file_manager->pushModelSearchPath(dir);
    material_manager->pushTempMaterial(dir + "materials.xml");

    // The scene's main model without its static objects.
    const std::unique_ptr<XMLNode> full(file_manager->createXMLTree(dir + "scene.xml"));
    ASSERT_NE(full, nullptr);
    std::string model;
    full->getNode("track")->get("model", &model);
    const std::string scene_file =
        data.m_dirs.tmp().write("scene.xml", "<scene><track model=\"" + model + "\"/></scene>");
    const std::unique_ptr<XMLNode> scene(file_manager->createXMLTree(scene_file));
    ASSERT_TRUE(track->loadMainTrack(*scene));
    track->createPhysicsModel(track->getNumberOfSceneNodes());

    // The same file as the bare engine loads it (the track removed its copy from the cache).
    scene::IMesh* bare = irr_driver->getMesh(dir + model);
    ASSERT_NE(bare, nullptr);
    int expected_track = 0, expected_effect = 0, checked = 0, matched = 0;
    for (u32 b = 0; b < bare->getMeshBufferCount(); ++b)
    {
        scene::IMeshBuffer* mb = bare->getMeshBuffer(b);
        video::ITexture* texture = mb->getMaterial().getTexture(0);
        const Material* m =
            texture ? material_manager->getMaterial(
                          StringUtils::getBasename(texture->getName().getPath().c_str()), false, false, false)
                    : nullptr;
        const bool effect = m && m->isSurface();
        if (!effect && m && m->isIgnore())
            continue;
        ASSERT_EQ(mb->getIndexType(), video::EIT_16BIT);
        const int triangles = int(mb->getIndexCount() / 3);
        (effect ? expected_effect : expected_track) += triangles;
        const TriangleMesh* mesh = effect ? track->getGFXEffectMesh() : track->getTriangleMesh();
        // A vertical ray through the middle of every tenth flat triangle finds it, with its material.
        for (int t = 0; t < triangles; t += 10)
        {
            const u16* idx = mb->getIndices() + 3 * t;
            const core::triangle3df tri(mb->getPosition(idx[0]), mb->getPosition(idx[1]),
                                        mb->getPosition(idx[2]));
            if (std::fabs(tri.getNormal().normalize().Y) < 0.5f || tri.getArea() < 0.01f)
                continue;
            const core::vector3df c = (tri.pointA + tri.pointB + tri.pointC) / 3.0f;
            btVector3 hit;
            const Material* found = nullptr;
            ++checked;
            if (mesh->castRay(btVector3(c.X, c.Y + 0.01f, c.Z), btVector3(c.X, c.Y - 0.01f, c.Z), &hit,
                              &found) &&
                found == m)
                ++matched;
        }
    }
    EXPECT_EQ(track->getTriangleMesh()->getNumTriangles(), expected_track);
    EXPECT_EQ(track->getGFXEffectMesh()->getNumTriangles(), expected_effect);
    EXPECT_GT(checked, 100);
    // A few flat triangles have a neighbouring surface within a centimetre above them (water
    // over sand, rock meeting lava): the ray may find that one. Nothing else may differ.
    EXPECT_GE(matched, checked - checked / 1000) << matched << " of " << checked;
    irr_driver->removeMeshFromCache(bare);

    track->cleanupMainModel();
    material_manager->popTempMaterial();
    file_manager->popTextureSearchPath();
    file_manager->popModelSearchPath();
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedMainModelTest, ::testing::ValuesIn(TestEnv::shippedTracks()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

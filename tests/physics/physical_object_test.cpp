// Tests of physical objects: shapes from the model, dynamic and kinematic bodies, resets and the soccer push.
#include "physics/physical_object.hpp"

#include "graphics/lod_node.hpp"
#include "graphics/material.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "tracks/track_object_presentation.hpp"
#include "tracks/track_object_test_env.hpp"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <CDynamicMeshBuffer.h>
#include <LinearMath/btDefaultMotionState.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>
#include <SMeshBuffer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using TrackObjectTestEnv::expectVector;

namespace
{
// Loads track objects from scene text and checks the Bullet bodies they get, how these move and
// when an object has none. Most tests call load(), fetch the physical part with body(i), let time
// pass with run() and compare the body with the presentation. Others build a TrackObject in code
// from a Settings value and insert it into m_objects. The bodies live in the physics of m_world,
// so the objects are released before the base fixture is torn down, and the materials made for a
// test stay alive until the objects are gone.
class PhysicalObjectTest : public TrackObjectTestEnv::TrackObjectTest
{
protected:
    void TearDown() override
    {
        m_objects.reset();
        m_materials.clear();
        TrackObjectTest::TearDown();
    }

    // The index follows the order of the elements in the loaded text. The result is null for an
    // object without a physical part, such as a ghost.
    PhysicalObject* body(unsigned int i) { return object(i)->getPhysicalObject(); }

    bool inPhysicsWorld(const PhysicalObject* object)
    {
        const btCollisionObjectArray& all =
            m_world->getPhysics()->getDynamicsWorld()->getCollisionObjectArray();
        // Bullet's findLinearSearch returns size() when the entry is missing. An object without a
        // body counts as not being in the world.
        return object->getBody() && all.findLinearSearch(object->getBody()) != all.size();
    }

    /** A material of a materials-file entry with the given attributes. */
    Material* material(const std::string& attributes)
    {
        // The number of materials so far goes into the file name, so a second material in the same
        // test does not overwrite the first one's file.
        const std::string path = m_data.write("material" + std::to_string(m_materials.size()) + ".xml",
                                              "<material name=\"wall.png\" " + attributes + "/>");
        XMLNode node(path);
        // Whatever the constructor writes to stderr is captured and thrown away, which keeps it
        // out of the test output.
        testing::internal::CaptureStderr();
        m_materials.push_back(std::make_unique<Material>(&node, 0, false));
        testing::internal::GetCapturedStderr();
        return m_materials.back().get();
    }

    // Held through unique_ptr so that the addresses returned by material() stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<Material>> m_materials;
};

// Gives the centre of the body, not the position of the track object: the two differ by the
// graphical offset, for example by 1 in height for box.obj.
Vec3 bodyOrigin(const PhysicalObject* object)
{
    return object->getBody()->getCenterOfMassPosition();
}
} // namespace

TEST_F(PhysicalObjectTest, ShapesAndRadiiComeFromTheModelsBounds)
{
    // box.obj is 4 wide (x), 2 high (y) and 4 deep (z).
    struct Case
    {
        const char* attributes;
        PhysicalObject::ShapeKind kind;
        int bullet_shape;
        // The value expected from getRadius(), which is -1 for the shapes that end up as boxes.
        float radius;
    };
    // Half the diagonal of a cross-section: sides 4 and 4 in x-z give sqrt(32) / 2 = 2.83, sides 2
    // and 4 in y-z give sqrt(20) / 2 = 2.24. The x-y section also has sides 4 and 2, so r_yz
    // serves for the Z cone as well.
    const float r_xz = 0.5f * std::sqrt(32.0f), r_yz = 0.5f * std::sqrt(20.0f);
    const Case cases[] = {
        {"shape=\"sphere\"", PhysicalObject::SHAPE_SPHERE, SPHERE_SHAPE_PROXYTYPE, 2.0f},
        {"shape=\"sphere\" radius=\"0.5\"", PhysicalObject::SHAPE_SPHERE, SPHERE_SHAPE_PROXYTYPE, 0.5f},
        {"shape=\"box\"", PhysicalObject::SHAPE_BOX, BOX_SHAPE_PROXYTYPE, -1.0f},
        {"shape=\"cone\"", PhysicalObject::SHAPE_CONE_Y, CONE_SHAPE_PROXYTYPE, r_xz},
        {"shape=\"coneY\"", PhysicalObject::SHAPE_CONE_Y, CONE_SHAPE_PROXYTYPE, r_xz},
        {"shape=\"coneX\"", PhysicalObject::SHAPE_CONE_X, CONE_SHAPE_PROXYTYPE, r_yz},
        {"shape=\"coneZ\"", PhysicalObject::SHAPE_CONE_Z, CONE_SHAPE_PROXYTYPE, r_yz},
        {"shape=\"cylinder\"", PhysicalObject::SHAPE_CYLINDER_Y, CYLINDER_SHAPE_PROXYTYPE, r_xz},
        {"shape=\"cylinderX\"", PhysicalObject::SHAPE_CYLINDER_X, CYLINDER_SHAPE_PROXYTYPE, r_yz},
        // A given radius is only stored: the cylinder still has the model's extent.
        {"shape=\"cylinderZ\" radius=\"7\"", PhysicalObject::SHAPE_CYLINDER_Z, CYLINDER_SHAPE_PROXYTYPE,
         7.0f},
        {"shape=\"blob\"", PhysicalObject::SHAPE_NONE, BOX_SHAPE_PROXYTYPE, -1.0f},
        {"", PhysicalObject::SHAPE_NONE, BOX_SHAPE_PROXYTYPE, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        const std::string err = load(std::string("<object model=\"box.obj\" ") + c.attributes + "/>\n");
        // A count of one on every pass also shows that load() replaces the objects of the previous
        // case instead of adding to them.
        ASSERT_EQ(1u, m_objects->getObjects().size()) << err;
        PhysicalObject* physical = body(0);
        ASSERT_NE(nullptr, physical);
        EXPECT_EQ(c.kind, physical->getBodyType());
        // No case sets type or mass, so these are the defaults: a body that is not dynamic, with a
        // stored mass of 1.
        EXPECT_FALSE(physical->isDynamic());
        EXPECT_FLOAT_EQ(1.0f, physical->getMass());
        ASSERT_NE(nullptr, physical->getShape());
        EXPECT_EQ(c.bullet_shape, physical->getShape()->getShapeType());
        EXPECT_NEAR(c.radius, physical->getRadius(), 1e-4f);
        EXPECT_TRUE(inPhysicsWorld(physical));
        if (c.kind == PhysicalObject::SHAPE_SPHERE)
        {
            // Compares the radius inside the Bullet shape too, since the stored radius alone does
            // not prove that the shape was built with it.
            EXPECT_NEAR(c.radius, static_cast<btSphereShape*>(physical->getShape())->getRadius(), 1e-4f);
        }
        if (c.kind == PhysicalObject::SHAPE_CYLINDER_Z || c.kind == PhysicalObject::SHAPE_BOX)
        {
            // The margin is included because Bullet keeps box and cylinder extents reduced by it.
            // The results are then half of 4 x 2 x 4.
            const btVector3 half =
                c.kind == PhysicalObject::SHAPE_BOX
                    ? static_cast<btBoxShape*>(physical->getShape())->getHalfExtentsWithMargin()
                    : static_cast<btCylinderShape*>(physical->getShape())->getHalfExtentsWithMargin();
            EXPECT_NEAR(2.0f, half.getX(), 1e-3f);
            EXPECT_NEAR(1.0f, half.getY(), 1e-3f);
            EXPECT_NEAR(2.0f, half.getZ(), 1e-3f);
        }
        // An unknown or absent shape name is not fatal: it logs both messages and the object still
        // gets a box body.
        if (c.kind == PhysicalObject::SHAPE_NONE)
        {
            EXPECT_NE(std::string::npos, err.find("Unknown shape type : ")) << err;
            EXPECT_NE(std::string::npos, err.find("WARNING: Uninitialised moving shape")) << err;
        }
    }
}

TEST_F(PhysicalObjectTest, SettingsOfTheElement)
{
    load("<object model=\"cube.obj\" type=\"movable\" shape=\"box\" mass=\"4\" reset=\"true\" "
         "explode=\"true\" "
         "flatten=\"true\" reset-when-below=\"-3.5\"/>\n"
         "<object model=\"cube.obj\" shape=\"box\"/>\n");
    PhysicalObject* movable = body(0);
    ASSERT_NE(nullptr, movable);
    EXPECT_TRUE(movable->isDynamic());
    EXPECT_FLOAT_EQ(4.0f, movable->getMass());
    // 1 / 4 shows that the mass reached the Bullet body and was not merely stored in the object.
    EXPECT_FLOAT_EQ(0.25f, movable->getBody()->getInvMass());
    EXPECT_TRUE(movable->isCrashReset());
    EXPECT_TRUE(movable->isExplodeKartObject());
    EXPECT_TRUE(movable->isFlattenKartObject());
    EXPECT_TRUE(movable->isResetWhenTooLow());
    EXPECT_FLOAT_EQ(-3.5f, movable->getResetHeight());
    EXPECT_FLOAT_EQ(0.5f, movable->getBody()->getAngularDamping());
    // The body carries the object's own user pointer, which is how code that holds only a Bullet
    // body gets back to the physical object.
    EXPECT_EQ(movable->getUserPointer(), movable->getBody()->getUserPointer());
    EXPECT_EQ(movable, movable->getUserPointer()->asPhysicalObject());

    PhysicalObject* still = body(1);
    ASSERT_NE(nullptr, still);
    EXPECT_FALSE(still->isDynamic());
    EXPECT_FALSE(still->isCrashReset() || still->isExplodeKartObject() || still->isFlattenKartObject());
    EXPECT_FALSE(still->isResetWhenTooLow());
    EXPECT_TRUE(still->getBody()->isKinematicObject());
    // Bullet stops reading the motion state of a kinematic body that has gone to sleep, so an
    // animated object would leave its body behind if deactivation were allowed.
    EXPECT_EQ(DISABLE_DEACTIVATION, still->getBody()->getActivationState());
}

TEST_F(PhysicalObjectTest, GhostsAndOtherKindsHaveNoBody)
{
    // The first two elements lose their body through the interaction attribute, even though one is
    // movable; the other three are kinds that get none.
    load("<object model=\"cube.obj\" type=\"movable\" interaction=\"ghost\"/>\n"
         "<object model=\"cube.obj\" interaction=\"none\"/>\n"
         "<object type=\"billboard\" texture=\"a.png\" width=\"1\" height=\"1\"/>\n"
         "<object type=\"cutscene_camera\"/>\n"
         "<object type=\"sfx-emitter\" sound=\"hum.ogg\"/>\n");
    ASSERT_EQ(5u, m_objects->getObjects().size());
    for (unsigned int i = 0; i < 5; i++)
        EXPECT_EQ(nullptr, body(i)) << i;
    // The ghost's presentation is still built.
    EXPECT_NE(nullptr, object(0)->getPresentation<TrackObjectPresentationMesh>());
}

TEST_F(PhysicalObjectTest, DynamicBodiesFallAndComeToRestOnTheTrack)
{
    addGround(0.0f);
    load("<object model=\"box.obj\" type=\"movable\" shape=\"box\" xyz=\"10 5 0\"/>\n");
    PhysicalObject* box = body(0);
    ASSERT_NE(nullptr, box);
    // The body starts with its centre half the model's height above the object's position.
    EXPECT_NEAR(6.0f, bodyOrigin(box).getY(), 1e-4f);
    EXPECT_NEAR(10.0f, bodyOrigin(box).getX(), 1e-4f);
    // The centre of the model's bounds is at (0, 1, 1), and the offset is its negative. Added to
    // the body's centre, it gives the place of the graphics.
    expectVector({0, -1, -1}, box->getGraphicalOffset().toIrrVector());

    run(0.5f);
    EXPECT_LT(bodyOrigin(box).getY(), 5.5f);
    run(3.0f);
    // At rest on the ground: the body's centre 1 above it, the graphics at minus the box centre.
    EXPECT_NEAR(1.0f, bodyOrigin(box).getY(), 0.05f);
    EXPECT_LT(box->getBody()->getLinearVelocity().length(), 0.05f);
    // With the box unturned, the body's centre (10, 1, 0) plus the offset (0, -1, -1) gives (10,
    // 0, -1). The wider tolerance in x and z allows for a little sliding on impact.
    const irr::core::vector3df at_rest = object(0)->getPosition();
    EXPECT_NEAR(10.0f, at_rest.X, 0.2f);
    EXPECT_NEAR(0.0f, at_rest.Y, 0.05f);
    EXPECT_NEAR(-1.0f, at_rest.Z, 0.2f);
    expectVector({1, 1, 1}, object(0)->getScale());

    // A reset puts it back at its start, still.
    box->reset();
    EXPECT_NEAR(6.0f, bodyOrigin(box).getY(), 1e-4f);
    // The velocity has to be cleared as well, otherwise the box would leave its start with the
    // speed it had before the reset.
    EXPECT_FLOAT_EQ(0.0f, box->getBody()->getLinearVelocity().length());
}

TEST_F(PhysicalObjectTest, AnObjectBelowItsResetHeightGoesBackToItsStart)
{
    // No ground: it falls freely from its start (body centre at 5.5).
    load("<object model=\"cube.obj\" type=\"movable\" shape=\"sphere\" xyz=\"3 5 0\" "
         "reset-when-below=\"-10\"/>\n"
         "<object model=\"cube.obj\" type=\"movable\" shape=\"sphere\" xyz=\"6 5 0\"/>\n");
    PhysicalObject* resetting = body(0);
    PhysicalObject* falling = body(1);
    float lowest = 100.0f;
    bool was_reset = false;
    float previous = bodyOrigin(resetting).getY();
    // 150 frames of 1/60 s make 2.5 s, enough for the second object to drop from 5.5 to below -20.
    for (int frame = 0; frame < 150; frame++)
    {
        run(1.0f / 60.0f);
        const float y = bodyOrigin(resetting).getY();
        lowest = std::min(lowest, y);
        // A falling body does not rise, so a jump of more than 1 within one frame can only be the
        // reset.
        if (y > previous + 1.0f)
        {
            was_reset = true;
            // Put back at its start, with no velocity left.
            EXPECT_NEAR(5.5f, y, 1e-3f);
            EXPECT_FLOAT_EQ(0.0f, resetting->getBody()->getLinearVelocity().length());
            // The graphics follow from the start position, minus the box centre (the engine's
            // Wavefront loader mirrors x: the cube reaches from -1 to 0 along x).
            expectVector({3.5f, 5.0f, -0.5f}, object(0)->getPosition());
        }
        previous = y;
    }
    EXPECT_TRUE(was_reset);
    // The height is tested often enough that the body is not seen more than 1 below its limit of
    // -10.
    EXPECT_GT(lowest, -11.0f);
    // Without the attribute an object falls on and on.
    EXPECT_LT(bodyOrigin(falling).getY(), -20.0f);
}

TEST_F(PhysicalObjectTest, KinematicBodiesFollowTheirAnimation)
{
    // At one frame per second, 5 s reach frame 5 of 10, halfway along both curves: x is about 10
    // and the turn about 90 degrees.
    load("<object model=\"cube.obj\" shape=\"box\" xyz=\"0 0 0\" fps=\"1\">"
         "<curve channel=\"LocX\" interpolation=\"linear\" extend=\"const\"><p c=\"0 0\"/><p c=\"10 "
         "20\"/></curve>"
         "<curve channel=\"RotY\" interpolation=\"linear\" extend=\"const\"><p c=\"0 0\"/><p c=\"10 "
         "180\"/></curve>"
         "</object>\n");
    PhysicalObject* moving = body(0);
    ASSERT_NE(nullptr, moving);
    EXPECT_FALSE(moving->isDynamic());
    run(5.0f);
    const float x = object(0)->getPosition().X;
    // The bounds leave room on both sides of 10, as the exact time the animation has reached does
    // not matter here.
    EXPECT_GT(x, 5.0f);
    EXPECT_LT(x, 15.0f);
    btTransform t;
    moving->getBody()->getMotionState()->getWorldTransform(t);
    EXPECT_NEAR(x, t.getOrigin().getX(), 1e-3f);
    // The body's rotation turns a direction as the scene node does.
    irr::scene::ISceneNode* node = object(0)->getPresentation<TrackObjectPresentationMesh>()->getNode();
    // Irrlicht keeps the absolute transformation from its last update, so it is refreshed before
    // being compared with the body.
    node->updateAbsolutePosition();
    irr::core::vector3df direction(1, 0, 0);
    node->getAbsoluteTransformation().rotateVect(direction);
    const btVector3 turned = t.getBasis() * btVector3(1, 0, 0);
    EXPECT_NEAR(direction.X, turned.getX(), 1e-3f);
    EXPECT_NEAR(direction.Y, turned.getY(), 1e-3f);
    EXPECT_NEAR(direction.Z, turned.getZ(), 1e-3f);
    // After roughly a quarter turn the x axis points mostly along z. Without this check, the
    // comparisons above would also pass if neither side had turned.
    EXPECT_GT(std::fabs(direction.Z), 0.5f);
    // The next step of the simulation takes the kinematic body where the motion state says.
    m_world->getPhysics()->update(1.0f / 60.0f);
    // Stepping the physics by itself does not advance the animation, so the transform read earlier
    // is still the target.
    EXPECT_NEAR(t.getOrigin().getX(), bodyOrigin(moving).getX(), 1e-3f);
}

TEST_F(PhysicalObjectTest, OnlyASoccerBallIsPushedAndOnlyByPushSoccerSurfaces)
{
    Material* push = material("collision-reaction=\"push-soccer\"");
    Material* plain = material("");
    // Makes sure the attribute was understood; otherwise the speeds of 0 expected below could have
    // the wrong cause.
    ASSERT_EQ(Material::PUSH_SOCCER_BALL, push->getCollisionReaction());
    load("<object model=\"cube.obj\" type=\"movable\" shape=\"sphere\" mass=\"4\" soccer_ball=\"true\"/>\n"
         "<object model=\"cube.obj\" type=\"movable\" shape=\"sphere\" mass=\"4\" xyz=\"20 0 0\"/>\n");
    PhysicalObject* ball = body(0);
    PhysicalObject* rock = body(1);
    EXPECT_TRUE(ball->isSoccerBall());
    EXPECT_FALSE(rock->isSoccerBall());

    struct Case
    {
        PhysicalObject* object;
        const Material* material;
        float expected_speed;
    };
    // The first three cases each lack one condition: a pushing material, any material at all, or
    // the ball. In the last, a speed of 250 at mass 4 is a momentum change of 1000 along the
    // normal.
    for (const Case& c : {Case{ball, plain, 0.0f}, Case{ball, nullptr, 0.0f}, Case{rock, push, 0.0f},
                          Case{ball, push, 250.0f}})
    {
        // Clears the speed left by an earlier case, since three of the four cases use the same
        // ball.
        c.object->reset();
        c.object->hit(c.material, Vec3(0, 0, 1));
        EXPECT_NEAR(c.expected_speed, c.object->getBody()->getLinearVelocity().getZ(), 1e-3f);
    }

    // Through the physics: a ball that lands on a pushing floor is thrown up.
    ball->reset();
    // The ground comes after the direct calls of hit(), which are checked without a simulation
    // step, so no contact can add to their speeds.
    addGround(0.0f, push);
    float fastest_up = 0.0f;
    for (int i = 0; i < 60; i++)
    {
        run(1.0f / 60.0f);
        // The highest speed of all frames is kept, because gravity slows the ball again after the
        // push.
        fastest_up = std::max(fastest_up, ball->getBody()->getLinearVelocity().getY());
    }
    EXPECT_GT(fastest_up, 100.0f);
}

TEST_F(PhysicalObjectTest, ExactShapesUseTheModelsTriangles)
{
    load("<object model=\"box.obj\" shape=\"exact\" xyz=\"0 0 0\"/>\n");
    PhysicalObject* exact = body(0);
    ASSERT_NE(nullptr, exact);
    ASSERT_NE(nullptr, exact->getTriangleMesh());
    // Six faces of two triangles each.
    EXPECT_EQ(12, exact->getTriangleMesh()->getNumTriangles());
    EXPECT_EQ(TRIANGLE_MESH_SHAPE_PROXYTYPE, exact->getShape()->getShapeType());
    EXPECT_TRUE(inPhysicsWorld(exact));

    // A ray down through the top of the box meets it at the model's top (kinematic, not moved).
    btCollisionWorld::ClosestRayResultCallback ray(btVector3(0, 10, 0), btVector3(0, -10, 0));
    // The end points are given twice because the callback works out the hit point from its own
    // copy, while rayTest() uses its arguments for the cast.
    m_world->getPhysics()->getDynamicsWorld()->rayTest(btVector3(0, 10, 0), btVector3(0, -10, 0), ray);
    ASSERT_TRUE(ray.hasHit());
    EXPECT_EQ(exact->getBody(), ray.m_collisionObject);
}

TEST_F(PhysicalObjectTest, ExactShapesSkipBuffersWith32BitIndicesWithAWarning)
{
    using namespace irr;
    // Loads no elements but leaves an empty object manager, which insertObject() needs further
    // down.
    load("");
    // A model of two triangles: one in a buffer with 16-bit indices, one with 32-bit indices.
    const video::S3DVertex corners[3] = {
        video::S3DVertex(0, 0, 0, 0, 1, 0, video::SColor(255, 255, 255, 255), 0, 0),
        video::S3DVertex(0, 0, 1, 0, 1, 0, video::SColor(255, 255, 255, 255), 0, 1),
        video::S3DVertex(1, 0, 0, 0, 1, 0, video::SColor(255, 255, 255, 255), 1, 0)};
    // SMeshBuffer is fixed to 16-bit indices, whereas the dynamic buffer takes its index type as
    // an argument.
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
    // The mesh holds its own reference to each buffer, so the one from new is given up here. The
    // same goes for the mesh and the animated mesh further down.
    narrow->drop();
    wide->drop();
    mesh->recalculateBoundingBox();
    auto* animated = new scene::SAnimatedMesh(mesh);
    mesh->drop();
    // The model is found in the mesh cache under its file name; the file only has to exist.
    const std::string path = m_track_dir + "two_buffers.obj";
    std::ofstream(path) << TrackObjectTestEnv::CUBE_OBJ;
    smgr()->getMeshCache()->addMesh(path.c_str(), animated);
    animated->drop();

    PhysicalObject::Settings settings;
    settings.m_body_type = PhysicalObject::SHAPE_EXACT;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    auto* presentation = new TrackObjectPresentationMesh(path, {}, {}, {1, 1, 1});
    auto* object = new TrackObject({}, {}, {1, 1, 1}, "static", presentation, true, &settings);
    m_objects->insertObject(object);
    // The message may go to either stream, so both are captured and joined before the search.
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr() + log;

    ASSERT_NE(nullptr, object->getPhysicalObject()) << err;
    ASSERT_NE(nullptr, object->getPhysicalObject()->getTriangleMesh()) << err;
    // One triangle of two: the 32-bit buffer is left out, but the rest of the model still gives a
    // body.
    EXPECT_EQ(1, object->getPhysicalObject()->getTriangleMesh()->getNumTriangles());
    EXPECT_NE(std::string::npos,
              err.find("PhysicalObject: createPhysicsBody: Ignoring a buffer with 32-bit indices."))
        << err;
}

TEST_F(PhysicalObjectTest, NodesWithoutAMesh)
{
    irr::scene::ISceneManager* manager = smgr();
    // A LOD node to which no level has been added has no mesh to offer.
    LODNode* empty_exact = new LODNode("rocks", manager->getRootSceneNode(), manager, -1);
    LODNode* empty_box = new LODNode("rocks", manager->getRootSceneNode(), manager, -1);
    const XMLNode& root = scene("<object lod_group=\"rocks\" shape=\"exact\"/>\n"
                                "<object lod_group=\"rocks\" shape=\"box\" xyz=\"5 0 0\"/>\n");
    // The manager is filled by hand instead of through load(), because the nodes made above have
    // to be passed to assingLodNodes() after the elements are added.
    m_objects = std::make_unique<TrackObjectManager>();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    m_objects->add(*root.getNode(0));
    m_objects->add(*root.getNode(1));
    // The last element goes to the first node.
    m_objects->assingLodNodes({empty_box, empty_exact});
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr() + log;
    ASSERT_EQ(2u, m_objects->getObjects().size()) << err;

    // A box on a node without levels is measured as the unit box.
    PhysicalObject* box = body(0);
    ASSERT_NE(nullptr, box);
    EXPECT_NE(std::string::npos, err.find("[PhysicalObject] Unknown node type")) << err;
    const btVector3 half = static_cast<btBoxShape*>(box->getShape())->getHalfExtentsWithMargin();
    EXPECT_NEAR(0.5f, half.getX(), 1e-3f);

    // An exact shape without a mesh leaves the object without a body, which every call skips.
    PhysicalObject* exact = body(1);
    // The physical object itself exists; it is the Bullet body inside it that is missing, so
    // callers cannot rely on getBody() after a null check of the object alone.
    ASSERT_NE(nullptr, exact);
    EXPECT_EQ(nullptr, exact->getBody());
    EXPECT_NE(std::string::npos, err.find("Unknown object type, cannot create exact collision body!")) << err;
    exact->reset();
    exact->update(0.1f);
    exact->hit(nullptr, Vec3(0, 1, 0));
    exact->handleExplosion(Vec3(0, 0, 0), true);
    // Goes through the track object and then through a world step, the two remaining ways in which
    // the missing body could be touched.
    object(1)->move({1, 2, 3}, {0, 0, 0}, {1, 1, 1}, true);
    run(0.1f);
}

TEST_F(PhysicalObjectTest, ExplosionsPushDynamicBodiesAway)
{
    load("<object model=\"cube.obj\" type=\"movable\" shape=\"sphere\" xyz=\"4 0 0\"/>\n"
         "<object model=\"cube.obj\" shape=\"sphere\" xyz=\"-4 0 0\"/>\n");
    // The blast is at x = 0 and the object at x = 4, so being pushed away means a positive x
    // speed.
    body(0)->handleExplosion(Vec3(0, 0.5f, 0.5f), false);
    EXPECT_GT(body(0)->getBody()->getLinearVelocity().getX(), 0.0f);
    // A kinematic body at the same distance on the other side keeps its zero velocity, since it is
    // moved by its object and not by forces.
    body(1)->handleExplosion(Vec3(0, 0.5f, 0.5f), true);
    EXPECT_FLOAT_EQ(0.0f, body(1)->getBody()->getLinearVelocity().length());
}

TEST_F(PhysicalObjectTest, ObjectsMadeWhileRacingGetABodyFromTheirSettings)
{
    load("");
    PhysicalObject::Settings settings;
    settings.m_body_type = PhysicalObject::SHAPE_BOX;
    settings.m_mass = 2.0f;
    auto* presentation = new TrackObjectPresentationMesh(m_track_dir + "cube.obj", {1, 0, 0}, {}, {1, 1, 1});
    // The type string decides between dynamic and kinematic, not the settings, which hold just the
    // shape and the mass.
    auto* tyre = new TrackObject({1, 0, 0}, {}, {1, 1, 1}, "movable", presentation, true, &settings);
    m_objects->insertObject(tyre);
    ASSERT_NE(nullptr, tyre->getPhysicalObject());
    EXPECT_TRUE(tyre->getPhysicalObject()->isDynamic());
    EXPECT_TRUE(inPhysicsWorld(tyre->getPhysicalObject()));

    auto* ghost_presentation = new TrackObjectPresentationMesh(m_track_dir + "cube.obj", {}, {}, {1, 1, 1});
    auto* ghost = new TrackObject({}, {}, {1, 1, 1}, "ghost", ghost_presentation, true, &settings);
    // The same settings give no body when the type is ghost, and this is already so before the
    // object is inserted.
    EXPECT_EQ(nullptr, ghost->getPhysicalObject());
    m_objects->insertObject(ghost);

    // Removing the object takes its body out of the world.
    const btRigidBody* tyre_body = tyre->getPhysicalObject()->getBody();
    m_objects->removeObject(tyre);
    const btCollisionObjectArray& all = m_world->getPhysics()->getDynamicsWorld()->getCollisionObjectArray();
    // A result equal to size() means not found. The cast is needed because the array holds
    // pointers to non-const objects.
    EXPECT_EQ(all.size(), all.findLinearSearch(const_cast<btRigidBody*>(tyre_body)));
}

// Tests of the contact correction on internal edges of triangle meshes: bodies sliding over or
// landing on the seams of a flat tiled floor touch the floor, not the seams' edges, while real
// walls keep their normals; a contact hook installed before the correction still runs.
#include "physics/triangle_mesh.hpp"

#include "physics/physics_doubles.hpp"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace PhysicsTest;

namespace
{
constexpr float kStep = 1.0f / 60.0f;

/** A floor at height 0 of square tiles `tile` wide (two triangles each), from -x_size to x_size
 *  across and from z_min to z_max along. */
void addTiledFloor(TriangleMesh* mesh, float tile, float x_size, float z_min, float z_max)
{
    const btVector3 up(0, 1, 0);
    for (float x = -x_size; x < x_size - 1e-3f; x += tile)
        for (float z = z_min; z < z_max - 1e-3f; z += tile)
        {
            const btVector3 a(x, 0, z), b(x + tile, 0, z), c(x + tile, 0, z + tile), d(x, 0, z + tile);
            mesh->addTriangle(a, d, c, up, up, up, fakeMaterial(1));
            mesh->addTriangle(a, c, b, up, up, up, fakeMaterial(1));
        }
}

/** The normals of every contact between `body` and the track body, pointing from the track
 *  towards the body. */
std::vector<btVector3> contactNormals(Physics* physics, const btCollisionObject* body,
                                      const btCollisionObject* track)
{
    std::vector<btVector3> normals;
    btDispatcher* dispatcher = physics->getDynamicsWorld()->getDispatcher();
    for (int i = 0; i < dispatcher->getNumManifolds(); i++)
    {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        const bool track_second = manifold->getBody0() == body && manifold->getBody1() == track;
        const bool track_first = manifold->getBody0() == track && manifold->getBody1() == body;
        if (!track_first && !track_second)
            continue;
        // The library's normal points from the second body towards the first.
        for (int p = 0; p < manifold->getNumContacts(); p++)
            normals.push_back(manifold->getContactPoint(p).m_normalWorldOnB * (track_second ? 1.0f : -1.0f));
    }
    return normals;
}

int g_counted_contacts = 0;
bool countingHook(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                  const btCollisionObjectWrapper*, int, int)
{
    g_counted_contacts++;
    return false;
}

class InternalEdgeTest : public PhysicsFixture
{
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        kart_properties = properties("<mass value=\"200\"/>");
        world = std::make_unique<TestWorld>();
        world->getPhysics()->getDynamicsWorld()->setGravity(btVector3(0, -9.81f, 0));
    }
    void TearDown() override
    {
        kart.reset();
        track.reset();
        world.reset();
        PhysicsFixture::TearDown();
    }

    /** A frictionless box kart (1 x 1 x 2) at `position`, turned by `yaw` about the vertical,
     *  moving with `velocity`. */
    void addKart(const btVector3& position, float yaw, const btVector3& velocity)
    {
        kart = std::make_unique<TestKart>(0, kart_properties, position, nullptr);
        btRigidBody* body = kart->getBody();
        body->setCenterOfMassTransform(btTransform(btQuaternion(btVector3(0, 1, 0), yaw), position));
        body->setLinearVelocity(velocity);
        body->setFriction(0.0f);
        world->addKart(kart.get());
    }

    std::unique_ptr<TestWorld> world;
    std::unique_ptr<TriangleMesh> track;
    std::unique_ptr<TestKart> kart;
    const KartProperties* kart_properties = nullptr;
};
} // namespace

// A frictionless box sliding or landing across many seams of a flat floor: every contact
// normal points straight up and the box keeps its speed, height and orientation. Without the
// correction the box's leading edge catches on the seams ahead (normals tilted backwards).
TEST_F(InternalEdgeTest, BoxSlidingOrLandingAcrossSeamsTouchesOnlyTheFloor)
{
    struct Case
    {
        const char* what;
        float tile;
        float height; // of the box's centre at the start (0.5: resting on the floor)
        float yaw;    // of the box and its motion, from +z towards +x
        float speed;
        float fall; // downward speed at the start
    };
    const Case cases[] = {
        {"sliding along 1 m tiles", 1.0f, 0.5f, 0.0f, 12.0f, 0.0f},
        {"sliding diagonally over 1 m tiles", 1.0f, 0.5f, 0.6f, 12.0f, 0.0f},
        {"sliding slowly over 0.5 m tiles", 0.5f, 0.5f, 0.0f, 3.0f, 0.0f},
        {"landing across 2 m tiles", 2.0f, 1.3f, 0.0f, 15.0f, 4.0f},
        {"landing diagonally across 1 m tiles", 1.0f, 1.0f, 0.3f, 20.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        kart.reset();
        track = std::make_unique<TriangleMesh>(0.6f);
        addTiledFloor(track.get(), c.tile, 20.0f, -10.0f, 40.0f);
        track->createPhysicalBody();
        ASSERT_TRUE(track->hasInternalEdgeInfo());
        track->getBody()->setFriction(0.0f);
        const btVector3 forward(std::sin(c.yaw), 0.0f, std::cos(c.yaw));
        addKart(btVector3(0.0f, c.height, 0.0f), c.yaw, forward * c.speed + btVector3(0, -c.fall, 0));

        float lowest_normal_y = 1.0f;
        btVector3 lowest_normal(0, 1, 0);
        int contacts = 0;
        // Long enough to cross 20 m of seams, short enough to stay on the floor.
        const int steps = (int)std::lround(std::min(20.0f / c.speed, 2.0f) / kStep);
        for (int i = 0; i < steps; i++)
        {
            world->getPhysics()->update(kStep);
            for (const btVector3& n : contactNormals(world->getPhysics(), kart->getBody(), track->getBody()))
            {
                contacts++;
                if (n.y() < lowest_normal_y)
                {
                    lowest_normal_y = n.y();
                    lowest_normal = n;
                }
            }
        }
        const btRigidBody* body = kart->getBody();
        const btVector3 v = body->getLinearVelocity();
        ASSERT_GT(contacts, steps / 2) << "the box must be on the floor for most of the run";
        EXPECT_GT(lowest_normal_y, 0.99f) << "normal (" << lowest_normal.x() << ", " << lowest_normal.y()
                                          << ", " << lowest_normal.z() << ")";
        EXPECT_NEAR(v.dot(forward), c.speed, 0.02f * c.speed);
        EXPECT_NEAR(btVector3(v.x(), 0, v.z()).cross(forward).length(), 0.0f, 0.02f * c.speed);
        EXPECT_NEAR(body->getCenterOfMassPosition().y(), 0.5f, 0.06f);
        EXPECT_LT(body->getAngularVelocity().length(), 0.3f); // some rocking, no tumbling
        EXPECT_GT(body->getWorldTransform().getBasis().getColumn(1).y(), 0.999f);
        world->getPhysics()->removeKart(kart.get());
    }
}

// The correction leaves real corners alone: a box sliding into a wall that rises from the
// floor's edge is stopped by the wall's normal.
TEST_F(InternalEdgeTest, WallAtTheFloorsEdgeStillStopsTheBox)
{
    track = std::make_unique<TriangleMesh>(0.6f);
    addTiledFloor(track.get(), 1.0f, 10.0f, -10.0f, 10.0f);
    // A wall across the floor's far edge at z = 10, facing back along -z, sharing its bottom
    // edge with the floor's last tiles.
    const btVector3 back(0, 0, -1);
    for (float x = -10.0f; x < 10.0f - 1e-3f; x += 1.0f)
    {
        const btVector3 a(x, 0, 10), b(x + 1, 0, 10), c(x + 1, 3, 10), d(x, 3, 10);
        track->addTriangle(a, c, b, back, back, back, fakeMaterial(2));
        track->addTriangle(a, d, c, back, back, back, fakeMaterial(2));
    }
    track->createPhysicalBody();
    track->getBody()->setFriction(0.0f);
    track->getBody()->setRestitution(0.0f);
    addKart(btVector3(0.0f, 0.5f, 0.0f), 0.0f, btVector3(0, 0, 8));

    bool touched_wall = false;
    for (int i = 0; i < 120; i++)
    {
        world->getPhysics()->update(kStep);
        for (const btVector3& n : contactNormals(world->getPhysics(), kart->getBody(), track->getBody()))
            touched_wall |= n.z() < -0.99f;
    }
    EXPECT_TRUE(touched_wall);
    // Stopped at the wall (the box reaches 1 m from its centre to its front).
    EXPECT_LT(kart->getBody()->getLinearVelocity().z(), 0.5f);
    EXPECT_LT(kart->getBody()->getCenterOfMassPosition().z(), 9.05f);
    EXPECT_GT(kart->getBody()->getCenterOfMassPosition().z(), 8.5f);
    world->getPhysics()->removeKart(kart.get());
}

// The library has one global contact hook: the correction calls the one installed before it.
TEST_F(InternalEdgeTest, AnEarlierContactHookStillRuns)
{
    ContactAddedCallback saved = gContactAddedCallback;
    gContactAddedCallback = &countingHook;
    g_counted_contacts = 0;
    track = std::make_unique<TriangleMesh>(0.6f);
    addTiledFloor(track.get(), 1.0f, 5.0f, -5.0f, 5.0f);
    track->createPhysicalBody();
    EXPECT_EQ(gContactAddedCallback, &TriangleMesh::contactAdded);
    addKart(btVector3(0.3f, 0.5f, 0.3f), 0.0f, btVector3(0, 0, 0));
    for (int i = 0; i < 10; i++)
        world->getPhysics()->update(kStep);
    EXPECT_GT(g_counted_contacts, 0);
    world->getPhysics()->removeKart(kart.get());
    // Whatever was there before this test; the next mesh built installs the correction again.
    gContactAddedCallback = saved == &TriangleMesh::contactAdded ? nullptr : saved;
}

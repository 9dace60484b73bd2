// Tests that the mesh shape with remembered areas answers triangle queries and ray tests exactly
// as the library's own tree shape does (same triangles, same order, same bits), also through the
// world's ray test.
#include "physics/cached_bvh_triangle_mesh_shape.hpp"

#include "physics/qvr_dynamics_world.hpp"

#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>
#include <BulletCollision/BroadphaseCollision/btQuantizedBvh.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace
{
/** A hilly ground of uneven cells, a few long thin triangles across it and some walls: leaves of
 *  very different sizes, as in a real track. */
void buildMesh(btTriangleMesh* mesh, std::mt19937* random)
{
    std::uniform_real_distribution<float> jitter(-0.4f, 0.4f);
    auto height = [](float x, float z) { return 2.0f * std::sin(x * 0.05f) + 1.5f * std::cos(z * 0.07f); };
    const int cells = 40;
    const float size = 3.0f;
    for (int i = 0; i < cells; i++)
        for (int j = 0; j < cells; j++)
        {
            const float x0 = i * size - 60 + jitter(*random), z0 = j * size - 60 + jitter(*random);
            const float x1 = x0 + size, z1 = z0 + size;
            const btVector3 a(x0, height(x0, z0), z0), b(x1, height(x1, z0), z0), c(x1, height(x1, z1), z1),
                d(x0, height(x0, z1), z1);
            mesh->addTriangle(a, d, c, false);
            mesh->addTriangle(a, c, b, false);
        }
    for (int k = 0; k < 20; k++)
    {
        const float x = -60 + 6.0f * k;
        mesh->addTriangle(btVector3(x, 1, -60), btVector3(x + 0.5f, 1.2f, 60), btVector3(x + 1, 0.8f, -60),
                          false);
        mesh->addTriangle(btVector3(x, -3, x * 0.5f), btVector3(x, 4, x * 0.5f),
                          btVector3(x + 5, -3, x * 0.5f), false);
    }
}

/** Every triangle reported, with the exact bits of its vertices. */
struct TriangleRecorder : public btTriangleCallback
{
    void processTriangle(btVector3* triangle, int part, int index) override
    {
        m_log.push_back(float(part));
        m_log.push_back(float(index));
        for (int i = 0; i < 3; i++)
            for (int k = 0; k < 3; k++)
                m_log.push_back(triangle[i][k]);
    }
    std::vector<float> m_log;
};

/** The closest hit, logging every result offered (object, part, triangle, fraction, normal). */
struct RayRecorder : public btCollisionWorld::ClosestRayResultCallback
{
    RayRecorder(const btVector3& from, const btVector3& to)
        : btCollisionWorld::ClosestRayResultCallback(from, to)
    {
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normal_in_world_space) override
    {
        m_log.push_back(reinterpret_cast<uintptr_t>(result.m_collisionObject));
        m_log.push_back(result.m_localShapeInfo ? uintptr_t(result.m_localShapeInfo->m_triangleIndex) : 0);
        for (float f : {result.m_hitFraction, result.m_hitNormalLocal.x(), result.m_hitNormalLocal.y(),
                        result.m_hitNormalLocal.z()})
        {
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof(bits));
            m_log.push_back(bits);
        }
        return btCollisionWorld::ClosestRayResultCallback::addSingleResult(result, normal_in_world_space);
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        m_visited.push_back(proxy->m_clientObject);
        return btCollisionWorld::ClosestRayResultCallback::needsCollision(proxy);
    }
    std::vector<uintptr_t> m_log;
    mutable std::vector<void*> m_visited;
};

/** The bits of x, y and z (the fourth float of a vector is padding that may hold anything). */
bool sameBits(const btVector3& a, const btVector3& b)
{
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(float)) == 0;
}

/** A ray of one of the kinds the game casts: short wheel rays, long rays to the ground, slanted
 *  rays, axis-aligned rays through grid lines, and rays over a wider stretch. */
void randomRay(std::mt19937* random, btVector3* from, btVector3* to)
{
    std::uniform_real_distribution<float> pos(-70.0f, 70.0f), unit(-1.0f, 1.0f);
    const btVector3 start(pos(*random), 2.0f + 4.0f * unit(*random), pos(*random));
    switch ((*random)() % 5)
    {
    case 0: // a wheel ray
        *from = start;
        *to = start + btVector3(0.05f * unit(*random), -0.6f, 0.05f * unit(*random));
        break;
    case 1: // straight down to far below
        *from = start;
        *to = btVector3(start.x(), -1000.0f, start.z());
        break;
    case 2: // exactly along a cell border
        *from = btVector3(-60.0f + 3.0f * float((*random)() % 40), 10.0f, start.z());
        *to = btVector3(from->x(), -10.0f, from->z());
        break;
    case 3: // slanted, a few metres
        *from = start;
        *to = start + btVector3(unit(*random), unit(*random), unit(*random)) * 4.0f;
        break;
    default: // across a wide stretch
        *from = start;
        *to = start + btVector3(40.0f * unit(*random), -3.0f, 40.0f * unit(*random));
        break;
    }
}

class CachedBvhTriangleMeshShapeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_seed = std::random_device()();
        std::printf("seed %u\n", m_seed);
        m_random.seed(m_seed);
        buildMesh(&m_mesh, &m_random);
        m_reference = std::make_unique<btBvhTriangleMeshShape>(&m_mesh, false, true);
        m_cached = std::make_unique<CachedBvhTriangleMeshShape>(&m_mesh);
    }

    unsigned int m_seed = 0;
    std::mt19937 m_random;
    btTriangleMesh m_mesh;
    std::unique_ptr<btBvhTriangleMeshShape> m_reference;
    std::unique_ptr<CachedBvhTriangleMeshShape> m_cached;
};
} // namespace

TEST_F(CachedBvhTriangleMeshShapeTest, TriangleQueriesReportTheLibrarysTrianglesInItsOrder)
{
    std::uniform_real_distribution<float> pos(-70.0f, 70.0f), size(0.1f, 3.0f), step(-0.7f, 0.7f);
    int reported = 0;
    for (int walk = 0; walk < 60; walk++)
    {
        // A body moving along, as a kart does: most queries fall into a remembered area.
        btVector3 centre(pos(m_random), 1.0f, pos(m_random));
        const btVector3 half(size(m_random), 0.5f * size(m_random), size(m_random));
        for (int i = 0; i < 40; i++)
        {
            SCOPED_TRACE("seed " + std::to_string(m_seed) + " walk " + std::to_string(walk) + " step " +
                         std::to_string(i));
            centre += btVector3(step(m_random), 0.1f * step(m_random), step(m_random));
            TriangleRecorder expected, actual;
            m_reference->processAllTriangles(&expected, centre - half, centre + half);
            m_cached->processAllTriangles(&actual, centre - half, centre + half);
            ASSERT_EQ(actual.m_log, expected.m_log);
            reported += int(expected.m_log.size() / 11);
        }
    }
    // One query as wide as the mesh goes to the library's walk.
    TriangleRecorder expected, actual;
    m_reference->processAllTriangles(&expected, btVector3(-100, -100, -100), btVector3(100, 100, 100));
    m_cached->processAllTriangles(&actual, btVector3(-100, -100, -100), btVector3(100, 100, 100));
    EXPECT_EQ(actual.m_log, expected.m_log);
    EXPECT_GT(reported, 1000);
    EXPECT_GT(m_cached->getCacheHits(), 10 * m_cached->getCacheFills());
}

TEST_F(CachedBvhTriangleMeshShapeTest, RayTestsGiveTheLibrarysHitsBitForBit)
{
    // A body that is moved and turned, so the ray goes through the shape's frame.
    btCollisionObject object;
    btTransform placement(btQuaternion(btVector3(0, 1, 0), 0.4f), btVector3(1.5f, -0.25f, 3.0f));
    object.setWorldTransform(placement);
    object.setCollisionShape(m_reference.get());
    int hits = 0;
    for (int i = 0; i < 3000; i++)
    {
        SCOPED_TRACE("seed " + std::to_string(m_seed) + " ray " + std::to_string(i));
        btVector3 from, to;
        randomRay(&m_random, &from, &to);
        const btTransform from_trans(btQuaternion::getIdentity(), from),
            to_trans(btQuaternion::getIdentity(), to);
        RayRecorder expected(from, to), actual(from, to);
        btCollisionWorld::rayTestSingle(from_trans, to_trans, &object, m_reference.get(), placement,
                                        expected);
        m_cached->rayTest(from_trans, to_trans, &object, placement, actual);
        ASSERT_EQ(actual.m_log, expected.m_log);
        ASSERT_EQ(actual.hasHit(), expected.hasHit());
        if (expected.hasHit())
        {
            hits++;
            ASSERT_TRUE(sameBits(actual.m_hitPointWorld, expected.m_hitPointWorld));
            ASSERT_TRUE(sameBits(actual.m_hitNormalWorld, expected.m_hitNormalWorld));
        }
    }
    EXPECT_GT(hits, 600);
    EXPECT_GT(m_cached->getCacheHits(), 0u);
}

TEST_F(CachedBvhTriangleMeshShapeTest, KartLikeRaysFromOneCellGiveTheLibrarysHitsBitForBit)
{
    // Bodies driving along as karts do: each step a chassis query, four slightly tilted wheel rays
    // and a ray straight down to far below. Most rays then fit into one cell of an area; the many
    // small steps make rays cross cell borders and end exactly on them too.
    btCollisionObject object;
    object.setWorldTransform(btTransform::getIdentity());
    object.setCollisionShape(m_reference.get());
    std::uniform_real_distribution<float> pos(-40.0f, 40.0f), unit(-1.0f, 1.0f);
    int rays = 0, hits = 0;
    for (int walk = 0; walk < 30; walk++)
    {
        btVector3 centre(pos(m_random), 4.0f, pos(m_random));
        const btVector3 heading = btVector3(unit(m_random), 0.0f, unit(m_random)).normalized() * 0.3f;
        for (int i = 0; i < 60; i++)
        {
            centre += heading + btVector3(0.02f * unit(m_random), 0.0f, 0.02f * unit(m_random));
            TriangleRecorder ignored;
            m_cached->processAllTriangles(&ignored, centre - btVector3(1, 0.5f, 1.5f),
                                          centre + btVector3(1, 0.5f, 1.5f));
            std::vector<std::pair<btVector3, btVector3>> casts;
            for (int w = 0; w < 4; w++)
            {
                const btVector3 from = centre + btVector3(w < 2 ? -0.8f : 0.8f, 0.0f, w % 2 ? -1.2f : 1.2f);
                const btVector3 tilt(0.1f * unit(m_random), 0.0f, 0.1f * unit(m_random));
                casts.emplace_back(from, from + btVector3(0.0f, -8.0f, 0.0f) + tilt);
            }
            // A ray down the middle, and one down a corner of the chassis box: an area collected for
            // this box has a cell border along the middle's x (3 m margin, 2 m cells across 8 m).
            casts.emplace_back(centre, btVector3(centre.x(), -1000.0f, centre.z()));
            casts.emplace_back(centre - btVector3(1, 0, 1.5f), centre - btVector3(1, 10, 1.5f));
            for (const auto& [from, to] : casts)
            {
                SCOPED_TRACE("seed " + std::to_string(m_seed) + " walk " + std::to_string(walk) + " step " +
                             std::to_string(i));
                const btTransform from_trans(btQuaternion::getIdentity(), from),
                    to_trans(btQuaternion::getIdentity(), to);
                RayRecorder expected(from, to), actual(from, to);
                btCollisionWorld::rayTestSingle(from_trans, to_trans, &object, m_reference.get(),
                                                btTransform::getIdentity(), expected);
                m_cached->rayTest(from_trans, to_trans, &object, btTransform::getIdentity(), actual);
                ASSERT_EQ(actual.m_log, expected.m_log);
                ASSERT_EQ(actual.hasHit(), expected.hasHit());
                rays++;
                if (expected.hasHit())
                {
                    hits++;
                    ASSERT_TRUE(sameBits(actual.m_hitPointWorld, expected.m_hitPointWorld));
                    ASSERT_TRUE(sameBits(actual.m_hitNormalWorld, expected.m_hitNormalWorld));
                }
            }
        }
    }
    EXPECT_GT(hits, rays / 2);
    // Most rays took the one-cell path, and some did not (they straddle a border).
    EXPECT_GT(m_cached->getCellHits(), uint64_t(rays / 2));
    EXPECT_LT(m_cached->getCellHits(), uint64_t(rays));
}

TEST(CachedBvhTriangleMeshShape, RaysAlongCellBordersReportTheTrianglesOnBothSides)
{
    // Flat unit squares on whole metres, each a step lower than the one before it in x and in z; a
    // 2 m query box at the origin collects the area from -4 to 4 with cell borders on whole
    // metres, where the triangles' boxes end as well. A ray down such a border touches the boxes of
    // the squares on both sides (hit or not, as the library's box test decides).
    btTriangleMesh mesh;
    for (int x = -6; x < 6; x++)
        for (int z = -6; z < 6; z++)
        {
            const float y = -0.1f * float(x + z);
            const btVector3 a(float(x), y, float(z)), b(float(x + 1), y, float(z)),
                c(float(x + 1), y, float(z + 1)), d(float(x), y, float(z + 1));
            mesh.addTriangle(a, d, c, false);
            mesh.addTriangle(a, c, b, false);
        }
    btBvhTriangleMeshShape reference(&mesh, false, true);
    CachedBvhTriangleMeshShape cached(&mesh);
    TriangleRecorder ignored;
    cached.processAllTriangles(&ignored, btVector3(-1, -2, -1), btVector3(1, 2, 1));
    btCollisionObject object;
    object.setWorldTransform(btTransform::getIdentity());
    for (float x = -4.0f; x <= 4.0f; x += 0.5f)
        for (float z = -4.0f; z <= 4.0f; z += 0.5f)
        {
            SCOPED_TRACE("x " + std::to_string(x) + " z " + std::to_string(z));
            const btTransform from(btQuaternion::getIdentity(), btVector3(x, 2, z)),
                to(btQuaternion::getIdentity(), btVector3(x, -2, z));
            RayRecorder expected(from.getOrigin(), to.getOrigin()), actual(from.getOrigin(), to.getOrigin());
            btCollisionWorld::rayTestSingle(from, to, &object, &reference, btTransform::getIdentity(),
                                            expected);
            cached.rayTest(from, to, &object, btTransform::getIdentity(), actual);
            ASSERT_TRUE(expected.hasHit());
            ASSERT_EQ(actual.m_log, expected.m_log);
        }
    EXPECT_EQ(cached.getCacheFills(), 1u);
    EXPECT_GT(cached.getCellHits(), 200u);
}

TEST_F(CachedBvhTriangleMeshShapeTest, TheWorldsRayTestVisitsAndHitsAsTheLibrarysDoes)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btAxisSweep3 broadphase(btVector3(-100, -1100, -100), btVector3(100, 100, 100), 1024);
    btSequentialImpulseConstraintSolver solver;
    QVRDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);

    btRigidBody track(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, m_cached.get()));
    world.addRigidBody(&track);
    // Boxes standing on the ground and floating above it, which rays can hit before the ground.
    btBoxShape box(btVector3(1.5f, 1.0f, 1.5f));
    std::vector<std::unique_ptr<btRigidBody>> boxes;
    std::uniform_real_distribution<float> pos(-60.0f, 60.0f), height(0.0f, 6.0f);
    for (int i = 0; i < 40; i++)
    {
        boxes.emplace_back(new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &box)));
        boxes.back()->setWorldTransform(btTransform(
            btQuaternion::getIdentity(), btVector3(pos(m_random), height(m_random), pos(m_random))));
        world.addRigidBody(boxes.back().get());
    }
    world.updateAabbs();

    int box_hits = 0, track_hits = 0;
    for (int i = 0; i < 3000; i++)
    {
        SCOPED_TRACE("seed " + std::to_string(m_seed) + " ray " + std::to_string(i));
        btVector3 from, to;
        randomRay(&m_random, &from, &to);
        RayRecorder expected(from, to), actual(from, to);
        world.btCollisionWorld::rayTest(from, to, expected);
        world.rayTest(from, to, actual);
        ASSERT_EQ(actual.m_visited, expected.m_visited);
        ASSERT_EQ(actual.m_log, expected.m_log);
        ASSERT_EQ(actual.m_collisionObject, expected.m_collisionObject);
        if (expected.hasHit())
        {
            ASSERT_TRUE(sameBits(actual.m_hitPointWorld, expected.m_hitPointWorld));
            (expected.m_collisionObject == &track ? track_hits : box_hits)++;
        }
    }
    EXPECT_GT(track_hits, 500);
    EXPECT_GT(box_hits, 20);
    for (auto& body : boxes)
        world.removeRigidBody(body.get());
    world.removeRigidBody(&track);
}

TEST(CachedBvhTriangleMeshShape, OnlyAQueryNearARecentOneCollectsAnArea)
{
    // Flat ground 200 m square in 2 m squares. Rays scattered 20 m apart (beyond an area's margin)
    // each walk the tree; a second ray next to one of them collects its area, and a third is
    // answered from it.
    btTriangleMesh mesh;
    for (int x = -50; x < 50; x++)
        for (int z = -50; z < 50; z++)
        {
            const btVector3 a(2.0f * x, 0, 2.0f * z), b(2.0f * x + 2, 0, 2.0f * z), c(2.0f * x + 2, 0, 2.0f * z + 2),
                d(2.0f * x, 0, 2.0f * z + 2);
            mesh.addTriangle(a, d, c, false);
            mesh.addTriangle(a, c, b, false);
        }
    btBvhTriangleMeshShape reference(&mesh, false, true);
    CachedBvhTriangleMeshShape cached(&mesh);
    btCollisionObject object;
    object.setWorldTransform(btTransform::getIdentity());
    auto ray = [&](float x, float z)
    {
        const btTransform from(btQuaternion::getIdentity(), btVector3(x, 5, z)),
            to(btQuaternion::getIdentity(), btVector3(x, -5, z));
        RayRecorder expected(from.getOrigin(), to.getOrigin()), actual(from.getOrigin(), to.getOrigin());
        btCollisionWorld::rayTestSingle(from, to, &object, &reference, btTransform::getIdentity(), expected);
        cached.rayTest(from, to, &object, btTransform::getIdentity(), actual);
        EXPECT_TRUE(expected.hasHit());
        EXPECT_EQ(actual.m_log, expected.m_log) << "at " << x << " " << z;
    };
    for (int i = 0; i < 9; i++)
        ray(-90.0f + 20.0f * i, 10.0f * float(i % 3));
    EXPECT_EQ(0u, cached.getCacheFills()) << "scattered rays collect nothing";
    EXPECT_EQ(0u, cached.getCacheHits());

    ray(70.5f, 20.5f); // next to the last scattered ray (70, 20)
    EXPECT_EQ(1u, cached.getCacheFills());
    ray(70.2f, 19.5f);
    EXPECT_EQ(1u, cached.getCacheFills());
    EXPECT_EQ(1u, cached.getCacheHits());
}

namespace
{
/** Read access to a tree's nodes (kept protected by the library). */
struct TreeNodes : public btQuantizedBvh
{
    /** Every node's box bits, escape index, part and triangle, in the tree's order. */
    static std::vector<float> dump(const btBvhTriangleMeshShape& shape)
    {
        const btQuantizedBvh& bvh = *const_cast<btBvhTriangleMeshShape&>(shape).getOptimizedBvh();
        const NodeArray& nodes = bvh.*(&TreeNodes::m_contiguousNodes);
        const int count = bvh.*(&TreeNodes::m_curNodeIndex);
        std::vector<float> out;
        for (int i = 0; i < count; i++)
        {
            const btOptimizedBvhNode& n = nodes[i];
            for (int k = 0; k < 3; k++)
            {
                out.push_back(n.m_aabbMinOrg[k]);
                out.push_back(n.m_aabbMaxOrg[k]);
            }
            out.push_back(float(n.m_escapeIndex));
            out.push_back(float(n.m_subPart));
            out.push_back(float(n.m_triangleIndex));
        }
        return out;
    }
};
} // namespace

TEST(CachedBvhTriangleMeshShape, ItsTreeIsTheLibrarysNodeForNodeAlsoAfterARescale)
{
    // Two copies of one mesh: a rescale scales the mesh itself, so each shape needs its own.
    const unsigned int seed = std::random_device()();
    std::printf("seed %u\n", seed);
    std::mt19937 random_a(seed), random_b(seed);
    btTriangleMesh mesh_a, mesh_b;
    buildMesh(&mesh_a, &random_a);
    buildMesh(&mesh_b, &random_b);
    btBvhTriangleMeshShape reference(&mesh_a, false, true);
    CachedBvhTriangleMeshShape cached(&mesh_b);
    const std::vector<float> built = TreeNodes::dump(reference);
    ASSERT_GT(built.size(), 9u * 3000u);
    EXPECT_EQ(TreeNodes::dump(cached), built) << "seed " << seed;

    // A rescale rebuilds both trees over the scaled triangles; the queries still agree.
    const btVector3 scale(1.5f, 1.0f, 0.5f);
    reference.setLocalScaling(scale);
    cached.setLocalScaling(scale);
    EXPECT_EQ(TreeNodes::dump(cached), TreeNodes::dump(reference)) << "seed " << seed;
    EXPECT_NE(TreeNodes::dump(cached), built);
    std::uniform_real_distribution<float> pos(-70.0f, 70.0f);
    for (int i = 0; i < 200; i++)
    {
        const btVector3 centre(pos(random_a), 1.0f, pos(random_a)), half(2.0f, 1.0f, 2.0f);
        TriangleRecorder expected, actual;
        reference.processAllTriangles(&expected, centre - half, centre + half);
        cached.processAllTriangles(&actual, centre - half, centre + half);
        ASSERT_EQ(actual.m_log, expected.m_log) << "seed " << seed << " query " << i;
    }
}

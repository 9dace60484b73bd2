// Tests of the track collision mesh: stored normals, ray casts with materials and normals,
// interpolated normals, and broken input.
#include "physics/triangle_mesh.hpp"

#include "physics/physics_doubles.hpp"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using PhysicsTest::fakeMaterial;

namespace
{
const float kLimit = 0.6f;
const btVector3 kUp(0, 1, 0);

void expectNear(const btVector3& actual, const btVector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.z(), expected.z(), tolerance);
}

bool isFinite(const btVector3& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

/** A unit normal tilted from straight up by `angle` radians towards +x. */
btVector3 tilted(float angle)
{
    return btVector3(std::sin(angle), std::cos(angle), 0);
}
} // namespace

TEST(TriangleMesh, VertexNormalsBeyondTheAngleLimitAreReplacedByTheFaceNormal)
{
    struct Case
    {
        float angle;
        bool kept;
    };
    const float one_degree = 3.14159265f / 180.0f;
    for (const Case& c : {Case{0.0f, true}, Case{0.3f, true}, Case{kLimit - 0.001f, true},
                          Case{kLimit + one_degree, false}, Case{3.0f, false}})
    {
        SCOPED_TRACE("angle " + std::to_string(c.angle));
        TriangleMesh mesh(kLimit);
        // Counter-clockwise seen from above: the face normal is +y.
        const btVector3 n = tilted(c.angle) * 2.0f; // normals are kept as given, not normalised
        mesh.addTriangle(btVector3(0, 0, 0), btVector3(0, 0, 1), btVector3(1, 0, 0), n, kUp, n, nullptr);
        expectNear(mesh.getNormal(0, 0), c.kept ? n : kUp);
        expectNear(mesh.getNormal(0, 1), kUp);
        expectNear(mesh.getNormal(0, 2), c.kept ? n : kUp);
    }
}

TEST(TriangleMesh, ZeroNormalsAndDegenerateTrianglesGiveNoNaN)
{
    TriangleMesh mesh(kLimit);
    const btVector3 zero(0, 0, 0);
    // A proper triangle with zero-length vertex normals: they become the face normal.
    mesh.addTriangle(btVector3(0, 0, 0), btVector3(0, 0, 1), btVector3(1, 0, 0), zero, zero, kUp, nullptr);
    expectNear(mesh.getNormal(0, 0), kUp);
    expectNear(mesh.getNormal(0, 1), kUp);
    // A triangle without area (all points on a line) and zero normals.
    mesh.addTriangle(btVector3(0, 0, 0), btVector3(1, 0, 0), btVector3(2, 0, 0), zero, tilted(0.2f), zero, nullptr);
    // A triangle collapsed into one point.
    mesh.addTriangle(btVector3(5, 5, 5), btVector3(5, 5, 5), btVector3(5, 5, 5), zero, zero, zero, nullptr);
    for (int t = 0; t < 3; t++)
    {
        for (int v = 0; v < 3; v++)
            EXPECT_TRUE(isFinite(mesh.getNormal(t, v))) << "triangle " << t << " vertex " << v;
        const Vec3 interpolated = mesh.getInterpolatedNormal(t, btVector3(0.5f, 0, 0.1f));
        EXPECT_TRUE(isFinite(interpolated)) << "triangle " << t;
        EXPECT_GT(interpolated.length(), 0.1f) << "triangle " << t;
    }
    // The degenerate triangle keeps its one usable vertex normal.
    expectNear(mesh.getNormal(1, 1), tilted(0.2f));
    // The shape can still be built and cast into.
    mesh.createCollisionShape();
    btVector3 point;
    const Material* material = fakeMaterial(0);
    EXPECT_TRUE(mesh.castRay(btVector3(0.2f, 1, 0.2f), btVector3(0.2f, -1, 0.2f), &point, &material));
}

TEST(TriangleMesh, RayHitsTheRightTriangleWithItsMaterialPointAndNormal)
{
    TriangleMesh mesh(kLimit);
    // Two floors side by side: x < 0 at height 0, x > 0 at height 1, and a slope above both.
    mesh.addTriangle(btVector3(-10, 0, -10), btVector3(-10, 0, 10), btVector3(0, 0, -10), kUp, kUp, kUp,
                     fakeMaterial(1));
    mesh.addTriangle(btVector3(0, 1, -10), btVector3(0, 1, 10), btVector3(10, 1, -10), kUp, kUp, kUp,
                     fakeMaterial(2));
    mesh.addTriangle(btVector3(20, 0, 0), btVector3(20, 0, 5), btVector3(25, 5, 0), kUp, kUp, kUp, nullptr);
    mesh.createCollisionShape();

    btVector3 point(7, 7, 7), normal;
    const Material* material = nullptr;
    ASSERT_TRUE(mesh.castRay(btVector3(-5, 10, -5), btVector3(-5, -10, -5), &point, &material, &normal));
    EXPECT_EQ(material, fakeMaterial(1));
    expectNear(point, btVector3(-5, 0, -5));
    expectNear(normal, kUp);

    ASSERT_TRUE(mesh.castRay(btVector3(2, 10, -8), btVector3(2, -10, -8), &point, &material, &normal));
    EXPECT_EQ(material, fakeMaterial(2));
    expectNear(point, btVector3(2, 1, -8));

    // The slope has no material and a unit normal tilted 45 degrees towards -x.
    material = fakeMaterial(3);
    ASSERT_TRUE(mesh.castRay(btVector3(22, 10, 1), btVector3(22, -10, 1), &point, &material, &normal));
    EXPECT_EQ(material, nullptr);
    expectNear(point, btVector3(22, 2, 1));
    expectNear(normal, btVector3(-1, 1, 0).normalized());

    // Upwards from below the high floor: the ray meets the floor's back at y = 1.
    ASSERT_TRUE(mesh.castRay(btVector3(2, -5, -8), btVector3(2, 5, -8), &point, &material));
    EXPECT_EQ(material, fakeMaterial(2));
}

TEST(TriangleMesh, MissAndEmptyMeshAnswerNoHit)
{
    TriangleMesh mesh(kLimit);
    mesh.addTriangle(btVector3(0, 0, 0), btVector3(0, 0, 1), btVector3(1, 0, 0), kUp, kUp, kUp, fakeMaterial(1));
    mesh.createCollisionShape();

    const btVector3 untouched(3, 4, 5);
    btVector3 point = untouched, normal(9, 9, 9);
    const Material* material = fakeMaterial(2);
    EXPECT_FALSE(mesh.castRay(btVector3(5, 10, 5), btVector3(5, -10, 5), &point, &material, &normal));
    EXPECT_EQ(material, nullptr);
    expectNear(normal, kUp);
    expectNear(point, untouched);
    // A ray that stops short of the triangle misses too.
    EXPECT_FALSE(mesh.castRay(btVector3(0.2f, 10, 0.2f), btVector3(0.2f, 1, 0.2f), &point, &material));

    TriangleMesh empty(kLimit);
    empty.createCollisionShape();
    empty.createPhysicalBody();
    EXPECT_EQ(empty.getCollisionShape(), nullptr);
    EXPECT_EQ(empty.getBody(), nullptr);
    material = fakeMaterial(2);
    EXPECT_FALSE(empty.castRay(btVector3(0, 10, 0), btVector3(0, -10, 0), &point, &material, &normal));
    EXPECT_EQ(material, nullptr);
    expectNear(point, untouched);

    // A shape without a ray object (as a physical object builds it) still answers rays.
    TriangleMesh no_object(kLimit);
    no_object.addTriangle(btVector3(0, 0, 0), btVector3(0, 0, 1), btVector3(1, 0, 0), kUp, kUp, kUp, nullptr);
    no_object.createCollisionShape(false);
    EXPECT_TRUE(no_object.castRay(btVector3(0.2f, 1, 0.2f), btVector3(0.2f, -1, 0.2f), &point, &material));
}

TEST(TriangleMesh, InterpolatedNormalFollowsTheVertexNormalsAcrossASharedEdge)
{
    TriangleMesh mesh(3.0f); // keep every vertex normal
    // Two triangles sharing the edge from (0,0,0) to (1,0,1); the normals lean outwards.
    const btVector3 p00(0, 0, 0), p10(1, 0, 0), p11(1, 0, 1), p01(0, 0, 1);
    const btVector3 n00 = tilted(-0.3f), n11 = tilted(0.3f), n10(0, 1, 0.4f), n01(0, 1, -0.4f);
    mesh.addTriangle(p00, p11, p10, n00, n11, n10, fakeMaterial(1));
    mesh.addTriangle(p00, p01, p11, n00, n01, n11, fakeMaterial(2));

    // At a vertex: that vertex's normal.
    expectNear(mesh.getInterpolatedNormal(0, p10), n10);
    expectNear(mesh.getInterpolatedNormal(0, p00), n00);
    expectNear(mesh.getInterpolatedNormal(1, p01), n01);
    // At the centroid: the mean.
    expectNear(mesh.getInterpolatedNormal(0, (p00 + p11 + p10) / 3.0f), (n00 + n11 + n10) / 3.0f);
    // On the shared edge both triangles give the same normal, so the surface is smooth there.
    for (float t : {0.1f, 0.5f, 0.9f})
    {
        const btVector3 on_edge = p00.lerp(p11, t);
        const Vec3 from_first = mesh.getInterpolatedNormal(0, on_edge);
        expectNear(from_first, mesh.getInterpolatedNormal(1, on_edge));
        expectNear(from_first, n00.lerp(n11, t));
    }
}

TEST(TriangleMesh, TriangleIndicesOutsideTheMeshAreRefused)
{
    TriangleMesh mesh(kLimit);
    mesh.addTriangle(btVector3(0, 0, 0), btVector3(0, 0, 1), btVector3(1, 0, 0), kUp, kUp, kUp, fakeMaterial(1));
    EXPECT_EQ(mesh.getMaterial(0), fakeMaterial(1));
    for (int index : {-1, 1, 1000000, -2147483647})
    {
        EXPECT_EQ(mesh.getMaterial(index), nullptr) << index;
        expectNear(mesh.getInterpolatedNormal(index, btVector3(0, 0, 0)), kUp);
    }
}

TEST(TriangleMesh, TheDefaultAngleLimitComesFromTheGameConstants)
{
    // Without loaded constants the mesh still works with a sensible limit.
    TriangleMesh mesh;
    mesh.addTriangle(btVector3(0, 0, 0), btVector3(0, 0, 1), btVector3(1, 0, 0), tilted(0.1f), tilted(1.5f), kUp,
                     nullptr);
    expectNear(mesh.getNormal(0, 0), tilted(0.1f));
    expectNear(mesh.getNormal(0, 1), kUp);
}

class TriangleMeshBodyTest : public PhysicsTest::PhysicsFixture
{
};

TEST_F(TriangleMeshBodyTest, ADefaultMeshTakesTheAngleLimitOfTheLoadedConstants)
{
    ASSERT_TRUE(qvr_config->hasBeenLoaded());
    // A limit unlike the fallback (which the shipped constants happen to equal).
    const float shipped = qvr_config->m_smooth_angle_limit;
    qvr_config->m_smooth_angle_limit = 0.3f;
    TriangleMesh mesh;
    qvr_config->m_smooth_angle_limit = shipped;
    mesh.addTriangle(btVector3(0, 0, 0), btVector3(0, 0, 1), btVector3(1, 0, 0), tilted(0.25f), tilted(0.35f), kUp,
                     nullptr);
    expectNear(mesh.getNormal(0, 0), tilted(0.25f));
    expectNear(mesh.getNormal(0, 1), kUp);
}

TEST_F(TriangleMeshBodyTest, StaticBodyJoinsTheRunningWorldAndLeavesItAgain)
{
    // The shipped constants give the angle limit of a default mesh.
    TriangleMesh limited;
    const float limit = qvr_config->m_smooth_angle_limit;
    limited.addTriangle(btVector3(0, 0, 0), btVector3(0, 0, 1), btVector3(1, 0, 0), tilted(limit - 0.01f),
                        tilted(limit + 0.02f), kUp, nullptr);
    expectNear(limited.getNormal(0, 0), tilted(limit - 0.01f));
    expectNear(limited.getNormal(0, 1), kUp);

    PhysicsTest::TestWorld world;
    auto mesh = std::make_unique<TriangleMesh>(kLimit);
    PhysicsTest::addQuad(mesh.get(), 0, 10, fakeMaterial(1));
    mesh->createPhysicalBody();
    btRigidBody* body = mesh->getBody();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isStaticObject());
    EXPECT_TRUE(body->getCollisionFlags() & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    const auto* tag = static_cast<const UserPointer*>(body->getUserPointer());
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->asTriangleMesh(), mesh.get());
    EXPECT_EQ(mesh->getCollisionShape()->getUserPointer(), mesh.get());
    auto& objects = world.getPhysics()->getDynamicsWorld()->getCollisionObjectArray();
    EXPECT_NE(objects.findLinearSearch(body), objects.size());

    // Rays use the body's frame when there is no ray object.
    btVector3 point;
    const Material* material = nullptr;
    EXPECT_TRUE(mesh->castRay(btVector3(1, 5, 1), btVector3(1, -5, 1), &point, &material));
    EXPECT_EQ(material, fakeMaterial(1));

    mesh->removeAll();
    EXPECT_EQ(mesh->getBody(), nullptr);
    EXPECT_EQ(objects.size(), 0);
    EXPECT_EQ(mesh->getNumTriangles(), 2); // the triangles stay
    mesh->createPhysicalBody();
    EXPECT_EQ(objects.size(), 1);
    mesh.reset(); // the destructor takes the body out of the world
    EXPECT_EQ(objects.size(), 0);
}

TEST(TriangleMesh, MakingRoomChangesNothingTheMeshAnswers)
{
    // A floor of 20 x 20 squares, each with its own material and tilted normals, added in
    // batches: room made for exactly a batch, for more or less than is added, for nothing added
    // after a batch, and none at all. Every way must answer as the mesh built without it.
    auto floor_square = [](TriangleMesh* mesh, int i)
    {
        const float x = float(i % 20), z = float(i / 20);
        const btVector3 n = tilted(0.01f * float(i % 7));
        mesh->addTriangle(btVector3(x, 0, z), btVector3(x, 0, z + 1), btVector3(x + 1, 0, z), n, kUp, n,
                          fakeMaterial(i % 5));
        mesh->addTriangle(btVector3(x + 1, 0, z), btVector3(x, 0, z + 1), btVector3(x + 1, 0.5f, z + 1), kUp,
                          n, kUp, fakeMaterial((i + 1) % 5));
    };
    struct Batch
    {
        int squares;
        int room; // triangles of room made before the batch (0: none)
    };
    const std::vector<std::vector<Batch>> cases = {
        {{400, 800}},                                   // all at once, exactly
        {{400, 100}},                                   // too little room
        {{150, 2000}, {250, 0}},                        // too much, then none
        {{100, 200}, {0, 500}, {300, 600}},             // room made while nothing is added after a batch
        {{50, 100}, {50, 100}, {100, 200}, {200, 400}}, // room before each of several batches
    };
    TriangleMesh plain(kLimit);
    for (int i = 0; i < 400; i++)
        floor_square(&plain, i);
    plain.createCollisionShape();

    for (size_t c = 0; c < cases.size(); c++)
    {
        SCOPED_TRACE("case " + std::to_string(c));
        TriangleMesh mesh(kLimit);
        int square = 0;
        for (const Batch& batch : cases[c])
        {
            mesh.reserve(batch.room);
            for (int i = 0; i < batch.squares; i++)
                floor_square(&mesh, square++);
        }
        // Room made after the last triangle, before the tree is built.
        mesh.reserve(300);
        mesh.createCollisionShape();
        ASSERT_EQ(mesh.getNumTriangles(), plain.getNumTriangles());
        for (int t = 0; t < mesh.getNumTriangles(); t++)
        {
            ASSERT_EQ(mesh.getMaterial(t), plain.getMaterial(t)) << t;
            for (int v = 0; v < 3; v++)
                ASSERT_EQ(mesh.getNormal(t, v), plain.getNormal(t, v)) << t;
        }
        // A ray down through every half square finds the same point, material and normal.
        for (int i = 0; i < 800; i++)
        {
            const float x = float(i % 40) * 0.5f + 0.2f, z = float(i / 40) * 0.5f + 0.1f;
            btVector3 point(0, 0, 0), expected_point(0, 0, 0), normal, expected_normal;
            const Material* material = nullptr;
            const Material* expected_material = nullptr;
            const bool hit =
                mesh.castRay(btVector3(x, 5, z), btVector3(x, -5, z), &point, &material, &normal);
            ASSERT_TRUE(plain.castRay(btVector3(x, 5, z), btVector3(x, -5, z), &expected_point,
                                      &expected_material, &expected_normal));
            ASSERT_TRUE(hit) << x << " " << z;
            ASSERT_EQ(point, expected_point);
            ASSERT_EQ(material, expected_material);
            ASSERT_EQ(normal, expected_normal);
        }
    }
}

TEST(TriangleMesh, ARayHitHandsBackTheMaterialOfTheTriangleItHit)
{
    // A floor of unit squares (two triangles each), its triangles' materials laid out in runs
    // as models hand them over part by part, and in patterns with more runs than are worth
    // keeping. A ray down through each triangle's centre must find that triangle's material.
    struct Pattern
    {
        const char* name;
        int triangles;
        std::function<const Material*(int)> material;
    };
    const std::vector<Pattern> patterns = {
        {"no material", 300, [](int) { return nullptr; }},
        {"one material", 300, [](int) { return fakeMaterial(3); }},
        {"parts, materials coming back", 700, [](int t) { return fakeMaterial((t / 37) % 5); }},
        {"parts with a lone triangle", 300,
         [](int t) { return t == 0 || t == 150 || t == 299 ? fakeMaterial(9) : fakeMaterial(t / 100); }},
        {"1023 runs", 1023, [](int t) { return fakeMaterial(t % 2); }},
        {"1024 runs", 1024, [](int t) { return fakeMaterial(t % 2); }},
        {"1025 runs", 1025, [](int t) { return fakeMaterial(t % 2); }},
        {"3000 runs, then one long one", 3400,
         [](int t) { return t < 3000 ? fakeMaterial(t % 3) : nullptr; }},
    };
    constexpr int kRow = 64; // squares per row
    for (const Pattern& pattern : patterns)
    {
        SCOPED_TRACE(pattern.name);
        TriangleMesh mesh(kLimit);
        for (int t = 0; t < pattern.triangles; t++)
        {
            const float x = float((t / 2) % kRow), z = float((t / 2) / kRow);
            if (t % 2 == 0)
                mesh.addTriangle(btVector3(x, 0, z), btVector3(x, 0, z + 1), btVector3(x + 1, 0, z), kUp, kUp,
                                 kUp, pattern.material(t));
            else
                mesh.addTriangle(btVector3(x + 1, 0, z), btVector3(x, 0, z + 1), btVector3(x + 1, 0, z + 1),
                                 kUp, kUp, kUp, pattern.material(t));
        }
        mesh.createCollisionShape();
        for (int t = 0; t < pattern.triangles; t++)
        {
            const float x = float((t / 2) % kRow), z = float((t / 2) / kRow);
            const float inside = t % 2 == 0 ? 1.0f / 3.0f : 2.0f / 3.0f;
            btVector3 point;
            const Material* material = fakeMaterial(15);
            ASSERT_TRUE(mesh.castRay(btVector3(x + inside, 5, z + inside),
                                     btVector3(x + inside, -5, z + inside), &point, &material))
                << t;
            ASSERT_EQ(mesh.getMaterial(t), pattern.material(t)) << t;
            ASSERT_EQ(material, pattern.material(t)) << "triangle " << t;
        }
    }
}

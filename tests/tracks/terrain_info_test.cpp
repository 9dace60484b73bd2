// Tests of the terrain queries: the material under a position and the one before it, holes, the
// terrain pitch along a heading and the upward ray into effect surfaces.
#include "tracks/terrain_info.hpp"

#include "graphics/material.hpp"
#include "graphics/material_test_env.hpp"
#include "physics/triangle_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
class TerrainInfoTest : public MaterialTestEnv::MaterialTest
{
protected:
    /** A flat rectangle from (x0, z0) to (x1, z1) at height y, as two triangles. */
    static void addRectangle(TriangleMesh& mesh, float x0, float z0, float x1, float z1, float y,
                             const Material* m)
    {
        const btVector3 up(0, 1, 0);
        mesh.addTriangle(btVector3(x0, y, z0), btVector3(x0, y, z1), btVector3(x1, y, z1), up, up, up, m);
        mesh.addTriangle(btVector3(x0, y, z0), btVector3(x1, y, z1), btVector3(x1, y, z0), up, up, up, m);
    }

    void SetUp() override
    {
        MaterialTest::SetUp();
        m_road = std::make_unique<Material>("road.png", 0, false, false);
        m_grass = std::make_unique<Material>("grass.png", 1, false, false);
        m_water = std::make_unique<Material>("water.png", 2, false, false);
    }

    std::unique_ptr<Material> m_road, m_grass, m_water;
};
} // namespace

TEST_F(TerrainInfoTest, MaterialChangesWhenTheRayCrossesFromRoadToGrass)
{
    TriangleMesh mesh(0.7f);
    addRectangle(mesh, -10, 0, 10, 10, 0.0f, m_road.get());
    addRectangle(mesh, -10, 10, 10, 20, 0.5f, m_grass.get());
    mesh.createCollisionShape();

    TerrainInfo info;
    EXPECT_EQ(info.getMaterial(), nullptr);
    info.update(mesh, Vec3(0, 5, 5));
    EXPECT_EQ(info.getMaterial(), m_road.get());
    EXPECT_EQ(info.getLastMaterial(), nullptr);
    EXPECT_NEAR(info.getHoT(), 0.0f, 1e-4);
    EXPECT_NEAR(info.getNormal().getY(), 1.0f, 1e-4);

    // Grass is the material and road the previous one for exactly one update.
    info.update(mesh, Vec3(0, 5, 15));
    EXPECT_EQ(info.getMaterial(), m_grass.get());
    EXPECT_EQ(info.getLastMaterial(), m_road.get());
    EXPECT_NEAR(info.getHoT(), 0.5f, 1e-4);
    info.update(mesh, Vec3(1, 5, 16));
    EXPECT_EQ(info.getMaterial(), m_grass.get());
    EXPECT_EQ(info.getLastMaterial(), m_grass.get());

    // Above a hole: no material, the normal straight up, the last hit point kept, no pitch.
    info.update(mesh, Vec3(100, 5, 5));
    EXPECT_EQ(info.getMaterial(), nullptr);
    EXPECT_EQ(info.getLastMaterial(), m_grass.get());
    EXPECT_NEAR(info.getHitPoint().getX(), 1.0f, 1e-4);
    EXPECT_EQ(info.getNormal(), Vec3(0, 1, 0));
    EXPECT_EQ(info.getTerrainPitch(0.3f), 0.0f);

    // A position below the ground sees nothing (the ray only goes down).
    info.update(mesh, Vec3(0, -1, 5));
    EXPECT_EQ(info.getMaterial(), nullptr);
}

TEST_F(TerrainInfoTest, PitchFollowsTheSlopeAlongTheHeading)
{
    // Ground rising 10 % along +z.
    TriangleMesh mesh(0.7f);
    const btVector3 n = btVector3(0, 1, -0.1f).normalized();
    mesh.addTriangle(btVector3(-50, -5, -50), btVector3(-50, 5, 50), btVector3(50, 5, 50), n, n, n, m_road.get());
    mesh.addTriangle(btVector3(-50, -5, -50), btVector3(50, 5, 50), btVector3(50, -5, -50), n, n, n, m_road.get());
    mesh.createCollisionShape();

    TerrainInfo info;
    info.update(mesh, Vec3(0, 20, 0));
    ASSERT_EQ(info.getMaterial(), m_road.get());
    struct Case
    {
        float heading;
        float pitch;
    };
    for (const Case& c : {Case{0.0f, -0.0997f}, Case{float(M_PI), 0.0997f}, Case{float(M_PI / 2), 0.0f},
                          Case{float(-M_PI / 2), 0.0f}})
        EXPECT_NEAR(info.getTerrainPitch(c.heading), c.pitch, 2e-4) << "heading " << c.heading;
}

TEST_F(TerrainInfoTest, SurfaceRayGoesUpIntoTheEffectMesh)
{
    TriangleMesh water(0.7f);
    addRectangle(water, -10, -10, 10, 10, 3.0f, m_water.get());
    water.createCollisionShape();

    Vec3 point(7, 7, 7);
    const Material* material = nullptr;
    TerrainInfo::getSurfaceInfo(water, Vec3(1, 0, 2), &point, &material);
    EXPECT_EQ(material, m_water.get());
    EXPECT_NEAR(point.getY(), 3.0f, 1e-4);
    EXPECT_NEAR(point.getX(), 1.0f, 1e-4);

    // Above the surface the upward ray finds nothing, and the point stays.
    point = Vec3(7, 7, 7);
    TerrainInfo::getSurfaceInfo(water, Vec3(1, 4, 2), &point, &material);
    EXPECT_EQ(material, nullptr);
    EXPECT_EQ(point, Vec3(7, 7, 7));

    // Without a running world there is no track to ask.
    material = m_road.get();
    TerrainInfo::getSurfaceInfo(Vec3(1, 0, 2), &point, &material);
    EXPECT_EQ(material, nullptr);
    TerrainInfo info(Vec3(0, 5, 0));
    EXPECT_EQ(info.getMaterial(), nullptr);
}

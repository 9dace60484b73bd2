// Tests of the mesh bounding box from indexed vertices.
#include "graphics/mesh_tools.hpp"

#include "utils/vec3.hpp"

#include <gtest/gtest.h>

#include <irrlicht.h>

#include <string>

namespace
{
/** A unit cube's eight corners, all used, plus one far vertex no index refers to. */
irr::scene::SMeshBuffer* cubeBuffer()
{
    auto* mb = new irr::scene::SMeshBuffer();
    for (int i = 0; i < 8; i++)
    {
        irr::video::S3DVertex v;
        v.Pos.set(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
        mb->Vertices.push_back(v);
    }
    irr::video::S3DVertex unused;
    unused.Pos.set(100.0f, 100.0f, 100.0f);
    mb->Vertices.push_back(unused);
    for (irr::u16 i : {0, 1, 2, 3, 4, 5, 6, 7, 7})
        mb->Indices.push_back(i);
    return mb;
}
} // namespace

TEST(MeshToolsTest, BoundsOfARotatedMeshUseIndexedVerticesOnly)
{
    irr::scene::SMesh mesh;
    irr::scene::SMeshBuffer* mb = cubeBuffer();
    // Turn the cube 45 degrees about the up axis and stretch it upwards.
    irr::core::matrix4 rotation;
    rotation.setRotationDegrees(irr::core::vector3df(0.0f, 45.0f, 0.0f));
    for (irr::u32 i = 0; i < mb->Vertices.size(); i++)
    {
        rotation.transformVect(mb->Vertices[i].Pos);
        mb->Vertices[i].Pos.Y *= 2.0f;
    }
    mesh.addMeshBuffer(mb);
    mb->drop();

    Vec3 min, max;
    MeshTools::minMax3D(&mesh, &min, &max);
    const float r = std::sqrt(2.0f);
    EXPECT_NEAR(-r, min.getX(), 1e-5);
    EXPECT_NEAR(-2.0f, min.getY(), 1e-5);
    EXPECT_NEAR(-r, min.getZ(), 1e-5);
    EXPECT_NEAR(r, max.getX(), 1e-5);
    EXPECT_NEAR(2.0f, max.getY(), 1e-5);
    EXPECT_NEAR(r, max.getZ(), 1e-5);
}

TEST(MeshToolsTest, TangentBuffersAreSkippedWithAMessage)
{
    irr::scene::SMesh mesh;
    auto* tangents = new irr::scene::SMeshBufferTangents();
    irr::video::S3DVertexTangents v;
    v.Pos.set(5.0f, 5.0f, 5.0f);
    tangents->Vertices.push_back(v);
    tangents->Indices.push_back(0);
    mesh.addMeshBuffer(tangents);
    tangents->drop();
    mesh.addMeshBuffer(tangents);

    Vec3 min, max;
    testing::internal::CaptureStderr();
    MeshTools::minMax3D(&mesh, &min, &max);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("Tools::minMax3D: Ignoring type '2'!\nTools::minMax3D: Ignoring type '2'!\n", err);
    EXPECT_FLOAT_EQ(999999.9f, min.getX());
    EXPECT_FLOAT_EQ(-999999.9f, max.getY());
}

TEST(MeshToolsTest, IndexPastTheVerticesIsNotRead)
{
    irr::scene::SMesh mesh;
    irr::scene::SMeshBuffer* mb = cubeBuffer();
    mb->Indices.push_back(60000);
    mesh.addMeshBuffer(mb);
    mb->drop();
    Vec3 min, max;
    MeshTools::minMax3D(&mesh, &min, &max);
    EXPECT_FLOAT_EQ(1.0f, max.getX());
}

// Tests of the batching mesh: merging by material and vertex type, the 16-bit limits, moves and
// the build/final phases, checked triangle by triangle against the source buffers.
#include "graphics/batching_mesh.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

using namespace irr;
using irr::scene::CBatchingMesh;

namespace
{
video::SMaterial materialWithColor(u32 argb)
{
    video::SMaterial m;
    m.DiffuseColor = video::SColor(argb);
    return m;
}

/** Fills a buffer with a strip of `vertex_count` vertices along x (vertex k at (k, k % 7, -k))
 *  and triangles (k, k+1, k+2) until `index_count` indices are used. */
template <typename B> B* fillBuffer(B* b, u32 vertex_count, u32 index_count, const video::SMaterial& m)
{
    b->Material = m;
    b->Vertices.reallocate(vertex_count);
    for (u32 k = 0; k < vertex_count; ++k)
    {
        b->Vertices.push_back({});
        b->Vertices.getLast().Pos = core::vector3df(f32(k), f32(k % 7), -f32(k));
        b->Vertices.getLast().Normal = core::vector3df(0, 1, 0);
        b->Vertices.getLast().TCoords = core::vector2df(f32(k) / 10.f, 0.5f);
        b->Vertices.getLast().Color = video::SColor(255, k % 256, 7, 9);
    }
    b->Indices.reallocate(index_count);
    for (u32 i = 0; i < index_count; ++i)
    {
        const u32 tri = i / 3;
        b->Indices.push_back(static_cast<u16>(vertex_count < 3 ? 0 : (tri % (vertex_count - 2)) + i % 3));
    }
    b->recalculateBoundingBox();
    return b;
}

scene::SMeshBuffer* makeBuffer(u32 vertex_count, u32 index_count, const video::SMaterial& m = {})
{
    return fillBuffer(new scene::SMeshBuffer(), vertex_count, index_count, m);
}

/** A triangle as three positions, rounded so that float noise does not split equal triangles. */
using Triangle = std::array<std::tuple<long, long, long>, 3>;

std::tuple<long, long, long> key(const core::vector3df& v)
{
    return {std::lround(v.X * 1000), std::lround(v.Y * 1000), std::lround(v.Z * 1000)};
}

/** Every triangle of a buffer with positions transformed by m. */
void collectTriangles(const scene::IMeshBuffer* b, const core::matrix4& m, std::vector<Triangle>& out)
{
    for (u32 i = 0; i + 2 < b->getIndexCount(); i += 3)
    {
        Triangle t;
        for (u32 c = 0; c < 3; ++c)
        {
            core::vector3df p = b->getPosition(b->getIndices()[i + c]);
            m.transformVect(p);
            t[c] = key(p);
        }
        out.push_back(t);
    }
}

/** The placed triangles of every source, for comparison with the merged result. */
std::vector<Triangle> sourceTriangles(const CBatchingMesh& mesh)
{
    std::vector<Triangle> out;
    for (u32 i = 0; i < mesh.getSourceBufferCount(); ++i)
        collectTriangles(mesh.getSourceBuffer(i), mesh.getSourceBufferMatrix(i), out);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Triangle> mergedTriangles(const CBatchingMesh& mesh)
{
    std::vector<Triangle> out;
    for (u32 i = 0; i < mesh.getMeshBufferCount(); ++i)
        collectTriangles(mesh.getMeshBuffer(i), core::IdentityMatrix, out);
    std::sort(out.begin(), out.end());
    return out;
}

/** The box of every source vertex, transformed. */
core::aabbox3df sourceBox(const CBatchingMesh& mesh)
{
    core::aabbox3df box;
    bool first = true;
    for (u32 i = 0; i < mesh.getSourceBufferCount(); ++i)
    {
        const scene::IMeshBuffer* b = mesh.getSourceBuffer(i);
        for (u32 v = 0; v < b->getVertexCount(); ++v)
        {
            core::vector3df p = b->getPosition(v);
            mesh.getSourceBufferMatrix(i).transformVect(p);
            if (first)
                box.reset(p);
            else
                box.addInternalPoint(p);
            first = false;
        }
    }
    return box;
}

void expectBoxNear(const core::aabbox3df& a, const core::aabbox3df& b)
{
    EXPECT_NEAR(a.MinEdge.X, b.MinEdge.X, 1e-3);
    EXPECT_NEAR(a.MinEdge.Y, b.MinEdge.Y, 1e-3);
    EXPECT_NEAR(a.MinEdge.Z, b.MinEdge.Z, 1e-3);
    EXPECT_NEAR(a.MaxEdge.X, b.MaxEdge.X, 1e-3);
    EXPECT_NEAR(a.MaxEdge.Y, b.MaxEdge.Y, 1e-3);
    EXPECT_NEAR(a.MaxEdge.Z, b.MaxEdge.Z, 1e-3);
}

/** Checks that the merged buffers hold exactly the placed source triangles and that every
 *  destination stays within the 16-bit limits. */
void expectMergedEqualsSources(CBatchingMesh& mesh)
{
    mesh.update();
    EXPECT_EQ(mergedTriangles(mesh), sourceTriangles(mesh));
    if (mesh.getSourceBufferCount() > 0)
        expectBoxNear(mesh.getBoundingBox(), sourceBox(mesh));
    for (u32 i = 0; i < mesh.getMeshBufferCount(); ++i)
    {
        const scene::IMeshBuffer* b = mesh.getMeshBuffer(i);
        EXPECT_LE(b->getVertexCount(), CBatchingMesh::MAX_VERTICES);
        EXPECT_LE(b->getIndexCount(), CBatchingMesh::MAX_INDICES);
        EXPECT_EQ(b->getIndexType(), video::EIT_16BIT);
        for (u32 k = 0; k < b->getIndexCount(); ++k)
            ASSERT_LT(b->getIndices()[k], b->getVertexCount());
    }
}

/** A buffer claiming a vertex type the batching mesh does not know: 3, the one value of the
 *  engine's enumeration (0 to 2 named, so two bits wide) that names no vertex type. A value
 *  outside those bits could not be held by the type at all (the undefined-behaviour checker stops
 *  at its first load). */
struct OddVertexBuffer : scene::SMeshBuffer
{
    video::E_VERTEX_TYPE getVertexType() const override { return static_cast<video::E_VERTEX_TYPE>(3); }
};
} // namespace

TEST(BatchingMesh, EmptyMeshHasNoBuffersAndAZeroBox)
{
    CBatchingMesh mesh;
    EXPECT_EQ(mesh.getMeshBufferCount(), 0u);
    EXPECT_EQ(mesh.getMeshBuffer(0u), nullptr);
    EXPECT_EQ(mesh.getSourceBufferCount(), 0u);
    EXPECT_FALSE(mesh.isDirty());
    mesh.setBoundingBox(core::aabbox3df(-5, -5, -5, 5, 5, 5));
    mesh.update();
    EXPECT_EQ(mesh.getBoundingBox(), core::aabbox3df(0, 0, 0, 0, 0, 0));
    mesh.finalize();
    EXPECT_TRUE(mesh.isFinal());
    EXPECT_EQ(mesh.getMeshBufferCount(), 0u);
}

TEST(BatchingMesh, OneBufferIsCopiedWithItsPlacement)
{
    scene::SMeshBuffer* source = makeBuffer(10, 24, materialWithColor(0xff102030));
    CBatchingMesh mesh;
    EXPECT_EQ(mesh.addMeshBuffer(source, core::vector3df(100, 0, 5), core::vector3df(0, 90, 0),
                                 core::vector3df(2, 2, 2)),
              0);
    EXPECT_TRUE(mesh.isDirty());
    EXPECT_TRUE(mesh.isDirty(0));
    expectMergedEqualsSources(mesh);
    EXPECT_FALSE(mesh.isDirty());
    EXPECT_FALSE(mesh.isDirty(0));

    ASSERT_EQ(mesh.getMeshBufferCount(), 1u);
    scene::IMeshBuffer* merged = mesh.getMeshBuffer(0u);
    EXPECT_EQ(merged->getVertexCount(), 10u);
    EXPECT_EQ(merged->getIndexCount(), 24u);
    EXPECT_EQ(merged->getMaterial(), source->getMaterial());

    // Vertex 3 (3, 3, -3) turned 90 degrees about y (x' = z, z' = -x), doubled and moved: the
    // engine's own scene-node transform gives the same point.
    core::matrix4 expected;
    expected.setRotationDegrees(core::vector3df(0, 90, 0));
    expected.setTranslation(core::vector3df(100, 0, 5));
    core::matrix4 s;
    s.setScale(core::vector3df(2, 2, 2));
    expected *= s;
    core::vector3df p(3, 3, -3);
    expected.transformVect(p);
    EXPECT_NEAR(merged->getPosition(3).X, p.X, 1e-4);
    EXPECT_NEAR(merged->getPosition(3).Y, p.Y, 1e-4);
    EXPECT_NEAR(merged->getPosition(3).Z, p.Z, 1e-4);
    EXPECT_NEAR(p.X, 100 - 6, 1e-4);
    EXPECT_NEAR(p.Z, 5 - 6, 1e-4);
    // The normal goes through the 3x3 part, scale included, and is not renormalised.
    EXPECT_NEAR(merged->getNormal(3).Y, 2.f, 1e-5);
    // Colour and texture coordinates are copied unchanged.
    EXPECT_EQ(static_cast<video::S3DVertex*>(merged->getVertices())[3].Color, video::SColor(255, 3, 7, 9));
    EXPECT_EQ(merged->getTCoords(3), source->getTCoords(3));
    source->drop();
}

TEST(BatchingMesh, EqualMaterialsShareADestinationAndOffsetTheirIndices)
{
    const video::SMaterial red = materialWithColor(0xffff0000);
    const video::SMaterial blue = materialWithColor(0xff0000ff);
    scene::SMeshBuffer* a = makeBuffer(5, 9, red);
    scene::SMeshBuffer* b = makeBuffer(4, 6, blue);
    scene::SMeshBuffer* c = makeBuffer(6, 12, red);

    CBatchingMesh mesh;
    EXPECT_EQ(mesh.addMeshBuffer(a), 0);
    EXPECT_EQ(mesh.addMeshBuffer(b, core::vector3df(0, 10, 0)), 1);
    EXPECT_EQ(mesh.addMeshBuffer(c, core::vector3df(50, 0, 0)), 2);
    expectMergedEqualsSources(mesh);

    ASSERT_EQ(mesh.getMeshBufferCount(), 2u);
    scene::IMeshBuffer* reds = mesh.getMeshBuffer(0u);
    EXPECT_EQ(reds->getMaterial(), red);
    EXPECT_EQ(reds->getVertexCount(), 11u);
    EXPECT_EQ(reds->getIndexCount(), 21u);
    // The second red placement starts after the first one's 5 vertices.
    for (u32 k = 0; k < 12; ++k)
        EXPECT_EQ(reds->getIndices()[9 + k], c->getIndices()[k] + 5) << "index " << k;
    EXPECT_NEAR(reds->getPosition(5).X, 50.f, 1e-5);
    EXPECT_EQ(mesh.getMeshBuffer(1u)->getMaterial(), blue);
    EXPECT_EQ(mesh.getMeshBuffer(1u)->getVertexCount(), 4u);
    // A material look-up cannot name one of several buffers.
    EXPECT_EQ(mesh.getMeshBuffer(red), nullptr);

    // A change in any texture layer setting makes another material.
    video::SMaterial clamped = red;
    clamped.TextureLayer[3].TextureWrapU = video::ETC_CLAMP_TO_EDGE;
    scene::SMeshBuffer* d = makeBuffer(3, 3, clamped);
    mesh.addMeshBuffer(d);
    mesh.update();
    EXPECT_EQ(mesh.getMeshBufferCount(), 3u);
    for (scene::SMeshBuffer* x : {a, b, c, d})
        x->drop();
}

TEST(BatchingMesh, VertexTypesAreNeverMixed)
{
    const video::SMaterial m = materialWithColor(0xff336699);
    scene::SMeshBuffer* standard = makeBuffer(4, 6, m);
    scene::SMeshBufferLightMap* two = fillBuffer(new scene::SMeshBufferLightMap(), 4, 6, m);
    two->Vertices[2].TCoords2 = core::vector2df(0.25f, 0.75f);
    scene::SMeshBufferTangents* tangents = fillBuffer(new scene::SMeshBufferTangents(), 5, 9, m);
    tangents->Vertices[1].Tangent = core::vector3df(1, 0, 0);
    tangents->Vertices[1].Binormal = core::vector3df(0, 0, 1);

    CBatchingMesh mesh;
    mesh.addMeshBuffer(standard);
    mesh.addMeshBuffer(two, core::vector3df(0, 0, 20));
    mesh.addMeshBuffer(tangents, core::vector3df(0, 0, 40), core::vector3df(0, 90, 0));
    mesh.addMeshBuffer(standard, core::vector3df(0, 0, 60));
    expectMergedEqualsSources(mesh);

    ASSERT_EQ(mesh.getMeshBufferCount(), 3u);
    EXPECT_EQ(mesh.getMeshBuffer(0u)->getVertexType(), video::EVT_STANDARD);
    EXPECT_EQ(mesh.getMeshBuffer(0u)->getVertexCount(), 8u);
    ASSERT_EQ(mesh.getMeshBuffer(1u)->getVertexType(), video::EVT_2TCOORDS);
    EXPECT_EQ(static_cast<video::S3DVertex2TCoords*>(mesh.getMeshBuffer(1u)->getVertices())[2].TCoords2,
              core::vector2df(0.25f, 0.75f));
    ASSERT_EQ(mesh.getMeshBuffer(2u)->getVertexType(), video::EVT_TANGENTS);
    // Tangents and binormals are copied as they are, even under a rotation.
    const video::S3DVertexTangents& v =
        static_cast<video::S3DVertexTangents*>(mesh.getMeshBuffer(2u)->getVertices())[1];
    EXPECT_EQ(v.Tangent, core::vector3df(1, 0, 0));
    EXPECT_EQ(v.Binormal, core::vector3df(0, 0, 1));

    // The same buffer placed twice is held (grabbed) once.
    EXPECT_EQ(standard->getReferenceCount(), 2);
    mesh.finalize();
    EXPECT_EQ(standard->getReferenceCount(), 1);
    for (scene::IMeshBuffer* x : std::initializer_list<scene::IMeshBuffer*>{standard, two, tangents})
        x->drop();
}

TEST(BatchingMesh, DestinationsStayWithinTheSixteenBitRange)
{
    const video::SMaterial m = materialWithColor(0xff445566);
    scene::SMeshBuffer* big = makeBuffer(40000, 300);
    big->Material = m;
    scene::SMeshBuffer* medium = makeBuffer(20000, 300, m);

    CBatchingMesh mesh;
    EXPECT_EQ(mesh.addMeshBuffer(big), 0);
    EXPECT_EQ(mesh.addMeshBuffer(big, core::vector3df(0, 100, 0)), 1);
    // 80,000 vertices do not fit into one buffer: a second destination of the same material.
    EXPECT_EQ(mesh.getMeshBufferCount(), 2u);
    // 60,000 still fit into the first.
    EXPECT_EQ(mesh.addMeshBuffer(medium, core::vector3df(0, 200, 0)), 2);
    EXPECT_EQ(mesh.getMeshBufferCount(), 2u);
    expectMergedEqualsSources(mesh);
    EXPECT_EQ(mesh.getMeshBuffer(0u)->getVertexCount(), 60000u);
    EXPECT_EQ(mesh.getMeshBuffer(1u)->getVertexCount(), 40000u);
    // The medium placement's indices are offset by 40,000 and stay below 60,000.
    const u16* indices = mesh.getMeshBuffer(0u)->getIndices();
    EXPECT_EQ(indices[300], medium->getIndices()[0] + 40000);

    // Exactly 65,535 vertices fill a buffer; one more vertex starts another.
    CBatchingMesh full;
    scene::SMeshBuffer* rest = makeBuffer(65535 - 40000, 30, m);
    scene::SMeshBuffer* one = makeBuffer(1, 0, m);
    full.addMeshBuffer(big);
    full.addMeshBuffer(rest);
    EXPECT_EQ(full.getMeshBufferCount(), 1u);
    full.addMeshBuffer(one);
    EXPECT_EQ(full.getMeshBufferCount(), 2u);
    expectMergedEqualsSources(full);
    EXPECT_EQ(full.getMeshBuffer(0u)->getVertexCount(), 65535u);

    // The index limit splits as well: 196,607 indices fill a buffer.
    CBatchingMesh indices_full;
    scene::SMeshBuffer* many = makeBuffer(100, 196605, m);
    scene::SMeshBuffer* three = makeBuffer(3, 3, m);
    indices_full.addMeshBuffer(many);
    indices_full.addMeshBuffer(three);
    EXPECT_EQ(indices_full.getMeshBufferCount(), 2u);
    expectMergedEqualsSources(indices_full);

    for (scene::SMeshBuffer* x : {big, medium, rest, one, many, three})
        x->drop();
}

TEST(BatchingMesh, BuffersThatDoNotFitSixteenBitsAreRefused)
{
    // More vertices than 16-bit indices can reach.
    scene::SMeshBuffer* huge = makeBuffer(65536, 3);
    // 32-bit indices must not be read as 16-bit ones.
    scene::CDynamicMeshBuffer* wide = new scene::CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_32BIT);
    wide->getVertexBuffer().push_back(video::S3DVertex());
    wide->getIndexBuffer().push_back(0);
    OddVertexBuffer* odd = new OddVertexBuffer();
    fillBuffer<scene::SMeshBuffer>(odd, 3, 3, {});

    CBatchingMesh mesh;
    EXPECT_EQ(mesh.addMeshBuffer(huge), -1);
    EXPECT_EQ(mesh.addMeshBuffer(wide), -1);
    EXPECT_EQ(mesh.addMeshBuffer(odd), -1);
    EXPECT_EQ(mesh.addMeshBuffer(nullptr), -1);
    EXPECT_EQ(mesh.getMeshBufferCount(), 0u);
    EXPECT_EQ(mesh.getSourceBufferCount(), 0u);
    EXPECT_FALSE(mesh.isDirty());
    // Nothing refused is held.
    EXPECT_EQ(huge->getReferenceCount(), 1);
    EXPECT_EQ(wide->getReferenceCount(), 1);
    huge->drop();
    wide->drop();
    odd->drop();
}

TEST(BatchingMesh, AddMeshAddsEveryBufferInOrder)
{
    scene::SMesh* source = new scene::SMesh();
    scene::SMeshBuffer* a = makeBuffer(4, 6, materialWithColor(0xff000001));
    scene::SMeshBuffer* huge = makeBuffer(70000, 3);
    scene::SMeshBuffer* b = makeBuffer(5, 9, materialWithColor(0xff000002));
    for (scene::SMeshBuffer* x : {a, huge, b})
    {
        source->addMeshBuffer(x);
        x->drop();
    }
    core::matrix4 placed;
    placed.setTranslation(core::vector3df(7, 8, 9));

    CBatchingMesh mesh;
    EXPECT_EQ(mesh.addMesh(nullptr, placed).size(), 0u);
    const core::array<s32> ids = mesh.addMesh(source, placed);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], -1);
    EXPECT_EQ(ids[2], 1);
    EXPECT_EQ(mesh.getSourceBufferMatrix(1), placed);
    expectMergedEqualsSources(mesh);
    EXPECT_EQ(mesh.getMeshBuffer(0u)->getIndexCount() + mesh.getMeshBuffer(1u)->getIndexCount(), 15u);
    source->drop();
}

TEST(BatchingMesh, MovingAPlacement)
{
    scene::SMeshBuffer* a = makeBuffer(6, 12);
    scene::SMeshBuffer* b = makeBuffer(6, 12);
    CBatchingMesh mesh;
    const s32 first = mesh.addMeshBuffer(a);
    mesh.update();
    const core::aabbox3df before = mesh.getBoundingBox();

    // A clean destination is rewritten at once; the buffer's box follows, the mesh's does not.
    core::matrix4 moved;
    moved.setTranslation(core::vector3df(0, 0, 1000));
    EXPECT_TRUE(mesh.moveMeshBuffer(first, moved));
    EXPECT_FALSE(mesh.isDirty(0));
    EXPECT_NEAR(mesh.getMeshBuffer(0u)->getPosition(2).Z, 1000.f - 2.f, 1e-4);
    EXPECT_NEAR(mesh.getMeshBuffer(0u)->getBoundingBox().MinEdge.Z, 1000.f - 5.f, 1e-4);
    EXPECT_EQ(mesh.getBoundingBox(), before);
    mesh.recalculateBoundingBox();
    EXPECT_NEAR(mesh.getBoundingBox().MaxEdge.Z, 1000.f, 1e-4);

    // Rescaling: the same placement, doubled.
    core::matrix4 scaled;
    scaled.setScale(core::vector3df(2, 2, 2));
    EXPECT_TRUE(mesh.moveMeshBuffer(first, scaled));
    expectMergedEqualsSources(mesh);
    EXPECT_NEAR(mesh.getMeshBuffer(0u)->getPosition(5).X, 10.f, 1e-4);

    // A placement added to that destination leaves it waiting for update: a move then only
    // stores the transform (the engine buffer is not yet large enough to take the copy).
    const s32 second = mesh.addMeshBuffer(b);
    EXPECT_TRUE(mesh.isDirty(0));
    core::matrix4 far_away;
    far_away.setTranslation(core::vector3df(-500, 0, 0));
    EXPECT_TRUE(mesh.moveMeshBuffer(second, far_away));
    EXPECT_EQ(mesh.getMeshBuffer(0u)->getVertexCount(), 6u);
    EXPECT_EQ(mesh.getSourceBufferMatrix(second), far_away);
    expectMergedEqualsSources(mesh);
    EXPECT_NEAR(mesh.getMeshBuffer(0u)->getPosition(6).X, -500.f, 1e-4);

    // moveMesh reports each id; invalid ids are refused.
    core::array<s32> ids;
    ids.push_back(first);
    ids.push_back(7);
    ids.push_back(-1);
    const core::array<bool> results = mesh.moveMesh(ids, core::IdentityMatrix);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0]);
    EXPECT_FALSE(results[1]);
    EXPECT_FALSE(results[2]);
    a->drop();
    b->drop();
}

TEST(BatchingMesh, FinalMeshRefusesChangesAndReleasesItsSources)
{
    scene::SMeshBuffer* a = makeBuffer(4, 6);
    scene::SMesh* source = new scene::SMesh();
    source->addMeshBuffer(a);

    CBatchingMesh mesh;
    mesh.addMeshBuffer(a, core::vector3df(1, 2, 3));
    EXPECT_EQ(a->getReferenceCount(), 3); // ours, the mesh's and the batching mesh's
    mesh.finalize();
    EXPECT_EQ(a->getReferenceCount(), 2);
    EXPECT_FALSE(mesh.isDirty());
    const std::vector<Triangle> merged = mergedTriangles(mesh);
    EXPECT_EQ(merged.size(), 2u);

    EXPECT_EQ(mesh.addMeshBuffer(a), -1);
    const core::array<s32> ids = mesh.addMesh(source, core::IdentityMatrix);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], -1);
    EXPECT_FALSE(mesh.moveMeshBuffer(0, core::IdentityMatrix));
    EXPECT_EQ(mesh.getSourceBuffer(0), nullptr);
    EXPECT_EQ(mesh.getSourceBufferMatrix(0), core::IdentityMatrix);
    // The placements are still counted, and finalising again changes nothing.
    EXPECT_EQ(mesh.getSourceBufferCount(), 1u);
    mesh.finalize();
    mesh.update();
    EXPECT_EQ(mergedTriangles(mesh), merged);
    EXPECT_EQ(a->getReferenceCount(), 2);

    // Flags set on the mesh reach the merged buffers.
    mesh.setMaterialFlag(video::EMF_FOG_ENABLE, true);
    EXPECT_TRUE(mesh.getMeshBuffer(0u)->getMaterial().FogEnable);
    mesh.setHardwareMappingHint(scene::EHM_STATIC);
    EXPECT_EQ(mesh.getMeshBuffer(0u)->getHardwareMappingHint_Vertex(), scene::EHM_STATIC);
    source->drop();
    a->drop();
}

TEST(BatchingMesh, ClearAllowsBuildingAgain)
{
    scene::SMeshBuffer* a = makeBuffer(4, 6, materialWithColor(0xff0000aa));
    scene::SMeshBuffer* b = makeBuffer(8, 18, materialWithColor(0xff00aa00));
    CBatchingMesh mesh;
    mesh.addMeshBuffer(a);
    mesh.finalize();
    mesh.clear();
    EXPECT_FALSE(mesh.isFinal());
    EXPECT_EQ(mesh.getMeshBufferCount(), 0u);
    EXPECT_EQ(mesh.getSourceBufferCount(), 0u);
    EXPECT_EQ(a->getReferenceCount(), 1);

    mesh.addMeshBuffer(b, core::vector3df(0, -3, 0));
    // The mesh's own dirty flag answers for any index at or past the destination count.
    EXPECT_TRUE(mesh.isDirty(1));
    EXPECT_TRUE(mesh.isDirty(-1));
    mesh.addMeshBuffer(a);
    expectMergedEqualsSources(mesh);
    EXPECT_FALSE(mesh.isDirty(2));
    EXPECT_EQ(mesh.getMeshBufferCount(), 2u);
    EXPECT_EQ(b->getReferenceCount(), 2);
    mesh.clear();
    EXPECT_EQ(b->getReferenceCount(), 1);
    a->drop();
    b->drop();
}

TEST(BatchingMesh, BrokenIndicesStayInsideTheirPlacement)
{
    // An index past the buffer's own vertices would reach into another placement (or past the
    // merged buffer): it is pointed at the placement's first vertex.
    scene::SMeshBuffer* a = makeBuffer(4, 6);
    scene::SMeshBuffer* broken = makeBuffer(3, 3);
    broken->Indices[1] = 900;
    CBatchingMesh mesh;
    mesh.addMeshBuffer(a);
    mesh.addMeshBuffer(broken);
    mesh.update();
    const scene::IMeshBuffer* merged = mesh.getMeshBuffer(0u);
    ASSERT_EQ(merged->getIndexCount(), 9u);
    EXPECT_EQ(merged->getIndices()[7], 4);
    for (u32 k = 0; k < merged->getIndexCount(); ++k)
        EXPECT_LT(merged->getIndices()[k], merged->getVertexCount());
    a->drop();
    broken->drop();
}

// CBatchingMesh: merging placed mesh buffers by material and vertex type into 16-bit buffers.
#include "graphics/batching_mesh.hpp"

#include "utils/log.hpp"

namespace irr
{
namespace scene
{

namespace
{
/** A new, empty engine buffer of the vertex type, or null for a type that cannot be merged. */
IMeshBuffer* createDestBuffer(video::E_VERTEX_TYPE type)
{
    // The caller owns the one reference a new engine buffer starts with. addMeshBuffer passes it
    // on to m_dest_buffer_references and clear() drops it.
    switch (type)
    {
    case video::EVT_STANDARD:
        return new SMeshBuffer();
    case video::EVT_2TCOORDS:
        return new SMeshBufferLightMap();
    case video::EVT_TANGENTS:
        return new SMeshBufferTangents();
    }
    return nullptr;
}

/** Resizes a destination buffer's arrays; the contents are rewritten by the caller. */
template <typename T> void resizeDest(IMeshBuffer* buffer, u32 vertices, u32 indices)
{
    // The cast is unchecked: T has to be the vertex type that createDestBuffer built this buffer
    // for, which update() ensures by switching on the recorded VertexType.
    CMeshBuffer<T>* dest = static_cast<CMeshBuffer<T>*>(buffer);
    dest->Vertices.set_used(vertices);
    dest->Indices.set_used(indices);
}

/** Copies one placement's vertices and indices. Positions are transformed by the placement's
 *  matrix and normals by its 3x3 part (not renormalised); everything else is copied as it is. */
template <typename T>
void copyPlacement(const IMeshBuffer* source, IMeshBuffer* buffer, u32 first_vertex, u32 vertex_count,
                   u32 first_index, u32 index_count, const core::matrix4& transform)
{
    CMeshBuffer<T>* dest = static_cast<CMeshBuffer<T>*>(buffer);
    // A source that shrank after it was added is copied as far as it still reaches; the rest of
    // the placement keeps what it held, so nothing is read past the source's arrays.
    const u32 vertices = core::min_(vertex_count, source->getVertexCount());
    const u32 indices = core::min_(index_count, source->getIndexCount());

    const T* src_vertices = static_cast<const T*>(source->getVertices());
    // The caller has already made sure that the placement's range fits the destination arrays;
    // nothing here checks it again.
    T* dst_vertices = dest->Vertices.pointer() + first_vertex;
    for (u32 k = 0; k < vertices; ++k)
    {
        // The work is done on a copy of the vertex, so the source stays in its own space and can
        // be placed again with another matrix.
        T v = src_vertices[k];
        transform.transformVect(v.Pos);
        // The normal takes on the matrix's scale: under a uniform scale of 2, (0, 1, 0) becomes
        // (0, 2, 0).
        transform.rotateVect(v.Normal);
        dst_vertices[k] = v;
    }

    const u16* src_indices = source->getIndices();
    u16* dst_indices = dest->Indices.pointer() + first_index;
    for (u32 k = 0; k < indices; ++k)
    {
        // An index outside its own placement would reach into another placement's vertices (or
        // past the buffer); it is pointed at the placement's first vertex instead.
        const u32 index = src_indices[k] < vertex_count ? src_indices[k] : 0;
        // Source indices count from the placement's own first vertex, so they are shifted by where
        // it begins in the destination. For 24 vertices starting at 100, index 5 becomes 105,
        // while an out-of-range 30 becomes 100.
        dst_indices[k] = static_cast<u16>(index + first_vertex);
    }
}

/** The transform of a scene node placed at pos, turned by rot (degrees), scaled by scale. */
core::matrix4 placement(const core::vector3df& pos, const core::vector3df& rot,
                        const core::vector3df& scale)
{
    core::matrix4 m;
    m.setRotationDegrees(rot);
    m.setTranslation(pos);
    core::matrix4 s;
    s.setScale(scale);
    // The product scales first, then rotates, then translates. With scale 2, no rotation and
    // position (10, 0, 0), the vertex (1, 0, 0) lands at (12, 0, 0); the reverse order would scale
    // the position too and give (22, 0, 0).
    return m * s;
}
} // namespace

CBatchingMesh::CBatchingMesh() : m_box(core::vector3df(0, 0, 0)) {}

CBatchingMesh::~CBatchingMesh()
{
    clear();
}

u32 CBatchingMesh::getMeshBufferCount() const
{
    // Counts merged destination buffers, not placements; getSourceBufferCount gives the latter.
    return m_dest_buffer_references.size();
}

IMeshBuffer* CBatchingMesh::getMeshBuffer(u32 nr) const
{
    if (nr < m_dest_buffer_references.size())
        return m_dest_buffer_references[nr].Buffer;
    return nullptr;
}

IMeshBuffer* CBatchingMesh::getMeshBuffer(const video::SMaterial& /*material*/) const
{
    return nullptr;
}

const core::aabbox3d<f32>& CBatchingMesh::getBoundingBox() const
{
    return m_box;
}

void CBatchingMesh::setBoundingBox(const core::aabbox3df& box)
{
    // Holds until the next update() or clear() works the box out anew; after finalize(), update()
    // no longer replaces it.
    m_box = box;
}

void CBatchingMesh::setMaterialFlag(video::E_MATERIAL_FLAG flag, bool newvalue)
{
    // Changes the destinations' materials but not the copies in m_material_references. A buffer
    // added later is still matched by the material its destination was created with, and then
    // takes on the flag set here.
    for (u32 i = 0; i < m_dest_buffer_references.size(); ++i)
        m_dest_buffer_references[i].Buffer->getMaterial().setFlag(flag, newvalue);
}

void CBatchingMesh::setHardwareMappingHint(E_HARDWARE_MAPPING newMappingHint, E_BUFFER_TYPE buffer)
{
    for (u32 i = 0; i < m_dest_buffer_references.size(); ++i)
        m_dest_buffer_references[i].Buffer->setHardwareMappingHint(newMappingHint, buffer);
}

void CBatchingMesh::setDirty(E_BUFFER_TYPE buffer)
{
    // This marks the engine buffers as changed for the graphics card. It is separate from the
    // IsDirty flags, which tell that placements still have to be copied.
    for (u32 i = 0; i < m_dest_buffer_references.size(); ++i)
        m_dest_buffer_references[i].Buffer->setDirty(buffer);
}

// Only registers the placement: it picks a destination, reserves a range of vertices and indices
// there and leaves the copying to update(). The result is the placement's id for moveMeshBuffer
// and the getSource methods, or -1 if the buffer was not taken.
s32 CBatchingMesh::addMeshBuffer(IMeshBuffer* buffer, const core::matrix4& transform)
{
    if (!buffer || m_is_final)
        return -1;

    if (buffer->getIndexType() != video::EIT_16BIT)
    {
        Log::warn("BatchingMesh", "Skipping a mesh buffer with 32-bit indices.");
        return -1;
    }
    // The counts are fixed at this moment and become the size of the placement. If the source
    // grows later, copyPlacement still takes no more than this.
    const u32 vertex_count = buffer->getVertexCount();
    const u32 index_count = buffer->getIndexCount();
    if (vertex_count > MAX_VERTICES)
    {
        Log::warn("BatchingMesh", "Skipping a mesh buffer with %u vertices (more than %u).", vertex_count,
                  MAX_VERTICES);
        return -1;
    }

    const video::SMaterial& material = buffer->getMaterial();
    const video::E_VERTEX_TYPE vertex_type = buffer->getVertexType();

    // The first destination of this material and vertex type that still has room takes it.
    u32 dest = m_dest_buffer_references.size();
    for (u32 i = 0; i < m_material_references.size(); ++i)
    {
        const SMaterialReference& m = m_material_references[i];
        if (m.VertexType != vertex_type || m.Material != material)
            continue;
        const SDestBufferReference& d = m_dest_buffer_references[m.BufferIndex];
        // The recorded counts include placements that update() has not copied yet, so room is
        // judged correctly even when many buffers are added in a row.
        if (d.VertexCount + vertex_count <= MAX_VERTICES && d.IndexCount + index_count <= MAX_INDICES)
        {
            dest = m.BufferIndex;
            break;
        }
    }

    u32 first_vertex = 0;
    u32 first_index = 0;
    if (dest < m_dest_buffer_references.size())
    {
        SDestBufferReference& d = m_dest_buffer_references[dest];
        // The new placement begins where the reserved part ends. With 100 vertices and 150 indices
        // reserved, one of 24 and 36 starts at 100 and 150 and raises the counts to 124 and 186.
        first_vertex = d.VertexCount;
        first_index = d.IndexCount;
        d.VertexCount += vertex_count;
        d.IndexCount += index_count;
        // The engine buffer no longer matches the counts: until the next update no placement of
        // it may be copied on its own (a move would write past the engine buffer's arrays).
        d.IsDirty = true;
    }
    else
    {
        IMeshBuffer* dest_buffer = createDestBuffer(vertex_type);
        // Nothing has been recorded at this point, so an unsupported type can be turned away
        // without undoing anything.
        if (!dest_buffer)
        {
            Log::warn("BatchingMesh", "Skipping a mesh buffer of vertex type %d.", (int)vertex_type);
            return -1;
        }
        dest_buffer->getMaterial() = material;

        SMaterialReference m;
        m.Material = material;
        m.VertexType = vertex_type;
        m.BufferIndex = m_dest_buffer_references.size();
        m_material_references.push_back(m);

        SDestBufferReference d;
        d.Buffer = dest_buffer;
        d.VertexType = vertex_type;
        // These are the sizes wanted; the engine buffer itself stays empty until update() resizes
        // it.
        d.VertexCount = vertex_count;
        d.IndexCount = index_count;
        d.IsDirty = true;
        m_dest_buffer_references.push_back(d);
    }

    SBufferReference r;
    r.SourceBuffer = buffer;
    // If no destination had room, dest is still the old size of m_dest_buffer_references, which is
    // the index the new entry has just received. It is therefore right in both cases.
    r.DestReference = dest;
    r.FirstVertex = first_vertex;
    r.VertexCount = vertex_count;
    r.FirstIndex = first_index;
    r.IndexCount = index_count;
    r.Transform = transform;
    m_buffer_references.push_back(r);

    // Placements keep plain pointers to their sources; the reference taken here keeps the source
    // alive until finalize() or clear().
    addSourceBuffer(buffer);
    m_is_dirty = true;
    // Placements are appended and never removed one by one, so an id stays valid until clear().
    return static_cast<s32>(m_buffer_references.size()) - 1;
}

s32 CBatchingMesh::addMeshBuffer(IMeshBuffer* buffer, core::vector3df pos, core::vector3df rot,
                                 core::vector3df scale)
{
    return addMeshBuffer(buffer, placement(pos, rot, scale));
}

core::array<s32> CBatchingMesh::addMesh(IMesh* mesh, const core::matrix4& transform)
{
    core::array<s32> result;
    if (!mesh)
        return result;
    const u32 count = mesh->getMeshBufferCount();
    result.reallocate(count);
    // Skipped buffers leave a -1 in the result, so entry i always belongs to the mesh's buffer i.
    for (u32 i = 0; i < count; ++i)
        result.push_back(addMeshBuffer(mesh->getMeshBuffer(i), transform));
    return result;
}

core::array<s32> CBatchingMesh::addMesh(IMesh* mesh, core::vector3df pos, core::vector3df rot,
                                        core::vector3df scale)
{
    return addMesh(mesh, placement(pos, rot, scale));
}

// Works in three passes whose order matters: size the destinations, copy the placements, then
// renew boxes and flags. Copying before sizing would be refused by updateDestFromSourceBuffer.
void CBatchingMesh::update()
{
    // After finalize the sources are gone; the destination buffers stay as they are.
    if (m_is_final)
        return;

    for (u32 i = 0; i < m_dest_buffer_references.size(); ++i)
    {
        SDestBufferReference& d = m_dest_buffer_references[i];
        // Matching counts mean there is nothing to resize. IsDirty is left as it is, so a
        // destination already marked by addMeshBuffer is still processed below.
        if (d.Buffer->getVertexCount() == d.VertexCount && d.Buffer->getIndexCount() == d.IndexCount)
            continue;
        d.IsDirty = true;
        switch (d.VertexType)
        {
        case video::EVT_STANDARD:
            resizeDest<video::S3DVertex>(d.Buffer, d.VertexCount, d.IndexCount);
            break;
        case video::EVT_2TCOORDS:
            resizeDest<video::S3DVertex2TCoords>(d.Buffer, d.VertexCount, d.IndexCount);
            break;
        case video::EVT_TANGENTS:
            resizeDest<video::S3DVertexTangents>(d.Buffer, d.VertexCount, d.IndexCount);
            break;
        }
    }

    for (u32 i = 0; i < m_buffer_references.size(); ++i)
    {
        // A marked destination gets all its placements copied again, not just the new ones;
        // placements in unmarked destinations are not touched.
        if (m_dest_buffer_references[m_buffer_references[i].DestReference].IsDirty)
            updateDestFromSourceBuffer(i);
    }

    for (u32 i = 0; i < m_dest_buffer_references.size(); ++i)
    {
        if (m_dest_buffer_references[i].IsDirty)
        {
            recalculateDestBufferBoundingBox(i);
            // Cleared only after the copying pass, because several placements can share a
            // destination and each of them tests this flag. From now on moveMeshBuffer may copy
            // single placements into it.
            m_dest_buffer_references[i].IsDirty = false;
            // A buffer already uploaded to the graphics card must be sent again.
            m_dest_buffer_references[i].Buffer->setDirty();
        }
    }

    m_is_dirty = false;
    // Has to come last, since it joins the destination boxes renewed just above.
    recalculateBoundingBox();
}

void CBatchingMesh::finalize()
{
    // The last copy needs the sources, so it runs before they are dropped, and before m_is_final
    // is set, which would make update() return at once. A second call finds no sources left to
    // drop.
    update();
    for (u32 i = 0; i < m_source_buffers.size(); ++i)
        m_source_buffers[i]->drop();
    m_source_buffers.clear();
    m_is_final = true;
}

void CBatchingMesh::clear()
{
    // The references are given back before the arrays that hold the pointers are emptied. After
    // finalize() the source list is already empty, so no source is dropped twice.
    for (u32 i = 0; i < m_dest_buffer_references.size(); ++i)
        m_dest_buffer_references[i].Buffer->drop();
    for (u32 i = 0; i < m_source_buffers.size(); ++i)
        m_source_buffers[i]->drop();
    m_dest_buffer_references.clear();
    m_source_buffers.clear();
    m_buffer_references.clear();
    m_material_references.clear();
    m_box.reset(0, 0, 0);
    m_is_dirty = false;
    // The mesh can be filled again from here; ids start over at 0, so those handed out earlier
    // must not be used any more.
    m_is_final = false;
}

bool CBatchingMesh::moveMeshBuffer(const s32 id, const core::matrix4& new_matrix_transform)
{
    if (id < 0 || static_cast<u32>(id) >= m_buffer_references.size() || m_is_final)
        return false;

    SBufferReference& r = m_buffer_references[id];
    r.Transform = new_matrix_transform;
    // If the destination is waiting for update(), storing the matrix is enough, as the copy made
    // there will use it. Otherwise this one placement is rewritten at once.
    if (!m_dest_buffer_references[r.DestReference].IsDirty)
    {
        updateDestFromSourceBuffer(id);
        // The box is taken over the whole destination, since moving a placement inwards can also
        // shrink it.
        recalculateDestBufferBoundingBox(r.DestReference);
        m_dest_buffer_references[r.DestReference].Buffer->setDirty();
    }
    return true;
}

core::array<bool> CBatchingMesh::moveMesh(const core::array<s32>& buffer_ids,
                                          const core::matrix4& new_matrix_transform)
{
    core::array<bool> result;
    result.reallocate(buffer_ids.size());
    // An id of -1 from a skipped buffer simply yields false, so the result of addMesh can be
    // passed in unchanged.
    for (u32 i = 0; i < buffer_ids.size(); ++i)
        result.push_back(moveMeshBuffer(buffer_ids[i], new_matrix_transform));
    return result;
}

IMeshBuffer* CBatchingMesh::getSourceBuffer(s32 id) const
{
    // After finalize() the stored pointer is no longer backed by a reference and may dangle, so it
    // is not handed out.
    if (id < 0 || static_cast<u32>(id) >= m_buffer_references.size() || m_is_final)
        return nullptr;
    return m_buffer_references[id].SourceBuffer;
}

const core::matrix4& CBatchingMesh::getSourceBufferMatrix(s32 id) const
{
    if (id < 0 || static_cast<u32>(id) >= m_buffer_references.size() || m_is_final)
        return core::IdentityMatrix;
    // The reference points into the placement array; adding another buffer may move that array, so
    // it should not be kept across addMeshBuffer or clear().
    return m_buffer_references[id].Transform;
}

u32 CBatchingMesh::getSourceBufferCount() const
{
    // A source placed three times counts three times, and the count stays the same after
    // finalize().
    return m_buffer_references.size();
}

void CBatchingMesh::recalculateBoundingBox()
{
    if (m_dest_buffer_references.empty())
    {
        m_box.reset(0, 0, 0);
        return;
    }
    // Starting from the first destination's box, rather than the old m_box, keeps outdated extents
    // and the origin from being included.
    m_box = m_dest_buffer_references[0].Buffer->getBoundingBox();
    for (u32 i = 1; i < m_dest_buffer_references.size(); ++i)
        m_box.addInternalBox(m_dest_buffer_references[i].Buffer->getBoundingBox());
}

bool CBatchingMesh::isDirty(s32 id) const
{
    // Here id is the number of a destination buffer, not a placement id from addMeshBuffer. Any
    // number out of range, such as -1, asks about the mesh as a whole.
    if (id >= 0 && static_cast<u32>(id) < m_dest_buffer_references.size())
        return m_dest_buffer_references[id].IsDirty;
    return m_is_dirty;
}

void CBatchingMesh::addSourceBuffer(IMeshBuffer* source)
{
    for (u32 i = 0; i < m_source_buffers.size(); ++i)
    {
        // Each source is grabbed once however often it is placed, which matches the single drop in
        // finalize() or clear().
        if (m_source_buffers[i] == source)
            return;
    }
    source->grab();
    m_source_buffers.push_back(source);
}

// Rewrites one placement in its destination. The bounding box and the engine's dirty mark are left
// to the callers, so update() can do them once per destination.
void CBatchingMesh::updateDestFromSourceBuffer(u32 i)
{
    const SBufferReference& r = m_buffer_references[i];
    SDestBufferReference& d = m_dest_buffer_references[r.DestReference];
    // Only a buffer whose arrays have been sized by update can be written into.
    if (r.FirstVertex + r.VertexCount > d.Buffer->getVertexCount() ||
        r.FirstIndex + r.IndexCount > d.Buffer->getIndexCount())
        return;

    // The destination's type also fits the source, because addMeshBuffer pairs only buffers of
    // equal vertex type.
    switch (d.VertexType)
    {
    case video::EVT_STANDARD:
        copyPlacement<video::S3DVertex>(r.SourceBuffer, d.Buffer, r.FirstVertex, r.VertexCount,
                                        r.FirstIndex, r.IndexCount, r.Transform);
        break;
    case video::EVT_2TCOORDS:
        copyPlacement<video::S3DVertex2TCoords>(r.SourceBuffer, d.Buffer, r.FirstVertex, r.VertexCount,
                                                r.FirstIndex, r.IndexCount, r.Transform);
        break;
    case video::EVT_TANGENTS:
        copyPlacement<video::S3DVertexTangents>(r.SourceBuffer, d.Buffer, r.FirstVertex, r.VertexCount,
                                                r.FirstIndex, r.IndexCount, r.Transform);
        break;
    }
}

void CBatchingMesh::recalculateDestBufferBoundingBox(u32 i)
{
    m_dest_buffer_references[i].Buffer->recalculateBoundingBox();
}

} // namespace scene
} // namespace irr

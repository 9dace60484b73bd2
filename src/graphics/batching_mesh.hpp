// CBatchingMesh: a mesh that merges many placed mesh buffers into a few large buffers.
#pragma once

#include <irrlicht.h>

namespace irr
{
namespace scene
{

/** Merges mesh buffers, each placed by its own transformation, into one destination buffer per
 *  distinct material and vertex type, starting another destination buffer whenever one would grow
 *  past the 16-bit index range. Drawing the result costs one draw call per destination buffer
 *  instead of one per source buffer.
 *
 *  While it is being built the mesh keeps a reference to every source buffer and can re-copy any
 *  placement (after a move, say); `finalize` copies everything one last time, releases the sources
 *  and leaves a plain static mesh. Destination buffers are filled lazily by `update`.
 *
 *  Source buffers with 32-bit indices, with more than 65,535 vertices, or of a vertex type other
 *  than the three standard ones are refused with a warning: the destination buffers hold 16-bit
 *  indices only. */
class CBatchingMesh : public IMesh
{
public:
    /** Most vertices in one destination buffer: every index must fit into 16 bits. */
    static constexpr u32 MAX_VERTICES = 65535;
    /** Most indices in one destination buffer (three times 65536, less one). */
    static constexpr u32 MAX_INDICES = 196607;

    CBatchingMesh();
    ~CBatchingMesh() override;
    CBatchingMesh(const CBatchingMesh&) = delete;
    CBatchingMesh& operator=(const CBatchingMesh&) = delete;

    // ---- the engine's mesh interface ----
    u32 getMeshBufferCount() const override;
    /** The destination buffer nr, or null when nr is not below the count. */
    IMeshBuffer* getMeshBuffer(u32 nr) const override;
    /** Always null: several destination buffers can share one material. */
    IMeshBuffer* getMeshBuffer(const video::SMaterial& material) const override;
    const core::aabbox3d<f32>& getBoundingBox() const override;
    void setBoundingBox(const core::aabbox3df& box) override;
    /** Sets the flag on every destination buffer's material; the materials kept for merging
     *  further buffers stay as they were. */
    void setMaterialFlag(video::E_MATERIAL_FLAG flag, bool newvalue) override;
    void setHardwareMappingHint(E_HARDWARE_MAPPING newMappingHint,
                                E_BUFFER_TYPE buffer = EBT_VERTEX_AND_INDEX) override;
    /** Marks the destination buffers' hardware copies for upload (not this mesh's dirty flags). */
    void setDirty(E_BUFFER_TYPE buffer = EBT_VERTEX_AND_INDEX) override;

    // ---- building ----
    /** Adds one placement of a buffer. Returns the index of the new buffer reference, or -1 when
     *  the buffer is null, the mesh is final or the buffer cannot be merged (see the class). */
    s32 addMeshBuffer(IMeshBuffer* buffer, const core::matrix4& transform);
    /** As above with transform = translation(pos) x rotation(rot, degrees) x scale(scale), the
     *  way the engine places a scene node. */
    s32 addMeshBuffer(IMeshBuffer* buffer, core::vector3df pos = core::vector3df(0, 0, 0),
                      core::vector3df rot = core::vector3df(0, 0, 0),
                      core::vector3df scale = core::vector3df(1, 1, 1));
    /** Adds every buffer of a mesh in order; one result per buffer (-1 for a refused buffer),
     *  an empty array for a null mesh. */
    core::array<s32> addMesh(IMesh* mesh, const core::matrix4& transform);
    core::array<s32> addMesh(IMesh* mesh, core::vector3df pos = core::vector3df(0, 0, 0),
                             core::vector3df rot = core::vector3df(0, 0, 0),
                             core::vector3df scale = core::vector3df(1, 1, 1));

    /** Rebuilds the destination buffers that changed and the bounding boxes. */
    void update();
    /** `update`, then releases the source buffers: the mesh can no longer change. */
    void finalize();
    /** Returns the mesh to an empty, building mesh (of either phase). */
    void clear();

    /** Gives a placement a new transform. On a destination buffer that is up to date the vertices
     *  are copied at once (and that buffer's box recalculated, not the mesh's); otherwise the next
     *  `update` copies them. False for an invalid id or a final mesh. */
    bool moveMeshBuffer(const s32 id, const core::matrix4& new_matrix_transform);
    /** One `moveMeshBuffer` result per id. */
    core::array<bool> moveMesh(const core::array<s32>& buffer_ids,
                               const core::matrix4& new_matrix_transform);

    /** The source buffer of a placement; null for an invalid id or a final mesh. */
    IMeshBuffer* getSourceBuffer(s32 id) const;
    /** The transform of a placement; the identity for an invalid id or a final mesh. */
    const core::matrix4& getSourceBufferMatrix(s32 id) const;
    /** Number of placements (buffer references). */
    u32 getSourceBufferCount() const;

    /** Box = union of the destination buffers' boxes (the zero box at the origin without any). */
    void recalculateBoundingBox();
    /** The dirty flag of destination buffer id; the mesh's own flag when id is at or past the end. */
    bool isDirty(s32 id = -1) const;
    bool isFinal() const { return m_is_final; }

private:
    /** One placement of a source buffer. */
    struct SBufferReference
    {
        IMeshBuffer* SourceBuffer = nullptr;
        u32 DestReference = 0;
        u32 FirstVertex = 0;
        u32 VertexCount = 0;
        u32 FirstIndex = 0;
        u32 IndexCount = 0;
        core::matrix4 Transform;
    };

    /** The material and vertex type of one destination buffer, as merging compares them. */
    struct SMaterialReference
    {
        video::SMaterial Material;
        video::E_VERTEX_TYPE VertexType = video::EVT_STANDARD;
        u32 BufferIndex = 0;
    };

    /** One destination buffer and the counts it must hold after the next `update`. */
    struct SDestBufferReference
    {
        IMeshBuffer* Buffer = nullptr;
        video::E_VERTEX_TYPE VertexType = video::EVT_STANDARD;
        u32 VertexCount = 0;
        u32 IndexCount = 0;
        bool IsDirty = false;
    };

    /** Lists a source buffer and grabs it, unless it is listed already. */
    void addSourceBuffer(IMeshBuffer* source);
    /** Copies one placement into its destination buffer. */
    void updateDestFromSourceBuffer(u32 buffer_reference);
    /** Recomputes the box of one destination buffer. */
    void recalculateDestBufferBoundingBox(u32 i);

    core::array<IMeshBuffer*> m_source_buffers;
    core::array<SBufferReference> m_buffer_references;
    core::array<SMaterialReference> m_material_references;
    core::array<SDestBufferReference> m_dest_buffer_references;
    core::aabbox3d<f32> m_box;
    bool m_is_dirty = false;
    bool m_is_final = false;
};

} // namespace scene
} // namespace irr

// HardwareSkinning: switching an animated mesh node to skinning on the graphics card.
#pragma once

#include <irrlicht.h>

/** Uploads the joint matrices of one animated mesh node to the skinning vertex program each time
 *  the node is drawn. */
class HWSkinningCallback : public irr::video::IShaderConstantSetCallBack
{
public:
    /** Most joint matrices the vertex program holds ("JointTransform" in "skinning.vert"). */
    static constexpr irr::u32 MAX_JOINTS = 55;

    /** The node is not owned: the registered material that keeps this callback lives with the
     *  driver, the node with the scene. */
    explicit HWSkinningCallback(irr::scene::IAnimatedMeshSceneNode* node) : m_node(node) {}

    /** Sets "JointTransform": per joint, in joint-list order, the global animated matrix times the
     *  global inverse matrix (at most MAX_JOINTS of them). */
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 user_data) override;

private:
    irr::scene::IAnimatedMeshSceneNode* m_node;
};

/** Prepares skinned meshes for skinning on the graphics card: the vertex program does the work
 *  the engine otherwise does on the CPU every frame. */
class HardwareSkinning
{
public:
    HardwareSkinning() = delete;

    /** Converts one animated mesh node: registers the skinning program with a callback for the
     *  node, gives every material of the node that type, switches the mesh to hardware skinning
     *  and packs the joint numbers into the vertex colours (`packJointsIntoColors`).
     *
     *  Returns false and leaves the node and its mesh untouched (the engine keeps skinning it on
     *  the CPU) when the node has no skinned mesh, when the mesh has more joints than the program
     *  holds, or when the driver cannot compile the program (the null driver, for one). */
    static bool prepareNode(irr::scene::IAnimatedMeshSceneNode* node);

    /** Writes into each vertex colour of the mesh the numbers of up to four joints that move the
     *  vertex, one per byte in the order red, green, blue, alpha; a joint's number is its position
     *  in the joint list plus one, 0 means none. Joints are taken in list order, so a vertex
     *  moved by more than four joints keeps the first four. Weights that name a buffer or vertex
     *  the mesh does not have are ignored. */
    static void packJointsIntoColors(irr::scene::ISkinnedMesh* mesh);
};

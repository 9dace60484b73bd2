// HardwareSkinning: registering the skinning program and packing joint numbers into vertex colours.
#include "graphics/hardware_skinning.hpp"

#include "io/file_manager.hpp"
#include "utils/log.hpp"

using namespace irr;

// Moves the skinning of an animated mesh from the CPU to a vertex program. prepareNode checks the
// mesh, registers the program with a callback, switches the node's materials to it and has
// packJointsIntoColors store joint numbers in the vertex colours. When the engine later sets up
// such a material for drawing, OnSetConstants uploads the current joint matrices. Matrices and
// packed numbers both follow the order of the mesh's joint list, so neither order can change
// alone.
void HWSkinningCallback::OnSetConstants(video::IMaterialRendererServices* services, s32 /*user_data*/)
{
    scene::IAnimatedMesh* animated = m_node->getMesh();
    // The node may have been given another mesh since prepareNode, so the type is checked again
    // before the cast.
    if (!animated || animated->getMeshType() != scene::EAMT_SKINNED)
        return;
    scene::ISkinnedMesh* mesh = static_cast<scene::ISkinnedMesh*>(animated);
    const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
    const u32 count = core::min_(joints.size(), MAX_JOINTS);

    // Room for 55 * 16 = 880 floats; only the first count * 16 are filled and sent.
    f32 matrices[MAX_JOINTS * 16];
    for (u32 i = 0; i < count; ++i)
    {
        // The inverse matrix takes a vertex from the bind pose into the joint's space, and the
        // animated matrix takes it from there to the current pose.
        const core::matrix4 m = joints[i]->GlobalAnimatedMatrix * joints[i]->GlobalInversedMatrix;
        for (u32 k = 0; k < 16; ++k)
            matrices[i * 16 + k] = m[k];
    }
    // The engine knows a uniform array by the name the OpenGL driver reports, which for arrays is
    // often the name of its first element.
    if (!services->setVertexShaderConstant("JointTransform", matrices, static_cast<int>(count * 16)))
        services->setVertexShaderConstant("JointTransform[0]", matrices, static_cast<int>(count * 16));
}

bool HardwareSkinning::prepareNode(scene::IAnimatedMeshSceneNode* node)
{
    if (!node)
        return false;
    scene::IAnimatedMesh* animated = node->getMesh();
    if (!animated || animated->getMeshType() != scene::EAMT_SKINNED)
        return false;
    scene::ISkinnedMesh* mesh = static_cast<scene::ISkinnedMesh*>(animated);
    // 55 joints pass and 56 are refused: OnSetConstants sends no matrix beyond the limit, so
    // vertices of later joints could not be moved correctly.
    if (mesh->getAllJoints().size() > HWSkinningCallback::MAX_JOINTS)
    {
        Log::warn("HardwareSkinning", "A mesh with %u joints (more than %u) stays skinned on the CPU.",
                  mesh->getAllJoints().size(), HWSkinningCallback::MAX_JOINTS);
        return false;
    }

    video::IVideoDriver* driver = node->getSceneManager()->getVideoDriver();
    video::IGPUProgrammingServices* gpu = driver ? driver->getGPUProgrammingServices() : nullptr;
    if (!gpu)
        return false;

    HWSkinningCallback* callback = new HWSkinningCallback(node);
    const std::string vertex_program = file_manager->getShaderDir() + "skinning.vert";
    const s32 type = gpu->addHighLevelShaderMaterialFromFiles(
        vertex_program.c_str(), "main", video::EVST_VS_2_0, "", "main", video::EPST_PS_2_0, callback,
        video::EMT_SOLID, 0, video::EGSL_DEFAULT);
    // The registered material holds its own reference to the callback.
    callback->drop();
    // The engine reports failure with a negative number. Returning before the materials and the
    // mesh are changed keeps CPU skinning working.
    if (type < 0)
    {
        Log::warn("HardwareSkinning", "The skinning program '%s' could not be used; skinning stays on the CPU.",
                  vertex_program.c_str());
        return false;
    }

    for (u32 i = 0; i < node->getMaterialCount(); ++i)
        node->getMaterial(i).MaterialType = static_cast<video::E_MATERIAL_TYPE>(type);

    // From here on the mesh itself changes, which also affects other nodes that show the same
    // mesh.
    mesh->setHardwareMappingHint(scene::EHM_DYNAMIC, scene::EBT_VERTEX_AND_INDEX);
    mesh->setHardwareSkinning(true);
    packJointsIntoColors(mesh);
    return true;
}

void HardwareSkinning::packJointsIntoColors(scene::ISkinnedMesh* mesh)
{
    core::array<scene::SSkinMeshBuffer*>& buffers = mesh->getMeshBuffers();
    for (u32 b = 0; b < buffers.size(); ++b)
    {
        // A zero byte marks a free slot for the loop below, so all four must start at zero. The
        // mesh's own vertex colours are lost.
        for (u32 v = 0; v < buffers[b]->getVertexCount(); ++v)
            buffers[b]->getVertex(v)->Color = video::SColor(0);
    }

    const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
    // Joint numbers are stored in one byte each.
    const u32 count = core::min_(joints.size(), 255u);
    for (u32 j = 0; j < count; ++j)
    {
        const u32 number = j + 1;
        const core::array<scene::ISkinnedMesh::SWeight>& weights = joints[j]->Weights;
        for (u32 w = 0; w < weights.size(); ++w)
        {
            const scene::ISkinnedMesh::SWeight& weight = weights[w];
            if (weight.buffer_id >= buffers.size() ||
                weight.vertex_id >= buffers[weight.buffer_id]->getVertexCount())
                continue;
            video::SColor& c = buffers[weight.buffer_id]->getVertex(weight.vertex_id)->Color;
            // The first free byte takes the number. A vertex moved by the joints at positions 2
            // and 7 ends with red 3, green 8, blue 0 and alpha 0; a fifth joint finds no free byte
            // and is dropped.
            if (c.getRed() == 0)
                c.setRed(number);
            else if (c.getGreen() == 0)
                c.setGreen(number);
            else if (c.getBlue() == 0)
                c.setBlue(number);
            else if (c.getAlpha() == 0)
                c.setAlpha(number);
        }
    }
}

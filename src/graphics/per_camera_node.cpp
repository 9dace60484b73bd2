// PerCameraNode: registers for the camera pass and lets its children in only for its own camera.
#include "graphics/per_camera_node.hpp"

PerCameraNode::PerCameraNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* mgr, irr::s32 id,
                             irr::scene::ICameraSceneNode* camera, irr::scene::IMesh* mesh)
    : IDummyTransformationSceneNode(parent ? parent : mgr->getRootSceneNode(), mgr, id),
      m_box(-1, -1, -1, 1, 1, 1), m_camera(camera)
{
    m_node = mgr->addMeshSceneNode(mesh, this, -1, irr::core::vector3df(0, 0, 0),
                                   irr::core::vector3df(0, 0, 0), irr::core::vector3df(1, 1, 1));
    setAutomaticCulling(irr::scene::EAC_OFF);
}

void PerCameraNode::OnRegisterSceneNode()
{
    if (m_camera)
    {
        // The camera pass runs after the active camera is known; render() decides there.
        SceneManager->registerNodeForRendering(this, irr::scene::ESNRP_CAMERA);
        return;
    }
    if (IsVisible)
        ISceneNode::OnRegisterSceneNode();
}

void PerCameraNode::render()
{
    // Called in the camera pass: registering the children now puts them into the passes that
    // follow, for this camera only.
    if (SceneManager->getActiveCamera() == m_camera && IsVisible)
        ISceneNode::OnRegisterSceneNode();
}

irr::scene::ESCENE_NODE_TYPE PerCameraNode::getType() const
{
    return static_cast<irr::scene::ESCENE_NODE_TYPE>(TYPE_ID);
}

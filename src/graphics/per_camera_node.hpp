// PerCameraNode: a scene node whose children are drawn only in the pass of one camera.
#pragma once

#include <irrlicht.h>

/** With several cameras in one scene (split screen), some objects belong to one player's view
 *  only (the rain around a camera). The node's children are drawn only while its camera is the
 *  active camera; without a camera it is an ordinary grouping node. */
class PerCameraNode : public irr::scene::IDummyTransformationSceneNode
{
public:
    /** Joins `parent` (the scene root when null) and gets a mesh node child for `mesh`. */
    PerCameraNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* mgr, irr::s32 id,
                  irr::scene::ICameraSceneNode* camera, irr::scene::IMesh* mesh);
    ~PerCameraNode() override = default;

    void OnRegisterSceneNode() override;
    void render() override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }
    irr::core::matrix4 getRelativeTransformation() const override { return m_relative_transform_matrix; }
    irr::scene::ESCENE_NODE_TYPE getType() const override;
    irr::core::matrix4& getRelativeTransformationMatrix() override { return m_relative_transform_matrix; }

    /** The camera is not owned: it must outlive the node or be replaced. */
    void setCamera(irr::scene::ICameraSceneNode* camera) { m_camera = camera; }
    irr::scene::ICameraSceneNode* getCamera() const { return m_camera; }
    /** The mesh node created as child. */
    irr::scene::ISceneNode* getNode() const { return m_node; }

    /** The node type code: 'p', 'c', 'a', 'm' with the first character in the lowest byte. */
    static const irr::u32 TYPE_ID = MAKE_IRR_ID('p', 'c', 'a', 'm');

private:
    irr::core::matrix4 m_relative_transform_matrix;
    irr::core::aabbox3d<irr::f32> m_box;
    irr::scene::ICameraSceneNode* m_camera;
    irr::scene::ISceneNode* m_node = nullptr;
};
